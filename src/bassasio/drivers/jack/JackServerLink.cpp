#include "JackServerLink.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

namespace quorvel::bassasio::jack {

namespace {

void ignoreMessage(const char *) {}
std::atomic<int> clientsOfDeadServers{0};

// What a failed jack_client_open says, in a few words.
const char *failureOf(jack_status_t status) {
  if (status & JackServerFailed) return "no server";
  if (status & JackVersionError) return "server version differs";
  if (status & JackShmFailure) return "no shared memory";
  if (status & JackNameNotUnique) return "client name taken";
  if (status & JackServerError) return "server error";
  return "server refused the client";
}

// The socket jackd listens on for new clients.
std::string serverSocketPath(const std::string &name) {
  return "/dev/shm/jack_" + name + "_" + std::to_string(getuid()) + "_0";
}

// The state letter of /proc/<pid>/stat ('R', 'S', 'T' ...), or 0.
char processState(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::stringstream text;
  text << file.rdbuf();
  const std::string stat = text.str();
  // The command name in parentheses may hold anything, ')' too.
  const std::size_t end = stat.rfind(')');
  return end == std::string::npos || end + 2 >= stat.size() ? 0 : stat[end + 2];
}

}  // namespace

std::size_t longestServerName() {
  return sizeof(sockaddr_un::sun_path) - 1 - serverSocketPath("").size();
}

bool serverProcessStopped(const JackServerAddress &server) {
  if (server.unusable) return false;
  const std::string path =
      serverSocketPath(server.named ? server.displayName : "default");
  // Never waits: a full backlog refuses at once.
  const int socket =
      ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (socket < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  // A stopped listener's kernel still takes the connection; who listens
  // is known without it running. The server, once running, finds the
  // connection closed before any request and drops it.
  ucred peer{};
  socklen_t size = sizeof peer;
  const bool known =
      connect(socket, reinterpret_cast<const sockaddr *>(&address),
              sizeof address) == 0 &&
      getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
      peer.pid > 0;
  close(socket);
  if (!known) return false;
  const char state = processState(peer.pid);
  return state == 'T' || state == 't';
}

JackServerAddress serverFromEnvironment() {
  const char *name = std::getenv("JACK_DEFAULT_SERVER");
  if (name == nullptr || *name == '\0') return {"default", false};
  JackServerAddress server{name, true};
  if (server.displayName.size() > longestServerName())
    server.unusable = "server name too long";
  return server;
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
                              const JackServerAddress &server,
                              const char **reason) {
  const char *ignored = nullptr;
  const char *&why = reason ? *reason : ignored;
  why = server.unusable;
  if (server.unusable) return nullptr;
  // libjack would run a new client on the dead server's memory.
  why = "a client of its ended run is still open";
  if (clientOfDeadServerOpen()) return nullptr;
  silenceJackMessages();
  jack_status_t status{};
  // Without JackNoStartServer libjack would try to launch a server, which
  // takes seconds and may grab a sound card.
  jack_client_t *client =
      server.named
          ? jack_client_open(clientName,
                             jack_options_t(JackNoStartServer | JackServerName),
                             &status, server.displayName.c_str())
          : jack_client_open(clientName, JackNoStartServer, &status);
  why = client ? nullptr : failureOf(status);
  return client;
}

drivers::DeadlineRunner &serverLooks() {
  static drivers::DeadlineRunner looks;
  return looks;
}

bool isPipeWireJack() {
  // PipeWire's answers "<version> (using PipeWire <version>)".
  const char *version = jack_get_version_string();
  return version != nullptr && std::strstr(version, "PipeWire") != nullptr;
}

}  // namespace quorvel::bassasio::jack
