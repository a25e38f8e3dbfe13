/*
 * Formats figures along one path: the signed and the decibel forms both go through fixed(), which
 * strips the minus of a zero.
 */
#include "NumberText.h"

#include <cmath>

#include "Text.h"
#include "ZeroSign.h"

namespace quorvel::probe {

std::string fixed(double value, int decimals) {
  std::string text = fixedDecimals(value, decimals);
  text.erase(0, minusOfZero(text));
  return text;
}

std::string signedFixed(double value, int decimals) {
  const std::string text = fixed(value, decimals);
  if (!text.empty() && text[0] == '-') return text;
  return hasOnlyZeroDigits(text) ? text : "+" + text;
}

std::string dbfs(double level) {
  // Negated so that NaN ends here too, with zero and negatives, before the logarithm.
  if (!(level > 0)) return "-inf";
  return fixed(20.0 * std::log10(level), 1);
}

}  // namespace quorvel::probe
