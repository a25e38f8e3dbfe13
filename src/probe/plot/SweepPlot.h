// The sweep as a picture: reported and measured round trip against the
// buffer size (log scale, as the sizes double), frames on the left axis and
// milliseconds on the right. Painted into a QImage by QPainter's raster
// engine: no window system needed.
#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <string>
#include <vector>

#include "LatencyResults.h"

namespace quorvel::probe {

QImage drawSweepPlot(const LatencyReport &report);

// What the picture shows, as drawSweepPlot lays it out.
struct SweepPlotLayout {
  std::vector<int> sizes;        // along the bottom, every size tried
  std::vector<int> failedSizes;  // a run failed there: a cross on the axis
  double minBuffer = 1, maxBuffer = 2;
  double maxFrames = 1;
  std::vector<double> frameTicks;  // left axis, frames
  double rate = 0;                 // 0: no millisecond axis
  std::vector<double> msTicks;     // right axis, milliseconds
  double msStep = 0;
};
SweepPlotLayout sweepPlotLayout(const LatencyReport &report);
// Where a size and a round trip in frames lie in the picture.
QPointF sweepPlotPoint(const SweepPlotLayout &layout, double buffer,
                       double frames);
// The colour of the crosses that mark failed runs.
inline const QColor kFailedColour(230, 130, 0);

// A round step (1, 2 or 5 times a power of ten) for about `ticks` steps
// over `span`.
double roundStep(double span, int ticks);
// 0 and each round step up to `maximum`.
std::vector<double> roundTicks(double maximum, int ticks);

// Before anything is measured: false, with the reason, for a name whose
// format the plot is not written in (.png, .jpg, .jpeg, .bmp) or a file
// that cannot be written.
bool checkPlotPath(const std::string &path, std::string *error);

// In the format the name asks for; false, with the reason, when the file
// cannot be written.
bool saveSweepPlot(const LatencyReport &report, const std::string &path,
                   std::string *error);

}  // namespace quorvel::probe
