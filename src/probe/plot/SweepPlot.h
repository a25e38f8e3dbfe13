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

// False, with the reason, when the file cannot be written.
bool saveSweepPlot(const LatencyReport &report, const std::string &path,
                   std::string *error);

}  // namespace quorvel::probe
