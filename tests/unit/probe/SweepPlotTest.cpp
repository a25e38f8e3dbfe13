// The sweep picture's layout and marks: round steps on both axes, and a
// cross on the size axis wherever a run failed, drawn in the picture and
// named in its legend.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cmath>
#include <memory>

#include "SweepPlot.h"

namespace probe_test {
namespace {

using namespace quorvel::probe;

// Fonts need an application; the offscreen platform needs no display.
class SweepPlotTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (QGuiApplication::instance()) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "sweep_plot_test";
    static char *argv[] = {name, nullptr};
    static QGuiApplication application(argc, argv);
  }
};

// True if `step` is 1, 2 or 5 times a power of ten.
bool isRound(double step) {
  const double magnitude = std::pow(10.0, std::floor(std::log10(step)));
  const double factor = step / magnitude;
  for (double round : {1.0, 2.0, 5.0, 10.0})
    if (std::fabs(factor - round) < 1e-9) return true;
  return false;
}

struct StepCase {
  double span;
  double step;  // for about eight steps
};

class RoundSteps : public testing::TestWithParam<StepCase> {};

TEST_P(RoundSteps, AreOneTwoOrFiveTimesAPowerOfTen) {
  const StepCase c = GetParam();
  EXPECT_DOUBLE_EQ(roundStep(c.span, 8), c.step);
  const std::vector<double> ticks = roundTicks(c.span, 8);
  ASSERT_FALSE(ticks.empty());
  EXPECT_EQ(ticks.front(), 0.0);
  EXPECT_LE(ticks.back(), c.span * (1 + 1e-9));
  EXPECT_GT(ticks.back() + c.step, c.span);
  for (std::size_t i = 1; i < ticks.size(); ++i)
    EXPECT_NEAR(ticks[i], double(i) * c.step, c.step * 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RoundSteps,
    testing::Values(StepCase{85.3, 20}, StepCase{80, 10}, StepCase{5.33, 1},
                    StepCase{2.4, 0.5}, StepCase{0.7, 0.1}, StepCase{1300, 200},
                    StepCase{13000, 2000}, StepCase{33.3, 5}));

// 48 kHz; two sizes measured, one that never started (a size the server
// refused) and one started whose run failed.
LatencyReport sweepWithFailures() {
  LatencyReport report;
  report.device.summary.name = "plot test";
  const auto measured = [](int frames, double figure) {
    BufferMeasurement b;
    b.requestedFrames = b.frames = frames;
    b.started = true;
    b.sampleRate = 48000;
    b.reportedInput = frames;
    b.reportedOutput = 2 * frames;
    LatencyRun run;
    run.result.hasFigure = true;
    run.result.frames = figure;
    b.runs.push_back(run);
    b.measured = statisticsOf({figure});
    return b;
  };
  BufferMeasurement refused;
  refused.requestedFrames = 16;
  refused.runs.push_back({});
  refused.runs.back().failure = "the server refused a buffer of 16 frames";
  BufferMeasurement broken = measured(64, 0);
  broken.runs.front().result.hasFigure = false;
  broken.runs.front().failure = "12 xruns during the run broke the signal";
  broken.measured = {};
  report.buffers = {refused, measured(32, 132.37), broken,
                    measured(128, 500.5)};
  return report;
}

TEST_F(SweepPlotTest, LaysOutEverySizeMarksTheFailedOnesAndRoundsTheMsAxis) {
  const SweepPlotLayout layout = sweepPlotLayout(sweepWithFailures());
  EXPECT_EQ(layout.sizes, (std::vector<int>{16, 32, 64, 128}));
  EXPECT_EQ(layout.failedSizes, (std::vector<int>{16, 64}));
  EXPECT_EQ(layout.rate, 48000);
  // 500.5 frames and some room: up to 600 frames, 12.5 ms.
  EXPECT_EQ(layout.maxFrames, 600);
  EXPECT_TRUE(isRound(layout.msStep)) << layout.msStep;
  EXPECT_DOUBLE_EQ(layout.msStep, 2);
  EXPECT_EQ(layout.msTicks, (std::vector<double>{0, 2, 4, 6, 8, 10, 12}));
  ASSERT_GE(layout.frameTicks.size(), 2u);
  EXPECT_TRUE(isRound(layout.frameTicks[1])) << layout.frameTicks[1];
}

// The share of the pixels around `centre` that are the failure colour.
double failureShareAround(const QImage &image, QPointF centre) {
  int hits = 0, all = 0;
  for (int dy = -8; dy <= 8; ++dy)
    for (int dx = -8; dx <= 8; ++dx) {
      ++all;
      const QColor pixel =
          image.pixelColor(int(centre.x()) + dx, int(centre.y()) + dy);
      if (std::abs(pixel.red() - kFailedColour.red()) < 30 &&
          std::abs(pixel.green() - kFailedColour.green()) < 30 &&
          std::abs(pixel.blue() - kFailedColour.blue()) < 30)
        ++hits;
    }
  return double(hits) / all;
}

TEST_F(SweepPlotTest, DrawsACrossOnTheAxisAtEachFailedSizeAndOnlyThere) {
  const LatencyReport report = sweepWithFailures();
  const SweepPlotLayout layout = sweepPlotLayout(report);
  const QImage image = drawSweepPlot(report);
  for (int size : {16, 64})
    EXPECT_GT(failureShareAround(image, sweepPlotPoint(layout, size, 0)), 0.1)
        << size;
  for (int size : {32, 128})
    EXPECT_EQ(failureShareAround(image, sweepPlotPoint(layout, size, 0)), 0.0)
        << size;

  // The same sweep with nothing failed: no cross anywhere, no legend entry.
  LatencyReport clean = report;
  clean.buffers = {report.buffers[1], report.buffers[3]};
  const QImage cleanImage = drawSweepPlot(clean);
  int failurePixels = 0;
  for (int y = 0; y < cleanImage.height(); ++y)
    for (int x = 0; x < cleanImage.width(); ++x)
      if (cleanImage.pixelColor(x, y) == kFailedColour) ++failurePixels;
  EXPECT_EQ(failurePixels, 0);
  EXPECT_TRUE(sweepPlotLayout(clean).failedSizes.empty());
}

}  // namespace
}  // namespace probe_test
