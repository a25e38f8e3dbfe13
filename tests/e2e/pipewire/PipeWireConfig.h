// The configuration of a PipeWire daemon of the test's own: no sound card,
// no session manager, no D-Bus; a timer-driven sink and a silent source
// stand in for a card's playback and capture ports.
#pragma once

#include <string>

namespace quorvel::testing {

struct PipeWireOptions {
  int rate = 48000;
  int quantum = 256;  // the graph's size while no client asks for another
};

// The text of a daemon configuration whose socket is called `coreName`.
std::string pipeWireConfig(const std::string &coreName,
                           const PipeWireOptions &options);

}  // namespace quorvel::testing
