// Settings as drivers describe them (Driver.h): one way to build each kind,
// and values as text, numbers in C-locale decimal whatever locale the
// process runs in.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Driver.h"

namespace quorvel::bassasio::drivers {

// A setting of any kind with its value; a choice's choices and a number's
// range are added by the two below.
Setting described(std::string id, std::string label, Setting::Kind kind,
                  std::string value);
Setting choice(std::string id, std::string label, std::string value,
               std::vector<std::string> choices);
Setting number(std::string id, std::string label, std::string value,
               double minimum, double maximum, double step);

// The number `text` holds in full, or nothing (empty, trailing characters,
// not finite).
std::optional<double> parseDecimal(std::string_view text);
// A whole number in the same decimal ("256", "256.0"), or nothing.
std::optional<int> parseWholeNumber(std::string_view text);

// `value` with at most `decimals` decimals and no trailing zeros: "12.37",
// "750", "689.0625".
std::string formatDecimal(double value, int decimals);

// Whether `value` lies within minimum..maximum on a multiple of step above
// minimum (to a millionth of a step).
bool isOnScale(double value, double minimum, double maximum, double step);

}  // namespace quorvel::bassasio::drivers
