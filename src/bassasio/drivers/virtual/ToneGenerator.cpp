#include "ToneGenerator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quorvel::bassasio::virtual_device {

ToneGenerator::ToneGenerator(int periodFrames, double rmsDbfs)
    : period_(static_cast<std::size_t>(periodFrames)) {
  const double peak = std::pow(10.0, rmsDbfs / 20.0) * std::numbers::sqrt2;
  const double length = static_cast<double>(period_.size());
  for (std::size_t n = 0; n < period_.size(); ++n) {
    period_[n] =
        static_cast<float>(peak * std::sin(2.0 * std::numbers::pi *
                                           static_cast<double>(n) / length));
  }
}

void ToneGenerator::fill(float *out, std::int64_t firstFrame,
                         int frames) const noexcept {
  const std::int64_t length = static_cast<std::int64_t>(period_.size());
  // Whole runs of the period, each a plain copy.
  std::int64_t phase = firstFrame % length;
  for (int done = 0; done < frames;) {
    const int run = int(std::min<std::int64_t>(frames - done, length - phase));
    std::copy_n(period_.data() + phase, run, out + done);
    done += run;
    phase = 0;
  }
}

}  // namespace quorvel::bassasio::virtual_device
