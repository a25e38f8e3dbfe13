// Settings values stored per driver type ("virtual", "jack", "alsa") for
// the whole process: the application hands over what the user chose last
// time before devices are listed, and drivers that need a value while
// listing (which PCMs to offer) read it here.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorvel::bassasio {

class DriverDefaults {
 public:
  void set(const std::string &type, const std::string &id,
           const std::string &value);
  std::optional<std::string> get(const std::string &type,
                                 const std::string &id) const;
  // Every value stored for `type`, by id.
  std::vector<std::pair<std::string, std::string>> of(
      const std::string &type) const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::map<std::string, std::string>> values_;
};

DriverDefaults &driverDefaults();

}  // namespace quorvel::bassasio
