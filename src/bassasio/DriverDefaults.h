// Settings values stored per driver type for the whole process: the
// application hands over what the user chose last time before devices are
// listed; the host applies them to each device it lists and hands them,
// read-only, to discovery. The host's lock guards them.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "StoredSettings.h"

namespace quorvel::bassasio {

class DriverDefaults final : public StoredSettings {
 public:
  void set(const std::string &type, const std::string &id,
           const std::string &value);
  std::optional<std::string> get(const std::string &type,
                                 const std::string &id) const override;
  // Every value stored for `type`, by id.
  std::vector<std::pair<std::string, std::string>> of(
      const std::string &type) const;

 private:
  std::map<std::string, std::map<std::string, std::string>> values_;
};

}  // namespace quorvel::bassasio
