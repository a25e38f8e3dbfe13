/*
 * Routes each device callback to a slot and decides in which cycle a run begins. Input callbacks
 * start the run, by arm() or by enough quiet, and feed listen(); output callbacks play the signal
 * or silence and reopen the cycle for the next start. The channel tables are built before
 * streaming, so the callbacks only look them up.
 */
#include "ProbeLoop.h"

#include <algorithm>

namespace quorvel::probe {

void ProbeLoop::listenOn(const std::vector<int> &channels) {
  slots_ = std::max<std::size_t>(channels.size(), 1);
  quiet_.reset(new QuietWatch[slots_]);
  slotOfChannel_.clear();
  if (channels.empty()) return;
  const int highest = *std::max_element(channels.begin(), channels.end());
  // Channels not listed keep slots_, one past the last slot, which the callback takes as "ignore".
  // For {5, 2} the table has six entries: [5] = 0, [2] = 1, the rest 2.
  slotOfChannel_.assign(std::size_t(std::max(highest, 0)) + 1, slots_);
  for (std::size_t slot = 0; slot < channels.size(); ++slot)
    if (channels[slot] >= 0) slotOfChannel_[std::size_t(channels[slot])] = slot;
}

void ProbeLoop::playOn(const std::vector<int> &channels) {
  outputSlotOfChannel_.clear();
  if (channels.empty()) return;
  const int highest = *std::max_element(channels.begin(), channels.end());
  outputSlotOfChannel_.assign(std::size_t(std::max(highest, 0)) + 1, 0);
  for (std::size_t slot = 0; slot < channels.size(); ++slot)
    if (channels[slot] >= 0)
      outputSlotOfChannel_[std::size_t(channels[slot])] = slot;
}

DWORD ProbeLoop::callback(BOOL input, DWORD channel, void *buffer, DWORD length,
                          void *user) QUORVEL_NONBLOCKING {
  auto &loop = *static_cast<ProbeLoop *>(user);
  const std::size_t frames = length / sizeof(float);
  if (input) {
    // Only a cycle's first input callback may start the run, so every
    // slot counts from the same cycle.
    const bool firstInput = loop.cycleOpen_;
    // Comes before the slot test, so an ignored input can start an armed run too if it is served
    // first; the slots after it then hear this same cycle.
    if (!loop.running_ && firstInput)
      loop.running_ = loop.armed_.load(std::memory_order_acquire);
    loop.cycleOpen_ = false;
    const std::size_t slot = loop.slotOf(channel);
    if (slot >= loop.slots_) return length;
    const auto *in = static_cast<const float *>(buffer);
    if (!loop.running_) {
      // Noted before the test below, so that this cycle's own frames count towards the quiet
      // wanted.
      loop.quiet_[slot].note(in, frames);
      loop.running_ = firstInput && slot == 0 && loop.quietEnoughToStart();
    }
    if (loop.running_) {
      if (!loop.started_.load(std::memory_order_relaxed))
        loop.started_.store(true, std::memory_order_release);
      loop.noteCycle(int(frames));
      loop.listen(slot, in, frames);
    }
    return length;
  }
  loop.cycleOpen_ = true;
  auto *out = static_cast<float *>(buffer);
  if (loop.running_) {
    const std::size_t slot = channel < loop.outputSlotOfChannel_.size()
                                 ? loop.outputSlotOfChannel_[channel]
                                 : 0;
    loop.playSlot(slot, out, frames);
  } else {
    // The buffer has to be written even when idle, or the device would play whatever it held.
    for (std::size_t i = 0; i < frames; ++i) out[i] = 0.0f;
  }
  return length;
}

bool ProbeLoop::quietEnoughToStart() const QUORVEL_NONBLOCKING {
  const std::uint64_t wanted = quietToStart_.load(std::memory_order_acquire);
  // Zero means no quiet start was asked for; without the first test, 0 >= 0 would start the run at
  // once.
  return wanted > 0 && slots_ == 1 && quiet_[0].quietFrames() >= wanted;
}

void ProbeLoop::noteCycle(int frames) QUORVEL_NONBLOCKING {
  // Only this thread writes them.
  const int smallest = smallestCycle_.load(std::memory_order_relaxed);
  // Zero stands for "no cycle yet", so the first one has to replace it; a plain minimum would stay
  // at 0.
  if (smallest == 0 || frames < smallest)
    smallestCycle_.store(frames, std::memory_order_relaxed);
  if (frames > largestCycle_.load(std::memory_order_relaxed))
    largestCycle_.store(frames, std::memory_order_relaxed);
}

}  // namespace quorvel::probe
