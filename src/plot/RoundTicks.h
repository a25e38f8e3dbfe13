// Round numbers for an axis: steps of 1, 2 or 5 times a power of ten.
#pragma once

#include <vector>

namespace quorvel::plot {

// A round step for about `ticks` steps over `span`.
double roundStep(double span, int ticks);
// 0 and each round step up to `maximum`.
std::vector<double> roundTicks(double maximum, int ticks);
// How many decimals a tick label needs to show steps of `step`.
int decimalsFor(double step);

}  // namespace quorvel::plot
