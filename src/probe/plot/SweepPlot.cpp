#include "SweepPlot.h"

#include <sys/stat.h>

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
  if (QGuiApplication::instance()) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(keepOnlyGraveQtMessages);
  static int argc = 1;
  static char name[] = "quorvel-probe";
  static char *argv[] = {name, nullptr};
  static QGuiApplication application(argc, argv);
}

constexpr int kWidth = 960;
constexpr int kHeight = 600;
const QMargins kMargins(90, 60, 90, 80);

const QColor kReportedColour(40, 90, 200);
const QColor kMeasuredColour(210, 50, 40);
const QColor kGridColour(225, 225, 225);

struct Point {
  double buffer = 0;
  double frames = 0;
  double low = 0, high = 0;  // over the repeats
};

// A round step for about `ticks` lines over `span`.
double niceStep(double span, int ticks) {
  const double raw = span / ticks;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  for (double factor : {1.0, 2.0, 5.0, 10.0})
    if (raw <= factor * magnitude) return factor * magnitude;
  return 10.0 * magnitude;
}

class Axes {
 public:
  Axes(QRect area, double minBuffer, double maxBuffer, double maxFrames)
      : area_(area),
        logMin_(std::log2(minBuffer)),
        logMax_(std::max(std::log2(maxBuffer), logMin_ + 1.0)),
        maxFrames_(maxFrames) {}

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

void drawSeries(QPainter &p, const Axes &axes, const std::vector<Point> &points,
                const QColor &colour, bool measured) {
  if (points.empty()) return;
  // Measured dashed over reported, so that where they agree both show.
  p.setPen(QPen(colour, 2.5, measured ? Qt::DashLine : Qt::SolidLine));
  QPainterPath path;
  path.moveTo(axes.at(points.front().buffer, points.front().frames));
  for (const Point &point : points)
    path.lineTo(axes.at(point.buffer, point.frames));
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
  p.setBrush(colour);
  p.setPen(QPen(colour, 2.5));
  for (const Point &point : points) {
    const QPointF centre = axes.at(point.buffer, point.frames);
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

}  // namespace

QImage drawSweepPlot(const LatencyReport &report) {
  std::vector<Point> reported, measured;
  for (const BufferMeasurement &b : report.buffers) {
    if (!b.started) continue;
    reported.push_back({double(b.frames), double(b.reportedTotal()),
                        double(b.reportedTotal()), double(b.reportedTotal())});
    if (b.measured.count > 0)
      measured.push_back({double(b.frames), b.measured.mean, b.measured.minimum,
                          b.measured.maximum});
  }
  double minBuffer = 1, maxBuffer = 2, maxFrames = 1, rate = 0;
  if (!reported.empty()) {
    minBuffer = reported.front().buffer;
    maxBuffer = reported.back().buffer;
  }
  for (const BufferMeasurement &b : report.buffers)
    if (b.started) rate = b.sampleRate;
  for (const auto *series : {&reported, &measured})
    for (const Point &point : *series)
      maxFrames = std::max(maxFrames, point.high);
  const double step = niceStep(maxFrames * 1.08, 8);
  maxFrames = std::ceil(maxFrames * 1.08 / step) * step;

  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QFont font = p.font();
  font.setPixelSize(14);
  p.setFont(font);
  const QFontMetrics metrics(font);

  const QRect area = QRect(0, 0, kWidth, kHeight).marginsRemoved(kMargins);
  const Axes axes(area, minBuffer, maxBuffer, maxFrames);

  // Grid and ticks: frames on the left, ms on the right, buffer sizes below.
  p.setPen(QPen(kGridColour, 1));
  for (double frames = 0; frames <= maxFrames + step / 2; frames += step) {
    const QPointF left = axes.at(minBuffer, frames);
    p.setPen(QPen(kGridColour, 1));
    p.drawLine(QPointF(area.left(), left.y()), QPointF(area.right(), left.y()));
    p.setPen(Qt::black);
    p.drawText(QRectF(0, left.y() - 10, area.left() - 8, 20),
               Qt::AlignRight | Qt::AlignVCenter,
               QString::fromStdString(fixed(frames, 0)));
    if (rate > 0)
      p.drawText(QRectF(area.right() + 8, left.y() - 10, kMargins.right(), 20),
                 Qt::AlignLeft | Qt::AlignVCenter,
                 QString::fromStdString(fixed(frames * 1000.0 / rate, 1)));
  }
  for (const Point &point : reported) {
    const QPointF bottom = axes.at(point.buffer, 0);
    p.setPen(QPen(kGridColour, 1));
    p.drawLine(QPointF(bottom.x(), area.top()), bottom);
    p.setPen(Qt::black);
    p.drawText(QRectF(bottom.x() - 40, area.bottom() + 6, 80, 20),
               Qt::AlignHCenter | Qt::AlignTop,
               QString::fromStdString(fixed(point.buffer, 0)));
  }
  p.setPen(QPen(Qt::black, 1.5));
  p.setBrush(Qt::NoBrush);
  p.drawRect(area);

  p.drawText(QRectF(area.left(), area.bottom() + 34, area.width(), 20),
             Qt::AlignHCenter, "buffer size (frames)");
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
  p.end();
  return image;
}

namespace {

// The image format a file name asks for, or null.
const char *formatOf(const std::string &path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos)
    return nullptr;
  std::string suffix = path.substr(dot + 1);
  for (char &c : suffix) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (suffix == "png") return "png";
  if (suffix == "jpg" || suffix == "jpeg") return "jpg";
  if (suffix == "bmp") return "bmp";
  return nullptr;
}

}  // namespace

bool checkPlotPath(const std::string &path, std::string *error) {
  if (formatOf(path) == nullptr) {
    *error = "--plot writes .png, .jpg or .bmp, not '" + path + "'";
    return false;
  }
  struct stat existing {};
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
  QImageWriter writer(file, format ? format : "png");
  if (writer.write(drawSweepPlot(report))) return true;
  *error = "could not write the plot to " + path + ": " +
           writer.errorString().toStdString();
  return false;
}

}  // namespace quorvel::probe
