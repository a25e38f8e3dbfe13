// The thread that runs a driver's cycles: paced by a PacingClock on the
// monotonic clock with absolute-deadline sleeps, or back to back when no
// clock is given (a driver whose cycle blocks on its hardware paces itself).
// The running flag is the only state it shares.
#pragma once

#include <atomic>
#include <optional>
#include <thread>

#include "PacingClock.h"
#include "Realtime.h"

namespace quorvel::bassasio::drivers {

// What the thread runs, once per period.
class CycleRunner {
 public:
  virtual void runCycle() noexcept QUORVEL_NONBLOCKING = 0;

 protected:
  ~CycleRunner() = default;
};

class CycleThread {
 public:
  CycleThread() = default;
  CycleThread(const CycleThread &) = delete;
  CycleThread &operator=(const CycleThread &) = delete;
  ~CycleThread() { stop(); }

  // Runs runner.runCycle() until stop(). False if no thread could be
  // started.
  bool start(CycleRunner &runner, std::optional<PacingClock> clock);

  // Returns once no cycle runs and none will. Called from within a cycle it
  // only ends the loop after that cycle; the thread is joined by the next
  // start() or stop() from another thread.
  void stop() noexcept;

 private:
  void loop(CycleRunner &runner, std::optional<PacingClock> clock) noexcept;

  std::atomic<bool> running_{false};
  std::thread thread_;
};

}  // namespace quorvel::bassasio::drivers
