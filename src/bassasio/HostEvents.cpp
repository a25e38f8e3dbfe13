#include "HostEvents.h"

#include "Realtime.h"

namespace quorvel::bassasio {

void HostEvents::deviceLost(const char *reason) noexcept QUORVEL_NONBLOCKING {
  // The first loss decides the reason; a driver may notice it twice.
  if (lost_.exchange(true, std::memory_order_acq_rel)) return;
  reason_.store(reason, std::memory_order_release);
  pending_.fetch_or(BASS_ASIO_NOTIFY_LOST, std::memory_order_release);
}

void HostEvents::resetNeeded(const char *reason) noexcept QUORVEL_NONBLOCKING {
  if (!lost_.load(std::memory_order_acquire))
    reason_.store(reason, std::memory_order_release);
  resets_.fetch_add(1, std::memory_order_acq_rel);
  pending_.fetch_or(BASS_ASIO_NOTIFY_RESET, std::memory_order_release);
}

void HostEvents::xruns(unsigned count) noexcept QUORVEL_NONBLOCKING {
  if (count == 0) return;
  xruns_.fetch_add(count, std::memory_order_relaxed);
  pending_.fetch_or(BASS_ASIO_NOTIFY_XRUN, std::memory_order_release);
}

void HostEvents::reset() noexcept {
  pending_.store(0);
  lost_.store(false);
  reason_.store(nullptr);
  xruns_.store(0);
  resets_.store(0);
}

DWORD HostEvents::takePending() noexcept {
  return pending_.exchange(0, std::memory_order_acq_rel);
}

const char *HostEvents::reason() const noexcept {
  const char *text = reason_.load(std::memory_order_acquire);
  return text ? text : "";
}

}  // namespace quorvel::bassasio
