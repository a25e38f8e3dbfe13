#include "PipeWireDaemon.h"

#include <jack/jack.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "JackServerProcess.h"
#include "ProcessEnvironment.h"

namespace quorvel::testing {

namespace {

// Long enough for a loaded machine; a daemon that is not up by then is
// broken, and the test fails instead of hanging.
constexpr auto kStartTimeout = std::chrono::seconds(20);
constexpr auto kPollInterval = std::chrono::milliseconds(20);

std::string uniqueCoreName() {
  static std::atomic<int> counter{0};
  // Short: the device name shows it within 31 bytes.
  return "qpw-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
}

// PipeWire's libjack answers "<version> (using PipeWire <version>)".
bool pipeWireJackLoaded() {
  const char *version = jack_get_version_string();
  return version != nullptr &&
         std::string(version).find("PipeWire") != std::string::npos;
}

std::string freshFolder() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "quorvel-pw-XXXXXX").string();
  // Created with mode 0700, as PipeWire wants its runtime folder.
  return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

}  // namespace

PipeWireDaemon::PipeWireDaemon(PipeWireOptions options)
    : name_(uniqueCoreName()), folder_(freshFolder()) {
  if (!pipeWireJackLoaded()) {
    std::cerr << "JACK 2's libjack is loaded: run with LD_LIBRARY_PATH "
                 "naming PipeWire's libjack folder"
              << std::endl;
    return;
  }
  if (folder_.empty()) return;
  const std::string configPath = folder_ + "/pipewire.conf";
  std::ofstream(configPath) << pipeWireConfig(name_, options);
  // Clients of this process: the JACK driver passes JACK_DEFAULT_SERVER as
  // the server name, PipeWire's libjack takes it as the core to reach;
  // clients that name no server reach PIPEWIRE_REMOTE.
  setEnvironment("PIPEWIRE_RUNTIME_DIR", folder_.c_str());
  setEnvironment("PIPEWIRE_REMOTE", name_.c_str());
  setEnvironment("JACK_DEFAULT_SERVER", name_.c_str());
  // The daemon takes nothing from PipeWire variables the test's caller may
  // have set: its name and folder are the configuration's and its own.
  daemon_ = std::make_unique<ChildProcess>(ChildLaunch{
      {"pipewire", "-c", configPath},
      {"XDG_RUNTIME_DIR=" + folder_},
      {"PIPEWIRE_"},
      folder_ + "/daemon.log",
  });
  ready_ = daemon_->started() && waitUntilAnswering();
  if (!ready_)
    std::cerr << "PipeWire daemon " << name_ << " did not answer:\n"
              << log() << std::endl;
}

PipeWireDaemon::~PipeWireDaemon() {
  daemon_.reset();  // SIGTERM, then SIGKILL
  clearEnvironment("JACK_DEFAULT_SERVER");
  clearEnvironment("PIPEWIRE_REMOTE");
  clearEnvironment("PIPEWIRE_RUNTIME_DIR");
  std::error_code error;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, error);
}

bool PipeWireDaemon::waitUntilAnswering() {
  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (jackServerAnswers(name_)) return true;
    if (!daemon_->running()) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
  return false;
}

void PipeWireDaemon::kill() {
  if (daemon_) daemon_->kill();
  ready_ = false;
}

bool PipeWireDaemon::forceQuantum(int frames) {
  return runToExit({{"pw-metadata", "-r", name_, "-n", "settings", "0",
                     "clock.force-quantum", std::to_string(frames)},
                    {},
                    {},
                    folder_ + "/pw-metadata.log"}) == 0;
}

std::string PipeWireDaemon::log() const {
  std::ifstream file(folder_ + "/daemon.log");
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace quorvel::testing
