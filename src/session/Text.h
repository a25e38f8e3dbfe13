// Text as the probe builds it: UTF-8 std::string, numbers in the C locale
// whatever the user's locale, and fields padded the way its tables line up.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::probe {

// A name as a driver hands it over (the local 8-bit encoding: UTF-8 on
// Linux, the ANSI code page on Windows), as UTF-8; what cannot be decoded
// becomes U+FFFD, so output is always valid UTF-8.
std::string localText(const char *text, std::size_t size);
std::string localText(const char *text);

// `width` > 0 aligns right, < 0 left, in a field of |width| characters.
std::string padded(std::string_view text, int width);

std::string number(long long value);
// printf's %.*g in the C locale.
std::string generalNumber(double value, int significant = 6);
// `decimals` after the point, rounding the exact binary value and exact
// ties away from zero.
std::string fixedDecimals(double value, int decimals);

std::string joined(const std::vector<std::string> &parts, char separator);

}  // namespace quorvel::probe
