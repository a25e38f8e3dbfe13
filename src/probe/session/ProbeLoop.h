// What runs in the device's callbacks: a signal played on the one output
// channel and analysed on the one input channel. The loop stays silent and
// deaf until armed; the first cycle whose input callback finds it armed
// starts both halves together, so the analysis counts frames from the same
// cycle the signal starts in (inputs are served before outputs each cycle,
// on the same thread).
#pragma once

#include <atomic>
#include <cstddef>

#include "BassASIO.h"
#include "Realtime.h"

namespace quorvel::probe {

class ProbeLoop {
 public:
  virtual ~ProbeLoop() = default;

  // Before the stream starts: silent and deaf again.
  void disarm() {
    armed_.store(false, std::memory_order_relaxed);
    running_ = false;
  }
  // Any thread, while the stream runs.
  void arm() { armed_.store(true, std::memory_order_release); }

  // The ASIOPROC for both channels; `user` is the loop.
  static DWORD callback(BOOL input, DWORD channel, void *buffer, DWORD length,
                        void *user) QUORVEL_NONBLOCKING;

 protected:
  virtual void play(float *out, std::size_t frames) QUORVEL_NONBLOCKING = 0;
  virtual void listen(const float *in,
                      std::size_t frames) QUORVEL_NONBLOCKING = 0;

 private:
  std::atomic<bool> armed_{false};
  bool running_ = false;  // the callbacks' thread only
};

}  // namespace quorvel::probe
