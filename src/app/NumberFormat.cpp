#include "NumberFormat.h"

#include <QLocale>
#include <cmath>

namespace {

bool hasOnlyZeroDigits(const QString &text) {
  for (QChar c : text)
    if (c.isDigit() && c != QLatin1Char('0')) return false;
  return true;
}

}  // namespace

QString formatFixed(double value, int decimals) {
  if (std::isnan(value)) return QStringLiteral("NAN");
  if (std::isinf(value))
    return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");

  // The C locale keeps ASCII digits and a plain minus sign whatever the
  // user's locale; Qt rounds ties away from zero, as the figures must.
  QString text = QLocale::c().toString(value, 'f', decimals);
  if (text.startsWith(QLatin1Char('-')) && hasOnlyZeroDigits(text))
    text.remove(0, 1);
  text.replace(QLatin1Char('.'), QLocale().decimalPoint());
  return text;
}

QString formatMilliseconds(double ms) {
  return formatFixed(ms, 3) + QStringLiteral(" ms");
}

QString formatCount(long long value) { return QString::number(value); }
