// --plot: the sweep's picture in a file, painted by the plot module (loaded
// only here, so that no other command loads Qt).
#pragma once

#include <string>

#include "LatencyResults.h"
#include "QualityResults.h"

namespace quorvel::probe {

// Before anything is measured: false, with the reason, for a name whose
// format the plot is not written in (.png, .jpg, .jpeg, .bmp), a file that
// cannot be written, or a plot module that cannot be loaded.
bool checkPlotPath(const std::string &path, std::string *error);

// In the format the name asks for; false, with the reason, when the file
// cannot be written.
bool saveSweepPlot(const LatencyReport &report, const std::string &path,
                   std::string *error);

// The quality figures' plots, each beside `path`: "loop.png" gives
// loop-response.png and loop-spectrum.png, those the report has figures
// for. False, with the reason, when one cannot be written.
bool saveQualityPlots(const QualityReport &report, const std::string &path,
                      std::string *error);

}  // namespace quorvel::probe
