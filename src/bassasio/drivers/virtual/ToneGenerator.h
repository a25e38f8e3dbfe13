// A sine whose period is a whole number of samples: one period, tabulated
// before the stream starts, gives every later sample exactly, so the signal
// stays continuous and its level exact across any buffer boundaries.
#pragma once

#include <cstdint>
#include <vector>

#include "Realtime.h"

namespace quorvel::bassasio::virtual_device {

class ToneGenerator {
 public:
  // One period lasts periodFrames samples, whatever the sample rate.
  ToneGenerator(int periodFrames, double rmsDbfs);

  // Writes the samples at stream positions [firstFrame, firstFrame + frames).
  // Allocates nothing.
  void fill(float *out, std::int64_t firstFrame,
            int frames) const noexcept QUORVEL_NONBLOCKING;

 private:
  std::vector<float> period_;
};

}  // namespace quorvel::bassasio::virtual_device
