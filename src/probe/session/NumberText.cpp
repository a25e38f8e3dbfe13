/*
 * Turns numbers into text with a fixed count of decimals, plus a signed form and a decibel form
 * built on it.
 */
#include "NumberText.h"

#include <cmath>

#include "Text.h"

namespace quorvel::probe {

std::string fixed(double value, int decimals) {
  std::string text = fixedDecimals(value, decimals);
  // A text such as -0.0 loses its minus here, so signedFixed then shows it without any sign.
  if (!text.empty() && text[0] == '-' && !containsNonZeroDigit(text))
    text.erase(0, 1);
  return text;
}

std::string signedFixed(double value, int decimals) {
  const std::string text = fixed(value, decimals);
  if (!text.empty() && text[0] == '-') return text;
  return containsNonZeroDigit(text) ? "+" + text : text;
}

std::string dbfs(double level) {
  // The negated test sends NaN here as well as zero and negatives.
  if (!(level > 0)) return "-inf";
  return fixed(20.0 * std::log10(level), 1);
}

}  // namespace quorvel::probe
