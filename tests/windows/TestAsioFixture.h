// The project's test ASIO driver, registered in this test's Wine prefix:
// its commands, reached through the DLL COM loads, and the host's first
// device, which is the driver (real devices are listed before the virtual
// one).
#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "BassASIO.h"

namespace asio_test {

class TestAsioDriver {
 public:
  // Loads the registered DLL (COM finds the same module later) and sets
  // what the next driver object does.
  explicit TestAsioDriver(const std::string &config);
  int command(const std::string &text) const;
  int inits() const;

 private:
  HMODULE module_ = nullptr;
  int (*command_)(const char *) = nullptr;
  int (*inits_)() = nullptr;
};

// The index the host lists the test driver at, or -1.
int testDriverIndex();

// What one channel's callback saw, for the tests to read once stopped.
struct Capture {
  std::vector<float> samples;
  std::atomic<std::size_t> frames{0};
  explicit Capture(std::size_t capacity) : samples(capacity) {}
  static DWORD callback(BOOL input, DWORD channel, void *buffer, DWORD length,
                        void *user);
};

// Waits until `done` holds or `seconds` pass.
template <typename Done>
bool waitFor(Done done, double seconds) {
  const auto until =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace asio_test
