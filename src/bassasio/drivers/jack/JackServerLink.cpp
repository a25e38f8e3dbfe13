#include "JackServerLink.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace quorvel::bassasio::jack {

namespace {
void ignoreMessage(const char *) {}
std::atomic<int> clientsOfDeadServers{0};
}  // namespace

JackServerAddress serverFromEnvironment() {
  const char *name = std::getenv("JACK_DEFAULT_SERVER");
  if (name == nullptr || *name == '\0') return {"default", false};
  return {name, true};
}

void silenceJackMessages() {
  static std::once_flag once;
  std::call_once(once, [] {
    jack_set_error_function(ignoreMessage);
    jack_set_info_function(ignoreMessage);
  });
}

void noteClientOfDeadServer() { clientsOfDeadServers.fetch_add(1); }
void noteClientOfDeadServerClosed() { clientsOfDeadServers.fetch_sub(1); }
bool clientOfDeadServerOpen() { return clientsOfDeadServers.load() > 0; }

jack_client_t *openJackClient(const char *clientName,
                              const JackServerAddress &server) {
  if (clientOfDeadServerOpen()) return nullptr;
  silenceJackMessages();
  jack_status_t status{};
  // Without JackNoStartServer libjack would try to launch a server, which
  // takes seconds and may grab a sound card.
  if (server.named)
    return jack_client_open(clientName,
                            jack_options_t(JackNoStartServer | JackServerName),
                            &status, server.displayName.c_str());
  return jack_client_open(clientName, JackNoStartServer, &status);
}

bool isPipeWireJack() {
  // PipeWire's answers "<version> (using PipeWire <version>)".
  const char *version = jack_get_version_string();
  return version != nullptr && std::strstr(version, "PipeWire") != nullptr;
}

}  // namespace quorvel::bassasio::jack
