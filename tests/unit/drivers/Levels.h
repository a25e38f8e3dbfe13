// Signal measurements the device tests compare against the stated levels.
#pragma once

#include <cmath>
#include <span>

namespace quorvel::bassasio::testing {

inline double rms(std::span<const float> samples) {
  double sum = 0.0;
  for (float s : samples) sum += double(s) * double(s);
  return std::sqrt(sum / double(samples.size()));
}

inline double rmsDbfs(std::span<const float> samples) {
  return 20.0 * std::log10(rms(samples));
}

}  // namespace quorvel::bassasio::testing
