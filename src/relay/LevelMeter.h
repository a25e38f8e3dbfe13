// RMS levels of interleaved 32-bit float samples (full scale 1.0). The sums
// run in a 32-bit float with each step done in double, so the figures match
// the meter's documented numeric form bit for bit.
#pragma once

#include <cstddef>

#include "Realtime.h"

struct StereoLevels {
  float left;
  float right;
};

// `count` consecutive samples; count must be > 0.
float monoLevel(const std::byte *samples,
                std::size_t count) QUORVEL_NONBLOCKING;
// `count` frames of a left and a right sample; count must be > 0.
StereoLevels stereoLevels(const std::byte *frames,
                          std::size_t count) QUORVEL_NONBLOCKING;
