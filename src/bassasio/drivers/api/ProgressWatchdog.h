// A thread that watches a counter a driver's cycles advance and tells once
// when it stops moving: a server that was stopped (SIGSTOP, a debugger) or
// hangs neither dies nor says anything, its cycles just stop coming.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "Driver.h"

namespace quorvel::bassasio::drivers {

class ProgressWatchdog {
 public:
  ProgressWatchdog() = default;
  ProgressWatchdog(const ProgressWatchdog &) = delete;
  ProgressWatchdog &operator=(const ProgressWatchdog &) = delete;
  ~ProgressWatchdog() { stop(); }

  // Watches `progress` until stop(): when it has not changed for `limit`,
  // reports `events.deviceLost(reason)` once and watches no more.
  void start(const std::atomic<std::uint64_t> &progress,
             std::chrono::milliseconds limit, DriverEvents &events,
             const char *reason);
  // Returns once the thread has ended; idempotent.
  void stop();

 private:
  void watch(const std::atomic<std::uint64_t> &progress,
             std::chrono::milliseconds limit, DriverEvents &events,
             const char *reason);

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace quorvel::bassasio::drivers
