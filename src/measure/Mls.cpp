/*
 * Builds the chip sequence once, on first use, and shares that one table between callers.
 */
#include "Mls.h"

namespace quorvel::measure {
namespace {

MlsChips makeChips() {
  MlsChips chips{};
  // Starting at 0 would hold the register at 0.
  std::uint32_t state = 1;
  for (int i = 0; i < kMlsLength; ++i) {
    const std::uint32_t bit = ((state >> 9) ^ (state >> 6)) & 1u;
    chips[i] = (state & 1u) ? 1 : -1;
    state = ((state << 1) | bit) & 0x3FFu;
  }
  return chips;
}

}  // namespace

const MlsChips& mlsChips() {
  static const MlsChips chips = makeChips();
  return chips;
}

}  // namespace quorvel::measure
