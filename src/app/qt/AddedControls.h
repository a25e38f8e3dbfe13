// Where the controls the design does not have sit: decided once, here, so
// every later addition finds its place and no control of the design moves.
// All of them lie inside the 770 x 572 design client area, clear of every
// control of the design, and come after them in the tab order.
//
//   x 684..756, the column right of the latency figures:
//     Measure    684,16  72 x 25
//     Sweep...   684,45  72 x 25
//     Quality... 684,74  72 x 25
//   the captions row above the lists:
//     Refresh    182,95  75 x 23   right-aligned with the device list,
//                                  beside its "ASIO devices" caption
//     Measured : 576,101 (caption), figure 633,101 120 x 15, right-aligned
//                                  with the outputs list
#pragma once

#include <QPoint>
#include <QRect>

namespace added_controls {

constexpr QRect kMeasure{684, 16, 72, 25};
constexpr QRect kSweep{684, 45, 72, 25};
constexpr QRect kQuality{684, 74, 72, 25};
constexpr QRect kRefresh{182, 95, 75, 23};
constexpr QPoint kMeasuredCaption{576, 101};
constexpr QRect kMeasured{633, 101, 120, 15};

}  // namespace added_controls
