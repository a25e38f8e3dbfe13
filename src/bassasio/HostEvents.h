// What the current device's driver reports (device lost, reset needed,
// xruns), kept in atomics so any thread may post, the cycle thread
// included. The host's notifier thread collects what was posted.
#pragma once

#include <atomic>
#include <cstdint>

#include "BassASIO.h"
#include "Driver.h"

namespace quorvel::bassasio {

// Told of a post made outside a cycle, so whoever collects the news need
// not look for it on a clock.
class PostWaker {
 public:
  virtual void wake() noexcept = 0;

 protected:
  ~PostWaker() = default;
};

class HostEvents final : public DriverEvents {
 public:
  // A post inside a cycle scope calls only atomics; outside every scope it
  // also wakes the waker, as the thread posting may wait.
  void deviceLost(const char *reason) noexcept override;
  void resetNeeded(const char *reason) noexcept override;
  void xruns(unsigned count) noexcept override;
  void latenciesChanged() noexcept override;

  void setWaker(PostWaker *waker) noexcept;
  // Set before a device starts, cleared once no cycle runs any more; the
  // waker is woken on each change. While it is set, posts from a cycle may
  // be waiting that woke nobody.
  void setCycling(bool cycling) noexcept;
  bool cycling() const noexcept {
    return cycling_.load(std::memory_order_acquire);
  }

  // Forgets everything: a new device session begins.
  void reset() noexcept;

  // The BASS_ASIO_NOTIFY_* flags posted since the last call, each once; a
  // loss is handed out only once per session.
  DWORD takePending() noexcept;

  bool lost() const noexcept { return lost_.load(std::memory_order_acquire); }
  DWORD xrunCount() const noexcept {
    return xruns_.load(std::memory_order_relaxed);
  }
  // The reason of the last loss or reset, or "".
  const char *reason() const noexcept;
  // How many resets were posted this session: the host posts one of its
  // own only where the driver posted none, so the driver's reason stays.
  unsigned resetsPosted() const noexcept {
    return resets_.load(std::memory_order_acquire);
  }
  unsigned latencyChanges() const noexcept {
    return latencyChanges_.load(std::memory_order_acquire);
  }

 private:
  std::atomic<DWORD> pending_{0};
  std::atomic<bool> lost_{false};
  std::atomic<const char *> reason_{nullptr};
  std::atomic<DWORD> xruns_{0};
  std::atomic<unsigned> resets_{0};
  std::atomic<unsigned> latencyChanges_{0};
  std::atomic<bool> cycling_{false};
  std::atomic<PostWaker *> waker_{nullptr};

  void wakeUnlessInsideCycle() noexcept;
};

}  // namespace quorvel::bassasio
