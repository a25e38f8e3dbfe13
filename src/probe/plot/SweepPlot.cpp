/*
 * Turns a latency report into a picture and stores it as an image file. sweepPlotLayout reduces
 * the report to sizes, axis ranges and ticks; drawSweepPlot passes these ranges to Axes, which
 * maps a buffer size and a frame count to pixels, and paints from the grid up to the legend.
 * saveSweepPlot first makes sure a QGuiApplication exists, then encodes the picture in memory and
 * writes the bytes. drawSweepPlot does not make one itself, so a direct caller needs one for the
 * text. checkPlotPath is separate, so that a bad path can be refused before any measuring.
 */
#include "SweepPlot.h"

#include <sys/stat.h>

#include <QBuffer>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "NumberText.h"
#include "Text.h"

namespace quorvel::probe {

namespace {

// Qt's own warnings (a missing XDG_RUNTIME_DIR on a headless machine, font
// fallbacks) are not the probe's: stderr carries only the probe's reason,
// so scripts can read it. Critical and fatal messages still pass.
void keepOnlyGraveQtMessages(QtMsgType type, const QMessageLogContext &,
                             const QString &message) {
  if (type == QtCriticalMsg || type == QtFatalMsg)
    std::fprintf(stderr, "quorvel-probe: Qt: %s\n", qPrintable(message));
}

// Fonts need a QGuiApplication; the offscreen platform needs no display.
// Made only when a plot is drawn, and kept until the process ends.
void ensureGuiApplication() {
  // An application that already exists is used as it is, with its own platform and message
  // handler.
  if (QGuiApplication::instance()) return;
  // Has to precede the constructor below, which picks the platform plugin.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(keepOnlyGraveQtMessages);
  // QGuiApplication keeps references to argc and argv, so both must live as long as it does: hence
  // static, not local.
  static int argc = 1;
  static char name[] = "quorvel-probe";
  static char *argv[] = {name, nullptr};
  static QGuiApplication application(argc, argv);
}

constexpr int kWidth = 960;
constexpr int kHeight = 600;
// Left, top, right, bottom: this leaves a plot area of 780 by 460 pixels with its corner at (90,
// 60). The labels are placed in these margins by fixed offsets, so narrower margins would cut them
// off.
const QMargins kMargins(90, 60, 90, 80);

const QColor kReportedColour(40, 90, 200);
const QColor kMeasuredColour(210, 50, 40);
const QColor kGridColour(225, 225, 225);

struct Point {
  double buffer = 0;
  double frames = 0;
  double low = 0, high = 0;  // over the repeats
};

// Maps buffer sizes logarithmically and frames linearly onto the plot area. Buffer sizes must be
// above zero, as their logarithm is taken. The horizontal range spans at least one doubling: with
// 256 as the only size it runs from 8 to 9 in log2, which puts that size on the left edge instead
// of dividing by zero.
class Axes {
 public:
  Axes(QRect area, double minBuffer, double maxBuffer, double maxFrames)
      : area_(area),
        logMin_(std::log2(minBuffer)),
        logMax_(std::max(std::log2(maxBuffer), logMin_ + 1.0)),
        maxFrames_(maxFrames) {}

  // With sizes from 64 to 1024, a buffer of 256 gives (8 - 6) / (10 - 6) = 0.5, so x is 90 + 390 =
  // 480. Pixel rows grow downwards, so y is subtracted from the bottom.
  QPointF at(double buffer, double frames) const {
    const double x = (std::log2(buffer) - logMin_) / (logMax_ - logMin_);
    const double y = frames / maxFrames_;
    return {area_.left() + x * area_.width(),
            area_.bottom() - y * area_.height()};
  }
  double maxFrames() const { return maxFrames_; }
  QRect area() const { return area_; }

