// The sweep as a plot: reported and measured round trip against the buffer
// size (log scale, as the sizes double), frames on the left axis and
// milliseconds on the right, a cross on the size axis where a run failed.
// Data only: each front-end paints it with its own toolkit.
#pragma once

#include "LatencyResults.h"
#include "Plot.h"

namespace quorvel::probe {

inline constexpr plot::Colour kReportedColour{40, 90, 200};
inline constexpr plot::Colour kMeasuredColour{210, 50, 40};
inline constexpr plot::Colour kFailedColour{230, 130, 0};

plot::Plot sweepPlot(const LatencyReport &report);

}  // namespace quorvel::probe
