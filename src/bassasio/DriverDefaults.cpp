#include "DriverDefaults.h"

namespace quorvel::bassasio {

void DriverDefaults::set(const std::string &type, const std::string &id,
                         const std::string &value) {
  std::lock_guard lock(mutex_);
  values_[type][id] = value;
}

std::optional<std::string> DriverDefaults::get(const std::string &type,
                                               const std::string &id) const {
  std::lock_guard lock(mutex_);
  const auto forType = values_.find(type);
  if (forType == values_.end()) return std::nullopt;
  const auto value = forType->second.find(id);
  if (value == forType->second.end()) return std::nullopt;
  return value->second;
}

std::vector<std::pair<std::string, std::string>> DriverDefaults::of(
    const std::string &type) const {
  std::lock_guard lock(mutex_);
  const auto forType = values_.find(type);
  if (forType == values_.end()) return {};
  return {forType->second.begin(), forType->second.end()};
}

void DriverDefaults::clear() {
  std::lock_guard lock(mutex_);
  values_.clear();
}

DriverDefaults &driverDefaults() {
  static DriverDefaults defaults;
  return defaults;
}

}  // namespace quorvel::bassasio
