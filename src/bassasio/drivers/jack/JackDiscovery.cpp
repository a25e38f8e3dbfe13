#include <memory>

#include "DeadlineRunner.h"
#include "JackDevice.h"
#include "JackDriver.h"
#include "JackNames.h"
#include "JackServerLink.h"
#include "ListingRemark.h"

namespace quorvel::bassasio {

DriverList discoverJackDevices(const StoredSettings & /*stored*/) {
  DriverList devices;
  jack::JackServerAddress server = jack::serverFromEnvironment();
  if (server.unusable) {
    remarkOnListing("JACK server name too long");
    return devices;
  }
  // The client that finds the server is the one the device's first open()
  // goes on with: opening and closing a client each take tens of
  // milliseconds, and a host opens the first device it lists at once.
  jack_client_t *client = nullptr;
  // Stopped, it is there but answers nothing: listed without asking it, so
  // that opening it says so.
  if (!jack::serverProcessStopped(server)) {
    auto found = std::make_shared<jack_client_t *>(nullptr);
    const auto outcome = jack::serverLooks().run(
        [server, found] {
          *found = jack::openJackClient(jack::kClientName, server);
        },
        jack::kServerCallDeadline,
        [found] {
          // Came too late for the device listed meanwhile.
          if (*found != nullptr) jack_client_close(*found);
        });
    // One that has not answered by then is there (with none, libjack fails
    // in milliseconds) but hangs: listed too, without a client.
    if (outcome == drivers::DeadlineRunner::Outcome::returned) {
      if (*found == nullptr) return devices;
      client = *found;
    }
  }
  std::string name =
      jack::jackDeviceName(server.displayName, jack::isPipeWireJack());
  devices.push_back(std::make_unique<jack::JackDevice>(
      std::move(name), std::move(server), client));
  return devices;
}

}  // namespace quorvel::bassasio
