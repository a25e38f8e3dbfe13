// Qt's painter of the plot model: marks land where the frame says, in their
// series' colour and nowhere else, and the encoded file holds the picture.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>

#include "PlotFrame.h"
#include "QtPlotPainter.h"
#include "SweepPlot.h"

namespace plot_test {
namespace {

using namespace quorvel;

// Fonts need an application; the offscreen platform needs no display.
class QtPlotPainterTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (QGuiApplication::instance()) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "qt_plot_painter_test";
    static char *argv[] = {name, nullptr};
    static QGuiApplication application(argc, argv);
  }
};

// The share of the pixels around `centre` within 30 of `colour`.
double shareAround(const QImage &image, QPointF centre, plot::Colour colour) {
  int hits = 0, all = 0;
  for (int dy = -8; dy <= 8; ++dy)
    for (int dx = -8; dx <= 8; ++dx) {
      ++all;
      const QColor pixel =
          image.pixelColor(int(centre.x()) + dx, int(centre.y()) + dy);
      if (std::abs(pixel.red() - colour.red) < 30 &&
          std::abs(pixel.green() - colour.green) < 30 &&
          std::abs(pixel.blue() - colour.blue) < 30)
        ++hits;
    }
  return double(hits) / all;
}

int pixelsOf(const QImage &image, plot::Colour colour) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      count += image.pixelColor(x, y) == plot::qtColour(colour);
  return count;
}

// Two sizes measured, two failed (one never started).
probe::LatencyReport sweepWithFailures() {
  probe::LatencyReport report;
  report.device.summary.name = "plot test";
  const auto at = [](int frames, bool figure) {
    probe::BufferMeasurement b;
    b.requestedFrames = b.frames = frames;
    b.started = frames != 16;
    b.sampleRate = 48000;
    b.reportedInput = frames;
    b.reportedOutput = 2 * frames;
    probe::LatencyRun run;
    run.result.hasFigure = figure;
    run.result.frames = 3.5 * frames;
    b.runs.push_back(run);
    if (figure) b.measured = probe::statisticsOf({run.result.frames});
    return b;
  };
  report.buffers = {at(16, false), at(32, true), at(64, false), at(128, true)};
  return report;
}

TEST_F(QtPlotPainterTest, DrawsACrossOnTheAxisAtEachFailedSizeAndOnlyThere) {
  const plot::Plot model = probe::sweepPlot(sweepWithFailures());
  const plot::PlotFrame frame(model);
  const QImage image = plot::plotImage(model);
  ASSERT_EQ(image.size(), QSize(model.width, model.height));
  for (double size : {16, 64})
    EXPECT_GT(
        shareAround(image, {frame.x(size), frame.y(0)}, probe::kFailedColour),
        0.1)
        << size;
  for (double size : {32, 128})
    EXPECT_EQ(
        shareAround(image, {frame.x(size), frame.y(0)}, probe::kFailedColour),
        0.0)
        << size;
  // Each measured point's marker in the measured colour, where the frame
  // places it.
  for (double size : {32, 128})
    EXPECT_GT(shareAround(image, {frame.x(size), frame.y(3.5 * size)},
                          probe::kMeasuredColour),
              0.1)
        << size;

  // The same sweep with nothing failed: no cross anywhere.
  probe::LatencyReport clean = sweepWithFailures();
  clean.buffers = {clean.buffers[1], clean.buffers[3]};
  EXPECT_EQ(
      pixelsOf(plot::plotImage(probe::sweepPlot(clean)), probe::kFailedColour),
      0);
}

TEST_F(QtPlotPainterTest, PaintsASeriesOnTheRightAxisByThatAxisScale) {
  plot::Plot model;
  model.width = 400;
  model.height = 300;
  model.frame = {50, 30, 300, 220};
  model.bottom.maximum = 10;
  model.left.maximum = 100;
  plot::Axis right;
  right.maximum = 1;
  model.right = right;
  plot::Series dots;
  dots.colour = {0, 160, 0};
  dots.line = plot::Line::none;
  dots.marker = plot::Marker::square;
  dots.markerSize = 5;
  dots.axis = plot::VerticalAxis::right;
  dots.points = {{5, 0.5}};
  model.series = {dots};
  const QImage image = plot::plotImage(model);
  const plot::PlotFrame frame(model);
  // Half way up on the right's scale, not at 0.5 of the left's (the bottom).
  EXPECT_GT(shareAround(image, {frame.x(5), frame.y(50)}, dots.colour), 0.3);
  EXPECT_EQ(shareAround(image, {frame.x(5), frame.y(0.5)}, dots.colour), 0.0);
}

// A response curve on a log frequency axis with a point at 0 Hz, which that
// axis cannot place: the line runs through the others, and only them.
TEST_F(QtPlotPainterTest, LeavesOutAPointALogAxisCannotPlace) {
  plot::Plot model;
  model.width = 400;
  model.height = 300;
  model.frame = {50, 30, 300, 220};
  model.bottom.scale = plot::Scale::logarithmic;
  model.bottom.minimum = 1;
  model.bottom.maximum = 1000;
  model.left.maximum = 10;
  plot::Series curve;
  curve.colour = {0, 0, 200};
  curve.points = {{0, 5}, {10, 5}, {100, 5}};
  model.series = {curve};
  const QImage image = plot::plotImage(model);
  const plot::PlotFrame frame(model);
  EXPECT_GT(shareAround(image, {frame.x(31.6), frame.y(5)}, curve.colour),
            0.05);
  EXPECT_EQ(shareAround(image, {frame.x(2), frame.y(5)}, curve.colour), 0.0);
  EXPECT_EQ(shareAround(image, {frame.x(500), frame.y(5)}, curve.colour), 0.0);
}

TEST_F(QtPlotPainterTest, EncodesThePictureItPaintsAndNoUnknownFormat) {
  const plot::Plot model = probe::sweepPlot(sweepWithFailures());
  const QImage painted = plot::plotImage(model);
  for (const char *format : {"png", "bmp"}) {
    QByteArray bytes = plot::encodePlotImage(model, format);
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, format);
    const QImage read = reader.read();
    ASSERT_FALSE(read.isNull()) << format;
    EXPECT_EQ(read.convertToFormat(painted.format()), painted) << format;
  }
  EXPECT_TRUE(plot::encodePlotImage(model, "no-such-format").isEmpty());
}

}  // namespace
}  // namespace plot_test
