// A maximum-length sequence of 1,023 chips (+1 or -1): its autocorrelation is
// one sharp peak, which is what the correlation cross-check looks for.
#pragma once

#include <array>
#include <cstdint>

namespace quorvel::measure {

inline constexpr int kMlsLength = 1023;

using MlsChips = std::array<std::int8_t, kMlsLength>;

// From a 10-bit shift register with feedback x^10 + x^7 + 1.
const MlsChips& mlsChips();

}  // namespace quorvel::measure
