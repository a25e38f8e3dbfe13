/*
 * Converts the driver's settings between text and values, and splits the list of PCM names.
 * Unknown access names give nullopt, leaving the caller to decide what to do with them.
 */
#include "AlsaSettings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace quorvel::bassasio::alsa {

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

namespace {

std::string trimmed(const std::string &text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Says only what the piece looks like; splitPcmList also requires a colon in the name before it.
bool continuesArguments(const std::string &piece) {
  return !piece.empty() &&
         (std::isdigit(static_cast<unsigned char>(piece[0])) ||
          piece.find('=') != std::string::npos);
}

}  // namespace

std::vector<std::string> splitPcmList(const std::string &list) {
  std::vector<std::string> names;
  std::size_t start = 0;
  // The last piece sets start to size + 1, which ends the loop; an empty list makes one pass and
  // yields no names.
  while (start <= list.size()) {
    const std::size_t comma = std::min(list.find(',', start), list.size());
    const std::string piece = trimmed(list.substr(start, comma - start));
    start = comma + 1;
    if (piece.empty()) continue;
    // "plughw:CARD=PCH,DEV=0,default" gives "plughw:CARD=PCH,DEV=0" and "default". In "rig,2" the
    // first name has no colon, so "2" becomes a name of its own.
    if (!names.empty() && names.back().find(':') != std::string::npos &&
        continuesArguments(piece))
      names.back() += "," + piece;
    else
      names.push_back(piece);
  }
  return names;
}

std::string configuredPcmList(const std::string &stored) {
  // A variable that is set but empty still overrides the stored list, which turns configured PCMs
  // off.
  if (const char *list = std::getenv(kPcmsVariable); list != nullptr)
    return list;
  return stored;
}

}  // namespace quorvel::bassasio::alsa
