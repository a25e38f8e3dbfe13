#include "FractionalDelay.h"

#include <cmath>
#include <numbers>

namespace quorvel::bassasio::virtual_device {

namespace {

constexpr double kKaiserBeta = 12.0;

// The modified Bessel function of order zero, by its power series; for the
// arguments a Kaiser window of beta 12 needs it converges in 40 terms.
double besselI0(double x) noexcept QUORVEL_NONBLOCKING {
  const double quarterSquare = x * x / 4.0;
  double term = 1.0, sum = 1.0;
  for (int k = 1; k < 60 && term > 1e-17 * sum; ++k) {
    term *= quarterSquare / (double(k) * double(k));
    sum += term;
  }
  return sum;
}

}  // namespace

void designFractionalDelay(double fraction,
                           FractionalDelayTaps &taps) noexcept {
  constexpr double kHalfWidth = kFractionalDelayTaps / 2.0;
  const double windowScale = 1.0 / besselI0(kKaiserBeta);
  double sum = 0.0;
  for (int k = 0; k < kFractionalDelayTaps; ++k) {
    const double x = double(k - kFractionalDelayLead) - fraction;
    const double sinc =
        x == 0.0 ? 1.0
                 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
    const double r = x / kHalfWidth;
    const double window =
        r * r >= 1.0
            ? 0.0
            : besselI0(kKaiserBeta * std::sqrt(1.0 - r * r)) * windowScale;
    taps[std::size_t(k)] = sinc * window;
    sum += taps[std::size_t(k)];
  }
  for (double &tap : taps) tap /= sum;
}

}  // namespace quorvel::bassasio::virtual_device
