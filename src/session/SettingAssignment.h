// A driver setting applied before the device starts, as --set ID=VALUE names
// it.
#pragma once

#include <string>

namespace quorvel::probe {

struct SettingAssignment {
  std::string id;
  std::string value;
};

}  // namespace quorvel::probe
