// The quality command's results: a table (figure, value, unit, band and
// weighting, limit, result) and JSON with the configuration and every
// figure; the CSV is the one the window saves too (QualityTable.h).
#pragma once

#include <string>

#include "QualityResults.h"
#include "QualityTable.h"

namespace quorvel::probe {

std::string qualityText(const QualityReport &report);
std::string qualityJson(const QualityReport &report);

}  // namespace quorvel::probe
