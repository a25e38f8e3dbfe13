// The correlation cross-check. The audio thread only records the input
// from frame 0 until the burst has come back from the longest delay the tones
// resolve (a copy per sample); the correlation itself, 1,023 chips over
// 65,536 lags, runs once on the thread that asks for it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "Realtime.h"

namespace quorvel::measure {

struct CorrelationFigure {
  std::int64_t delayFrames = 0;
  bool inverted = false;
  // The peak's height over the average height of the correlation: about 1
  // for noise, tens for a clean loop.
  double confidence = 0;
};

inline constexpr double kMinimumConfidence = 4.0;

class BurstCorrelator {
 public:
  // Before the stream starts (allocates the recording).
  void prepare();

  void record(const float* in, std::size_t frames) QUORVEL_NONBLOCKING;

  bool recorded() const { return complete_.load(std::memory_order_acquire); }

  // The reading thread only, once recorded(); computes on the first call.
  std::optional<CorrelationFigure> figure();

 private:
  std::vector<float> recording_;
  std::size_t recordedFrames_ = 0;  // audio thread only
  std::atomic<bool> complete_{false};
  std::optional<CorrelationFigure> figure_;  // reading thread only
};

CorrelationFigure correlateBurst(const float* recording, std::size_t lags);

}  // namespace quorvel::measure
