/*
 * Derives the noise's peak amplitude and starting state from a level and seed.
 */
#include "NoiseGenerator.h"

#include <cmath>
#include <numbers>

namespace quorvel::bassasio::virtual_device {

// At -20 dBFS scale_ is 0.1 * sqrt(3), about 0.173; step_ and state_ need their sources declared
// first.
NoiseGenerator::NoiseGenerator(double rmsDbfs, std::uint64_t seed)
    : scale_(std::pow(10.0, rmsDbfs / 20.0) * std::numbers::sqrt3),
      step_(scale_ / kHalfRange),
      seed_(seed != 0 ? seed : 1),  // xorshift never leaves zero
      state_(seed_) {}

}  // namespace quorvel::bassasio::virtual_device
