/*
 * Delays its input by a fixed number of frames through a ring that keeps its place between process
 * cycles, so the delay does not depend on the cycle size.
 */
#include "LatentLoopClient.h"

namespace probe_test {

LatentLoopClient::LatentLoopClient(const std::string &name,
                                   std::size_t delayFrames)
    : TestClient(name), line_(delayFrames, 0.0f) {
  in_ = addPort("in_1", JackPortIsInput);
  out_ = addPort("out_1", JackPortIsOutput);
}

LatentLoopClient::~LatentLoopClient() { deactivate(); }

void LatentLoopClient::processCycle(jack_nframes_t frames) {
  const auto *in =
      static_cast<const float *>(jack_port_get_buffer(in_, frames));
  auto *out = static_cast<float *>(jack_port_get_buffer(out_, frames));
  for (jack_nframes_t i = 0; i < frames; ++i) {
    if (line_.empty()) {
      out[i] = in[i];
      continue;
    }
    // Read before overwriting: the slot holds the input from line_.size() frames ago.
    out[i] = line_[position_];
    line_[position_] = in[i];
    position_ = (position_ + 1) % line_.size();
  }
}

}  // namespace probe_test
