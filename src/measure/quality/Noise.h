// The loop's noise with silence played, over 20 Hz to 20 kHz, flat and
// A-weighted, in dB FS (relative to a full-scale sine's RMS).
#pragma once

#include <vector>

namespace quorvel::measure::quality {

struct NoiseFigure {
  double dbfs = 0;
  double dbfsA = 0;
};

NoiseFigure analyseNoise(const std::vector<double> &signal, double sampleRate);

}  // namespace quorvel::measure::quality
