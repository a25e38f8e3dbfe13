// What two loops measured side by side say about each other: crosstalk (a
// tone on one channel, the other silent: what reaches the silent one,
// relative to what came back on the driven one) and how well the two
// channels match (level and phase of the same multitone on both).
#pragma once

#include <vector>

#include "Response.h"

namespace quorvel::measure::quality {

double crosstalkDb(const std::vector<double> &driven,
                   const std::vector<double> &silent, double hz,
                   double sampleRate);

struct ChannelMatch {
  double hz = 0;
  double levelDb = 0;       // second channel relative to the first
  double phaseDegrees = 0;  // second less first, in (-180, 180]
};

// At each of `hz` that both responses have a point at.
std::vector<ChannelMatch> matchChannels(const ResponseFigures &first,
                                        const ResponseFigures &second,
                                        const std::vector<double> &hz);

}  // namespace quorvel::measure::quality
