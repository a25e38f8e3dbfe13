#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>

#include "DeadlineRunner.h"
#include "JackDevice.h"
#include "JackDriver.h"
#include "JackNames.h"
#include "JackServerLink.h"
#include "ListingRemark.h"

namespace quorvel::bassasio {
namespace {

struct ReachedAhead {
  jack::JackServerAddress server;
  std::future<jack_client_t *> client;  // null when no server answered
};

// Names the server, shortened: the whole name may be hundreds of characters.
std::string tooLongRemark(const std::string &name) {
  constexpr std::size_t kShown = 40;
  const std::string shown =
      name.size() > kShown ? name.substr(0, kShown) + "..." : name;
  return "JACK server \"" + shown + "\" refused: its name has " +
         std::to_string(name.size()) + " characters, at most " +
         std::to_string(jack::longestServerName()) + " fit";
}

std::mutex aheadMutex;
std::optional<ReachedAhead> ahead;  // under aheadMutex

// What reachJackServerAhead() found for `server`; empty if it did not look,
// or looked for another server (whose client it then closes).
// `stillWaiting` tells that it looked but the server has not answered
// within the deadline (its look is left to itself).
std::optional<jack_client_t *> takeReachedAhead(
    const jack::JackServerAddress &server, bool &stillWaiting) {
  stillWaiting = false;
  std::optional<ReachedAhead> taken;
  {
    std::lock_guard lock(aheadMutex);
    taken.swap(ahead);
  }
  if (!taken) return std::nullopt;
  if (taken->client.wait_for(jack::kServerCallDeadline) !=
      std::future_status::ready) {
    // Its future would wait for the look as it goes: kept for good.
    new ReachedAhead(std::move(*taken));
    stillWaiting = true;
    return std::nullopt;
  }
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
  // Nothing to reach: libjack cannot take the name, or the server would
  // not answer.
  if (server.unusable || jack::serverProcessStopped(server)) return;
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
  if (server.unusable) {
    remarkOnListing(keptRemark(tooLongRemark(server.displayName)));
    return devices;
  }
  // The client that finds the server is the one the device's first open()
  // goes on with: opening and closing a client each take tens of
  // milliseconds, and a host opens the first device it lists at once.
  jack_client_t *client = nullptr;
  // Stopped, it is there but answers nothing: listed without asking it, so
  // that opening it says so.
  if (!jack::serverProcessStopped(server)) {
    bool stillWaiting = false;
    const std::optional<jack_client_t *> reached =
        takeReachedAhead(server, stillWaiting);
    if (reached) {
      if (*reached == nullptr) return devices;
      client = *reached;
    } else if (!stillWaiting) {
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
      // One that has not answered by then is there (with none, libjack
      // fails in milliseconds) but hangs: listed too, without a client.
      if (outcome == drivers::DeadlineRunner::Outcome::returned) {
        if (*found == nullptr) return devices;
        client = *found;
      }
    }
  }
  std::string name =
      jack::jackDeviceName(server.displayName, jack::isPipeWireJack());
  devices.push_back(std::make_unique<jack::JackDevice>(
      std::move(name), std::move(server), client));
  return devices;
}

}  // namespace quorvel::bassasio
