#include "SettingText.h"

#include <charconv>
#include <cmath>

#include "ZeroSign.h"

namespace quorvel::bassasio::drivers {

std::optional<double> parseDecimal(std::string_view text) {
  double value = 0.0;
  const char *end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc{} || stop != end ||
      !std::isfinite(value))
    return std::nullopt;
  return value;
}

std::string formatDecimal(double value, int decimals) {
  char text[64];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value,
                                          std::chars_format::fixed, decimals);
  if (error != std::errc{}) return {};
  std::string result(text, end);
  result.erase(0, quorvel::minusOfZero(result));
  if (result.find('.') != std::string::npos) {
    result.erase(result.find_last_not_of('0') + 1);
    if (result.back() == '.') result.pop_back();
  }
  return result;
}

bool isOnScale(double value, double minimum, double maximum, double step) {
  if (value < minimum || value > maximum) return false;
  if (step <= 0.0) return true;
  const double steps = (value - minimum) / step;
  return std::abs(steps - std::round(steps)) <= 1e-6;
}

}  // namespace quorvel::bassasio::drivers
