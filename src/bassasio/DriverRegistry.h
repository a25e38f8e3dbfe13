// Which devices the host lists: the real devices that can be reached now,
// then the virtual test device, which is always there.
#pragma once

#include <functional>

#include "Driver.h"
#include "StoredSettings.h"

namespace quorvel::bassasio {

using DriverDiscovery = std::function<DriverList()>;

// The devices found on this machine, real ones first, the virtual one last.
// `stored` is what the user chose last time, for drivers that need a value
// while listing.
DriverList discoverDrivers(const StoredSettings &stored);

// Starts reaching the servers discovery looks for (JACK's), on a thread of
// its own, so that the next discovery finds them reached: a program can go
// on starting up meanwhile.
void reachServersAhead();

// Replaces the discovery the host uses (tests script their own devices);
// an empty function restores the default. Frees any initialised device and
// makes the host list devices again on its next call.
void setDriverDiscovery(DriverDiscovery discovery);

}  // namespace quorvel::bassasio
