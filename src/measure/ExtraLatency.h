// What a round trip took beyond what the driver reported for its two
// directions. Signed: a driver that over-reports gives a negative figure,
// never a wrapped unsigned one.
#pragma once

#include <cstdint>

namespace quorvel::measure {

struct ExtraLatency {
  double frames = 0;
  double ms = 0;
};

ExtraLatency extraLatency(double measuredFrames, std::int64_t reportedInput,
                          std::int64_t reportedOutput, double sampleRate);

}  // namespace quorvel::measure
