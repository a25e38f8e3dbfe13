// Figures as the user reads them, in Qt's strings: the presenter's number
// formats with the decimal separator of the user's locale.
#pragma once

#include <QString>

#include "Figures.h"

// The formats with the separator of the locale in effect now.
quorvel::window::Figures userFigures();
// The user's decimal separator.
QString userDecimalPoint();

// `value` with `decimals` places, rounded half away from zero on its exact
// binary value; a negative value that rounds to zero loses its sign.
// Infinities and NaN read "INF", "-INF" and "NAN".
QString formatFixed(double value, int decimals);

// A latency as shown: three places and " ms".
QString formatMilliseconds(double ms);

// A whole number in decimal, with its minus sign if negative.
QString formatCount(long long value);
