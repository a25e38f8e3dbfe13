#include "AWeighting.h"

#include <cmath>

namespace quorvel::measure::quality {

namespace {

// The standard's pole frequencies (Hz).
constexpr double kF1 = 20.598997;
constexpr double kF2 = 107.65265;
constexpr double kF3 = 737.86223;
constexpr double kF4 = 12194.217;

double response(double hz) {
  const double f2 = hz * hz;
  return kF4 * kF4 * f2 * f2 /
         ((f2 + kF1 * kF1) * std::sqrt((f2 + kF2 * kF2) * (f2 + kF3 * kF3)) *
          (f2 + kF4 * kF4));
}

}  // namespace

double aWeightingDb(double hz) {
  if (!(hz > 0)) return -400.0;
  // Normalised exactly rather than by the standard's rounded 2.00 dB.
  static const double atOneKilohertz = response(1000.0);
  return 20.0 * std::log10(response(hz) / atOneKilohertz);
}

double aWeightingPower(double hz) {
  if (!(hz > 0)) return 0.0;
  return std::pow(10.0, aWeightingDb(hz) / 10.0);
}

}  // namespace quorvel::measure::quality
