/*
 * Maps axis values to fractional pixel positions, passing NaN through for values without a place
 * and leaving those outside the range unclamped.
 */
#include "PlotFrame.h"

#include <cmath>
#include <limits>

namespace quorvel::plot {

double fractionAlong(const Axis &axis, double value) {
  constexpr double kNowhere = std::numeric_limits<double>::quiet_NaN();
  if (axis.scale == Scale::logarithmic) {
    if (!(value > 0) || !(axis.minimum > 0) || !(axis.maximum > axis.minimum))
      return kNowhere;
    const double low = std::log2(axis.minimum);
    // The base of the logarithm cancels out: on an axis from 20 to 20000, 200 lies at 1/3.
    return (std::log2(value) - low) / (std::log2(axis.maximum) - low);
  }
  if (!(axis.maximum > axis.minimum)) return kNowhere;
  return (value - axis.minimum) / (axis.maximum - axis.minimum);
}

double PlotFrame::x(double value) const {
  const Area &f = plot_.frame;
  return f.left + fractionAlong(plot_.bottom, value) * f.width;
}

double PlotFrame::y(double value, VerticalAxis axis) const {
  const Area &f = plot_.frame;
  const Axis &scale =
      axis == VerticalAxis::right && plot_.right ? *plot_.right : plot_.left;
  // With top 40 and height 400, fraction 0 lands on row 439 and fraction 1 on row 39.
  return (f.top + f.height - 1) - fractionAlong(scale, value) * f.height;
}

}  // namespace quorvel::plot
