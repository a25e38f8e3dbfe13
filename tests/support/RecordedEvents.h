// What a driver reports, recorded as a host would take it: from any
// thread, lock-free, so tests can attach it to a driver directly.
#pragma once

#include <atomic>
#include <chrono>

#include "Driver.h"

namespace quorvel::bassasio::testing {

class RecordedEvents final : public DriverEvents {
 public:
  void deviceLost(const char *reason) noexcept override {
    lostReason.store(reason);
    lostAtTicks.store(
        std::chrono::steady_clock::now().time_since_epoch().count());
    losses.fetch_add(1);
  }
  void resetNeeded(const char *reason) noexcept override {
    resetReason.store(reason);
    resets.fetch_add(1);
  }
  void xruns(unsigned count) noexcept override { xrunCount.fetch_add(count); }
  void latenciesChanged() noexcept override { latencyChanges.fetch_add(1); }

  bool lost() const { return losses.load() > 0; }
  // When the last loss was reported, once lost().
  std::chrono::steady_clock::time_point lostAt() const {
    return std::chrono::steady_clock::time_point(
        std::chrono::steady_clock::duration(lostAtTicks.load()));
  }

  std::atomic<int> losses{0};
  std::atomic<int> resets{0};
  std::atomic<unsigned> xrunCount{0};
  std::atomic<int> latencyChanges{0};
  std::atomic<const char *> lostReason{nullptr};
  std::atomic<const char *> resetReason{nullptr};
  std::atomic<std::chrono::steady_clock::rep> lostAtTicks{0};
};

}  // namespace quorvel::bassasio::testing
