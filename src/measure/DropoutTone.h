// The signal a channel carries for the dropout check: a main tone whose
// period is a prime number of frames (near 600, 80 Hz at 48 kHz), so no
// buffer size and no run of buffers is a whole number of its cycles, and
// three weak tones of 3, 5 and 7 frames a cycle. The main tone's phase
// tells a shift to a fraction of a frame, but only modulo its period; the
// weak tones' phases tell it modulo 3, 5 and 7, which together make the
// shift unambiguous within +-(period * 105 / 2) frames (over 31,000 at the
// first channel's period). Channels get unrelated main periods.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Realtime.h"

namespace quorvel::measure {

inline constexpr double kDropoutAmplitude = 0.5;
inline constexpr double kDropoutWeakAmplitude = 0.05;
inline constexpr int kDropoutWeakTones = 3;
inline constexpr std::array<std::uint32_t, kDropoutWeakTones>
    kDropoutWeakPeriods = {3, 5, 7};
inline constexpr int kDropoutTones = 1 + kDropoutWeakTones;  // main first
// The main period must share no factor with the weak ones.
inline constexpr std::uint32_t kMinimumDropoutPeriod = 17;

// The prime nearest above 600 * 2^(-channel/13) frames: no two channels'
// tones are harmonics of each other.
std::uint32_t dropoutPeriodFrames(int channel);
// The valid period nearest to `sampleRate / hz` frames (at least the
// shortest); 0 for a rate or frequency that is not positive.
std::uint32_t dropoutPeriodForHz(double sampleRate, double hz);
// False for a period too short or sharing a factor with the weak tones.
bool validDropoutPeriod(std::uint32_t periodFrames);
// How far either way a shift is told apart from another.
std::int64_t dropoutShiftRange(std::uint32_t periodFrames);

// One cycle of each tone, shared by the generator and the detector.
class DropoutCycle {
 public:
  // False for a period validDropoutPeriod refuses. Allocates.
  bool prepare(std::uint32_t periodFrames);
  std::uint32_t period(int tone) const { return periods_[tone]; }
  float sine(int tone, std::uint32_t step) const { return sine_[tone][step]; }
  float cosine(int tone, std::uint32_t step) const {
    return cosine_[tone][step];
  }

 private:
  std::array<std::uint32_t, kDropoutTones> periods_{};
  std::array<std::vector<float>, kDropoutTones> sine_, cosine_;
};

class DropoutTone {
 public:
  bool prepare(std::uint32_t periodFrames);

  void generate(float* out, std::size_t frames) QUORVEL_NONBLOCKING;

  // The signal at any frame, computed in double: what a loop delivers.
  static double valueAt(std::uint32_t periodFrames, double frame);

 private:
  DropoutCycle cycle_;
  std::array<std::uint32_t, kDropoutTones> steps_{};
};

}  // namespace quorvel::measure
