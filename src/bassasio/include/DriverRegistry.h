// What a program may ask of the host beyond its C API (BassASIO.h): to
// reach the servers its drivers list ahead of time; and the seams by which
// tests put devices of their own behind the host and begin as a new
// process would.
#pragma once

#include <functional>

#include "Driver.h"

namespace quorvel::bassasio {

using DriverDiscovery = std::function<DriverList()>;

// Starts reaching the servers discovery looks for (JACK's), on a thread of
// its own, so that the next discovery finds them reached: a program can go
// on starting up meanwhile.
void reachServersAhead();

// Replaces the discovery the host uses (tests script their own devices);
// an empty function restores the default. Frees any initialised device and
// makes the host list devices again on its next call.
void setDriverDiscovery(DriverDiscovery discovery);

// Forgets every value BASS_ASIO_SetDriverDefault stored, as a new process
// begins without them; devices listed already keep what they took.
void forgetDriverDefaults();

}  // namespace quorvel::bassasio
