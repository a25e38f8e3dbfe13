// The map command's results as text, JSON and CSV.
#pragma once

#include <string>

#include "CableMap.h"

namespace quorvel::probe {

std::string mapText(const CableMap &map);
std::string mapJson(const CableMap &map);
std::string mapCsv(const CableMap &map);

}  // namespace quorvel::probe
