/*
 * Picks round axis steps, lists the ticks they give and counts the decimals their labels need.
 */
#include "RoundTicks.h"

#include <cmath>

namespace quorvel::plot {

double roundStep(double span, int ticks) {
  if (!(span > 0) || ticks < 1) return 1;
  const double raw = span / ticks;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  // A span of 100 in 6 steps gives raw 16.7 and magnitude 10, so factor 2 wins and the step is 20.
  for (double factor : {1.0, 2.0, 5.0})
    if (raw <= factor * magnitude * (1 + 1e-9)) return factor * magnitude;
  return 10.0 * magnitude;
}

std::vector<double> roundTicks(double maximum, int ticks) {
  const double step = roundStep(maximum, ticks);
  std::vector<double> values;
  // Counted, not summed, so that 0.1 steps stay round.
  for (int i = 0; i * step <= maximum * (1 + 1e-9); ++i)
    values.push_back(i * step);
  return values;
}

int decimalsFor(double step) {
  // The small offset keeps 0.1 at one decimal despite rounding in log10; 0.05 gives 2.
  return step >= 1 ? 0 : int(std::ceil(-std::log10(step) - 1e-9));
}

}  // namespace quorvel::plot
