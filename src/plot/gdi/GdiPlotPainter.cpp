/*
 * Paints a plot in layers onto a device context: background, ticks and their labels, frame,
 * titles, series and finally the legend, so later layers cover earlier ones. PlotFrame turns
 * values into positions, and the helpers draw with whatever font, text colour and background mode
 * paintPlot has set on the shared context. plotPixels runs the same painting into a memory bitmap
 * and copies out its bytes, and paintPlotFitted scales that copy into a given rectangle. Helpers
 * put back the objects they select before deleting their own, as GDI requires.
 */
#include "GdiPlotPainter.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "PlotFrame.h"

namespace quorvel::plot {

namespace {

// The same places as every painter's: a short tick inside the frame, the
// legend top left inside it, a row per named series.
constexpr int kShortMark = 6;
constexpr int kLegendLeft = 16, kLegendTop = 18, kLegendRow = 22;
constexpr int kLegendSample = 28, kLegendText = 36;

std::wstring wide(const std::string &text) {
  // MultiByteToWideChar treats a length of zero as an error, so empty text is answered before the
  // call.
  if (text.empty()) return {};
  // The first call only measures. Since the byte count is passed explicitly, the result counts no
  // terminating null.
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(),
                                         int(text.size()), nullptr, 0);
  std::wstring out(std::size_t(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), out.data(),
                      length);
  return out;
}

HFONT makeFont(int pixels, int weight, int tenthsOfDegree) {
  // A negative height asks for the character height without internal leading, not the cell height.
  // The caller owns the font and has to delete it.
  return CreateFontW(-pixels, 0, tenthsOfDegree, tenthsOfDegree, weight, FALSE,
                     FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                     DEFAULT_PITCH | FF_SWISS, L"Arial");
}

// A pen selected for the scope of one drawing, and deleted after it.
class ScopedPen {
 public:
  ScopedPen(HDC dc, Colour colour, double width, bool dashed = false)
      : dc_(dc) {
    LOGBRUSH brush{BS_SOLID, gdiColour(colour), 0};
    // A geometric pen is used because CreatePen can dash only lines one pixel wide.
    const DWORD style = PS_GEOMETRIC | PS_ENDCAP_ROUND | PS_JOIN_ROUND |
                        (dashed ? PS_DASH : PS_SOLID);
    // Widths are whole pixels here and at least 1: 2.5 becomes 3, 1.5 becomes 2 and 0.2 becomes 1.
    pen_ = ExtCreatePen(style, DWORD(std::lround(std::max(1.0, width))), &brush,
                        0, nullptr);
    previous_ = SelectObject(dc_, pen_);
  }
  ~ScopedPen() {
    // The old pen goes back first, since a pen must not be deleted while it is selected.
    SelectObject(dc_, previous_);
    DeleteObject(pen_);
  }
  // A copy would select and delete the same pen a second time.
  ScopedPen(const ScopedPen &) = delete;
  ScopedPen &operator=(const ScopedPen &) = delete;

