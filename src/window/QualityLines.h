// The log's line for a quality run that measured: its headline figures,
// each as the table shows it, and the verdict where limits were set.
#pragma once

#include <string>

#include "Figures.h"
#include "QualityResults.h"

namespace quorvel::window {

// ". Quality : THD+N -66,20 dB, noise -97,79 dBFS(A), ...".
std::string qualityLine(const probe::QualityReport &report,
                        const Figures &figures);

}  // namespace quorvel::window
