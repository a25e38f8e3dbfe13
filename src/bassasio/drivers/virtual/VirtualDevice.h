// The built-in virtual test device: test signals of known level, loopback
// inputs and outputs, paced like a sound card. Always available.
#pragma once

#include <memory>

#include "Driver.h"

namespace asio {

enum class VirtualPacing {
  realTime,     // one cycle per buffer period, on a steady clock
  freeRunning,  // cycles back to back, for tests and benchmarks
};

std::unique_ptr<Driver> makeVirtualDevice(
    VirtualPacing pacing = VirtualPacing::realTime);

}  // namespace asio
