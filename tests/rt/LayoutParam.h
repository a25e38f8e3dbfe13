// Names a relay layout in test names and failure messages.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "RelayRig.h"

namespace rt_test {

inline const char *layoutName(RelayLayout layout) {
  switch (layout) {
    case RelayLayout::stereo:
      return "Stereo";
    case RelayLayout::mono:
      return "Mono";
    case RelayLayout::loneEnds:
      return "LoneEnds";
  }
  // Reached only by a value outside the three enumerators.
  return "?";
}

inline void PrintTo(RelayLayout layout, std::ostream *out) {
  *out << layoutName(layout);
}

// GoogleTest takes only letters, digits and underscores here, so a new layout needs its own case
// above: "?" would be refused.
inline std::string layoutTestName(
    const ::testing::TestParamInfo<RelayLayout> &info) {
  return layoutName(info.param);
}

// Holds three layouts, despite the name.
inline constexpr RelayLayout kBothLayouts[] = {
    RelayLayout::stereo, RelayLayout::mono, RelayLayout::loneEnds};

}  // namespace rt_test
