/*
 * Turns typed text into an int or a double, or nullopt when it is not wholly a number. Both
 * readers trim blanks, drop a leading plus and check the shape by hand before std::from_chars,
 * which ignores the locale, converts the text and has to consume all of it.
 */
#include "NumberReading.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace quorvel::probe {

namespace {

std::string trimmed(const std::string &text) {
  std::size_t from = 0, to = text.size();
  // The cast is needed because std::isspace is undefined for a negative char, which a non-ASCII
  // byte can be.
  while (from < to && std::isspace(static_cast<unsigned char>(text[from])))
    ++from;
  while (to > from && std::isspace(static_cast<unsigned char>(text[to - 1])))
    --to;
  return text.substr(from, to - from);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<int> readWholeNumber(const std::string &raw) {
  std::string text = trimmed(raw);
  // std::from_chars takes a leading minus but no plus, so "+48" would fail if the sign stayed.
  if (!text.empty() && text[0] == '+') text.erase(0, 1);
  if (text.empty() || text == "-") return std::nullopt;
  for (std::size_t i = text[0] == '-' ? 1 : 0; i < text.size(); ++i)
    if (!isDigit(text[i])) return std::nullopt;
  int value = 0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value);
  // Digits alone need not fit: "3000000000" passes the scan but overflows a 32-bit int, which
  // from_chars reports as an error.
  if (error != std::errc() || end != text.data() + text.size())
    return std::nullopt;
  return value;
}

std::optional<double> readDecimalNumber(const std::string &raw) {
  std::string text = trimmed(raw);
  if (!text.empty() && text[0] == '+') text.erase(0, 1);
  // [-]digits[.digits][e[+-]digits], at least one digit before the exponent.
  std::size_t i = text.empty() || text[0] != '-' ? 0 : 1;
  std::size_t mantissaDigits = 0;
  while (i < text.size() && isDigit(text[i])) ++i, ++mantissaDigits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && isDigit(text[i])) ++i, ++mantissaDigits;
  }
  // from_chars alone would accept "inf" and "nan"; having no digits, they stop here, as does ".";
  // ".5" and "5." pass.
  if (mantissaDigits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exponentDigits = 0;
    while (i < text.size() && isDigit(text[i])) ++i, ++exponentDigits;
    if (exponentDigits == 0) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  double value = 0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() ||
      !std::isfinite(value))
    return std::nullopt;
  return value;
}

}  // namespace quorvel::probe
