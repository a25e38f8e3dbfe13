// The quality command's results: a table (figure, value, unit, band and
// weighting, limit, result), JSON with the configuration and every figure,
// and CSV of the response and the spectrum.
#pragma once

#include <string>

#include "QualityResults.h"

namespace quorvel::probe {

std::string qualityText(const QualityReport &report);
std::string qualityJson(const QualityReport &report);
std::string qualityCsv(const QualityReport &report);

}  // namespace quorvel::probe
