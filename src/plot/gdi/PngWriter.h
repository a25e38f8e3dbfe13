// Pixels as a PNG file, by the Windows imaging component.
#pragma once

#include <string>

#include "GdiPlotPainter.h"

namespace quorvel::plot {

// Empty when written; else why not, in one line.
std::string writePng(const std::wstring &path, const PlotPixels &pixels);

}  // namespace quorvel::plot
