// The bit-exact check for a digital loopback: the output plays a 16-bit
// shift register's states as samples at -12 dBFS, which float and 24- or
// 32-bit integer formats carry unchanged (16-bit ones do not). One received
// sample names the register's state and, through a table, its place in the
// sequence; so a mismatch tells at once how many frames were lost or added,
// modulo the sequence's 65,535 frames (a shift beyond half of that reads as the
// other sign).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "DropoutEvent.h"
#include "EventLog.h"
#include "Realtime.h"

namespace quorvel::measure {

inline constexpr std::uint32_t kSequenceLength = 65535;

// The register's next state (feedback x^16 + x^14 + x^13 + x^11 + 1).
constexpr std::uint16_t nextSequenceState(std::uint16_t state) {
  const bool out = state & 1u;
  state = std::uint16_t(state >> 1);
  return out ? std::uint16_t(state ^ 0xB400u) : state;
}

// States 1..65535 as samples in [-0.25, 0.25), steps of 2^-17: exact in
// float and in integer formats of 18 bits or more.
constexpr float sequenceSample(std::uint16_t state) {
  return float(int(state) - 32768) / 131072.0f;
}

class SequenceSignal {
 public:
  void prepare() { state_ = 1; }
  void generate(float* out, std::size_t frames) QUORVEL_NONBLOCKING;

 private:
  std::uint16_t state_ = 1;
};

class SequenceCheck {
 public:
  // Samples that must follow the sequence before it counts as found again.
  static constexpr int kLockRun = 8;

  // Before the stream starts (allocates the table of places).
  void prepare(std::size_t eventCapacity = 1024);

  // Before prepare(), ignores its input.
  void check(const float* in, std::size_t frames) QUORVEL_NONBLOCKING;

  // Any thread, while check runs.
  const EventLog<DropoutEvent>& events() const { return events_; }
  bool locked() const { return lockedFlag_.load(std::memory_order_relaxed); }
  std::uint64_t framesMatched() const {
    return matched_.load(std::memory_order_relaxed);
  }

 private:
  // The state a sample carries, or 0 for a sample that carries none.
  static std::uint16_t stateOf(float sample) QUORVEL_NONBLOCKING;
  void resynchronised() QUORVEL_NONBLOCKING;

  std::vector<std::uint16_t> place_;  // state -> place in the sequence
  std::uint64_t frame_ = 0;
  bool locked_ = false;
  std::int64_t base_ = 0;  // place - frame while locked
  std::uint16_t expected_ = 0;
  // A run of samples that follow the sequence, not yet long enough.
  int run_ = 0;
  std::uint16_t runNext_ = 0;
  std::uint64_t runStart_ = 0;
  std::uint16_t runFirstState_ = 0;
  // Where the stream last stopped matching, and how many frames since.
  bool mismatched_ = false;
  std::uint64_t mismatchFrame_ = 0;
  std::uint64_t mismatchCount_ = 0;

  EventLog<DropoutEvent> events_;
  std::atomic<bool> lockedFlag_{false};
  std::atomic<std::uint64_t> matched_{0};
};

}  // namespace quorvel::measure
