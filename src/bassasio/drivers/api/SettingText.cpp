/*
 * Builds Setting values and converts their numbers to and from text. choice and number both go
 * through described and then add their own fields; none of the three checks the value against the
 * choices or the range. parseWholeNumber builds on parseDecimal, so both accept the same notation,
 * while isOnScale tests a number that is already parsed.
 */
#include "SettingText.h"

#include <charconv>
#include <cmath>
#include <utility>

#include "ZeroSign.h"

namespace quorvel::bassasio::drivers {

Setting described(std::string id, std::string label, Setting::Kind kind,
                  std::string value) {
  Setting setting;
  setting.id = std::move(id);
  setting.label = std::move(label);
  setting.kind = kind;
  setting.value = std::move(value);
  return setting;
}

Setting choice(std::string id, std::string label, std::string value,
               std::vector<std::string> choices) {
  Setting setting = described(std::move(id), std::move(label),
                              Setting::Kind::choice, std::move(value));
  setting.choices = std::move(choices);
  return setting;
}

Setting number(std::string id, std::string label, std::string value,
               double minimum, double maximum, double step) {
  Setting setting = described(std::move(id), std::move(label),
                              Setting::Kind::number, std::move(value));
  setting.minimum = minimum;
  setting.maximum = maximum;
  setting.step = step;
  return setting;
}

std::optional<double> parseDecimal(std::string_view text) {
  double value = 0.0;
  const char *end = text.data() + text.size();
  // from_chars ignores the locale and stops at the first character it cannot use, so "12,5" ends
  // at the comma and is refused. It also reads "inf" and "nan", hence the finiteness check.
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc{} || stop != end ||
      !std::isfinite(value))
    return std::nullopt;
  return value;
}

std::optional<int> parseWholeNumber(std::string_view text) {
  const std::optional<double> value = parseDecimal(text);
  // The 1e9 bound keeps the cast below within int.
  if (!value || *value != std::floor(*value) || std::fabs(*value) > 1e9)
    return std::nullopt;
  return int(*value);
}

std::string formatDecimal(double value, int decimals) {
  char text[64];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value,
                                          std::chars_format::fixed, decimals);
  // A value too long for the buffer gives an empty string.
  if (error != std::errc{}) return {};
  std::string result(text, end);
  result.erase(0, quorvel::minusOfZero(result));
  // Zeros are trimmed only behind a point: "750" keeps its zero, while "750.00" shrinks to "750."
  // and then "750".
  if (result.find('.') != std::string::npos) {
    result.erase(result.find_last_not_of('0') + 1);
    if (result.back() == '.') result.pop_back();
  }
  return result;
}

bool isOnScale(double value, double minimum, double maximum, double step) {
  if (value < minimum || value > maximum) return false;
  if (step <= 0.0) return true;
  // Rounding can leave 0.3 / 0.1 just short of 3, so nearness to a whole count decides. A maximum
  // off the grid fails: 10 on 0..10 by 4 is 2.5 steps.
  const double steps = (value - minimum) / step;
  return std::abs(steps - std::round(steps)) <= 1e-6;
}

}  // namespace quorvel::bassasio::drivers
