// Which devices the host lists: the real devices that can be reached now,
// then the virtual test device, which is always there.
#pragma once

#include "Driver.h"
#include "StoredSettings.h"

namespace quorvel::bassasio {

// The devices found on this machine, real ones first, the virtual one last.
// `stored` is what the user chose last time, for drivers that need a value
// while listing.
DriverList discoverDrivers(const StoredSettings &stored);

}  // namespace quorvel::bassasio
