// The latency command's output: text, JSON or CSV.
#pragma once

#include <string>

#include "LatencyResults.h"

namespace quorvel::probe {

std::string latencyText(const LatencyReport &report);
std::string latencyJson(const LatencyReport &report);
std::string latencyCsv(const LatencyReport &report);

const char *polarityName(measure::Polarity polarity);
// The same for people, in text, tables and CSV: "normal", "inverted",
// "unknown" (JSON keeps polarityName's values).
const char *polarityWord(measure::Polarity polarity);

}  // namespace quorvel::probe
