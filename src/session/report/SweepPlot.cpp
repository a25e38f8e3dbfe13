#include "SweepPlot.h"

#include <algorithm>
#include <cmath>

#include "NumberText.h"
#include "RoundTicks.h"
#include "Text.h"

namespace quorvel::probe {

namespace {

constexpr int kWidth = 960, kHeight = 600;
constexpr int kLeft = 90, kTop = 60, kRight = 90, kBottom = 80;
// About this many steps up each vertical axis.
constexpr int kSteps = 8;

std::vector<plot::Tick> ticksOf(double maximum) {
  const int decimals = plot::decimalsFor(plot::roundStep(maximum, kSteps));
  std::vector<plot::Tick> ticks;
  for (double value : plot::roundTicks(maximum, kSteps))
    ticks.push_back({value, fixed(value, decimals)});
  return ticks;
}

plot::Series series(std::string name, plot::Colour colour, plot::Line line,
                    plot::Marker marker, double markerSize) {
  plot::Series s;
  s.name = std::move(name);
  s.colour = colour;
  s.line = line;
  s.marker = marker;
  s.markerSize = markerSize;
  return s;
}

std::string titleOf(const LatencyReport &report, double rate) {
  return report.device.summary.name + ": output " +
         std::to_string(report.output) + " -> input " +
         std::to_string(report.input) +
         (rate > 0 ? ", " + fixed(rate, 0) + " Hz" : "");
}

}  // namespace

plot::Plot sweepPlot(const LatencyReport &report) {
  // Measured dashed over reported, so that where they agree both show.
  plot::Series reported = series("reported (input + output)", kReportedColour,
                                 plot::Line::solid, plot::Marker::square, 6);
  plot::Series measured = series("measured", kMeasuredColour,
                                 plot::Line::dashed, plot::Marker::circle, 4);
  // Where a run failed there is no figure to place: a cross on the size
  // axis.
  plot::Series failed = series("failed (no figure)", kFailedColour,
                               plot::Line::none, plot::Marker::cross, 7);
  failed.lineWidth = 3;

  std::vector<int> sizes;
  double rate = 0, top = 1;
  for (const BufferMeasurement &b : report.buffers) {
    // A size that never started is placed where it was asked for.
    const int size = b.started ? b.frames : b.requestedFrames;
    if (size <= 0) continue;
    sizes.push_back(size);
    if (b.started) {
      rate = b.sampleRate;
      const double total = b.reportedTotal();
      reported.points.push_back({double(b.frames), total, total, total});
      top = std::max(top, total);
      if (b.measured.count > 0) {
        measured.points.push_back({double(b.frames), b.measured.mean,
                                   b.measured.minimum, b.measured.maximum});
        top = std::max(top, b.measured.maximum);
      }
    }
    const bool anyFailed =
        b.runs.empty() ||
        std::any_of(b.runs.begin(), b.runs.end(),
                    [](const LatencyRun &run) { return !run.hasFigure(); });
    if (anyFailed) failed.points.push_back({double(size), 0});
  }
  std::sort(sizes.begin(), sizes.end());
  sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());

  plot::Plot p;
  p.width = kWidth;
  p.height = kHeight;
  p.frame = {kLeft, kTop, kWidth - kLeft - kRight, kHeight - kTop - kBottom};
  p.title = titleOf(report, rate);

  // Sizes along the bottom, at least one doubling wide.
  p.bottom.scale = plot::Scale::logarithmic;
  p.bottom.title = "buffer size (frames)";
  if (!sizes.empty()) {
    const double low = sizes.front(), high = sizes.back();
    p.bottom.minimum = low;
    p.bottom.maximum = std::log2(high) >= std::log2(low) + 1.0 ? high : 2 * low;
  } else {
    p.bottom.minimum = 1;
    p.bottom.maximum = 2;
  }
  for (int size : sizes) p.bottom.ticks.push_back({double(size), number(size)});

  // Frames up to a round value with some room above the highest figure;
  // milliseconds on the right, round values of their own, each a short tick.
  const double step = plot::roundStep(top * 1.08, kSteps);
  p.left.maximum = std::ceil(top * 1.08 / step) * step;
  p.left.ticks = ticksOf(p.left.maximum);
  p.left.title = "round trip (frames)";
  if (rate > 0) {
    plot::Axis ms;
    ms.maximum = p.left.maximum * 1000.0 / rate;
    ms.ticks = ticksOf(ms.maximum);
    ms.marks = plot::TickMarks::shortMarks;
    ms.title = "round trip (ms)";
    p.right = ms;
  }

  p.series = {reported, measured};
  if (!failed.points.empty()) p.series.push_back(failed);
  return p;
}

}  // namespace quorvel::probe
