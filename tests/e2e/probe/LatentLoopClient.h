// A JACK client that returns what reaches in_1 on out_1 exactly `delay`
// frames later: a loop of known latency, for the probe and for the
// server's own jack_iodelay to measure alike.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "JackTestClients.h"

namespace probe_test {

class LatentLoopClient final : public quorvel::testing::TestClient {
 public:
  LatentLoopClient(const std::string &name, std::size_t delayFrames);
  ~LatentLoopClient() override;
  std::string input() const { return name() + ":in_1"; }
  std::string output() const { return name() + ":out_1"; }

 private:
  void processCycle(jack_nframes_t frames) override;

  jack_port_t *in_ = nullptr;
  jack_port_t *out_ = nullptr;
  std::vector<float> line_;  // delayFrames long, a ring
  std::size_t position_ = 0;
};

}  // namespace probe_test
