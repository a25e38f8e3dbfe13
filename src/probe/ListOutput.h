// The list command's output: text or JSON.
#pragma once

#include <string>
#include <vector>

#include "DeviceCatalog.h"

namespace quorvel::probe {

std::string listText(const std::vector<DeviceFacts> &devices);
std::string listJson(const std::vector<DeviceFacts> &devices);

}  // namespace quorvel::probe
