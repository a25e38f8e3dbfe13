// The thread that runs the virtual device's cycles: paced by a PacingClock
// on the monotonic clock with absolute-deadline sleeps, or back to back when
// no clock is given. The running flag is the only state it shares.
#pragma once

#include <atomic>
#include <optional>
#include <thread>

#include "PacingClock.h"
#include "VirtualCycle.h"

namespace asio::virtual_device {

class CycleThread {
 public:
  CycleThread() = default;
  CycleThread(const CycleThread &) = delete;
  CycleThread &operator=(const CycleThread &) = delete;
  ~CycleThread() { stop(); }

  // Runs cycle.run() until stop(). False if no thread could be started.
  bool start(VirtualCycle &cycle, std::optional<PacingClock> clock);

  // Returns once no cycle runs and none will. Called from within a cycle it
  // only ends the loop after that cycle; the thread is joined by the next
  // start() or stop() from another thread.
  void stop() noexcept;

 private:
  void loop(VirtualCycle &cycle, std::optional<PacingClock> clock) noexcept;

  std::atomic<bool> running_{false};
  std::thread thread_;
};

}  // namespace asio::virtual_device
