// The correlation cross-check. The audio thread only records the input
// from frame 0 until the burst has come back from the longest delay the tones
// resolve, and as long again as asked (a copy per sample); the correlation
// itself, 1,023 chips over as many lags as asked (up to 65,536, or a block
// of them around a lag as far as the longest delay asked for), runs on the
// thread that asks for it, as soon as the recording holds them: a loop whose
// tones already tell its delay need not wait for the burst to come back from
// the longest one.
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
  // Before the stream starts (allocates the recording): the burst back from
  // the longest delay (at least the tones' range), and `beyond` frames
  // after it.
  void prepare(std::size_t beyond = 0, std::size_t longest = kAllLags);

  void record(const float* in, std::size_t frames) QUORVEL_NONBLOCKING;

  bool recorded() const {
    return recordedFrames_.load(std::memory_order_acquire) == recording_.size();
  }
  // The reading thread: the recording from input frame 0, of which
  // recordedFrames() are there to read; it holds the burst's longest delay
  // and `beyond` frames more (see prepare()).
  const float* recording() const { return recording_.data(); }
  std::size_t recordedFrames() const {
    return recordedFrames_.load(std::memory_order_acquire);
  }
  std::size_t recordingFrames() const { return recording_.size(); }

  // The reading thread only: the peak over lags [0, lags) (at least
  // kMinimumLags, at most all), once the recording holds them; computed
  // once per number of lags.
  std::optional<CorrelationFigure> figure(std::size_t lags);
  std::optional<CorrelationFigure> figure() { return figure(kAllLags); }
  // The reading thread only: the peak over the block of kMinimumLags lags
  // around `lag` (within the longest delay), once recorded; null before.
  std::optional<CorrelationFigure> figureNear(std::int64_t lag) const;
  std::size_t longestLag() const { return longest_; }

  static constexpr std::size_t kMinimumLags = 1024;
  static constexpr std::size_t kAllLags = 65536;

 private:
  std::vector<float> recording_;
  std::size_t longest_ = kAllLags;
  // Written by the audio thread, published once the frames are there.
  std::atomic<std::size_t> recordedFrames_{0};
  // The reading thread's.
  std::optional<CorrelationFigure> figure_;
  std::size_t figureLags_ = 0;
};

CorrelationFigure correlateBurst(const float* recording, std::size_t lags);
// Over lags [first, first + lags).
CorrelationFigure correlateBurst(const float* recording, std::size_t first,
                                 std::size_t lags);

}  // namespace quorvel::measure
