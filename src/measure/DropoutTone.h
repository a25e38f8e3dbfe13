// The sine a channel carries for the dropout check: a whole number of frames
// per cycle, so one cycle's window sums its phase exactly, and long enough
// that the spans it must size stay within half a cycle (a shift is known
// only modulo the period). Channels get unrelated periods.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Realtime.h"

namespace quorvel::measure {

inline constexpr double kDropoutAmplitude = 0.5;
inline constexpr std::uint32_t kMinimumDropoutPeriod = 16;

// 600 frames (80 Hz at 48 kHz) for channel 0, each next channel 2^(-1/13)
// of the one before, so no two are harmonics of each other.
std::uint32_t dropoutPeriodFrames(int channel);

// One cycle of the tone, shared by the generator and the detector.
class DropoutCycle {
 public:
  // False for a period below kMinimumDropoutPeriod. Allocates.
  bool prepare(std::uint32_t periodFrames);
  std::uint32_t period() const { return period_; }
  float sine(std::uint32_t step) const { return sine_[step]; }
  float cosine(std::uint32_t step) const { return cosine_[step]; }

 private:
  std::uint32_t period_ = 0;
  std::vector<float> sine_, cosine_;
};

class DropoutTone {
 public:
  bool prepare(std::uint32_t periodFrames) {
    step_ = 0;
    return cycle_.prepare(periodFrames);
  }

  void generate(float* out, std::size_t frames) QUORVEL_NONBLOCKING;

 private:
  DropoutCycle cycle_;
  std::uint32_t step_ = 0;
};

}  // namespace quorvel::measure