 private:
  QRect area_;
  double logMin_, logMax_, maxFrames_;
};

// Joins the points in the order given, without sorting them, then puts the markers on top.
// Reported points are squares and measured ones smaller circles, so that a circle lying on a
// square leaves the square visible.
void drawSeries(QPainter &p, const Axes &axes, const std::vector<Point> &points,
                const QColor &colour, bool measured) {
  if (points.empty()) return;
  // Measured dashed over reported, so that where they agree both show.
  p.setPen(QPen(colour, 2.5, measured ? Qt::DashLine : Qt::SolidLine));
  QPainterPath path;
  path.moveTo(axes.at(points.front().buffer, points.front().frames));
  for (const Point &point : points)
    path.lineTo(axes.at(point.buffer, point.frames));
  // The markers of an earlier call leave their colour as the brush, which would fill the area
  // enclosed by this path.
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
  p.setBrush(colour);
  // Back to a solid pen, or the bars and marker outlines of the measured series would be dashed
  // too.
  p.setPen(QPen(colour, 2.5));
  for (const Point &point : points) {
    const QPointF centre = axes.at(point.buffer, point.frames);
    // A bar from the lowest to the highest repeat. Reported points have both equal and so get
    // none.
    if (point.high > point.low) {
      p.drawLine(axes.at(point.buffer, point.low),
                 axes.at(point.buffer, point.high));
    }
    if (measured)
      p.drawEllipse(centre, 4, 4);
    else
      p.drawRect(QRectF(centre.x() - 6, centre.y() - 6, 12, 12));
  }
}

void drawFailureMark(QPainter &p, QPointF centre) {
  p.setPen(QPen(kFailedColour, 3));
  constexpr double kArm = 7;
  p.drawLine(centre + QPointF(-kArm, -kArm), centre + QPointF(kArm, kArm));
  p.drawLine(centre + QPointF(-kArm, kArm), centre + QPointF(kArm, -kArm));
}

}  // namespace

// Rounds span / ticks up to 1, 2 or 5 times a power of ten, so the span holds no more than about
// `ticks` steps. For 540 over 8, raw is 67.5 and the magnitude 10; 10, 20 and 50 are too small, so
// the step is 100. The tolerance keeps a raw value that rounding left just above 50 from jumping
// to 100. A span that is zero, negative or not a number gives 1.
double roundStep(double span, int ticks) {
  if (!(span > 0) || ticks < 1) return 1;
  const double raw = span / ticks;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  for (double factor : {1.0, 2.0, 5.0})
    if (raw <= factor * magnitude * (1 + 1e-9)) return factor * magnitude;
  return 10.0 * magnitude;
}

std::vector<double> roundTicks(double maximum, int ticks) {
  const double step = roundStep(maximum, ticks);
  std::vector<double> values;
  // Counted, not summed, so that 0.1 steps stay round.
  for (int i = 0; i * step <= maximum * (1 + 1e-9); ++i)
    values.push_back(i * step);
  return values;
}

namespace {

// As many decimals as the step has.
std::string tickLabel(double value, double step) {
  // A step of 0.5 needs one decimal and 0.05 two. The small subtraction stops a logarithm slightly
  // above a whole number from adding a decimal to steps such as 0.1.
  const int decimals = step >= 1 ? 0 : int(std::ceil(-std::log10(step) - 1e-9));
  return fixed(value, decimals);
}

}  // namespace

// Works out everything the axes need from the report alone, without painting. With nothing
// started, the top stays at 1 and the rate at 0, so there is still a valid frame axis but no
// millisecond ticks.
SweepPlotLayout sweepPlotLayout(const LatencyReport &report) {
  SweepPlotLayout layout;
  double top = 1;
  for (const BufferMeasurement &b : report.buffers) {
    // A size that never started is placed where it was asked for.
    const int size = b.started ? b.frames : b.requestedFrames;
    // Such a size has no place on a logarithmic axis.
    if (size <= 0) continue;
    layout.sizes.push_back(size);
    if (b.started) {
      // One millisecond axis serves the whole picture, so the rate of the last started size
      // applies to all.
      layout.rate = b.sampleRate;
      top = std::max(top, double(b.reportedTotal()));
      if (b.measured.count > 0) top = std::max(top, b.measured.maximum);
    }
    // One run without a figure is enough to mark the size, even if others succeeded. A size with
    // no runs counts as failed too.
    const bool anyFailed =
        b.runs.empty() ||
        std::any_of(b.runs.begin(), b.runs.end(),
                    [](const LatencyRun &run) { return !run.hasFigure(); });
    if (anyFailed) layout.failedSizes.push_back(size);
  }
  // Sorting comes first because std::unique drops only neighbouring duplicates, and because the
  // ends of the list become the axis limits.
  std::sort(layout.sizes.begin(), layout.sizes.end());
  layout.sizes.erase(std::unique(layout.sizes.begin(), layout.sizes.end()),
                     layout.sizes.end());
  if (!layout.sizes.empty()) {
    layout.minBuffer = layout.sizes.front();
    layout.maxBuffer = layout.sizes.back();
  }
  // Leaves 8% of headroom, then extends the axis to a whole step. A top of 500 gives 540, a step
  // of 100 and an axis to 600; at 48000 Hz that is 12.5 ms, with ticks every 2 ms up to 12.
  const double step = roundStep(top * 1.08, 8);
  layout.maxFrames = std::ceil(top * 1.08 / step) * step;
  layout.frameTicks = roundTicks(layout.maxFrames, 8);
  if (layout.rate > 0) {
    const double maxMs = layout.maxFrames * 1000.0 / layout.rate;
    layout.msTicks = roundTicks(maxMs, 8);
    layout.msStep = roundStep(maxMs, 8);
  }
  return layout;
}

QPointF sweepPlotPoint(const SweepPlotLayout &layout, double buffer,
                       double frames) {
  // Must stay the same area as in drawSweepPlot, or the points returned would not match the
  // picture.
  const QRect area = QRect(0, 0, kWidth, kHeight).marginsRemoved(kMargins);
  return Axes(area, layout.minBuffer, layout.maxBuffer, layout.maxFrames)
      .at(buffer, frames);
}

QImage drawSweepPlot(const LatencyReport &report) {
  std::vector<Point> reported, measured;
  for (const BufferMeasurement &b : report.buffers) {
    if (!b.started) continue;
    reported.push_back({double(b.frames), double(b.reportedTotal()),
                        double(b.reportedTotal()), double(b.reportedTotal())});
    // A size without a measured figure is left out, so the dashed line runs straight on to the
    // next size that has one.
    if (b.measured.count > 0)
      measured.push_back({double(b.frames), b.measured.mean, b.measured.minimum,
                          b.measured.maximum});
  }
  const SweepPlotLayout layout = sweepPlotLayout(report);
  const double minBuffer = layout.minBuffer, maxFrames = layout.maxFrames,
               rate = layout.rate;

  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QFont font = p.font();
  font.setPixelSize(14);
  p.setFont(font);
  const QFontMetrics metrics(font);

  const QRect area = QRect(0, 0, kWidth, kHeight).marginsRemoved(kMargins);
  const Axes axes(area, minBuffer, layout.maxBuffer, maxFrames);

  // Grid and ticks: frames on the left, ms on the right (round values of
  // their own, each a short tick on the axis), buffer sizes below.
  const double frameStep =
      layout.frameTicks.size() > 1 ? layout.frameTicks[1] : 1;
  // The first tick is 0, so the second one equals the step, which sets the decimals of every label
  // here.
  for (double frames : layout.frameTicks) {
    const QPointF left = axes.at(minBuffer, frames);
    p.setPen(QPen(kGridColour, 1));
    p.drawLine(QPointF(area.left(), left.y()), QPointF(area.right(), left.y()));
    p.setPen(Qt::black);
    p.drawText(QRectF(0, left.y() - 10, area.left() - 8, 20),
               Qt::AlignRight | Qt::AlignVCenter,
               QString::fromStdString(tickLabel(frames, frameStep)));
  }
  for (double ms : layout.msTicks) {
    // Converted back to frames to share the vertical scale: 2 ms at 48000 Hz lies at 96 frames.
    const double y = axes.at(minBuffer, ms * rate / 1000.0).y();
    p.setPen(QPen(Qt::black, 1.5));
    p.drawLine(QPointF(area.right() - 6, y), QPointF(area.right(), y));
    p.drawText(QRectF(area.right() + 8, y - 10, kMargins.right(), 20),
               Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromStdString(tickLabel(ms, layout.msStep)));
  }
  for (int size : layout.sizes) {
    const QPointF bottom = axes.at(size, 0);
    p.setPen(QPen(kGridColour, 1));
    p.drawLine(QPointF(bottom.x(), area.top()), bottom);
    p.setPen(Qt::black);
    p.drawText(QRectF(bottom.x() - 40, area.bottom() + 6, 80, 20),
               Qt::AlignHCenter | Qt::AlignTop,
               QString::fromStdString(number(size)));
  }
  p.setPen(QPen(Qt::black, 1.5));
  p.setBrush(Qt::NoBrush);
  p.drawRect(area);

  p.drawText(QRectF(area.left(), area.bottom() + 34, area.width(), 20),
             Qt::AlignHCenter, "buffer size (frames)");
  // Moves the origin to the label's centre before turning, so the text rectangle can be centred on
  // zero; restore brings back plain pixel coordinates for what follows.
  p.save();
  p.translate(22, area.center().y());
  p.rotate(-90);
  p.drawText(QRectF(-150, -10, 300, 20), Qt::AlignCenter,
             "round trip (frames)");
  p.restore();
  if (rate > 0) {
    p.save();
    p.translate(kWidth - 22, area.center().y());
    p.rotate(90);
    p.drawText(QRectF(-150, -10, 300, 20), Qt::AlignCenter, "round trip (ms)");
    p.restore();
  }
  QFont titleFont = font;
  titleFont.setPixelSize(17);
  titleFont.setBold(true);
  p.setFont(titleFont);
  p.drawText(
      QRectF(0, 14, kWidth, 26), Qt::AlignHCenter,
      QString::fromStdString(report.device.summary.name + ": output " +
                             std::to_string(report.output) + " -> input " +
                             std::to_string(report.input) +
                             (rate > 0 ? ", " + fixed(rate, 0) + " Hz" : "")));
  p.setFont(font);

  drawSeries(p, axes, reported, kReportedColour, false);
  drawSeries(p, axes, measured, kMeasuredColour, true);
  // Where a run failed, a cross on the size axis: no figure to place.
  for (int size : layout.failedSizes) drawFailureMark(p, axes.at(size, 0));

  // Legend, top left inside the plot.
  const QPointF legend(area.left() + 16, area.top() + 18);
  p.setPen(QPen(kReportedColour, 2.5));
  p.drawLine(legend, legend + QPointF(28, 0));
  p.setPen(Qt::black);
  p.drawText(legend + QPointF(36, 5), "reported (input + output)");
  p.setPen(QPen(kMeasuredColour, 2.5, Qt::DashLine));
  p.drawLine(legend + QPointF(0, 22), legend + QPointF(28, 22));
  p.setPen(Qt::black);
  p.drawText(legend + QPointF(36, 27), "measured");
  if (!layout.failedSizes.empty()) {
    drawFailureMark(p, legend + QPointF(14, 44));
    p.setPen(Qt::black);
    p.drawText(legend + QPointF(36, 49), "failed (no figure)");
  }
  // The painter still refers to the image, so painting has to end before the image is returned.
  p.end();
  return image;
}

namespace {

// The image format a file name asks for, or null.
const char *formatOf(const std::string &path) {
  const std::size_t dot = path.rfind('.');
  // A slash after the last dot means the dot belongs to a directory, as in "run.1/plot", and the
  // name has no suffix.
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos)
    return nullptr;
  std::string suffix = path.substr(dot + 1);
  // The cast matters because std::tolower is undefined for negative values, which a plain char
  // above 127 may have.
  for (char &c : suffix) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (suffix == "png") return "png";
  if (suffix == "jpg" || suffix == "jpeg") return "jpg";
  if (suffix == "bmp") return "bmp";
  return nullptr;
}

}  // namespace