 private:
  HDC dc_;
  HPEN pen_;
  HGDIOBJ previous_;
};

void line(HDC dc, double x0, double y0, double x1, double y1) {
  MoveToEx(dc, int(std::lround(x0)), int(std::lround(y0)), nullptr);
  LineTo(dc, int(std::lround(x1)), int(std::lround(y1)));
}

void text(HDC dc, const std::string &s, RECT area, UINT format) {
  std::wstring w = wide(s);
  // DT_NOPREFIX shows an ampersand as itself, DT_VCENTER works only together with DT_SINGLELINE,
  // and DT_NOCLIP lets a long label run past its area.
  DrawTextW(dc, w.c_str(), int(w.size()), &area,
            format | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
}

bool finite(double x, double y) { return std::isfinite(x) && std::isfinite(y); }

void paintMarker(HDC dc, const Series &series, double x, double y) {
  const double size = series.markerSize;
  switch (series.marker) {
    case Marker::none:
      return;
    case Marker::cross: {
      ScopedPen pen(dc, series.colour, series.lineWidth);
      // The arms reach out by size along both axes, so a size of 4 spans 8 pixels each way.
      line(dc, x - size, y - size, x + size, y + size);
      line(dc, x - size, y + size, x + size, y - size);
      return;
    }
    case Marker::circle:
    case Marker::square: {
      ScopedPen pen(dc, series.colour, series.lineWidth);
      HBRUSH brush = CreateSolidBrush(gdiColour(series.colour));
      HGDIOBJ previous = SelectObject(dc, brush);
      const int left = int(std::lround(x - size)),
                top = int(std::lround(y - size)),
                right = int(std::lround(x + size)),
                bottom = int(std::lround(y + size));
      if (series.marker == Marker::circle)
        Ellipse(dc, left, top, right, bottom);
      else
        Rectangle(dc, left, top, right, bottom);
      // The brush is put back by hand before its deletion; the pen follows when its scope ends.
      SelectObject(dc, previous);
      DeleteObject(brush);
      return;
    }
  }
}

void paintSeries(HDC dc, const PlotFrame &frame, const Series &series) {
  // The line is drawn before the markers and spreads so that these lie on top. Leaving out a point
  // joins its neighbours directly instead of opening a gap.
  if (series.line != Line::none) {
    // Points the axes cannot place are left out of the line.
    std::vector<POINT> points;
    for (const Point &point : series.points) {
      const double x = frame.x(point.x), y = frame.y(point.y, series.axis);
      if (finite(x, y))
        points.push_back({int(std::lround(x)), int(std::lround(y))});
    }
    // Polyline needs at least two points, so a lone one is doubled and the pen's round caps can
    // show it as a dot.
    if (points.size() == 1) points.push_back(points.front());
    if (!points.empty()) {
      ScopedPen pen(dc, series.colour, series.lineWidth,
                    series.line == Line::dashed);
      Polyline(dc, points.data(), int(points.size()));
    }
  }
  for (const Point &point : series.points) {
    const double x = frame.x(point.x), y = frame.y(point.y, series.axis);
    if (!finite(x, y)) continue;
    // A point left at its defaults has low equal to high and so gets no bar.
    if (point.high > point.low) {
      ScopedPen pen(dc, series.colour, series.lineWidth);
      line(dc, x, frame.y(point.low, series.axis), x,
           frame.y(point.high, series.axis));
    }
    paintMarker(dc, series, x, y);
  }
}

void paintVerticalTicks(HDC dc, const Plot &plot, const PlotFrame &frame,
                        const Axis &axis, VerticalAxis side) {
  const Area &area = plot.frame;
  const bool left = side == VerticalAxis::left;
  const int right = area.left + area.width - 1;
  for (const Tick &tick : axis.ticks) {
    const double y = frame.y(tick.value, side);
    // This drops only ticks without a position. One beyond the axis range is still finite and
    // would be drawn outside the frame, as nothing clips here.
    if (!std::isfinite(y)) continue;
    if (axis.marks == TickMarks::gridLines) {
      ScopedPen pen(dc, plot.grid, 1);
      line(dc, area.left, y, right, y);
    } else {
      ScopedPen pen(dc, plot.ink, 1.5);
      const double edge = left ? area.left : right;
      // The short mark points into the frame from either side: 6 pixels to the right on the left
      // axis, to the left on the right one.
      line(dc, edge + (left ? kShortMark : -kShortMark), y, edge, y);
    }
    const int row = int(std::lround(y));
    // The label's box is 20 pixels high, centred on the tick and 8 pixels clear of the frame; with
    // the frame at 60, left labels end at x = 52.
    if (left)
      text(dc, tick.label, {0, row - 10, area.left - 8, row + 10},
           DT_RIGHT | DT_VCENTER);
    else
      text(dc, tick.label, {right + 8, row - 10, plot.width, row + 10},
           DT_LEFT | DT_VCENTER);
  }
}

void paintBottomTicks(HDC dc, const Plot &plot, const PlotFrame &frame) {
  const Area &area = plot.frame;
  const int bottom = area.top + area.height - 1;
  for (const Tick &tick : plot.bottom.ticks) {
    const double x = frame.x(tick.value);
    if (!std::isfinite(x)) continue;
    if (plot.bottom.marks == TickMarks::gridLines) {
      ScopedPen pen(dc, plot.grid, 1);
      line(dc, x, area.top, x, bottom);
    } else {
      ScopedPen pen(dc, plot.ink, 1.5);
      line(dc, x, bottom - kShortMark, x, bottom);
    }
    // The box is 80 pixels wide around the tick, so DT_CENTER puts the label's middle under it.
    const int column = int(std::lround(x));
    text(dc, tick.label, {column - 40, bottom + 6, column + 40, bottom + 26},
         DT_CENTER | DT_TOP);
  }
}

// Turned to read along a vertical axis, centred beside it: GDI turns the
// text about its reference point, so the point is placed by its extent.
void paintSideTitle(HDC dc, const Plot &plot, const std::string &title, int x,
                    int centreY, bool upwards) {
  if (title.empty()) return;
  HFONT font = makeFont(plot.fontPixels, FW_NORMAL, upwards ? 900 : 2700);
  HGDIOBJ previous = SelectObject(dc, font);
  const std::wstring w = wide(title);
  SIZE extent{};
  // The extent is that of the unturned text: cx runs along the reading direction, which is
  // vertical once turned.
  GetTextExtentPoint32W(dc, w.c_str(), int(w.size()), &extent);
  const UINT align = SetTextAlign(dc, TA_LEFT | TA_TOP);
  // Turned upwards, the text's top faces left and it starts at the bottom. With an extent of 100
  // by 16, x 22 and centre 200, it starts at (14, 250) and ends at row 150. Turned downwards, both
  // offsets change sign.
  if (upwards)
    TextOutW(dc, x - extent.cy / 2, centreY + extent.cx / 2, w.c_str(),
             int(w.size()));
  else
    TextOutW(dc, x + extent.cy / 2, centreY - extent.cx / 2, w.c_str(),
             int(w.size()));
  SetTextAlign(dc, align);
  SelectObject(dc, previous);
  DeleteObject(font);
}

void paintTitles(HDC dc, const Plot &plot) {
  const Area &area = plot.frame;
  const int bottom = area.top + area.height;
  // This uses the normal font that paintPlot left selected, so it has to come before the bold one
  // is selected.
  text(dc, plot.bottom.title,
       {area.left, bottom + 34, area.left + area.width, bottom + 54},
       DT_CENTER | DT_TOP);
  const int centre = area.top + area.height / 2;
  paintSideTitle(dc, plot, plot.left.title, 22, centre, true);
  if (plot.right)
    paintSideTitle(dc, plot, plot.right->title, plot.width - 22, centre, false);
  HFONT bold = makeFont(plot.titlePixels, FW_BOLD, 0);
  HGDIOBJ previous = SelectObject(dc, bold);
  text(dc, plot.title, {0, 14, plot.width, 40}, DT_CENTER | DT_TOP);
  SelectObject(dc, previous);
  DeleteObject(bold);
}

void paintLegend(HDC dc, const Plot &plot) {
  int x = plot.frame.left + kLegendLeft, y = plot.frame.top + kLegendTop;
  for (const Series &series : plot.series) {
    // Skipping before y advances keeps unnamed series from leaving an empty row.
    if (series.name.empty()) continue;
    // The sample is the line or the marker, not both: a series that has a line shows no marker
    // here.
    if (series.line != Line::none) {
      ScopedPen pen(dc, series.colour, series.lineWidth,
                    series.line == Line::dashed);
      line(dc, x, y, x + kLegendSample, y);
    } else {
      paintMarker(dc, series, x + kLegendSample / 2.0, y);
    }
    text(dc, series.name, {x + kLegendText, y - 10, plot.width, y + 10},
         DT_LEFT | DT_VCENTER);
    y += kLegendRow;
  }
}

}  // namespace

COLORREF gdiColour(Colour colour) {
  return RGB(colour.red, colour.green, colour.blue);
}

void paintPlot(HDC dc, const Plot &plot) {
  // Saving the state lets the single RestoreDC at the end undo the font, brush, text colour and
  // background mode together.
  const int saved = SaveDC(dc);
  RECT whole{0, 0, plot.width, plot.height};
  HBRUSH background = CreateSolidBrush(gdiColour(plot.background));
  FillRect(dc, &whole, background);
  DeleteObject(background);
  // Without this, each text would fill a box behind itself and cover grid lines.
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, gdiColour(plot.ink));
  HFONT font = makeFont(plot.fontPixels, FW_NORMAL, 0);
  SelectObject(dc, font);

