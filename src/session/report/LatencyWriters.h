// A latency report (one buffer size or a sweep) as the files both front-ends
// write: the JSON document and the CSV table, a row a run.
#pragma once

#include <string>

#include "LatencyResults.h"

namespace quorvel::probe {

std::string latencyJson(const LatencyReport &report);
std::string latencyCsv(const LatencyReport &report);

const char *polarityName(measure::Polarity polarity);
// The same for people, in tables, text and CSV: "normal", "inverted",
// "unknown" (JSON keeps polarityName's values).
const char *polarityWord(measure::Polarity polarity);

}  // namespace quorvel::probe
