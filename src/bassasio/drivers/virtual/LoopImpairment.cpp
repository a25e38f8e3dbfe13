/*
 * Turns a corner frequency into the step weight of a one-pole low-pass.
 */
#include "LoopImpairment.h"

#include <numbers>

namespace quorvel::bassasio::virtual_device {

double onePoleCoefficient(double hz, double sampleRate) noexcept {
  // The negated comparisons also catch NaN, which `<= 0` would let through.
  if (!(hz > 0) || !(sampleRate > 0)) return 1.0;
  return 1.0 - std::exp(-2.0 * std::numbers::pi * hz / sampleRate);
}

}  // namespace quorvel::bassasio::virtual_device
