// White noise of a given RMS from an inline pseudo-random generator
// (xorshift64*): no table, no allocation, no system call per sample. The
// sequence is fixed by its seed, so every run of the device is repeatable.
#pragma once

#include <cstdint>

#include "Realtime.h"

namespace quorvel::bassasio::virtual_device {

class NoiseGenerator {
 public:
  NoiseGenerator(double rmsDbfs, std::uint64_t seed);

  // Back to the first sample of the sequence.
  void restart() noexcept { state_ = seed_; }

  void fill(float *out, int frames) noexcept QUORVEL_NONBLOCKING {
    for (int i = 0; i < frames; ++i) out[i] = next();
  }

  // Adds the noise, scaled by `gain`, to what `out` holds.
  void addTo(float *out, int frames, float gain) noexcept QUORVEL_NONBLOCKING {
    for (int i = 0; i < frames; ++i) out[i] += gain * next();
  }

 private:
  // Uniform in (-scale, scale): symmetric, so its mean is zero and its RMS
  // is scale / sqrt(3).
  float next() noexcept QUORVEL_NONBLOCKING {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    const std::uint64_t bits = (state_ * 0x2545F4914F6CDD1DULL) >> 40;
    constexpr double kHalfRange = double(1 << 23);
    return static_cast<float>((static_cast<double>(bits) + 0.5 - kHalfRange) /
                              kHalfRange * scale_);
  }

  double scale_;
  std::uint64_t seed_;
  std::uint64_t state_;
};

}  // namespace quorvel::bassasio::virtual_device
