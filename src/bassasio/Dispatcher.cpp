/*
 * Moves one cycle of audio between the driver's separate float channels and the interleaved
 * buffers the callbacks use. The constructor sizes one scratch buffer, which the groups share in
 * turn, so a cycle needs no allocation. A per-thread flag is set for the length of the cycle, and
 * insideCycle() reports it to the entry points.
 */
#include "Dispatcher.h"

#include <algorithm>
#include <cstring>

#include "Realtime.h"

namespace quorvel::bassasio {
namespace {

// The initial-exec model reads the flag at a fixed offset from the thread pointer, so an audio
// thread does not run into a lazy allocation of thread storage.
[[gnu::tls_model("initial-exec")]] thread_local bool servingCycle = false;

// The destructor clears the flag on the early return as well. It is a flag and not a count, so
// marks must not be nested.
struct CycleMark {
  CycleMark() noexcept { servingCycle = true; }
  ~CycleMark() { servingCycle = false; }
};

// Gives bytes per frame: a stereo float group (8) beside a mono 16-bit one (2) gives 8, so 512
// frames need 4096 bytes of scratch.
size_t widestGroup(const std::vector<ChannelGroup> &a,
                   const std::vector<ChannelGroup> &b) {
  size_t widest = 0;
  for (const auto *groups : {&a, &b})
    for (const ChannelGroup &g : *groups)
      widest = std::max(widest, g.channels.size() * g.codec.bytesPerSample);
  return widest;
}

}  // namespace

bool insideCycle() noexcept { return servingCycle; }

// scratch_ is computed from the members, since the parameters have been moved from by then; it
// must stay declared after them.
Dispatcher::Dispatcher(std::vector<ChannelGroup> inputs,
                       std::vector<ChannelGroup> outputs, int frames)
    : inputs_(std::move(inputs)),
      outputs_(std::move(outputs)),
      maxFrames_(size_t(std::max(frames, 0))),
      scratch_(widestGroup(inputs_, outputs_) * maxFrames_) {}

void Dispatcher::processCycle(int frames, const float *const *inputs,
                              float *const *outputs) noexcept
    QUORVEL_NONBLOCKING {
  const CycleMark mark;
  const size_t count = size_t(std::max(frames, 0));
  // A driver that suddenly cycles longer than it started with gets silence
  // rather than a scratch buffer overrun.
  if (count > maxFrames_) {
    // No callback runs in such a cycle, so its input is dropped too.
    silence(count, outputs);
    return;
  }
  for (const ChannelGroup &g : inputs_) serveInput(g, count, inputs);
  for (const ChannelGroup &g : outputs_) serveOutput(g, count, outputs);
}

void Dispatcher::serveInput(const ChannelGroup &group, size_t frames,
                            const float *const *inputs) noexcept
    QUORVEL_NONBLOCKING {
  const size_t width = group.channels.size();
  const size_t sampleBytes = group.codec.bytesPerSample;
  unsigned char *scratch = scratch_.data();
  for (size_t k = 0; k < width; ++k) {
    const float *source = inputs[group.channels[k]];
    unsigned char *slot = scratch + k * sampleBytes;
    if (source) {
      group.codec.fromFloat(source, slot, width, frames);
    } else {
      // Clears only this channel's samples: in a 16-bit stereo group, channel 1 starts at byte 2
      // and steps by 4.
      for (size_t f = 0; f < frames; ++f)
        std::memset(slot + f * width * sampleBytes, 0, sampleBytes);
    }
  }
  const auto bytes = DWORD(frames * width * sampleBytes);
  group.proc(BASS_ASIO_TRUE, group.firstChannel, scratch, bytes, group.user);
}

void Dispatcher::serveOutput(const ChannelGroup &group, size_t frames,
                             float *const *outputs) noexcept
    QUORVEL_NONBLOCKING {
  const size_t width = group.channels.size();
  const size_t sampleBytes = group.codec.bytesPerSample;
  const size_t bytes = frames * width * sampleBytes;
  unsigned char *scratch = scratch_.data();
  const size_t frameBytes = width * sampleBytes;
  // The scratch still holds this cycle's input; a callback that supplies
  // less must not see, measure or play it.
  std::memset(scratch, 0, bytes);
  const size_t answered = group.proc(BASS_ASIO_FALSE, group.firstChannel,
                                     scratch, DWORD(bytes), group.user);
  // A partly supplied frame is dropped, so the channels stay in step.
  const size_t supplied = std::min(answered, bytes) / frameBytes * frameBytes;
  // Cleared again because the callback may have written past what it reported. With 4-byte frames,
  // an answer of 1026 out of 2048 bytes keeps 1024 and clears the other 1024.
  std::memset(scratch + supplied, 0, bytes - supplied);
  for (size_t k = 0; k < width; ++k)
    if (float *target = outputs[group.channels[k]])
      group.codec.toFloat(scratch + k * sampleBytes, width, target, frames);
}

void Dispatcher::silence(size_t frames,
                         float *const *outputs) noexcept QUORVEL_NONBLOCKING {
  for (const ChannelGroup &g : outputs_)
    for (int c : g.channels)
      if (float *target = outputs[c])
        std::memset(target, 0, frames * sizeof(float));
}

}  // namespace quorvel::bassasio