// Tests for writing by opening the file, not by reading permissions. Append mode leaves the
// content of an existing file alone.
bool checkPlotPath(const std::string &path, std::string *error) {
  if (formatOf(path) == nullptr) {
    *error = "--plot writes .png, .jpg or .bmp, not '" + path + "'";
    return false;
  }
  struct stat existing {};
  // Asked before fopen, which creates a missing file; only a file created by this test is removed
  // again.
  const bool existed = ::stat(path.c_str(), &existing) == 0;
  std::FILE *file = std::fopen(path.c_str(), "ab");
  if (file == nullptr) {
    *error =
        "could not write the plot to " + path + ": " + std::strerror(errno);
    return false;
  }
  std::fclose(file);
  if (!existed) std::remove(path.c_str());
  return true;
}

bool saveSweepPlot(const LatencyReport &report, const std::string &path,
                   std::string *error) {
  ensureGuiApplication();
  const QString file = QString::fromLocal8Bit(path.c_str());
  const char *format = formatOf(path);
  // Encoded in memory first: the image writer reports a failing disk as
  // "Unknown error", the file itself says what went wrong.
  QByteArray encoded;
  QBuffer buffer(&encoded);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format ? format : "png");
  if (!writer.write(drawSweepPlot(report))) {
    *error = "could not draw the plot for " + path + ": " +
             writer.errorString().toStdString();
    return false;
  }
  QFile out(file);
  // QFile buffers its writes, so the flush belongs to the condition: without it a full disk could
  // go unnoticed and true be returned.
  if (out.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
      out.write(encoded) == encoded.size() && out.flush())
    return true;
  *error = "could not write the plot to " + path + ": " +
           out.errorString().toStdString();
  return false;
}

}  // namespace quorvel::probe
