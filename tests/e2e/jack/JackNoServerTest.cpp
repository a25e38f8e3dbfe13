// Listing JACK devices when no server runs: nothing listed, nothing printed,
// no server started. Its own executable, so that no earlier test of the same
// process has silenced libjack already.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "JackDriver.h"
#include "JackServerProcess.h"

namespace {

// Everything written to file descriptor 2 while `action` runs.
template <typename Action>
std::string stderrOf(Action action) {
  char path[] = "/tmp/quorvel-stderr-XXXXXX";
  const int capture = mkstemp(path);
  const int saved = dup(STDERR_FILENO);
  fflush(stderr);
  dup2(capture, STDERR_FILENO);
  action();
  fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  close(capture);
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  std::remove(path);
  return text.str();
}

TEST(JackWithoutServer, ListsNothingPrintsNothingAndStartsNoServer) {
  const std::string server = "quorvel-test-none-" + std::to_string(getpid());
  setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
  std::size_t listed = 99;
  // No test's server starts or stops meanwhile: libjack's shared database
  // is then in flux, and libdb reports that on stderr by itself.
  quorvel::testing::JackServerLifeLock quiet;
  const std::string printed = stderrOf([&] {
    for (int attempt = 0; attempt < 3; ++attempt)
      listed = quorvel::bassasio::discoverJackDevices().size();
  });
  EXPECT_EQ(listed, 0u);
  EXPECT_EQ(printed, "");

  jack_status_t status{};
  jack_client_t *client = jack_client_open(
      "quorvel-check", jack_options_t(JackNoStartServer | JackServerName),
      &status, server.c_str());
  EXPECT_EQ(client, nullptr) << "a server was started";
  if (client != nullptr) jack_client_close(client);
  unsetenv("JACK_DEFAULT_SERVER");
}

}  // namespace
