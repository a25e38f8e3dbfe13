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
    smallestCycle_.store(0, std::memory_order_relaxed);
    largestCycle_.store(0, std::memory_order_relaxed);
    quietFrames_.store(0, std::memory_order_relaxed);
  }
  // Input frames in a row, up to now, that stayed below kQuietPeak while
  // the loop was not yet running: what is left of an earlier signal in a
  // long loop shows here before it can spoil the next measurement.
  static constexpr float kQuietPeak = 0.005f;  // -46 dBFS
  std::uint64_t quietFrames() const {
    return quietFrames_.load(std::memory_order_relaxed);
  }
  // Any thread, while the stream runs.
  void arm() { armed_.store(true, std::memory_order_release); }

  // The smallest and largest cycle (frames) since armed; 0 before the
  // first. Two that differ: the device changed its buffer size meanwhile.
  int smallestCycle() const {
    return smallestCycle_.load(std::memory_order_relaxed);
  }
  int largestCycle() const {
    return largestCycle_.load(std::memory_order_relaxed);
  }

  // The ASIOPROC for both channels; `user` is the loop.
  static DWORD callback(BOOL input, DWORD channel, void *buffer, DWORD length,
                        void *user) QUORVEL_NONBLOCKING;

 protected:
  virtual void play(float *out, std::size_t frames) QUORVEL_NONBLOCKING = 0;
  virtual void listen(const float *in,
                      std::size_t frames) QUORVEL_NONBLOCKING = 0;

 private:
  void noteCycle(int frames) QUORVEL_NONBLOCKING;
  void noteQuiet(const float *in, std::size_t frames) QUORVEL_NONBLOCKING;

  std::atomic<bool> armed_{false};
  std::atomic<int> smallestCycle_{0};
  std::atomic<int> largestCycle_{0};
  std::atomic<std::uint64_t> quietFrames_{0};
  bool running_ = false;  // the callbacks' thread only
};

}  // namespace quorvel::probe
