/*
 * Compares two channels measured side by side. Crosstalk reads the same frequency from both
 * recordings through one window and gives the ratio in dB. Matching takes each requested frequency
 * from both responses and skips those that either lacks, so the result can be shorter than the
 * request.
 */
#include "ChannelPair.h"

#include <cmath>
#include <numbers>

#include "PowerSpectrum.h"
#include "ToneEstimate.h"
#include "Window.h"

namespace quorvel::measure::quality {

double crosstalkDb(const std::vector<double> &driven,
                   const std::vector<double> &silent, double hz,
                   double sampleRate) {
  const auto window = makeWindow(WindowKind::blackmanHarris7, driven.size());
  const double reference = std::abs(toneAt(driven, window, hz, sampleRate));
  const double leaked = std::abs(toneAt(silent, window, hz, sampleRate));
  return dbOfRatio(reference > 0 ? leaked / reference : 0);
}

std::vector<ChannelMatch> matchChannels(const ResponseFigures &first,
                                        const ResponseFigures &second,
                                        const std::vector<double> &hz) {
  std::vector<ChannelMatch> matches;
  for (double f : hz) {
    const auto a = pointAt(first, f);
    const auto b = pointAt(second, f);
    if (!a || !b) continue;
    // Each point is relative to its own channel's 1 kHz: the level
    // difference is that of the absolute gains.
    const double level = dbOfRatio(second.gainAtReference) + b->db -
                         dbOfRatio(first.gainAtReference) - a->db;
    // Radians become degrees, then wrap: 170 less -170 is 340, which remainder turns into -20.
    // Since remainder can also return exactly -180, that end moves to +180.
    double phase = (b->phase - a->phase) * 180.0 / std::numbers::pi;
    phase = std::remainder(phase, 360.0);
    if (phase <= -180.0) phase += 360.0;
    matches.push_back({f, level, phase});
  }
  return matches;
}

}  // namespace quorvel::measure::quality
