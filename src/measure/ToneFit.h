// Every tone of ToneSet.h fitted at once over a stretch of recorded input,
// weighted by a Tukey window (flat middle half, cosine edges): a stretch has
// a definite start and end, so unlike a filter it holds nothing of what came
// before it, and the window keeps each tone's leakage into its neighbours'
// bins far below what the digits tolerate. Also tells how much of the input
// the tones do not explain (noise), and so how precise the fine tone's phase
// is.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "ToneSet.h"

namespace quorvel::measure {

struct ToneFit {
  // Each tone's phase shift in cycles, [0, 1), as DelayResolver.h takes it.
  std::array<double, kTones> phases{};
  double fineAmplitude = 0;  // the fine tone's amplitude at the input
  double noiseRms = 0;       // what the tones do not explain
  double peak = 0;           // the largest magnitude in the stretch
  // The standard deviation of the delay the fine tone's phase gives, in
  // frames, from the noise; 0 for a clean loop.
  double delaySpread = 0;
  // The standard deviation of fineAmplitude from the noise.
  double amplitudeSpread = 0;
};

// `recording[0]` is input frame 0; the stretch is frames [start, start +
// length), all of them recorded. `length` at least 64.
ToneFit fitTones(const float* recording, std::uint64_t start,
                 std::size_t length);

}  // namespace quorvel::measure
