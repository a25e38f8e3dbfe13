// The sweep as a plot model: every size along a log axis, round steps on
// both vertical axes, the spread of repeats, and a cross on the size axis
// wherever a run failed, named in the legend only then.
#include <gtest/gtest.h>

#include <algorithm>

#include "SweepPlot.h"

namespace plot_test {
namespace {

using namespace quorvel::probe;
namespace plot = quorvel::plot;

// Builds a size that started, with one successful run per figure. The reported input and output
// add up to three times the size, so 64 frames report 64 + 128 = 192. An empty list leaves no
// runs, and the caller can then add a failed one.
BufferMeasurement measuredAt(int frames, std::vector<double> figures,
                             double rate = 48000) {
  BufferMeasurement b;
  b.requestedFrames = b.frames = frames;
  b.started = true;
  b.sampleRate = rate;
  b.reportedInput = frames;
  b.reportedOutput = 2 * frames;
  for (double figure : figures) {
    LatencyRun run;
    run.result.hasFigure = true;
    run.result.frames = figure;
    b.runs.push_back(run);
  }
  b.measured = statisticsOf(figures);
  return b;
}

// 48 kHz; two sizes measured, one that never started (a size the server
// refused) and one started whose run failed.
LatencyReport sweepWithFailures() {
  LatencyReport report;
  report.device.summary.name = "plot test";
  report.output = 1;
  report.input = 4;
  // Only the requested size is filled in, with no frames, rate or reported latency. A plot that
  // shows 16 must therefore take it from requestedFrames.
  BufferMeasurement refused;
  refused.requestedFrames = 16;
  refused.runs.push_back({});
  refused.runs.back().failure = "the server refused a buffer of 16 frames";
  // The empty list gives a started size without runs, so the run pushed next is the only one and
  // front() is that run. The reported latencies stay set, which is why 64 still belongs in the
  // reported series.
  BufferMeasurement broken = measuredAt(64, {});
  broken.runs.push_back({});
  broken.runs.front().failure = "12 xruns during the run broke the signal";
  // The order matters: the test without failures picks the two measured sizes by their indices, 1
  // and 3.
  report.buffers = {refused, measuredAt(32, {132.37}), broken,
                    measuredAt(128, {500.5})};
  return report;
}

std::vector<double> valuesOf(const std::vector<plot::Tick> &ticks) {
  std::vector<double> values;
  for (const plot::Tick &t : ticks) values.push_back(t.value);
  return values;
}
std::vector<std::string> labelsOf(const std::vector<plot::Tick> &ticks) {
  std::vector<std::string> labels;
  for (const plot::Tick &t : ticks) labels.push_back(t.label);
  return labels;
}
// Matches by the start of the name, so a legend text may go on after the word. The pointer leads
// into the plot's own series and is good only while that plot lives; null means no such series.
const plot::Series *named(const plot::Plot &p, const std::string &name) {
  const auto it = std::find_if(
      p.series.begin(), p.series.end(),
      [&](const plot::Series &s) { return s.name.starts_with(name); });
  return it == p.series.end() ? nullptr : &*it;
}
std::vector<double> xsOf(const plot::Series &s) {
  std::vector<double> xs;
  for (const plot::Point &point : s.points) xs.push_back(point.x);
  return xs;
}

TEST(SweepPlot, LaysOutEverySizeMarksTheFailedOnesAndRoundsBothAxes) {
  const plot::Plot p = sweepPlot(sweepWithFailures());
  // The first buffer sets no rate, so the 48000 has to come from a size that started.
  EXPECT_EQ(p.title, "plot test: output 1 -> input 4, 48000 Hz");
  EXPECT_EQ(p.bottom.scale, plot::Scale::logarithmic);
  EXPECT_EQ(p.bottom.minimum, 16);
  EXPECT_EQ(p.bottom.maximum, 128);
  EXPECT_EQ(labelsOf(p.bottom.ticks),
            (std::vector<std::string>{"16", "32", "64", "128"}));
  // 500.5 frames and some room: up to 600 frames, 12.5 ms, each axis in
  // round steps of its own.
  EXPECT_EQ(p.left.maximum, 600);
  EXPECT_EQ(valuesOf(p.left.ticks),
            (std::vector<double>{0, 100, 200, 300, 400, 500, 600}));
  ASSERT_TRUE(p.right);
  EXPECT_DOUBLE_EQ(p.right->maximum, 12.5);
  // Steps of 2 end at 12, since 14 would pass the top of 12.5. Comparing labels as text also
  // checks that whole steps carry no decimals.
  EXPECT_EQ(labelsOf(p.right->ticks),
            (std::vector<std::string>{"0", "2", "4", "6", "8", "10", "12"}));
  EXPECT_EQ(p.right->marks, plot::TickMarks::shortMarks);

  const plot::Series *reported = named(p, "reported");
  const plot::Series *measured = named(p, "measured");
  const plot::Series *failed = named(p, "failed");
  // The pointers are followed below, so a missing series has to end the test here.
  ASSERT_TRUE(reported && measured && failed);
  // 16 never started and has no reported latency, while 64 does although its run failed. Index 1
  // is therefore size 64.
  EXPECT_EQ(xsOf(*reported), (std::vector<double>{32, 64, 128}));
  EXPECT_EQ(reported->points[1].y, 192);
  EXPECT_EQ(xsOf(*measured), (std::vector<double>{32, 128}));
  EXPECT_EQ(measured->line, plot::Line::dashed);
  EXPECT_EQ(xsOf(*failed), (std::vector<double>{16, 64}));
  EXPECT_EQ(failed->line, plot::Line::none);
  EXPECT_EQ(failed->marker, plot::Marker::cross);
  // Height 0 puts each cross on the size axis, as a failed run has no figure to place it by.
  for (const plot::Point &point : failed->points) EXPECT_EQ(point.y, 0);
  EXPECT_EQ(failed->colour, kFailedColour);
}

TEST(SweepPlot, WithNothingFailedHasNoCrossesAndNoLegendEntryForThem) {
  LatencyReport report = sweepWithFailures();
  // Keeps sizes 32 and 128. With 16 gone the axis has to begin at 32, so its ends follow the sizes
  // present.
  report.buffers = {report.buffers[1], report.buffers[3]};
  const plot::Plot p = sweepPlot(report);
  EXPECT_EQ(p.series.size(), 2u);
  EXPECT_EQ(named(p, "failed"), nullptr);
  EXPECT_EQ(p.bottom.minimum, 32);
}

TEST(SweepPlot, RepeatsSpreadTheirMeasuredPointFromLowestToHighest) {
  LatencyReport report;
  // The highest figure stands in the middle and the lowest last, so taking the first and last runs
  // as the extremes would fail. The mean is 2405.75 / 3, about 801.92.
  report.buffers = {measuredAt(256, {801.25, 805.5, 799}, 44100)};
  const plot::Plot p = sweepPlot(report);
  const plot::Series *measured = named(p, "measured");
  ASSERT_TRUE(measured);
  ASSERT_EQ(measured->points.size(), 1u);
  EXPECT_NEAR(measured->points[0].y, (801.25 + 805.5 + 799) / 3, 1e-9);
  EXPECT_EQ(measured->points[0].low, 799);
  EXPECT_EQ(measured->points[0].high, 805.5);
  // One size alone still spans a doubling; the axis reaches over the
  // highest repeat.
  EXPECT_EQ(p.bottom.minimum, 256);
  EXPECT_EQ(p.bottom.maximum, 512);
  EXPECT_GE(p.left.maximum, 805.5);
  EXPECT_NE(p.title.find("44100 Hz"), std::string::npos);
}

TEST(SweepPlot, WithoutASampleRateHasNoMillisecondAxis) {
  LatencyReport report;
  BufferMeasurement refused;
  refused.requestedFrames = 64;
  // An empty run, without a figure or a failure text, is enough for the size to count as failed.
  refused.runs.push_back({});
  report.buffers = {refused};
  const plot::Plot p = sweepPlot(report);
  // Frames turn into milliseconds only through the rate, so without one there is no right axis and
  // no Hz in the title.
  EXPECT_FALSE(p.right);
  EXPECT_EQ(p.title.find("Hz"), std::string::npos);
  EXPECT_EQ(xsOf(*named(p, "failed")), (std::vector<double>{64}));
  // And with nothing at all: a frame with its axes, no ticks along it.
  const plot::Plot empty = sweepPlot({});
  EXPECT_TRUE(empty.bottom.ticks.empty());
  // A top above 0 matters even with no data, because an axis without a span can place no value.
  EXPECT_GT(empty.left.maximum, 0);
}

TEST(SweepPlot, MillisecondTicksOfAFastRateShowTheirDecimals) {
  LatencyReport report;
  // At 192 frames to the millisecond, the largest measured figure, 70.9 frames, is about 0.37 ms
  // and the largest reported one, 96 frames, is 0.5 ms. Labels without decimals would read 0 at
  // the second tick.
  report.buffers = {measuredAt(16, {40.2}, 192000),
                    measuredAt(32, {70.9}, 192000)};
  const plot::Plot p = sweepPlot(report);
  ASSERT_TRUE(p.right);
  ASSERT_GE(p.right->ticks.size(), 2u);
  EXPECT_EQ(p.right->ticks[1].label, "0.1");
}

}  // namespace
}  // namespace plot_test
