// Where a value lies in a plot's picture: the same for every painter.
#pragma once

#include "Plot.h"

namespace quorvel::plot {

// How far along an axis a value lies: 0 at its minimum, 1 at its maximum
// (on a logarithmic axis by the ratio of values). Not finite for a value a
// logarithmic axis cannot show (zero or below), or on an axis without span.
double fractionAlong(const Axis &axis, double value);

class PlotFrame {
 public:
  explicit PlotFrame(const Plot &plot) : plot_(plot) {}

  // From the frame's left edge to its right one.
  double x(double value) const;
  // From the frame's last row inside (where zero of a linear axis from zero
  // lies) up by the frame's height.
  double y(double value, VerticalAxis axis = VerticalAxis::left) const;

 private:
  const Plot &plot_;
};

}  // namespace quorvel::plot
