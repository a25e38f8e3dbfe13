/*
 * Computes one sine period, then repeats it end to end, so that a block starting at any phase can
 * be read from contiguous memory.
 */
#include "ToneGenerator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quorvel::bassasio::virtual_device {

ToneGenerator::ToneGenerator(int periodFrames, double rmsDbfs)
    : period_(static_cast<std::size_t>(periodFrames)) {
  // A sine's peak is sqrt(2) times its RMS: -20 dBFS is 0.1 RMS, so a peak of about 0.1414.
  const double peak = std::pow(10.0, rmsDbfs / 20.0) * std::numbers::sqrt2;
  const double length = static_cast<double>(period_.size());
  for (std::size_t n = 0; n < period_.size(); ++n) {
    period_[n] =
        static_cast<float>(peak * std::sin(2.0 * std::numbers::pi *
                                           static_cast<double>(n) / length));
  }
}

void ToneGenerator::prepare(int frames) {
  // With 256 frames and a period of 64 the run holds 320 samples: the latest start, 63, ends at
  // 318.
  run_.resize(std::size_t(std::max(frames, 0)) + period_.size());
  for (std::size_t n = 0; n < run_.size(); ++n)
    run_[n] = period_[n % period_.size()];
}

}  // namespace quorvel::bassasio::virtual_device
