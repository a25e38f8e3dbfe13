/*
 * Plays a numbered test signal and keeps what comes back, so that the delay can be read off the
 * recording. processCycle() fills the buffers and publishes its progress in recorded_; roundTrip()
 * reads up to that count and compares with loopSignal(). Played and recorded frames share one
 * numbering, so their difference is the delay.
 */
#include "LoopRecorder.h"

#include <algorithm>
#include <thread>

namespace quorvel::testing {

// Never zero, so zeros can count as silence, and a multiple of 1/32768, which 16-bit samples hold
// exactly: channel 1 at frame 0 is 10008/32768.
float loopSignal(int channel, long frame) {
  return float((frame * 7 + channel * 10007) % 30000 + 1) / 32768.0f;
}

LoopRecorder::LoopRecorder(int channels, std::size_t capacityFrames)
    : channels_(channels),
      inputs_(std::size_t(channels), std::vector<float>(capacityFrames)) {}

void LoopRecorder::processCycle(int frames, const float *const *inputs,
                                float *const *outputs) noexcept {
  if (const auto stall = stall_.exchange(std::chrono::milliseconds(0));
      stall.count() > 0)
    std::this_thread::sleep_for(stall);  // the test's own fault
  const std::size_t start = recorded_.load(std::memory_order_relaxed);
  // Reaches 0 when the buffers are full; later cycles still play and count but store nothing.
  const std::size_t room = inputs_.empty() ? 0 : inputs_[0].size() - start;
  const std::size_t kept = std::min(room, std::size_t(frames));
  for (int c = 0; c < channels_; ++c) {
    for (int f = 0; f < frames; ++f)
      outputs[c][f] = loopSignal(c, long(start) + f);
    std::copy(inputs[c], inputs[c] + kept,
              inputs_[std::size_t(c)].begin() + std::ptrdiff_t(start));
  }
  // Pairs with the acquire load in roundTrip(): whoever sees this count also sees the samples it
  // covers.
  recorded_.store(start + kept, std::memory_order_release);
  lastFrames_.store(frames);
  cycles_.fetch_add(1);
}

float LoopRecorder::input(int channel, std::size_t frame) const {
  return inputs_[std::size_t(channel)][frame];
}

long LoopRecorder::roundTrip(std::size_t from) const {
  const std::size_t end = recorded_.load(std::memory_order_acquire);
  std::size_t first = from;
  while (first < end && inputs_[0][first] == 0.0f) ++first;
  if (first >= end) return -1;
  // The frame played whose value came back first: the signal repeats after
  // 30000 frames, and the loop is shorter than that.
  long trip = -1;
  for (long back = 0; back < 30000 && long(first) - back >= 0; ++back) {
    if (loopSignal(0, long(first) - back) == inputs_[0][first]) {
      trip = back;
      break;
    }
  }
  if (trip < 0) return -1;
  // One lost, doubled or swapped frame in any channel gives -1, never a nearby delay.
  for (std::size_t f = first; f < end; ++f)
    for (int c = 0; c < channels_; ++c)
      if (inputs_[std::size_t(c)][f] != loopSignal(c, long(f) - trip))
        return -1;
  return trip;
}

}  // namespace quorvel::testing
