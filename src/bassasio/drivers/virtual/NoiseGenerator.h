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
  // is scale / sqrt(3). The top 24 bits, centred and scaled in one step:
  // the centring and the power-of-two division are exact, so this rounds
  // once, as (bits + 0.5 - 2^23) / 2^23 * scale does; the bits go through
  // a signed conversion, a single instruction where an unsigned 64-bit one
  // takes several.
  float next() noexcept QUORVEL_NONBLOCKING {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    const auto bits =
        static_cast<std::int64_t>((state_ * 0x2545F4914F6CDD1DULL) >> 40);
    return static_cast<float>((static_cast<double>(bits) - kCentre) * step_);
  }

  static constexpr double kHalfRange = double(1 << 23);
  static constexpr double kCentre = kHalfRange - 0.5;

  double scale_;
  double step_;  // scale_ / kHalfRange, exact
  std::uint64_t seed_;
  std::uint64_t state_;
};

}  // namespace quorvel::bassasio::virtual_device
