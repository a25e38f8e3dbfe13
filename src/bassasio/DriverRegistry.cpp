#include "DriverRegistry.h"

#include "Host.h"
#include "JackDriver.h"
#include "VirtualDevice.h"

namespace asio {

DriverList discoverDrivers() {
  DriverList drivers = discoverJackDevices();
  drivers.push_back(makeVirtualDevice());
  return drivers;
}

void setDriverDiscovery(DriverDiscovery discovery) {
  Host::instance().setDiscovery(std::move(discovery));
}

}  // namespace asio
