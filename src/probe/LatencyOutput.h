// The latency command's text; its JSON and CSV are the report's own
// (LatencyWriters.h).
#pragma once

#include <string>

#include "LatencyResults.h"
#include "LatencyWriters.h"

namespace quorvel::probe {

std::string latencyText(const LatencyReport &report);

}  // namespace quorvel::probe
