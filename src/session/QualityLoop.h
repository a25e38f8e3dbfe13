// The quality measurement as a probe loop: the program, prepared before the
// stream starts, copied out slot by slot, and every input listened to
// recorded into memory allocated beforehand. The analysis reads the
// recording once it is complete, off the audio thread.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

#include "ProbeLoop.h"

namespace quorvel::probe {

class QualityLoop final : public ProbeLoop {
 public:
  // Allocates: `program` per output slot (outputs[i] plays program[i]),
  // a recording of `recordFrames` per input of `inputs`.
  void prepare(std::vector<std::vector<float>> program,
               const std::vector<int> &outputs, const std::vector<int> &inputs,
               std::size_t recordFrames) {
    disarm();
    playOn(outputs);
    listenOn(inputs);
    program_ = std::move(program);
    played_.assign(program_.size(), 0);
    recordings_.assign(slotCount(), std::vector<float>(recordFrames, 0.0f));
    recorded_ = std::make_unique<std::atomic<std::size_t>[]>(slotCount());
    for (std::size_t i = 0; i < slotCount(); ++i) recorded_[i].store(0);
    disarm();
  }

  // Frames recorded so far on the input slot that has the fewest.
  std::size_t recordedFrames() const {
    std::size_t fewest = recordings_.empty() ? 0 : recordings_[0].size();
    for (std::size_t i = 0; i < recordings_.size(); ++i)
      fewest = std::min(fewest, recorded_[i].load(std::memory_order_acquire));
    return fewest;
  }
  std::size_t recordFrames() const {
    return recordings_.empty() ? 0 : recordings_[0].size();
  }
  // Once recordedFrames() reached recordFrames(), or the stream stopped.
  const std::vector<float> &recording(std::size_t slot) const {
    return recordings_[slot];
  }

 private:
  void play(float *out, std::size_t frames) QUORVEL_NONBLOCKING override {
    playSlot(0, out, frames);
  }
  void playSlot(std::size_t slot, float *out,
                std::size_t frames) QUORVEL_NONBLOCKING override {
    const std::vector<float> *program =
        slot < program_.size() ? &program_[slot] : nullptr;
    std::size_t &at = played_[slot < played_.size() ? slot : 0];
    for (std::size_t i = 0; i < frames; ++i, ++at)
      out[i] = program && at < program->size() ? (*program)[at] : 0.0f;
  }
  void listen(std::size_t slot, const float *in,
              std::size_t frames) QUORVEL_NONBLOCKING override {
    std::vector<float> &recording = recordings_[slot];
    std::size_t at = recorded_[slot].load(std::memory_order_relaxed);
    const std::size_t room = recording.size() - std::min(at, recording.size());
    const std::size_t n = std::min(frames, room);
    for (std::size_t i = 0; i < n; ++i) recording[at + i] = in[i];
    recorded_[slot].store(at + n, std::memory_order_release);
  }

  std::vector<std::vector<float>> program_;
  std::vector<std::size_t> played_;  // the callbacks' thread only
  std::vector<std::vector<float>> recordings_;
  std::unique_ptr<std::atomic<std::size_t>[]> recorded_;
};

}  // namespace quorvel::probe
