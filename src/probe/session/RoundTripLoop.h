// The round-trip measurement as a probe loop.
#pragma once

#include "ProbeLoop.h"
#include "RoundTripProbe.h"

namespace quorvel::probe {

class RoundTripLoop final : public ProbeLoop {
 public:
  // Before the stream starts.
  bool prepare(double sampleRate) {
    disarm();
    return probe_.prepare(sampleRate);
  }
  // One reading thread, while the stream runs or after.
  measure::RoundTripResult result() { return probe_.result(); }

 private:
  void play(float *out, std::size_t frames) QUORVEL_NONBLOCKING override {
    probe_.generate(out, frames);
  }
  void listen(const float *in,
              std::size_t frames) QUORVEL_NONBLOCKING override {
    probe_.analyse(in, frames);
  }

  measure::RoundTripProbe probe_;
};

}  // namespace quorvel::probe
