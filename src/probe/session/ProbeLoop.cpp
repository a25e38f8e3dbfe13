/*
 * Serves both directions of the device from one callback. Until the loop is armed, input only
 * feeds the quiet count and output is zeroed; afterwards input goes to the analysis and output to
 * the signal. Only an input call can turn running_ on, so an output call cannot start the signal
 * ahead of the analysis.
 */
#include "ProbeLoop.h"

#include <cmath>

namespace quorvel::probe {

DWORD ProbeLoop::callback(BOOL input, DWORD, void *buffer, DWORD length,
                          void *user) QUORVEL_NONBLOCKING {
  auto &loop = *static_cast<ProbeLoop *>(user);
  const std::size_t frames = length / sizeof(float);
  if (input) {
    // Once running_ is true, armed_ is not read again; only disarm() resets both.
    if (!loop.running_)
      loop.running_ = loop.armed_.load(std::memory_order_acquire);
    if (loop.running_) {
      loop.noteCycle(int(frames));
      loop.listen(static_cast<const float *>(buffer), frames);
    } else {
      loop.noteQuiet(static_cast<const float *>(buffer), frames);
    }
    return length;
  }
  auto *out = static_cast<float *>(buffer);
  if (loop.running_) {
    loop.play(out, frames);
  } else {
    for (std::size_t i = 0; i < frames; ++i) out[i] = 0.0f;
  }
  return length;
}

void ProbeLoop::noteQuiet(const float *in,
                          std::size_t frames) QUORVEL_NONBLOCKING {
  std::uint64_t quiet = quietFrames_.load(std::memory_order_relaxed);
  // One loud sample restarts the count: 2000 quiet frames and then one at 0.01 leave 0.
  for (std::size_t i = 0; i < frames; ++i)
    quiet = std::fabs(in[i]) < kQuietPeak ? quiet + 1 : 0;
  quietFrames_.store(quiet, std::memory_order_relaxed);
}

void ProbeLoop::noteCycle(int frames) QUORVEL_NONBLOCKING {
  // Only this thread writes them.
  const int smallest = smallestCycle_.load(std::memory_order_relaxed);
  // 0 stands for no cycle yet, so the first cycle sets both figures.
  if (smallest == 0 || frames < smallest)
    smallestCycle_.store(frames, std::memory_order_relaxed);
  if (frames > largestCycle_.load(std::memory_order_relaxed))
    largestCycle_.store(frames, std::memory_order_relaxed);
}

}  // namespace quorvel::probe
