#include "AlsaSettings.h"

#include <charconv>
#include <cstdlib>

#include "DriverDefaults.h"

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
  int value = 0;
  const char *end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || at != end || text.empty()) return std::nullopt;
  return value;
}

std::string configuredPcmList() {
  if (const char *list = std::getenv(kPcmsVariable); list != nullptr)
    return list;
  return driverDefaults().get(kTypeId, kPcmsSetting).value_or("");
}

}  // namespace asio::alsa