  const PlotFrame frame(plot);
  paintVerticalTicks(dc, plot, frame, plot.left, VerticalAxis::left);
  if (plot.right)
    paintVerticalTicks(dc, plot, frame, *plot.right, VerticalAxis::right);
  paintBottomTicks(dc, plot, frame);
  {
    ScopedPen pen(dc, plot.ink, 1.5);
    // Rectangle fills its inside with the current brush, so an empty one is needed to keep the
    // grid already drawn. It is a stock object and needs no deleting.
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, plot.frame.left, plot.frame.top,
              plot.frame.left + plot.frame.width,
              plot.frame.top + plot.frame.height);
  }
  paintTitles(dc, plot);
  for (const Series &series : plot.series) paintSeries(dc, frame, series);
  paintLegend(dc, plot);
  // Restoring takes the font out of the context, which has to happen before it is deleted.
  RestoreDC(dc, saved);
  DeleteObject(font);
}

PlotPixels plotPixels(const Plot &plot) {
  PlotPixels pixels;
  // Zero width in the result marks failure, here as well as when the bitmap cannot be created.
  if (plot.width <= 0 || plot.height <= 0) return pixels;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  // The screen's context serves only as the model for the memory one, so it can be released at
  // once.
  ReleaseDC(nullptr, screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = plot.width;
  info.bmiHeader.biHeight = -plot.height;  // top-down
  info.bmiHeader.biPlanes = 1;
  // At 4 bytes a pixel, rows meet the DIB's 4-byte alignment without padding, which lets the copy
  // below treat the bits as one block.
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void *bits = nullptr;
  HBITMAP bitmap =
      CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap) {
    HGDIOBJ previous = SelectObject(memory, bitmap);
    paintPlot(memory, plot);
    // GDI may still hold drawing calls in its batch; they have to be finished before the bits are
    // read directly.
    GdiFlush();
    pixels.width = plot.width;
    pixels.height = plot.height;
    const auto *start = static_cast<const unsigned char *>(bits);
    // The bits belong to the bitmap and vanish with it, so they are copied first: 100 by 50 pixels
    // make 20000 bytes.
    pixels.bgrx.assign(
        start, start + std::size_t(plot.width) * std::size_t(plot.height) * 4);
    SelectObject(memory, previous);
    DeleteObject(bitmap);
  }
  DeleteDC(memory);
  return pixels;
}

