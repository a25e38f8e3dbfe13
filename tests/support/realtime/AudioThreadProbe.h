// Counts what the calling thread does that an audio thread must not: calls
// into the malloc family (frees included) and mutex locks. The counting
// definitions replace glibc's for the whole process, shared libraries too.
#pragma once

namespace rt_probe {

struct Counts {
  long heapCalls = 0;
  long mutexLocks = 0;
};

// Counting covers only the calling thread, from arm() to disarm().
void arm();
Counts disarm();

template <class Body>
Counts countDuring(Body &&body) {
  arm();
  body();
  return disarm();
}

// Counts a body that makes exactly these heap calls (two direct, two inside
// libstdc++) and locks (a lock and a try-lock): a probe that reports other
// numbers cannot be trusted when it reports zero.
inline constexpr long kKnownHeapCalls = 4;
inline constexpr long kKnownMutexLocks = 2;
Counts countKnownViolations();

}  // namespace rt_probe
