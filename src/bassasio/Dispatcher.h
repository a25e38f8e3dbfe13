// Serves one driver cycle: every input group is interleaved into a scratch
// buffer and handed to its callback, then every output group is asked for
// its samples, topped up with silence and spread over the driver's
// channels. Inputs come first, so a relay through a queue adds no latency.
#pragma once

#include <vector>

#include "ChannelGroups.h"
#include "Driver.h"

namespace quorvel::bassasio {

// True on a thread while it is inside a cycle, where the host's operations
// must not run (Stop would wait for the cycle that calls it).
bool insideCycle() noexcept;

class Dispatcher final : public CycleHandler {
 public:
  // Allocates everything a cycle of up to `frames` frames needs.
  Dispatcher(std::vector<ChannelGroup> inputs,
             std::vector<ChannelGroup> outputs, int frames);

  void processCycle(int frames, const float *const *inputs,
                    float *const *outputs) noexcept override;

 private:
  void serveInput(const ChannelGroup &group, size_t frames,
                  const float *const *inputs) noexcept;
  void serveOutput(const ChannelGroup &group, size_t frames,
                   float *const *outputs) noexcept;
  void silence(size_t frames, float *const *outputs) noexcept;

  std::vector<ChannelGroup> inputs_;
  std::vector<ChannelGroup> outputs_;
  size_t maxFrames_;
  std::vector<unsigned char> scratch_;
};

}  // namespace quorvel::bassasio
