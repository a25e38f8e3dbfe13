/*
 * Keeps settings values in a map per driver type; a later value for the same id replaces the
 * earlier one.
 */
#include "DriverDefaults.h"

namespace quorvel::bassasio {

void DriverDefaults::set(const std::string &type, const std::string &id,
                         const std::string &value) {
  values_[type][id] = value;
}

std::optional<std::string> DriverDefaults::get(const std::string &type,
                                               const std::string &id) const {
  const auto forType = values_.find(type);
  // Looks up without operator[], so asking adds no entry, and a stored empty string stays distinct
  // from nothing stored.
  if (forType == values_.end()) return std::nullopt;
  const auto value = forType->second.find(id);
  if (value == forType->second.end()) return std::nullopt;
  return value->second;
}

std::vector<std::pair<std::string, std::string>> DriverDefaults::of(
    const std::string &type) const {
  const auto forType = values_.find(type);
  if (forType == values_.end()) return {};
  // Copies, so later changes do not affect the result.
  return {forType->second.begin(), forType->second.end()};
}

}  // namespace quorvel::bassasio
