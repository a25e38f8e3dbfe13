/*
 * Subtracts both reported latencies, as doubles, from the measured trip; the milliseconds are 0
 * when the sample rate is not positive.
 */
#include "ExtraLatency.h"

namespace quorvel::measure {

ExtraLatency extraLatency(double measuredFrames, std::int64_t reportedInput,
                          std::int64_t reportedOutput, double sampleRate) {
  const double frames =
      measuredFrames - (double(reportedInput) + double(reportedOutput));
  return {frames, sampleRate > 0 ? frames * 1000.0 / sampleRate : 0.0};
}

}  // namespace quorvel::measure
