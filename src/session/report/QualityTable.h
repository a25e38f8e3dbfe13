// The quality figures as both front-ends show them: the rows of the table
// (figure, value, unit, band and weighting, limit, result), and the CSV of
// the response and the spectrum.
#pragma once

#include <string>
#include <vector>

#include "QualityResults.h"

namespace quorvel::probe {

struct QualityRow {
  std::string figure, value, unit, band, limit;
  std::string result;  // "PASS", "FAIL", or empty: no limit set
};

std::vector<QualityRow> qualityRows(const QualityReport &report);
std::string qualityCsv(const QualityReport &report);

}  // namespace quorvel::probe
