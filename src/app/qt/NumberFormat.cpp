/*
 * Formats figures with a formatter built afresh for the default locale's separator, so a changed
 * locale takes effect at the next call; counts need no separator.
 */
#include "NumberFormat.h"

#include <QLocale>

QString userDecimalPoint() { return QLocale().decimalPoint(); }

quorvel::window::Figures userFigures() {
  return quorvel::window::Figures(userDecimalPoint().toStdString());
}

QString formatFixed(double value, int decimals) {
  return QString::fromStdString(userFigures().fixed(value, decimals));
}

QString formatMilliseconds(double ms) {
  return QString::fromStdString(userFigures().milliseconds(ms));
}

QString formatCount(long long value) {
  return QString::fromStdString(quorvel::window::Figures::count(value));
}
