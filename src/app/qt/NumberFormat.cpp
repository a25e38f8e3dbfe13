#include "NumberFormat.h"

#include <QLocale>
#include <cmath>

#include "ZeroSign.h"

QString formatFixed(double value, int decimals) {
  if (std::isnan(value)) return QStringLiteral("NAN");
  if (std::isinf(value))
    return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");

  // The C locale keeps ASCII digits and a plain minus sign whatever the
  // user's locale; Qt rounds ties away from zero, as the figures must.
  QString text = QLocale::c().toString(value, 'f', decimals);
  text.remove(0,
              qsizetype(quorvel::minusOfZero(text.toLatin1().toStdString())));
  text.replace(QLatin1Char('.'), QLocale().decimalPoint());
  return text;
}

QString formatMilliseconds(double ms) {
  return formatFixed(ms, 3) + QStringLiteral(" ms");
}

QString formatCount(long long value) { return QString::number(value); }
