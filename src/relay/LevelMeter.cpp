/*
 * Computes RMS levels from float samples held as raw bytes: each sample is copied out, its square
 * is added to a running sum, and the root of the mean is taken once at the end.
 */
#include "LevelMeter.h"

#include <cmath>
#include <cstring>

namespace {

constexpr std::size_t kSampleBytes = sizeof(float);

// The host's buffers are aligned, but a byte copy keeps any caller's buffer
// well defined and compiles to a plain load.
float sampleAt(const std::byte *samples,
               std::size_t index) QUORVEL_NONBLOCKING {
  float sample;
  std::memcpy(&sample, samples + index * kSampleBytes, kSampleBytes);
  return sample;
}

float addSquare(float sum, float sample) QUORVEL_NONBLOCKING {
  const double value = sample;
  return static_cast<float>(static_cast<double>(sum) + value * value);
}

// Samples 0.5 and -0.5 sum to 0.5, which over 2 is 0.25, with root 0.5. A count of 0 would give
// NaN.
float rootMean(float sum, std::size_t count) QUORVEL_NONBLOCKING {
  return static_cast<float>(
      std::sqrt(static_cast<double>(sum) / static_cast<double>(count)));
}

}  // namespace

float monoLevel(const std::byte *samples, std::size_t count) {
  float sum = 0.0f;
  for (std::size_t i = 0; i < count; ++i)
    sum = addSquare(sum, sampleAt(samples, i));
  return rootMean(sum, count);
}

StereoLevels stereoLevels(const std::byte *frames, std::size_t count) {
  float left = 0.0f;
  float right = 0.0f;
  for (std::size_t i = 0; i < count; ++i) {
    // Frame 3 has its left sample at float 6 and its right at float 7; count is in frames, so it
    // is the divisor for each side.
    left = addSquare(left, sampleAt(frames, 2 * i));
    right = addSquare(right, sampleAt(frames, 2 * i + 1));
  }
  return {rootMean(left, count), rootMean(right, count)};
}
