#include "DropoutTone.h"

#include <cmath>
#include <numbers>

namespace quorvel::measure {

std::uint32_t dropoutPeriodFrames(int channel) {
  return std::uint32_t(std::lround(600.0 * std::pow(2.0, -channel / 13.0)));
}

bool DropoutCycle::prepare(std::uint32_t periodFrames) {
  period_ = 0;
  if (periodFrames < kMinimumDropoutPeriod) return false;
  period_ = periodFrames;
  sine_.resize(periodFrames);
  cosine_.resize(periodFrames);
  for (std::uint32_t i = 0; i < periodFrames; ++i) {
    const double angle = 2.0 * std::numbers::pi * i / periodFrames;
    sine_[i] = float(std::sin(angle));
    cosine_[i] = float(std::cos(angle));
  }
  return true;
}

void DropoutTone::generate(float* out, std::size_t frames) QUORVEL_NONBLOCKING {
  if (cycle_.period() == 0) {  // not prepared: silence
    for (std::size_t i = 0; i < frames; ++i) out[i] = 0.0f;
    return;
  }
  for (std::size_t i = 0; i < frames; ++i) {
    out[i] = float(kDropoutAmplitude * cycle_.sine(step_));
    if (++step_ == cycle_.period()) step_ = 0;
  }
}

}  // namespace quorvel::measure
