// The dropouts command's output: text, JSON or CSV (one line per event).
#pragma once

#include <string>

#include "DropoutResults.h"

namespace quorvel::probe {

std::string dropoutText(const DropoutReport &report);
std::string dropoutJson(const DropoutReport &report);
std::string dropoutCsv(const DropoutReport &report);

}  // namespace quorvel::probe
