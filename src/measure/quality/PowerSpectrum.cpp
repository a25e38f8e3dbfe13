/*
 * Turns a signal into one-sided spectra, as averaged power for band sums or as one whole-length
 * amplitude spectrum for display, and converts ratios to dB. Both spectra weight the samples with
 * the same window and then divide by what it takes away: its summed squares for power, its plain
 * sum for amplitude. Signals under two samples give an empty result.
 */
#include "PowerSpectrum.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "AWeighting.h"
#include "Fft.h"
#include "Window.h"

namespace quorvel::measure::quality {

PowerSpectrum powerSpectrum(const std::vector<double> &signal,
                            double sampleRate) {
  PowerSpectrum spectrum;
  spectrum.sampleRate = sampleRate;
  const std::size_t total = signal.size();
  if (total < 2) return spectrum;
  constexpr std::size_t kSegments = 8, kShortest = 1024;
  // The mask rounds down to an even length: 48,000 samples give segments of 6,000, and 8,200 give
  // 1,024 rather than 1,025.
  const std::size_t n =
      total < kShortest ? total : (total / kSegments) & ~std::size_t(1);
  // At least 1, since a segment of two or three samples would otherwise give a hop of 0 and the
  // loop below would never end.
  const std::size_t hop = std::max<std::size_t>(n / 4, 1);
  spectrum.binHz = sampleRate / double(n);
  const std::vector<double> window = makeWindow(WindowKind::blackmanHarris7, n);
  double windowPower = 0;
  for (double w : window) windowPower += w * w;
  std::vector<double> weighted(n);
  std::size_t count = 0;
  for (std::size_t start = 0; start + n <= total; start += hop, ++count) {
    for (std::size_t t = 0; t < n; ++t)
      weighted[t] = signal[start + t] * window[t];
    const auto bins = realSpectrum(weighted);
    spectrum.power.resize(bins.size(), 0.0);
    for (std::size_t k = 0; k < bins.size(); ++k) {
      // Every bin but DC and (for even n) the Nyquist one stands for its
      // negative-frequency twin as well.
      const bool single = k == 0 || (n % 2 == 0 && k == n / 2);
      spectrum.power[k] += std::norm(bins[k]) * (single ? 1.0 : 2.0);
    }
  }
  // The transform's squared magnitudes sum to n times the weighted samples' energy, so dividing by
  // n and the window's energy leaves a mean square. The count is at least 1 because n never
  // exceeds the total.
  const double scale = 1.0 / (double(n) * windowPower * double(count));
  for (double &p : spectrum.power) p *= scale;
  return spectrum;
}

double bandPower(const PowerSpectrum &spectrum, double lowHz, double highHz,
                 Weighting weighting) {
  double sum = 0;
  for (std::size_t k = 0; k < spectrum.power.size(); ++k) {
    const double hz = spectrum.hzOf(k);
    if (hz < lowHz || hz > highHz) continue;
    sum += spectrum.power[k] *
           (weighting == Weighting::a ? aWeightingPower(hz) : 1.0);
  }
  return sum;
}

double dbOfPowerRatio(double ratio) {
  // Zero power, as from digital silence, becomes minus infinity.
  return ratio > 0 ? 10.0 * std::log10(ratio)
                   : -std::numeric_limits<double>::infinity();
}

double dbOfRatio(double ratio) { return 2.0 * dbOfPowerRatio(ratio); }

double dbfsOfPower(double meanSquare) {
  return dbOfPowerRatio(meanSquare / 0.5);
}

}  // namespace quorvel::measure::quality

namespace quorvel::measure::quality {

std::vector<SpectrumLine> amplitudeSpectrum(const std::vector<double> &signal,
                                            double sampleRate) {
  const std::size_t n = signal.size();
  if (n < 2) return {};
  const auto window = makeWindow(WindowKind::blackmanHarris7, n);
  std::vector<double> weighted(n);
  double gain = 0;
  for (std::size_t t = 0; t < n; ++t) {
    weighted[t] = signal[t] * window[t];
    gain += window[t];
  }
  const auto bins = realSpectrum(weighted);
  std::vector<SpectrumLine> lines;
  lines.reserve(bins.size());
  // A sine of peak A on an inner bin leaves A * gain / 2 there, its other half being at the
  // negative frequency, hence the factor 2.
  for (std::size_t k = 0; k < bins.size(); ++k)
    lines.push_back({sampleRate * double(k) / double(n),
                     dbOfRatio(2.0 * std::abs(bins[k]) / gain)});
  return lines;
}

}  // namespace quorvel::measure::quality
