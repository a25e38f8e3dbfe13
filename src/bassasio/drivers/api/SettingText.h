// Settings values as text (Driver.h): numbers in C-locale decimal, whatever
// locale the process runs in.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvel::bassasio::drivers {

// The number `text` holds in full, or nothing (empty, trailing characters,
// not finite).
std::optional<double> parseDecimal(std::string_view text);

// `value` with at most `decimals` decimals and no trailing zeros: "12.37",
// "750", "689.0625".
std::string formatDecimal(double value, int decimals);

// Whether `value` lies within minimum..maximum on a multiple of step above
// minimum (to a millionth of a step).
bool isOnScale(double value, double minimum, double maximum, double step);

}  // namespace quorvel::bassasio::drivers
