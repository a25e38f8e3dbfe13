#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>

#include "JackDevice.h"
#include "JackDriver.h"
#include "JackNames.h"
#include "JackServerLink.h"

namespace quorvel::bassasio {
namespace {

struct ReachedAhead {
  jack::JackServerAddress server;
  std::future<jack_client_t *> client;  // null when no server answered
};

std::mutex aheadMutex;
std::optional<ReachedAhead> ahead;  // under aheadMutex

// What reachJackServerAhead() found for `server`; empty if it did not look,
// or looked for another server (whose client it then closes).
std::optional<jack_client_t *> takeReachedAhead(
    const jack::JackServerAddress &server) {
  std::optional<ReachedAhead> taken;
  {
    std::lock_guard lock(aheadMutex);
    taken.swap(ahead);
  }
  if (!taken) return std::nullopt;
  jack_client_t *client = taken->client.get();
  if (taken->server.displayName == server.displayName &&
      taken->server.named == server.named)
    return client;
  if (client != nullptr) jack_client_close(client);
  return std::nullopt;
}

}  // namespace

void reachJackServerAhead() {
  std::lock_guard lock(aheadMutex);
  if (ahead) return;
  jack::JackServerAddress server = jack::serverFromEnvironment();
  try {
    ahead =
        ReachedAhead{server, std::async(std::launch::async, [server] {
                       return jack::openJackClient(jack::kClientName, server);
                     })};
  } catch (const std::system_error &) {
    // No thread: the discovery reaches the server itself.
  }
}

DriverList discoverJackDevices(const StoredSettings & /*stored*/) {
  DriverList devices;
  jack::JackServerAddress server = jack::serverFromEnvironment();
  // The client that finds the server is the one the device's first open()
  // goes on with: opening and closing a client each take tens of
  // milliseconds, and a host opens the first device it lists at once.
  jack_client_t *client = nullptr;
  if (std::optional<jack_client_t *> reached = takeReachedAhead(server))
    client = *reached;
  else
    client = jack::openJackClient(jack::kClientName, server);
  if (client == nullptr) return devices;
  std::string name =
      jack::jackDeviceName(server.displayName, jack::isPipeWireJack());
  devices.push_back(std::make_unique<jack::JackDevice>(
      std::move(name), std::move(server), client));
  return devices;
}

}  // namespace quorvel::bassasio
