// What the user sees of a JACK server and its ports: names short enough for
// the host's fixed-size fields, cut where they stay recognisable.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvel::bassasio::jack {

// The host shows at most 32 bytes of a channel name and keeps 31 of a device
// name (plus its terminator).
inline constexpr std::size_t kChannelNameBytes = 32;
inline constexpr std::size_t kDeviceNameBytes = 31;

// "JACK (<server>)", or "PipeWire JACK (<server>)"; a long server name is cut
// and marked with '~'.
std::string jackDeviceName(std::string_view serverName, bool pipeWire);

// The channel name for a physical port: jackd's own ports ("system:capture_1")
// by their short name, others ("Test Sink:playback_FL") with the client that
// owns them, whose name is cut first when the whole does not fit.
std::string jackChannelName(std::string_view portName);

// The first `limit` bytes or fewer, never splitting a UTF-8 sequence.
std::string_view cutToBytes(std::string_view text, std::size_t limit);

}  // namespace quorvel::bassasio::jack
