// Frequency response from a periodic multitone: tones on exact bins of a
// two-second period (0.5 Hz apart), so one period of what comes back,
// transformed as it stands, holds each tone in its own bin with no leakage
// and no window. Points lie at most 1/12 octave apart from 10 Hz to
// 0.45 fs, outwards from 1 kHz, which is one of them; more frequencies can
// be added. Schroeder phases keep the crest factor low; the level is the
// pair's peak: that of a sine at the level asked for.
#pragma once

#include <complex>
#include <cstddef>
#include <optional>
#include <vector>

namespace quorvel::measure::quality {

struct Multitone {
  double sampleRate = 0;
  std::size_t period = 0;         // frames
  std::vector<std::size_t> bins;  // ascending
  std::vector<double> phases;     // radians, per tone
  double amplitude = 0;           // each tone's peak
  std::size_t reference = 0;      // index of the 1 kHz tone

  double hzOf(std::size_t tone) const {
    return double(bins[tone]) * sampleRate / double(period);
  }
};

inline constexpr double kResponseLowHz = 10.0;
inline constexpr double kResponseHighShare = 0.45;  // of the sample rate
inline constexpr double kReferenceHz = 1000.0;

// Null when the rate is too low for the grid.
std::optional<Multitone> makeMultitone(double sampleRate, double levelDbfs,
                                       const std::vector<double> &extraHz = {});

// One period of the multitone.
std::vector<double> renderMultitone(const Multitone &tones);

struct ResponsePoint {
  double hz = 0;
  double db = 0;     // relative to the 1 kHz tone
  double phase = 0;  // radians, relative to the played tone
};

struct ResponseFigures {
  std::vector<ResponsePoint> points;
  double gainAtReference = 0;    // amplitude ratio at 1 kHz: the loop's gain
  std::optional<double> lowHz;   // -3 dB below 1 kHz, if within the points
  std::optional<double> highHz;  // -3 dB above 1 kHz, if within the points
  double deviationDb = 0;        // largest |db| over 20 Hz - 20 kHz
};

// `captured`: one period (tones.period frames) of what came back, from any
// frame on once the loop has settled.
ResponseFigures analyseResponse(const Multitone &tones,
                                const std::vector<double> &captured);

// The point at `hz` (one of the tones), if there is one.
std::optional<ResponsePoint> pointAt(const ResponseFigures &figures, double hz);

}  // namespace quorvel::measure::quality
