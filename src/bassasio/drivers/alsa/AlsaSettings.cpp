#include "AlsaSettings.h"

#include <cmath>
#include <cstdlib>

#include "DriverDefaults.h"
#include "SettingText.h"

namespace asio::alsa {

std::optional<Access> accessFromName(const std::string &name) {
  if (name == "auto") return Access::automatic;
  if (name == "mmap") return Access::mmap;
  if (name == "rw") return Access::readWrite;
  return std::nullopt;
}

const char *accessName(Access access) {
  switch (access) {
    case Access::automatic:
      return "auto";
    case Access::mmap:
      return "mmap";
    case Access::readWrite:
      break;
  }
  return "rw";
}

std::optional<int> parseWholeNumber(const std::string &text) {
  const std::optional<double> value = drivers::parseDecimal(text);
  if (!value || *value != std::floor(*value) || std::fabs(*value) > 1e9)
    return std::nullopt;
  return int(*value);
}

std::string configuredPcmList() {
  if (const char *list = std::getenv(kPcmsVariable); list != nullptr)
    return list;
  return driverDefaults().get(kTypeId, kPcmsSetting).value_or("");
}

}  // namespace asio::alsa
