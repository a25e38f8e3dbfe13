// The sweep as a picture: reported and measured round trip against the
// buffer size (log scale, as the sizes double), frames on the left axis and
// milliseconds on the right. Painted into a QImage by QPainter's raster
// engine: no window system needed.
#pragma once

#include <QImage>
#include <string>

#include "LatencyResults.h"

namespace quorvel::probe {

QImage drawSweepPlot(const LatencyReport &report);

// Before anything is measured: false, with the reason, for a name whose
// format the plot is not written in (.png, .jpg, .jpeg, .bmp) or a file
// that cannot be written.
bool checkPlotPath(const std::string &path, std::string *error);

// In the format the name asks for; false, with the reason, when the file
// cannot be written.
bool saveSweepPlot(const LatencyReport &report, const std::string &path,
                   std::string *error);

}  // namespace quorvel::probe
