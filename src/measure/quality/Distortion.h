// THD from the harmonics of a tone, and THD+N from what is left of the
// signal once the fitted fundamental and DC are taken out, over 20 Hz to
// 20 kHz. Both relative to the fundamental as it came back.
#pragma once

#include <vector>

#include "PowerSpectrum.h"

namespace quorvel::measure::quality {

struct Harmonic {
  int order = 0;  // 2 .. 10
  double hz = 0;
  double db = 0;  // relative to the fundamental
};

struct HarmonicFigures {
  double fundamentalAmplitude = 0;  // peak, as it came back
  std::vector<Harmonic> harmonics;  // those inside the band
  double thdRatio = 0;              // RSS of the harmonics / fundamental
};

inline constexpr int kHighestHarmonic = 10;

// `hz` the fundamental played; harmonics above 20 kHz or half the rate are
// left out.
HarmonicFigures analyseHarmonics(const std::vector<double> &signal, double hz,
                                 double sampleRate);

struct ThdnFigure {
  double fundamentalAmplitude = 0;
  double dc = 0;
  double ratio = 0;  // RMS of the residual in the band / the fundamental's
};

ThdnFigure analyseThdn(const std::vector<double> &signal, double hz,
                       double sampleRate,
                       Weighting weighting = Weighting::none);

}  // namespace quorvel::measure::quality
