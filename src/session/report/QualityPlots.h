// The quality figures as plots: the frequency response against a log
// frequency axis, and the spectrum of the THD tone's stretch with its
// harmonics marked. Data only: each front-end paints them with its own
// toolkit.
#pragma once

#include <optional>

#include "Plot.h"
#include "QualityResults.h"

namespace quorvel::probe {

inline constexpr plot::Colour kResponseColour{40, 90, 200};
inline constexpr plot::Colour kSpectrumColour{60, 60, 60};
inline constexpr plot::Colour kHarmonicColour{210, 50, 40};

// Null where the report has no response, or no spectrum.
std::optional<plot::Plot> responsePlot(const QualityReport &report);
std::optional<plot::Plot> spectrumPlot(const QualityReport &report);

}  // namespace quorvel::probe
