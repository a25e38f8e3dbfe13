/*
 * Paints a plot model with QPainter, straight onto a device, into an image, or as the bytes of an
 * image file; encodePlotImage builds on plotImage, which builds on paintPlot. PlotFrame turns
 * values into pixel positions, and positions that are not finite are skipped. The helpers share
 * one painter and leave their pen and brush behind, so each step sets what it depends on or relies
 * on its caller having done so. Painting order is stacking order: background, ticks, frame,
 * titles, series, legend.
 */
#include "QtPlotPainter.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QImageWriter>
#include <QPainterPath>
#include <cmath>

#include "PlotFrame.h"

namespace quorvel::plot {

namespace {

// Inside the frame's edge, for a tick drawn as a short mark.
constexpr double kShortMark = 6;
// The legend: top left inside the frame, a row each, a sample of the line
// (or the marker) and the name beside it.
constexpr double kLegendLeft = 16, kLegendTop = 18, kLegendRow = 22;
constexpr double kLegendSample = 28, kLegendText = 36, kLegendBaseline = 5;

QString text(const std::string &s) { return QString::fromStdString(s); }

// QRect counts whole pixels, so right() and bottom() are the last ones inside: left 60 and width
// 600 give a right() of 659, not 660.
QRect frameOf(const Plot &plot) {
  return {plot.frame.left, plot.frame.top, plot.frame.width, plot.frame.height};
}

QPen linePen(const Series &series) {
  return QPen(qtColour(series.colour), series.lineWidth,
              series.line == Line::dashed ? Qt::DashLine : Qt::SolidLine);
}

// The marker size is a half extent: size 4 gives a shape 8 pixels across, plus the outline.
// Circles and squares leave their brush set on the painter.
void paintMarker(QPainter &p, const Series &series, QPointF centre) {
  const double size = series.markerSize;
  const QColor colour = qtColour(series.colour);
  switch (series.marker) {
    case Marker::none:
      return;
    case Marker::cross:
      p.setPen(QPen(colour, series.lineWidth));
      p.drawLine(centre + QPointF(-size, -size), centre + QPointF(size, size));
      p.drawLine(centre + QPointF(-size, size), centre + QPointF(size, -size));
      return;
    case Marker::circle:
    case Marker::square:
      p.setBrush(colour);
      p.setPen(QPen(colour, series.lineWidth));
      if (series.marker == Marker::circle)
        p.drawEllipse(centre, size, size);
      else
        p.drawRect(
            QRectF(centre.x() - size, centre.y() - size, 2 * size, 2 * size));
      return;
  }
}

bool finite(QPointF point) {
  return std::isfinite(point.x()) && std::isfinite(point.y());
}

void paintSeries(QPainter &p, const PlotFrame &frame, const Series &series) {
  // The series' own axis picks the vertical scale, so series on the left and right scales can
  // share one frame.
  const auto at = [&](double x, double y) {
    return QPointF(frame.x(x), frame.y(y, series.axis));
  };
  if (series.line != Line::none) {
    // From the first point through every one (the first again included:
    // a path of one point still shows its caps); points the axes cannot
    // place are left out.
    QPainterPath path;
    bool started = false;
    for (const Point &point : series.points) {
      const QPointF where = at(point.x, point.y);
      // Skipping does not break the line: if the second of three points cannot be placed, the
      // first is joined straight to the third.
      if (!finite(where)) continue;
      if (!started) path.moveTo(where);
      started = true;
      path.lineTo(where);
    }
    if (started) {
      p.setPen(linePen(series));
      // A filled marker of an earlier series may have left its brush set, and drawPath would then
      // fill the area under the line.
      p.setBrush(Qt::NoBrush);
      p.drawPath(path);
    }
  }
  for (const Point &point : series.points) {
    const QPointF centre = at(point.x, point.y);
    if (!finite(centre)) continue;
    // A point with high above low gets a vertical bar over that range; equal values give none. The
    // bar comes before the marker so that the marker lies on top.
    if (point.high > point.low) {
      p.setPen(QPen(qtColour(series.colour), series.lineWidth));
      p.drawLine(at(point.x, point.low), at(point.x, point.high));
    }
    paintMarker(p, series, centre);
  }
}

// Frames on the left, a second scale on the right, values along the bottom:
// each tick a grid line across the frame or a short mark on its own side,
// and its label outside.
void paintVerticalTicks(QPainter &p, const Plot &plot, const PlotFrame &frame,
                        const Axis &axis, VerticalAxis side) {
  const QRect area = frameOf(plot);
  const QColor ink = qtColour(plot.ink);
  const bool left = side == VerticalAxis::left;
  for (const Tick &tick : axis.ticks) {
    const double y = frame.y(tick.value, side);
    if (!std::isfinite(y)) continue;
    if (axis.marks == TickMarks::gridLines) {
      p.setPen(QPen(qtColour(plot.grid), 1));
      p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
    } else {
      p.setPen(QPen(ink, 1.5));
      // The mark runs inward from its own edge: with the left edge at 60 it spans 66 to 60, with
      // the right edge at 659 it spans 653 to 659.
      const double edge = left ? area.left() : area.right();
      p.drawLine(QPointF(edge + (left ? kShortMark : -kShortMark), y),
                 QPointF(edge, y));
    }
    // Text takes the current pen, which may still be the grid's colour here.
    p.setPen(ink);
    if (left)
      p.drawText(QRectF(0, y - 10, area.left() - 8, 20),
                 Qt::AlignRight | Qt::AlignVCenter, text(tick.label));
    else
      p.drawText(QRectF(area.right() + 8, y - 10,
                        plot.width - (area.left() + area.width()), 20),
                 Qt::AlignLeft | Qt::AlignVCenter, text(tick.label));
  }
}

void paintBottomTicks(QPainter &p, const Plot &plot, const PlotFrame &frame) {
  const QRect area = frameOf(plot);
  const QColor ink = qtColour(plot.ink);
  // The y of the frame's bottom edge, not the place of the value zero.
  const double zero = area.bottom();
  for (const Tick &tick : plot.bottom.ticks) {
    const double x = frame.x(tick.value);
    if (!std::isfinite(x)) continue;
    if (plot.bottom.marks == TickMarks::gridLines) {
      p.setPen(QPen(qtColour(plot.grid), 1));
      p.drawLine(QPointF(x, area.top()), QPointF(x, zero));
    } else {
      p.setPen(QPen(ink, 1.5));
      p.drawLine(QPointF(x, zero - kShortMark), QPointF(x, zero));
    }
    p.setPen(ink);
    // The box is 80 wide and centred on the tick, so a tick at x 100 has its label between 60 and
    // 140.
    p.drawText(QRectF(x - 40, area.bottom() + 6, 80, 20),
               Qt::AlignHCenter | Qt::AlignTop, text(tick.label));
  }
}

// Turned to read along a vertical axis, centred beside it.
void paintSideTitle(QPainter &p, const std::string &title, double x, int y,
                    double degrees) {
  if (title.empty()) return;
  // The origin moves to the title's centre before the turn, so the text rotates about its own
  // middle; the other way round the offset would be rotated too. Restoring undoes both for what is
  // painted next. At -90 degrees the text reads upwards, at 90 downwards.
  p.save();
  p.translate(x, y);
  p.rotate(degrees);
  p.drawText(QRectF(-150, -10, 300, 20), Qt::AlignCenter, text(title));
  p.restore();
}

// Sets no pen: the titles come out in the ink that paintPlot has just chosen for the frame.
void paintTitles(QPainter &p, const Plot &plot, const QFont &font) {
  const QRect area = frameOf(plot);
  p.drawText(QRectF(area.left(), area.bottom() + 34, area.width(), 20),
             Qt::AlignHCenter, text(plot.bottom.title));
  paintSideTitle(p, plot.left.title, 22, area.center().y(), -90);
  if (plot.right)
    paintSideTitle(p, plot.right->title, plot.width - 22, area.center().y(),
                   90);
  QFont titleFont = font;
  titleFont.setPixelSize(plot.titlePixels);
  titleFont.setBold(true);
  p.setFont(titleFont);
  p.drawText(QRectF(0, 14, plot.width, 26), Qt::AlignHCenter, text(plot.title));
  // The legend is painted later with the painter's font, so the bold title font must not stay.
  p.setFont(font);
}

void paintLegend(QPainter &p, const Plot &plot) {
  const QRect area = frameOf(plot);
  // The left end of the sample, at the row's middle height. With the frame at 60, 40 the first row
  // is at 76, 58, its name starts at 112 with the baseline at 63, and the next row is at y 80.
  QPointF row(area.left() + kLegendLeft, area.top() + kLegendTop);
  for (const Series &series : plot.series) {
    // A series without a name takes no row, so no gap is left.
    if (series.name.empty()) continue;
    if (series.line != Line::none) {
      p.setPen(linePen(series));
      p.drawLine(row, row + QPointF(kLegendSample, 0));
    } else {
      paintMarker(p, series, row + QPointF(kLegendSample / 2, 0));
    }
    p.setPen(qtColour(plot.ink));
    p.drawText(row + QPointF(kLegendText, kLegendBaseline), text(series.name));
    row += QPointF(0, kLegendRow);
  }
}

}  // namespace

QColor qtColour(Colour colour) {
  return QColor(colour.red, colour.green, colour.blue);
}

void paintPlot(QPainter &p, const Plot &plot) {
  p.fillRect(QRect(0, 0, plot.width, plot.height), qtColour(plot.background));
  p.setRenderHint(QPainter::Antialiasing);
  QFont font = p.font();
  // Sized in pixels, so the text keeps its proportion to the plot whatever the device's
  // resolution.
  font.setPixelSize(plot.fontPixels);
  p.setFont(font);

  const PlotFrame frame(plot);
  paintVerticalTicks(p, plot, frame, plot.left, VerticalAxis::left);
  if (plot.right)
    paintVerticalTicks(p, plot, frame, *plot.right, VerticalAxis::right);
  paintBottomTicks(p, plot, frame);
  p.setPen(QPen(qtColour(plot.ink), 1.5));
  p.setBrush(Qt::NoBrush);
  p.drawRect(frameOf(plot));
  paintTitles(p, plot, font);

  // After the grid and the frame, so that data lies over them.
  for (const Series &series : plot.series) paintSeries(p, frame, series);
  paintLegend(p, plot);
}

QImage plotImage(const Plot &plot) {
  // The new image's memory is not initialised; paintPlot's background fill covers all of it.
  QImage image(plot.width, plot.height, QImage::Format_RGB32);
  QPainter painter(&image);
  paintPlot(painter, plot);
  // Ended before the return, so that no painter is still active on the image when it is handed
  // over.
  painter.end();
  return image;
}

QByteArray encodePlotImage(const Plot &plot, const char *format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // A buffer has no file name to tell the format from, so it is passed on explicitly.
  QImageWriter writer(&buffer, format);
  // A failed write answers with an empty array and drops whatever had reached the buffer.
  if (!writer.write(plotImage(plot))) return {};
  return bytes;
}

}  // namespace quorvel::plot
