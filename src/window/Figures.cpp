/*
 * Formats numbers as display text, taking the shared fixed-point form and swapping its point for
 * the user's separator, which may be longer than one byte.
 */
#include "Figures.h"

#include <cmath>

#include "NumberText.h"
#include "ZeroSign.h"

namespace quorvel::window {

Figures::Figures(std::string decimalPoint)
    : decimalPoint_(std::move(decimalPoint)) {}

std::string Figures::fixed(double value, int decimals) const {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  std::string text = probe::fixed(value, decimals);
  if (const auto point = text.find('.'); point != std::string::npos)
    text.replace(point, 1, decimalPoint_);
  return text;
}

std::string Figures::signedFixed(double value, int decimals) const {
  const std::string text = fixed(value, decimals);
  // Judged on the rounded text, so 0.0004 at three places reads 0.000 without a plus.
  if (value > 0 && !hasOnlyZeroDigits(text)) return "+" + text;
  return text;
}

std::string Figures::milliseconds(double ms) const {
  return fixed(ms, 3) + " ms";
}

std::string Figures::decibels(float db) const { return fixed(db, 1) + " dB"; }

std::string Figures::count(long long value) { return std::to_string(value); }

}  // namespace quorvel::window
