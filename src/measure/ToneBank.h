// The sines and cosines of all tones of ToneSet.h, frame by frame. Each tone
// turns by complex multiplication (no table look-up per frame); every
// kResyncFrames frames it is set again from its exact integer phase, so
// rounding never accumulates and the reference stays exact over any run.
// Keyed to the frame count alone: any block size gives the same values.
#pragma once

#include <array>
#include <cstdint>

#include "Realtime.h"
#include "SineTable.h"
#include "ToneSet.h"

namespace quorvel::measure {

// Lanes beyond the tones stand still (sine 0, cosine 1): a loop over a
// power of two of them vectorises where one over 13 would not.
inline constexpr int kToneLanes = 16;
static_assert(kToneLanes >= kTones);

class ToneBank {
 public:
  static constexpr std::uint64_t kResyncFrames = 256;

  // Before the stream starts: frame 0.
  void prepare();

  double sine(int tone) const { return sine_[tone]; }
  double cosine(int tone) const { return cosine_[tone]; }
  std::uint64_t frame() const { return frame_; }

  void advance() QUORVEL_NONBLOCKING {
    if (++frame_ % kResyncFrames == 0) {
      resync();
      return;
    }
    for (int t = 0; t < kToneLanes; ++t) {
      const double c = cosine_[t], s = sine_[t];
      cosine_[t] = c * stepCosine_[t] - s * stepSine_[t];
      sine_[t] = s * stepCosine_[t] + c * stepSine_[t];
    }
  }

 private:
  void resync() QUORVEL_NONBLOCKING;

  const SineTable* table_ = nullptr;
  std::uint64_t frame_ = 0;
  std::array<double, kToneLanes> sine_{}, cosine_{};
  std::array<double, kToneLanes> stepSine_{}, stepCosine_{};
};

}  // namespace quorvel::measure
