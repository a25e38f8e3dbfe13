// The round-trip measurement as a probe loop: the signal on the output, a
// measurement of its own on each input listened to.
#pragma once

#include <memory>
#include <vector>

#include "ProbeLoop.h"
#include "RoundTripProbe.h"

namespace quorvel::probe {

class RoundTripLoop final : public ProbeLoop {
 public:
  RoundTripLoop() {
    probes_.push_back(std::make_unique<measure::RoundTripProbe>());
  }
  // Before the stream starts (allocates): one measurement on whichever
  // input is routed to the loop.
  bool prepare(double sampleRate) { return prepare(sampleRate, {}); }
  // Or one per input channel of `inputs`, in its order: result(i) and
  // quietFrames(i) are those of inputs[i]. `longestFrames`: the longest
  // round trip waited for (0: the tones' range).
  bool prepare(double sampleRate, const std::vector<int> &inputs,
               std::size_t longestFrames = 0) {
    disarm();
    listenOn(inputs);
    probes_.resize(slotCount());
    for (auto &probe : probes_) {
      if (!probe) probe = std::make_unique<measure::RoundTripProbe>();
      if (!probe->prepare(sampleRate, longestFrames)) return false;
    }
    disarm();
    return true;
  }
  // One reading thread, while the stream runs or after.
  measure::RoundTripResult result(std::size_t slot = 0) {
    return probes_[slot]->result();
  }
  measure::PhaseVerdict phase(std::size_t slot) const {
    return probes_[slot]->phase();
  }

 private:
  void play(float *out, std::size_t frames) QUORVEL_NONBLOCKING override {
    probes_.front()->generate(out, frames);
  }
  void listen(std::size_t slot, const float *in,
              std::size_t frames) QUORVEL_NONBLOCKING override {
    probes_[slot]->analyse(in, frames);
  }

  std::vector<std::unique_ptr<measure::RoundTripProbe>> probes_;
};

}  // namespace quorvel::probe
