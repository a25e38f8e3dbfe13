/*
 * Builds the one shared sine table on the first call to instance(); later calls only read it.
 */
#include "SineTable.h"

#include <cmath>
#include <numbers>

namespace quorvel::measure {

SineTable::SineTable() {
  for (std::uint32_t i = 0; i < kPhaseSteps; ++i)
    table_[i] =
        std::sin(2.0 * std::numbers::pi * double(i) / double(kPhaseSteps));
}

const SineTable& SineTable::instance() {
  static const SineTable table;
  return table;
}

}  // namespace quorvel::measure
