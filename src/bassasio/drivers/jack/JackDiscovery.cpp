#include <memory>

#include "JackDevice.h"
#include "JackDriver.h"
#include "JackNames.h"
#include "JackServerLink.h"

namespace quorvel::bassasio {

DriverList discoverJackDevices(const StoredSettings & /*stored*/) {
  DriverList devices;
  jack::JackServerAddress server = jack::serverFromEnvironment();
  // The client that finds the server is the one the device's first open()
  // goes on with: opening and closing a client each take tens of
  // milliseconds, and a host opens the first device it lists at once.
  jack_client_t *client = jack::openJackClient(jack::kClientName, server);
  if (client == nullptr) return devices;
  std::string name =
      jack::jackDeviceName(server.displayName, jack::isPipeWireJack());
  devices.push_back(std::make_unique<jack::JackDevice>(
      std::move(name), std::move(server), client));
  return devices;
}

}  // namespace quorvel::bassasio
