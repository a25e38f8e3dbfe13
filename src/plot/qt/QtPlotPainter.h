// A plot model painted by QPainter's raster engine: no window system needed,
// though text needs a QGuiApplication (the offscreen platform will do).
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPainter>

#include "Plot.h"

namespace quorvel::plot {

QColor qtColour(Colour colour);

// Over the whole of the painter's device, which is the plot's size.
void paintPlot(QPainter &painter, const Plot &plot);
QImage plotImage(const Plot &plot);
// The picture as a file of `format` ("png", "jpg", "bmp") holds it; empty
// when Qt writes no such format.
QByteArray encodePlotImage(const Plot &plot, const char *format);

}  // namespace quorvel::plot
