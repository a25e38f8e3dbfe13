// A figure that rounds to zero is written without a minus sign: "-0.00"
// claims a direction the value does not have. The one rule for every place
// that writes decimals (the window, the probe, the drivers' settings).
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace quorvel {

// Whether decimal `text` ("-0.000", "-0,0", "12.5") has no digit but zeros.
constexpr bool hasOnlyZeroDigits(std::string_view text) {
  return std::none_of(text.begin(), text.end(),
                      [](char c) { return c >= '1' && c <= '9'; });
}

// How many leading characters to drop from decimal `text` so a zero shows
// no minus sign: 1 for "-0.00", 0 otherwise.
constexpr std::size_t minusOfZero(std::string_view text) {
  return !text.empty() && text.front() == '-' && hasOnlyZeroDigits(text) ? 1
                                                                         : 0;
}

}  // namespace quorvel
