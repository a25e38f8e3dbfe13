/*
 * Builds a periodic test signal out of many cosines and turns one captured period of it into gain,
 * phase and band-edge figures. makeMultitone picks the bins and phases, then renders them once at
 * unit amplitude to find the peak that sets the final level. The same Multitone has to reach both
 * renderMultitone and analyseResponse, because the analysis divides each captured bin by the value
 * the render put there. pointAt then picks single points out of the result.
 */
#include "Response.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Fft.h"
#include "PowerSpectrum.h"

namespace quorvel::measure::quality {

namespace {

constexpr double kPeriodSeconds = 2.0;
const double kTwelfthOctave = std::pow(2.0, 1.0 / 12.0);

// Linear interpolation in log frequency of where the response crosses
// -3 dB between two points.
double crossing(const ResponsePoint &a, const ResponsePoint &b) {
  // The callers walk outwards from the reference, so b is the first point found below -3 dB. With
  // -2 dB at 40 Hz and -4 dB at 37.5 Hz, t is 0.5 and the result is their geometric mean, about
  // 38.7 Hz.
  const double t = (-3.0 - a.db) / (b.db - a.db);
  return std::exp(std::log(a.hz) + t * (std::log(b.hz) - std::log(a.hz)));
}

}  // namespace

std::optional<Multitone> makeMultitone(double sampleRate, double levelDbfs,
                                       const std::vector<double> &extraHz) {
  Multitone tones;
  tones.sampleRate = sampleRate;
  tones.period = std::size_t(std::lround(kPeriodSeconds * sampleRate));
  const double binHz = sampleRate / double(tones.period);
  const auto binOf = [&](double hz) {
    return std::size_t(std::lround(hz / binHz));
  };
  const std::size_t lowest = binOf(kResponseLowHz);
  const std::size_t highest =
      std::size_t(std::floor(kResponseHighShare * sampleRate / binHz));
  const std::size_t reference = binOf(kReferenceHz);
  // Bins this close together would not be a twelfth of an octave apart
  // once rounded.
  if (lowest < 17 || highest <= reference) return std::nullopt;
  std::vector<std::size_t> bins{reference};
  // The check on lowest also lets this loop end: 17 / 1.0595 is 16.05, which ceil puts back at 17,
  // so a lower target would never be reached.
  for (std::size_t b = reference; b > lowest;) {
    b = std::max(lowest, std::size_t(std::ceil(double(b) / kTwelfthOctave)));
    bins.push_back(b);
  }
  for (std::size_t b = reference; b < highest;) {
    // Rounding down here and up in the loop above keeps each step within a twelfth of an octave:
    // at 48 kHz, bin 2000 leads to 2118 upwards and 1888 downwards.
    b = std::min(highest, std::size_t(std::floor(double(b) * kTwelfthOctave)));
    bins.push_back(b);
  }
  for (double hz : extraHz) {
    const std::size_t b = binOf(hz);
    // Bin 0 and the Nyquist bin are left out: they have no mirrored partner, so the A n / 2 height
    // used for rendering and analysis would not hold there.
    if (b > 0 && double(b) * binHz < sampleRate / 2) bins.push_back(b);
  }
  std::sort(bins.begin(), bins.end());
  // A repeated bin would be written twice by the render but counted as two tones in the phases and
  // the points.
  bins.erase(std::unique(bins.begin(), bins.end()), bins.end());
  tones.bins = bins;
  tones.reference = std::size_t(std::find(bins.begin(), bins.end(), reference) -
                                bins.begin());
  const double count = double(bins.size());
  for (std::size_t k = 0; k < bins.size(); ++k)
    tones.phases.push_back(-std::numbers::pi * double(k) * double(k + 1) /
                           count);
  // Scale so the period's peak is that of a sine at the level asked for.
  tones.amplitude = 1.0;
  const std::vector<double> unit = renderMultitone(tones);
  double peak = 0;
  for (double x : unit) peak = std::max(peak, std::abs(x));
  // The render is linear in amplitude, so one trial is enough: for -20 dBFS and a unit peak of 25,
  // each tone gets 0.1 / 25 = 0.004.
  tones.amplitude = std::pow(10.0, levelDbfs / 20.0) / peak;
  return tones;
}

std::vector<double> renderMultitone(const Multitone &tones) {
  std::vector<std::complex<double>> bins(tones.period / 2 + 1);
  // A cosine of peak A in bin k holds A n / 2 there.
  const double height = tones.amplitude * double(tones.period) / 2.0;
  for (std::size_t k = 0; k < tones.bins.size(); ++k)
    bins[tones.bins[k]] = std::polar(height, tones.phases[k]);
  return realSignal(bins, tones.period);
}

ResponseFigures analyseResponse(const Multitone &tones,
                                const std::vector<double> &captured) {
  ResponseFigures figures;
  if (captured.size() != tones.period || tones.bins.empty()) return figures;
  const auto spectrum = realSpectrum(captured);
  const double height = tones.amplitude * double(tones.period) / 2.0;
  std::vector<std::complex<double>> gains;
  // Dividing by the played phasor leaves the loop's own gain and phase. Starting the capture at
  // another frame of a settled loop turns the phases but leaves the magnitudes alone.
  for (std::size_t k = 0; k < tones.bins.size(); ++k)
    gains.push_back(spectrum[tones.bins[k]] /
                    std::polar(height, tones.phases[k]));
  const std::complex<double> reference = gains[tones.reference];
  figures.gainAtReference = std::abs(reference);
  for (std::size_t k = 0; k < gains.size(); ++k) {
    const double ratio = figures.gainAtReference > 0
                             ? std::abs(gains[k]) / figures.gainAtReference
                             : 0;
    figures.points.push_back(
        {tones.hzOf(k), dbOfRatio(ratio), std::arg(gains[k])});
  }
  for (std::size_t k = tones.reference; k > 0; --k)
    if (figures.points[k - 1].db < -3.0) {
      figures.lowHz = crossing(figures.points[k], figures.points[k - 1]);
      break;
    }
  for (std::size_t k = tones.reference; k + 1 < figures.points.size(); ++k)
    if (figures.points[k + 1].db < -3.0) {
      figures.highHz = crossing(figures.points[k], figures.points[k + 1]);
      break;
    }
  for (const ResponsePoint &p : figures.points)
    if (p.hz >= kBandLowHz && p.hz <= kBandHighHz)
      figures.deviationDb = std::max(figures.deviationDb, std::abs(p.db));
  return figures;
}

std::optional<ResponsePoint> pointAt(const ResponseFigures &figures,
                                     double hz) {
  // The match is on the bin's frequency, not the one asked for: with 0.5 Hz bins, an extra tone of
  // 997.3 Hz sits at 997.5 Hz and is found only there.
  for (const ResponsePoint &p : figures.points)
    if (std::abs(p.hz - hz) < 1e-6) return p;
  return std::nullopt;
}

}  // namespace quorvel::measure::quality
