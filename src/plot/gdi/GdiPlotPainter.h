// A plot model painted by GDI: into a device context at the plot's own
// size, or into a bitmap of its own whose pixels a file can take.
#pragma once

#include <windows.h>

#include <vector>

#include "Plot.h"

namespace quorvel::plot {

COLORREF gdiColour(Colour colour);

// Over (0, 0) to the plot's width and height of `dc`.
void paintPlot(HDC dc, const Plot &plot);

// The plot's pixels, rows top down, 4 bytes each (blue, green, red, unused).
struct PlotPixels {
  int width = 0, height = 0;
  std::vector<unsigned char> bgrx;
};
PlotPixels plotPixels(const Plot &plot);

// Painted at its own size and fitted into `area` keeping its shape, on
// white.
void paintPlotFitted(HDC dc, const RECT &area, const Plot &plot);

}  // namespace quorvel::plot
