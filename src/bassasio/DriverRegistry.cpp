#include "DriverRegistry.h"

#include "Host.h"
#include "VirtualDevice.h"
#if QUORVEL_WITH_JACK
#include "JackDriver.h"
#endif
#if QUORVEL_WITH_ALSA
#include "AlsaDriver.h"
#endif
#if QUORVEL_WITH_ASIO
#include "AsioDriver.h"
#endif

namespace quorvel::bassasio {

namespace {
void append(DriverList &to, DriverList more) {
  for (auto &driver : more) to.push_back(std::move(driver));
}
}  // namespace

DriverList discoverDrivers([[maybe_unused]] const StoredSettings &stored) {
  DriverList drivers;
#if QUORVEL_WITH_JACK
  append(drivers, discoverJackDevices());
#endif
#if QUORVEL_WITH_ALSA
  append(drivers, discoverAlsaDevices(stored));
#endif
#if QUORVEL_WITH_ASIO
  append(drivers, discoverAsioDevices());
#endif
  drivers.push_back(makeVirtualDevice());
  return drivers;
}

void setDriverDiscovery(DriverDiscovery discovery) {
  Host::instance().setDiscovery(std::move(discovery));
}

}  // namespace quorvel::bassasio
