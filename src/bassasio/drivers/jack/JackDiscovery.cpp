#include <memory>

#include "DeadlineRunner.h"
#include "JackDevice.h"
#include "JackDriver.h"
#include "JackNames.h"
#include "JackServerLink.h"

namespace quorvel::bassasio {

DriverList discoverJackDevices(const char **remark) {
  DriverList devices;
  jack::JackServerAddress server = jack::serverFromEnvironment();
  if (server.unusable) {
    if (remark) *remark = "JACK server name too long";
    return devices;
  }
  // Stopped, it is there but answers nothing: listed without asking it, so
  // that opening it says so.
  if (!jack::serverProcessStopped(server)) {
    auto answered = std::make_shared<bool>(false);
    // The probe closes at once: a device merely listed keeps no client on
    // the user's server; open() connects afresh.
    const auto outcome = jack::serverLooks().run(
        [server, answered] {
          jack_client_t *probe = jack::openJackClient("Quorvel probe", server);
          if (probe == nullptr) return;
          jack_client_close(probe);
          *answered = true;
        },
        jack::kServerCallDeadline);
    // One that has not answered by then is there (with none, libjack fails
    // in milliseconds) but hangs: listed too.
    if (outcome == drivers::DeadlineRunner::Outcome::returned && !*answered)
      return devices;
  }
  std::string name =
      jack::jackDeviceName(server.displayName, jack::isPipeWireJack());
  devices.push_back(
      std::make_unique<jack::JackDevice>(std::move(name), std::move(server)));
  return devices;
}

}  // namespace quorvel::bassasio
