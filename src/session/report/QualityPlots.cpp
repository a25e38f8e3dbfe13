/*
 * Turns a quality report into two plot descriptions, the frequency response and the spectrum. Each
 * entry point first checks that the report holds its data and at least one loop, because the
 * shared title helper takes the first loop unchecked. The axes are then fitted to the data, and
 * the series are built last. A response point without a finite level is left out, while such a
 * spectrum bin is drawn at the bottom of the axis.
 */
#include "QualityPlots.h"

#include <algorithm>
#include <cmath>

#include "NumberText.h"
#include "PowerSpectrum.h"
#include "Text.h"

namespace quorvel::probe {

namespace {

constexpr int kWidth = 960, kHeight = 600;
constexpr int kLeft = 90, kTop = 60, kRight = 40, kBottom = 80;

// `report.loops` must not be empty, as front() on an empty vector is undefined; both callers test
// it first. The frame is what the margins leave: 960 - 90 - 40 = 830 wide and 600 - 60 - 80 = 460
// high.
plot::Plot frameOf(const QualityReport &report, const std::string &what) {
  plot::Plot p;
  p.width = kWidth;
  p.height = kHeight;
  p.frame = {kLeft, kTop, kWidth - kLeft - kRight, kHeight - kTop - kBottom};
  const QualityLoopPath &loop = report.loops.front();
  p.title = what + ": " + report.device.summary.name + ", output " +
            number(loop.output) + " -> input " + number(loop.input) + ", " +
            fixed(report.sampleRate, 0) + " Hz";
  return p;
}

// 10, 20, 50, 100 ... Hz up to `highest`, labelled as users read them.
plot::Axis frequencyAxis(double lowest, double highest) {
  plot::Axis axis;
  axis.scale = plot::Scale::logarithmic;
  axis.minimum = lowest;
  axis.maximum = highest;
  axis.title = "frequency (Hz)";
  // Decades start at 1 and ticks outside the range are skipped, so 10 to 24000 gives 10, 20, 50
  // and so on up to 10k and 20k.
  for (double decade = 1; decade <= highest; decade *= 10)
    for (double step : {1.0, 2.0, 5.0}) {
      const double hz = decade * step;
      if (hz < lowest || hz > highest) continue;
      axis.ticks.push_back({hz, hz >= 1000 ? generalNumber(hz / 1000) + "k"
                                           : generalNumber(hz)});
    }
  return axis;
}

// Ticks every `step` dB from `low` to `high` (both multiples of it).
plot::Axis decibelAxis(double low, double high, double step,
                       const std::string &title) {
  plot::Axis axis;
  axis.minimum = low;
  axis.maximum = high;
  axis.title = title;
  const int decimals = step < 1 ? 1 : 0;
  // Half a step of slack keeps the tick at `high` even if the repeated sum drifts a little above
  // it, without letting in one more.
  for (double v = low; v <= high + step / 2; v += step)
    axis.ticks.push_back({v, fixed(v, decimals)});
  return axis;
}

}  // namespace

std::optional<plot::Plot> responsePlot(const QualityReport &report) {
  if (!report.response || report.response->points.empty() ||
      report.loops.empty())
    return std::nullopt;
  const auto &points = report.response->points;
  plot::Plot p = frameOf(report, "Frequency response");
  // Takes the first and last points as the axis ends, so the points must come in rising frequency.
  p.bottom = frequencyAxis(points.front().hz, points.back().hz);
  // At least +-1 dB, in round steps that hold every point.
  double lowest = -1, highest = 1;
  // An infinite level must stay out of the range: from a `low` of -inf the tick loop would never
  // reach `high`.
  for (const auto &point : points)
    if (std::isfinite(point.db)) {
      lowest = std::min(lowest, point.db);
      highest = std::max(highest, point.db);
    }
  const double span = highest - lowest;
  // For levels from -7.3 to 0.4 dB the top stays at 1, the span is 8.3 and the step 2, so the axis
  // runs from -8 to 2.
  const double step = span <= 4 ? 0.5 : span <= 12 ? 2 : span <= 40 ? 5 : 10;
  p.left = decibelAxis(std::floor(lowest / step) * step,
                       std::ceil(highest / step) * step, step,
                       "level re 1 kHz (dB)");
  plot::Series line;
  line.name = "response at " + fixed(report.levels.response, 0) + " dBFS";
  line.colour = kResponseColour;
  line.marker = plot::Marker::circle;
  line.markerSize = 2;
  for (const auto &point : points)
    if (std::isfinite(point.db)) line.points.push_back({point.hz, point.db});
  p.series = {line};
  return p;
}

std::optional<plot::Plot> spectrumPlot(const QualityReport &report) {
  if (report.spectrum.empty() || !report.distortion || report.loops.empty())
    return std::nullopt;
  plot::Plot p = frameOf(
      report, "Spectrum of " + generalNumber(report.distortion->toneHz) +
                  " Hz at " + fixed(report.distortion->levelDbfs, 0) + " dBFS");
  // Half the sample rate, but at most 24 kHz: 44100 Hz gives 22050, 96000 Hz gives 24000.
  const double highest = std::min(report.sampleRate / 2, 24000.0);
  p.bottom = frequencyAxis(10, highest);
  // Down to the lowest bin shown, in 20 dB steps, never below -200 dBFS.
  double lowest = 0;
  for (const auto &line : report.spectrum)
    if (line.hz >= 10 && std::isfinite(line.dbfs))
      lowest = std::min(lowest, line.dbfs);
  // A lowest bin of -143.2 floors to -160. The -200 bound is itself a multiple of 20, as
  // decibelAxis needs.
  lowest = std::max(std::floor(lowest / 20) * 20, -200.0);
  p.left = decibelAxis(lowest, 0, 20, "level (dBFS)");
  plot::Series spectrum;
  spectrum.name = "spectrum";
  spectrum.colour = kSpectrumColour;
  spectrum.lineWidth = 1;
  for (const auto &line : report.spectrum)
    if (line.hz >= 10 && line.hz <= highest)
      spectrum.points.push_back({line.hz, std::isfinite(line.dbfs)
                                              ? std::max(line.dbfs, lowest)
                                              : lowest});
  plot::Series harmonics;
  harmonics.name = "harmonics H2-H10";
  harmonics.colour = kHarmonicColour;
  harmonics.line = plot::Line::none;
  harmonics.marker = plot::Marker::cross;
  harmonics.markerSize = 6;
  // Harmonic levels are relative to the fundamental, so its own level is added to place them on
  // the dBFS axis: -1 and -100 give a cross at -101.
  const double fundamental = measure::quality::dbOfRatio(
      report.distortion->harmonics.fundamentalAmplitude);
  for (const auto &h : report.distortion->harmonics.harmonics)
    harmonics.points.push_back({h.hz, std::max(fundamental + h.db, lowest)});
  p.series = {spectrum, harmonics};
  return p;
}

}  // namespace quorvel::probe
