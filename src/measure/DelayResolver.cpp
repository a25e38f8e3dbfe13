#include "DelayResolver.h"

#include <algorithm>
#include <cmath>

namespace quorvel::measure {
namespace {

double wrapCycle(double cycles) { return cycles - std::floor(cycles); }

}  // namespace

Resolution resolveDelay(const std::array<double, kTones>& phases,
                        bool inverted) {
  const double shift = inverted ? 0.5 : 0.0;
  Resolution result;
  result.inverted = inverted;
  double known = kFinePeriodFrames * wrapCycle(phases[0] + shift);
  double window = kFinePeriodFrames;  // `known` is the delay modulo this
  for (int digit = 1; digit <= kDigits; ++digit) {
    const double steps = double(kToneSteps[digit]);
    const double predicted = steps * known / kUnambiguousFrames;
    const double offset = wrapCycle(phases[digit] + shift - predicted);
    // 0 (or 1) when the digit is 0, 0.5 when it is 1.
    const double halves = 2.0 * offset;
    const double nearest = std::round(halves);
    result.residual = std::max(result.residual, std::fabs(halves - nearest));
    if (int(nearest) % 2 == 1) known += window;
    window *= 2.0;
  }
  // A delay just under zero wraps to just under the range's end.
  if (known >= kUnambiguousFrames - 0.5) known -= kUnambiguousFrames;
  result.delayFrames = known;
  return result;
}

Resolution resolveEitherPolarity(const std::array<double, kTones>& phases) {
  const Resolution upright = resolveDelay(phases, false);
  if (upright.residual <= kRetryInvertedResidual) return upright;
  const Resolution inverted = resolveDelay(phases, true);
  return inverted.residual < upright.residual ? inverted : upright;
}

}  // namespace quorvel::measure
