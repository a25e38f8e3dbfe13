// Waiting on the control thread while the device runs, watching for it to
// stop by itself.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "DeviceSession.h"

namespace quorvel::probe {

inline constexpr std::chrono::milliseconds kPollInterval{10};

// Seconds on a steady clock since it was made.
class Stopwatch {
 public:
  double seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                         start_)
        .count();
  }

 private:
  std::chrono::steady_clock::time_point start_ =
      std::chrono::steady_clock::now();
};

void pollPause();

// Waits `seconds`; the reason if the device was lost meanwhile.
std::optional<std::string> waitWatching(const DeviceSession &session,
                                        double seconds);

}  // namespace quorvel::probe
