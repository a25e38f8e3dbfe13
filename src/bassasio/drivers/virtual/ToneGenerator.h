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

  // Tabulates what a block of up to `frames` samples may start with: the
  // period repeated over frames plus a period. May allocate.
  void prepare(int frames);

  // The samples at stream positions [firstFrame, firstFrame + frames), for
  // frames up to prepare()'s, read in place: a block of the stream is a
  // window on the tabulated run, and nothing is copied.
  const float *block(std::int64_t firstFrame) const noexcept
      QUORVEL_NONBLOCKING {
    return run_.data() + firstFrame % std::int64_t(period_.size());
  }

 private:
  std::vector<float> period_;
  std::vector<float> run_;
};

}  // namespace quorvel::bassasio::virtual_device
