/*
 * Watches a counter from a thread of its own and reports the device lost once the counter has
 * stood still for the limit. The thread reports at most once per start and then ends, but still
 * has to be joined by stop().
 */
#include "ProgressWatchdog.h"

#include <algorithm>

namespace quorvel::bassasio::drivers {

namespace {
// Often enough to tell within a fraction of the limit; idle otherwise.
constexpr std::chrono::milliseconds kLookEvery{100};
}  // namespace

void ProgressWatchdog::start(const std::atomic<std::uint64_t> &progress,
                             std::chrono::milliseconds limit,
                             DriverEvents &events, const char *reason) {
  // Assigning to a std::thread that is still joinable would terminate the program.
  stop();
  stopping_ = false;
  // `progress` and `events` are captured by reference and must outlive the thread.
  thread_ = std::thread([this, &progress, limit, &events, reason] {
    watch(progress, limit, events, reason);
  });
}

void ProgressWatchdog::stop() {
  if (!thread_.joinable()) return;
  {
    // Under the mutex, the change cannot slip between the watcher's check of the flag and its
    // wait.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void ProgressWatchdog::watch(const std::atomic<std::uint64_t> &progress,
                             std::chrono::milliseconds limit,
                             DriverEvents &events, const char *reason) {
  using Clock = std::chrono::steady_clock;
  std::uint64_t seen = progress.load(std::memory_order_relaxed);
  Clock::time_point lastMoved = Clock::now();
  std::unique_lock lock(mutex_);
  while (!wake_.wait_for(lock, std::min(kLookEvery, limit),
                         [this] { return stopping_; })) {
    const std::uint64_t now = progress.load(std::memory_order_relaxed);
    if (now != seen) {
      seen = now;
      lastMoved = Clock::now();
    } else if (Clock::now() - lastMoved >= limit) {
      events.deviceLost(reason);
      return;
    }
  }
}

}  // namespace quorvel::bassasio::drivers
