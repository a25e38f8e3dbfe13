// Waiting on the control thread while the device runs, watching for it to
// stop by itself.
#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <string>

#include "DeviceSession.h"

namespace quorvel::probe {

// Short beside a cycle: each wait ends within this of what it waits for
// (a quiet loop, a figure), and a poll costs next to nothing.
inline constexpr std::chrono::milliseconds kPollInterval{2};
// The reason a run gives when `cancel` ended it.
inline constexpr const char *kCancelled = "cancelled";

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

// One poll's pause on the control thread.
void pollPause();

// Waits `seconds`; the reason if the device was lost meanwhile, or
// kCancelled as soon as `cancel` (when given) is set.
std::optional<std::string> waitWatching(
    const DeviceSession &session, double seconds,
    const std::atomic<bool> *cancel = nullptr);

}  // namespace quorvel::probe
