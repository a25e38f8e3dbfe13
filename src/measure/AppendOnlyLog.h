// Events the audio thread appends and another thread reads while it runs:
// a slot is written once, before the count that makes it visible, so the
// reader never sees one half-written. Full means later events are counted,
// not kept.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "Realtime.h"

namespace quorvel::measure {

template <class Event>
class AppendOnlyLog {
  static_assert(std::is_trivially_copyable_v<Event>);

 public:
  // Before the audio thread runs; empties the log.
  void prepare(std::size_t capacity) {
    slots_.assign(capacity, Event{});
    count_.store(0, std::memory_order_relaxed);
    dropped_.store(0, std::memory_order_relaxed);
  }

  void append(const Event& event) QUORVEL_NONBLOCKING {
    const std::size_t count = count_.load(std::memory_order_relaxed);
    if (count == slots_.size()) {
      dropped_.fetch_add(1, std::memory_order_relaxed);
      return;
    }
    slots_[count] = event;
    count_.store(count + 1, std::memory_order_release);
  }

  std::size_t size() const { return count_.load(std::memory_order_acquire); }
  // Only for index < a size() already read.
  const Event& operator[](std::size_t index) const { return slots_[index]; }
  std::vector<Event> events() const {
    const std::size_t count = size();
    return {slots_.begin(), slots_.begin() + std::ptrdiff_t(count)};
  }
  std::uint64_t overflowed() const {
    return dropped_.load(std::memory_order_relaxed);
  }

 private:
  std::vector<Event> slots_;
  std::atomic<std::size_t> count_{0};
  std::atomic<std::uint64_t> dropped_{0};
};

}  // namespace quorvel::measure
