// What runs in the device's callbacks: a signal played on the one output
// channel and analysed on the inputs listened to, each in a slot of its own.
// The loop stays silent and deaf until armed; the first cycle whose input
// callback finds it armed starts both halves together, so the analysis
// counts frames from the same cycle the signal starts in (inputs are served
// before outputs each cycle, on the same thread).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "BassASIO.h"
#include "QuietWatch.h"
#include "Realtime.h"

namespace quorvel::probe {

class ProbeLoop {
 public:
  virtual ~ProbeLoop() = default;

  // Before the stream starts: silent and deaf again.
  void disarm() {
    armed_.store(false, std::memory_order_relaxed);
    quietToStart_.store(0, std::memory_order_relaxed);
    started_.store(false, std::memory_order_relaxed);
    running_ = false;
    cycleOpen_ = true;
    smallestCycle_.store(0, std::memory_order_relaxed);
    largestCycle_.store(0, std::memory_order_relaxed);
    for (std::size_t i = 0; i < slots_; ++i) quiet_[i].reset();
  }
  // Input frames in a row, up to now, that were quiet (QuietWatch.h) in a
  // slot while the loop was not yet running: what is left of an earlier
  // signal in a long loop shows here before it can spoil the next
  // measurement.
  std::uint64_t quietFrames(std::size_t slot = 0) const {
    return slot < slots_ ? quiet_[slot].quietFrames() : 0;
  }
  // Any thread, while the stream runs.
  void arm() { armed_.store(true, std::memory_order_release); }
  // Or, for a loop of one slot: the run starts by itself in the first cycle
  // whose input makes slot 0 quiet for `frames`, that cycle's input being
  // the first the measurement hears. A poll would find the quiet only later
  // and start a cycle after it.
  void armWhenQuiet(std::uint64_t frames) {
    quietToStart_.store(frames, std::memory_order_release);
  }
  // Whether the run has started (armed, or quiet enough).
  bool started() const { return started_.load(std::memory_order_acquire); }

  // The smallest and largest cycle (frames) since armed; 0 before the
  // first. Two that differ: the device changed its buffer size meanwhile.
  int smallestCycle() const {
    return smallestCycle_.load(std::memory_order_relaxed);
  }
  int largestCycle() const {
    return largestCycle_.load(std::memory_order_relaxed);
  }

  // The ASIOPROC for every channel; `user` is the loop.
  static DWORD callback(BOOL input, DWORD channel, void *buffer, DWORD length,
                        void *user) QUORVEL_NONBLOCKING;

 protected:
  // Before the stream starts (allocates): input channel `channels[i]` is
  // heard in slot i, every other input ignored. Until called, one slot
  // hears whichever input is routed to the loop.
  void listenOn(const std::vector<int> &channels);
  std::size_t slotCount() const { return slots_; }

  virtual void play(float *out, std::size_t frames) QUORVEL_NONBLOCKING = 0;
  // Where several outputs are routed to the loop (playOn): output slot
  // `slot`'s block. By default the first slot plays play(), the others
  // silence.
  virtual void playSlot(std::size_t slot, float *out,
                        std::size_t frames) QUORVEL_NONBLOCKING {
    if (slot == 0) {
      play(out, frames);
    } else {
      for (std::size_t i = 0; i < frames; ++i) out[i] = 0.0f;
    }
  }
  // Before the stream starts (allocates): output channel `channels[i]`
  // plays slot i. Until called, every output routed plays slot 0.
  void playOn(const std::vector<int> &channels);
  virtual void listen(std::size_t slot, const float *in,
                      std::size_t frames) QUORVEL_NONBLOCKING = 0;

 private:
  void noteCycle(int frames) QUORVEL_NONBLOCKING;
  // Whether slot 0's quiet, with this cycle's input noted, starts the run.
  bool quietEnoughToStart() const QUORVEL_NONBLOCKING;
  // The slot of an input channel; slots_ for one not listened to.
  std::size_t slotOf(DWORD channel) const QUORVEL_NONBLOCKING {
    if (slotOfChannel_.empty()) return 0;
    return channel < slotOfChannel_.size() ? slotOfChannel_[channel] : slots_;
  }

  std::atomic<bool> armed_{false};
  std::atomic<std::uint64_t> quietToStart_{0};  // 0: only arm() starts
  std::atomic<bool> started_{false};
  std::atomic<int> smallestCycle_{0};
  std::atomic<int> largestCycle_{0};
  std::size_t slots_ = 1;
  std::unique_ptr<QuietWatch[]> quiet_{new QuietWatch[1]};
  std::vector<std::size_t> slotOfChannel_;  // empty: every input in slot 0
  std::vector<std::size_t> outputSlotOfChannel_;  // empty: all in slot 0
  // The callbacks' thread only.
  bool running_ = false;
  bool cycleOpen_ = true;  // no input served yet since the last output
};

}  // namespace quorvel::probe
