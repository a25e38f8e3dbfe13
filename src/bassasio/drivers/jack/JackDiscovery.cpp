#include <memory>

#include "JackDevice.h"
#include "JackDriver.h"
#include "JackNames.h"
#include "JackServerLink.h"

namespace quorvel::bassasio {

DriverList discoverJackDevices() {
  DriverList devices;
  jack::JackServerAddress server = jack::serverFromEnvironment();
  // The probe closes at once: a device merely listed keeps no client on the
  // user's server; open() connects afresh.
  jack_client_t *probe = jack::openJackClient("Quorvel probe", server);
  if (probe == nullptr) return devices;
  jack_client_close(probe);
  std::string name =
      jack::jackDeviceName(server.displayName, jack::isPipeWireJack());
  devices.push_back(
      std::make_unique<jack::JackDevice>(std::move(name), std::move(server)));
  return devices;
}

}  // namespace quorvel::bassasio
