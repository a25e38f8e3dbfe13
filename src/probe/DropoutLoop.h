// The dropout check as a probe loop: a tone on the output, its phase
// tracked on the input, and the input's peak level.
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

#include "DropoutDetector.h"
#include "DropoutTone.h"
#include "ProbeLoop.h"

namespace quorvel::probe {

class DropoutLoop final : public ProbeLoop {
 public:
  // Before the stream starts.
  bool prepare(std::uint32_t periodFrames, std::size_t eventCapacity) {
    disarm();
    peak_.store(0.0f, std::memory_order_relaxed);
    return tone_.prepare(periodFrames) &&
           detector_.prepare(periodFrames, eventCapacity);
  }
  // Any thread, before or while the stream runs: no frame past this many
  // is analysed.
  void limitFrames(std::uint64_t frames) { detector_.limitFrames(frames); }
  // Any thread, while the stream runs or after.
  const measure::DropoutDetector &detector() const { return detector_; }
  // Once the stream has stopped.
  void finish() { detector_.finish(); }
  float peak() const { return peak_.load(std::memory_order_relaxed); }

 private:
  void play(float *out, std::size_t frames) QUORVEL_NONBLOCKING override {
    tone_.generate(out, frames);
  }
  void listen(std::size_t, const float *in,
              std::size_t frames) QUORVEL_NONBLOCKING override {
    detector_.analyse(in, frames);
    float peak = peak_.load(std::memory_order_relaxed);
    for (std::size_t i = 0; i < frames; ++i)
      peak = std::max(peak, std::fabs(in[i]));
    peak_.store(peak, std::memory_order_relaxed);
  }

  measure::DropoutTone tone_;
  measure::DropoutDetector detector_;
  std::atomic<float> peak_{0.0f};
};

}  // namespace quorvel::probe
