// How a recording of the relay follows a reference recorded straight from
// the feeder. Under PipeWire the relayed path may run a whole quantum behind
// the reference (or ahead of it), so the offset is found by matching: the
// one most frames share. From the first sound on, every frame should be the
// reference frame that far back; runs of frames that are not (silence,
// other values, a stretch at another offset) are disturbances. A relay that
// loses its place for good is disturbed from there to the end. The feeder's
// signal must not repeat within the search window (countingSignal does not).
#pragma once

#include <vector>

namespace quorvel::testing {

struct RelayTrace {
  long firstSound = -1;  // first non-zero relayed frame; -1: silent
  long offset = 0;       // frames behind the reference
  long disturbedFrames = 0;
  long disturbances = 0;  // runs of disturbed frames
  long longestDisturbance = 0;
  long firstDisturbance = -1;
};

// `searchFrames`: the largest offset looked for, either way.
RelayTrace traceRelay(const std::vector<float> &relayed,
                      const std::vector<float> &reference, long searchFrames);

}  // namespace quorvel::testing
