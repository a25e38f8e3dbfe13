/*
 * Measures what a loop adds to a played tone, in two separate ways. The harmonic path estimates
 * single frequencies through one shared window and combines their amplitudes; the THD+N path fits
 * a sine and sums the power spectrum of what remains. Both leave the ratio at 0 when the
 * fundamental is not above zero.
 */
#include "Distortion.h"

#include <cmath>

#include "ToneEstimate.h"
#include "Window.h"

namespace quorvel::measure::quality {

HarmonicFigures analyseHarmonics(const std::vector<double> &signal, double hz,
                                 double sampleRate) {
  HarmonicFigures figures;
  const std::vector<double> window =
      makeWindow(WindowKind::blackmanHarris7, signal.size());
  figures.fundamentalAmplitude =
      std::abs(toneAt(signal, window, hz, sampleRate));
  if (!(figures.fundamentalAmplitude > 0)) return figures;
  double sum = 0;
  for (int order = 2; order <= kHighestHarmonic; ++order) {
    const double at = hz * order;
    // Orders rise, so the first one out of range ends the search: 7 kHz keeps 14 kHz and stops at
    // 21 kHz.
    if (at > kBandHighHz || at >= sampleRate / 2) break;
    const double amplitude = std::abs(toneAt(signal, window, at, sampleRate));
    const double ratio = amplitude / figures.fundamentalAmplitude;
    figures.harmonics.push_back({order, at, dbOfRatio(ratio)});
    sum += ratio * ratio;
  }
  figures.thdRatio = std::sqrt(sum);
  return figures;
}

ThdnFigure analyseThdn(const std::vector<double> &signal, double hz,
                       double sampleRate, Weighting weighting) {
  ThdnFigure figure;
  const SineFit fit = fitSine(signal, hz, sampleRate);
  figure.fundamentalAmplitude = fit.amplitude;
  figure.dc = fit.dc;
  if (!(fit.amplitude > 0)) return figure;
  const PowerSpectrum residual = powerSpectrum(fit.residual, sampleRate);
  const double noise = bandPower(residual, kBandLowHz, kBandHighHz, weighting);
  figure.ratio = std::sqrt(noise / (fit.amplitude * fit.amplitude / 2));
  return figure;
}

}  // namespace quorvel::measure::quality
