// A plot as data, for any toolkit to paint: the picture's size and the
// frame the axes hold, the axes with their ticks as text, and the series
// (lines, markers, spreads) in their colours. Nothing here draws; PlotFrame
// says where a value lies, so every painter places it alike.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::plot {

struct Colour {
  std::uint8_t red = 0, green = 0, blue = 0;
  bool operator==(const Colour &) const = default;
};

enum class Scale { linear, logarithmic };

// A mark along an axis and the text beside it.
struct Tick {
  double value = 0;
  std::string label;
};

enum class TickMarks {
  gridLines,  // a line in the grid colour across the whole frame
  shortMarks  // a short mark inside the frame, on the axis
};

struct Axis {
  Scale scale = Scale::linear;
  double minimum = 0, maximum = 1;
  std::vector<Tick> ticks;
  TickMarks marks = TickMarks::gridLines;
  std::string title;
};

enum class Line { none, solid, dashed };
enum class Marker { none, square, circle, cross };
enum class VerticalAxis { left, right };

struct Point {
  double x = 0, y = 0;
  // Where high > low, a bar from low to high through the point: the spread
  // of the values y stands for.
  double low = 0, high = 0;
};

struct Series {
  std::string name;  // its legend entry; none when empty
  Colour colour;
  Line line = Line::solid;
  double lineWidth = 2.5;  // of the line and of the markers' outline
  Marker marker = Marker::none;
  // A circle's radius, half a square's side, the length of a cross's arm.
  double markerSize = 4;
  VerticalAxis axis = VerticalAxis::left;
  std::vector<Point> points;
};

// In the picture's pixels, y downwards.
struct Area {
  int left = 0, top = 0, width = 0, height = 0;
};

struct Plot {
  int width = 0, height = 0;
  Area frame;  // where the axes meet and the series lie
  Colour background{255, 255, 255};
  Colour ink{0, 0, 0};  // frame, marks and text
  Colour grid{225, 225, 225};
  int fontPixels = 14;
  int titlePixels = 17;  // the title's, bold
  std::string title;
  Axis bottom, left;
  std::optional<Axis> right;  // a second scale for the same heights
  // Painted in this order, each over the ones before; the legend lists the
  // named ones top left inside the frame.
  std::vector<Series> series;
};

}  // namespace quorvel::plot