void paintPlotFitted(HDC dc, const RECT &area, const Plot &plot) {
  const int width = area.right - area.left, height = area.bottom - area.top;
  // Filling the whole area first leaves white margins wherever the plot's shape differs from it.
  FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  if (width <= 0 || height <= 0) return;
  const PlotPixels pixels = plotPixels(plot);
  if (pixels.width <= 0) return;
  // The tighter direction decides: an 800 by 600 plot in a 400 by 400 area gets scale 0.5, is
  // shown at 400 by 300 and has 50 rows of margin above.
  const double scale =
      std::min(double(width) / pixels.width, double(height) / pixels.height);
  const int shownWidth = int(pixels.width * scale),
            shownHeight = int(pixels.height * scale);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = pixels.width;
  // The negative height has to match the top-down rows of plotPixels, or the picture would appear
  // upside down.
  info.bmiHeader.biHeight = -pixels.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  SetStretchBltMode(dc, HALFTONE);
  // Windows asks for the brush origin to be set again after switching to HALFTONE, or brushes can
  // come out misaligned.
  SetBrushOrgEx(dc, 0, 0, nullptr);
  StretchDIBits(dc, area.left + (width - shownWidth) / 2,
                area.top + (height - shownHeight) / 2, shownWidth, shownHeight,
                0, 0, pixels.width, pixels.height, pixels.bgrx.data(), &info,
                DIB_RGB_COLORS, SRCCOPY);
}

}  // namespace quorvel::plot
