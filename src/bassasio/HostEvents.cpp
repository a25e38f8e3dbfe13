#include "HostEvents.h"

#include "Realtime.h"

namespace quorvel::bassasio {

namespace {

// The posts themselves: atomics only, safe in a cycle.
void post(std::atomic<DWORD> &pending,
          DWORD flag) noexcept QUORVEL_NONBLOCKING {
  pending.fetch_or(flag, std::memory_order_release);
}

}  // namespace

// Not marked nonblocking as a whole: outside a cycle scope the post also
// wakes the notifier, which takes a lock.
void HostEvents::deviceLost(const char *reason) noexcept {
  // The first loss decides the reason; a driver may notice it twice.
  if (lost_.exchange(true, std::memory_order_acq_rel)) return;
  reason_.store(reason, std::memory_order_release);
  post(pending_, BASS_ASIO_NOTIFY_LOST);
  wakeUnlessInsideCycle();
}

void HostEvents::resetNeeded(const char *reason) noexcept {
  if (!lost_.load(std::memory_order_acquire))
    reason_.store(reason, std::memory_order_release);
  resets_.fetch_add(1, std::memory_order_acq_rel);
  post(pending_, BASS_ASIO_NOTIFY_RESET);
  wakeUnlessInsideCycle();
}

void HostEvents::xruns(unsigned count) noexcept {
  if (count == 0) return;
  xruns_.fetch_add(count, std::memory_order_relaxed);
  post(pending_, BASS_ASIO_NOTIFY_XRUN);
  wakeUnlessInsideCycle();
}

void HostEvents::latenciesChanged() noexcept {
  latencyChanges_.fetch_add(1, std::memory_order_acq_rel);
  post(pending_, BASS_ASIO_NOTIFY_LATENCY);
  wakeUnlessInsideCycle();
}

void HostEvents::wakeUnlessInsideCycle() noexcept {
  // Inside a cycle nothing may wait or call the system: the notifier finds
  // the post on its next look.
  if (insideCycle()) return;
  if (PostWaker *waker = waker_.load(std::memory_order_acquire)) waker->wake();
}

void HostEvents::setWaker(PostWaker *waker) noexcept {
  waker_.store(waker, std::memory_order_release);
}

void HostEvents::setCycling(bool cycling) noexcept {
  cycling_.store(cycling, std::memory_order_release);
  if (PostWaker *waker = waker_.load(std::memory_order_acquire)) waker->wake();
}

void HostEvents::reset() noexcept {
  pending_.store(0);
  lost_.store(false);
  reason_.store(nullptr);
  xruns_.store(0);
  resets_.store(0);
  latencyChanges_.store(0);
}

DWORD HostEvents::takePending() noexcept {
  return pending_.exchange(0, std::memory_order_acq_rel);
}

const char *HostEvents::reason() const noexcept {
  const char *text = reason_.load(std::memory_order_acquire);
  return text ? text : "";
}

}  // namespace quorvel::bassasio
