#include <cstring>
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

// A client on the server, or null and why not.
struct Reached {
  jack_client_t *client = nullptr;
  const char *failure = nullptr;  // static text
};

Reached reach(const jack::JackServerAddress &server) {
  Reached reached;
  reached.client =
      jack::openJackClient(jack::kClientName, server, &reached.failure);
  return reached;
}

struct ReachedAhead {
  jack::JackServerAddress server;
  std::future<Reached> reached;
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

// A server that is there but takes no client is not listed: the listing
// says why ("server version differs"), where no server at all is the
// ordinary case and says nothing.
void remarkOnRefusal(const jack::JackServerAddress &server,
                     const char *failure) {
  if (failure == nullptr || std::strcmp(failure, "no server") == 0) return;
  remarkOnListing(keptRemark("JACK server \"" + server.displayName +
                             "\" took no client: " + failure));
}

std::mutex aheadMutex;
std::optional<ReachedAhead> ahead;  // under aheadMutex

// What reachJackServerAhead() found for `server`; empty if it did not look,
// or looked for another server (whose client it then closes).
// `stillWaiting` tells that it looked but the server has not answered
// within the deadline (its look is left to itself).
std::optional<Reached> takeReachedAhead(const jack::JackServerAddress &server,
                                        bool &stillWaiting) {
  stillWaiting = false;
  std::optional<ReachedAhead> taken;
  {
    std::lock_guard lock(aheadMutex);
    taken.swap(ahead);
  }
  if (!taken) return std::nullopt;
  if (taken->reached.wait_for(jack::kServerCallDeadline) !=
      std::future_status::ready) {
    // Its future would wait for the look as it goes: kept for good.
    new ReachedAhead(std::move(*taken));
    stillWaiting = true;
    return std::nullopt;
  }
  const Reached reached = taken->reached.get();
  if (taken->server.displayName == server.displayName &&
      taken->server.named == server.named)
    return reached;
  if (reached.client != nullptr) jack_client_close(reached.client);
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
    ahead = ReachedAhead{server, std::async(std::launch::async, [server] {
                           return reach(server);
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
    const std::optional<Reached> reached =
        takeReachedAhead(server, stillWaiting);
    if (reached) {
      if (reached->client == nullptr) {
        remarkOnRefusal(server, reached->failure);
        return devices;
      }
      client = reached->client;
    } else if (!stillWaiting) {
      auto found = std::make_shared<Reached>();
      const auto outcome =
          jack::serverLooks().run([server, found] { *found = reach(server); },
                                  jack::kServerCallDeadline,
                                  [found] {
                                    // Came too late for the device listed
                                    // meanwhile.
                                    if (found->client != nullptr)
                                      jack_client_close(found->client);
                                  });
      // One that has not answered by then is there (with none, libjack
      // fails in milliseconds) but hangs: listed too, without a client.
      if (outcome == drivers::DeadlineRunner::Outcome::returned) {
        if (found->client == nullptr) {
          remarkOnRefusal(server, found->failure);
          return devices;
        }
        client = found->client;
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
