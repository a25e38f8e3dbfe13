// What a relay did to a known signal: the delay from the reference (the
// signal as sent) to the relayed copy, and the frames after the first
// relayed sound that do not match the reference at that delay.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace quorvel::testing {

struct RelayResult {
  long delay = -1;          // -1: nothing relayed
  long mismatches = -1;     // from the first relayed sound on
  long firstSound = -1;     // the frame of `relayed` it is heard at
  long firstMismatch = -1;  // the first frame that differs, if any
  long lastDelay = -1;      // the delay at the last sound, if found
};

// The reference's values must not repeat within the recording; the relay may
// already sound when the recording starts, so the search runs from the first
// relayed sound whose source the reference holds, within `searchFrames`.
inline RelayResult checkRelay(const std::vector<float> &relayed,
                              const std::vector<float> &reference,
                              std::size_t searchFrames) {
  searchFrames = std::min(searchFrames, relayed.size());
  for (std::size_t i = 0; i < searchFrames; ++i) {
    if (relayed[i] == 0.f) continue;
    const auto end = reference.begin() + long(i) + 1;
    const auto source = std::find(reference.begin(), end, relayed[i]);
    if (source == end) continue;
    RelayResult result;
    result.firstSound = long(i);
    result.delay = long(i) - long(source - reference.begin());
    result.mismatches = 0;
    for (std::size_t f = i; f < relayed.size(); ++f) {
      if (relayed[f] == reference[std::size_t(long(f) - result.delay)])
        continue;
      if (result.mismatches++ == 0) result.firstMismatch = long(f);
    }
    // The last sound relayed: a restart near the end may leave silence.
    std::size_t last = relayed.size();
    while (last > i + 1 && relayed[last - 1] == 0.f) --last;
    const auto lastSource =
        std::find(reference.begin(), reference.end(), relayed[last - 1]);
    if (lastSource != reference.end())
      result.lastDelay = long(last - 1) - long(lastSource - reference.begin());
    return result;
  }
  return {};
}

}  // namespace quorvel::testing
