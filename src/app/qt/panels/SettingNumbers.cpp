/*
 * Supplies the number handling behind NumberEditor. decimalsFor fixes the places once, parseNumber
 * reads the host's text, and after an edit snapToGrid moves the value onto the grid before
 * numberText turns it back into text for the host.
 */
#include "SettingNumbers.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "ZeroSign.h"

namespace {

constexpr int kMostDecimals = 6;

int placesWritten(const QByteArray &text) {
  const qsizetype point = text.indexOf('.');
  if (point < 0) return 0;
  qsizetype end = point + 1;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  return int(end - point - 1);
}

}  // namespace

int decimalsFor(double step, double minimum, double maximum,
                const QByteArray &value) {
  if (std::isfinite(step) && step > 0) {
    // Tries each power of ten until the step becomes whole: 0.125 gives 1.25, 12.5, then 125, so
    // three places.
    for (int places = 0; places < kMostDecimals; ++places) {
      const double scaled = step * std::pow(10.0, places);
      // A step read from decimal text is a binary fraction close to it.
      if (std::abs(scaled - std::round(scaled)) < 1e-9 * std::max(1.0, scaled))
        return places;
    }
    return kMostDecimals;
  }
  const int places =
      std::max({placesWritten(QByteArray::number(minimum, 'g', 15)),
                placesWritten(QByteArray::number(maximum, 'g', 15)),
                placesWritten(value)});
  return std::min(places, kMostDecimals);
}

double snapToGrid(double value, double minimum, double maximum, double step) {
  // std::clamp needs a low bound no greater than the high one, so a maximum below the minimum
  // counts as the minimum.
  value = std::clamp(value, minimum, std::max(minimum, maximum));
  if (!(std::isfinite(step) && step > 0)) return value;
  // With range 0 to 10 and step 4, a value of 10 is 2.5 steps, rounds to 3 and lands on 12; the
  // check below brings it back to 8.
  const double steps = std::round((value - minimum) / step);
  double snapped = minimum + steps * step;
  // The last whole step may lie past a maximum that is not on the grid.
  if (snapped > maximum) snapped -= step;
  return std::max(snapped, minimum);
}

QByteArray numberText(double value, int decimals) {
  QByteArray text = QByteArray::number(value, 'f', decimals);
  text.remove(0, qsizetype(quorvel::minusOfZero(
                     std::string_view(text.constData(), size_t(text.size())))));
  return text;
}

std::optional<double> parseNumber(const QByteArray &text) {
  bool ok = false;
  const double value = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}
