// One side of a single-producer/single-consumer queue, held by the thread
// inside it. A second thread that tries the side meanwhile is turned away at
// once (never waits, so an audio thread may try it); leaving publishes the
// side's writes, so the next thread on that side, whichever it is, takes
// over its state.
#pragma once

#include <atomic>

#include "Realtime.h"

namespace quorvel::bass {

class SideClaim {
 public:
  // False, claiming nothing, while another thread holds the side.
  bool tryEnter() noexcept QUORVEL_NONBLOCKING {
    return !busy_.exchange(true, std::memory_order_acquire);
  }
  void leave() noexcept QUORVEL_NONBLOCKING {
    busy_.store(false, std::memory_order_release);
  }

 private:
  std::atomic<bool> busy_{false};
};

}  // namespace quorvel::bass
