/*
 * Takes one power spectrum of the recorded noise and sums its band twice, flat and A-weighted,
 * converting each to dB FS.
 */
#include "Noise.h"

#include "PowerSpectrum.h"

namespace quorvel::measure::quality {

NoiseFigure analyseNoise(const std::vector<double> &signal, double sampleRate) {
  const PowerSpectrum spectrum = powerSpectrum(signal, sampleRate);
  return {
      dbfsOfPower(bandPower(spectrum, kBandLowHz, kBandHighHz)),
      dbfsOfPower(bandPower(spectrum, kBandLowHz, kBandHighHz, Weighting::a))};
}

}  // namespace quorvel::measure::quality
