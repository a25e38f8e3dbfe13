#include "JackNames.h"

namespace quorvel::bassasio::jack {

namespace {

constexpr char kCutMark = '~';

bool isContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// `text` with `head` and `tail` around it, `text` cut (and marked) so that
// the whole stays within `limit` bytes.
std::string fitBetween(std::string_view head, std::string_view text,
                       std::string_view tail, std::size_t limit) {
  std::string result(head);
  const std::size_t fixed = head.size() + tail.size();
  if (fixed + text.size() <= limit) {
    result += text;
  } else if (fixed < limit) {
    result += cutToBytes(text, limit - fixed - 1);
    result += kCutMark;
  }
  result += tail;
  return result;
}

}  // namespace

std::string_view cutToBytes(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  while (end > 0 && isContinuationByte(text[end])) --end;
  return text.substr(0, end);
}

std::string jackDeviceName(std::string_view serverName, bool pipeWire) {
  return fitBetween(pipeWire ? "PipeWire JACK (" : "JACK (", serverName, ")",
                    kDeviceNameBytes);
}

std::string jackChannelName(std::string_view portName) {
  // Client names may hold ':' (PipeWire node names do); port names do not.
  const std::size_t colon = portName.rfind(':');
  if (colon == std::string_view::npos)
    return std::string(cutToBytes(portName, kChannelNameBytes));
  const std::string_view client = portName.substr(0, colon);
  const std::string_view shortName = portName.substr(colon + 1);
  // jackd's hardware client: its name says nothing the user needs.
  if (client == "system" || client.empty())
    return std::string(cutToBytes(shortName, kChannelNameBytes));
  // The port part tells channels apart: keep it whole, cut the client.
  const std::string tail = ":" + std::string(shortName);
  const bool roomForCutClient = tail.size() + 2 <= kChannelNameBytes;
  if (client.size() + tail.size() > kChannelNameBytes && !roomForCutClient)
    return std::string(cutToBytes(shortName, kChannelNameBytes));
  return fitBetween("", client, tail, kChannelNameBytes);
}

}  // namespace quorvel::bassasio::jack
