// Counts what the calling thread does that an audio thread must not: heap
// calls (the malloc family, frees included) and mutex locks. The counting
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

}  // namespace rt_probe
