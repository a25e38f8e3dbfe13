/*
 * Builds the device list from the compiled-in discovery table and passes discovery changes on to
 * the host.
 */
#include "DriverRegistry.h"

#include "BuiltDrivers.h"
#include "Host.h"
#include "MachineDevices.h"
#include "VirtualDevice.h"

namespace quorvel::bassasio {

DriverList discoverDrivers(const StoredSettings &stored) {
  DriverList drivers;
  for (auto discover : kBuiltDiscoveries) {
    // The first null entry ends the table; nothing after it is run.
    if (!discover) break;
    for (auto &driver : discover(stored)) drivers.push_back(std::move(driver));
  }
  // Added last, so the list is never empty.
  drivers.push_back(makeVirtualDevice());
  return drivers;
}

void reachServersAhead() {
  for (auto reach : kBuiltReachAheads) {
    if (!reach) break;
    reach();
  }
}

void setDriverDiscovery(DriverDiscovery discovery) {
  Host::instance().setDiscovery(std::move(discovery));
}

void forgetDriverDefaults() { Host::instance().forgetDriverDefaults(); }

}  // namespace quorvel::bassasio
