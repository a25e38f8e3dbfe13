// Figures as the user reads them: plain ASCII digits, the locale's decimal
// separator, no group separators.
#pragma once

#include <QString>

// `value` with `decimals` places, rounded half away from zero on its exact
// binary value; a negative value that rounds to zero loses its sign.
// Infinities and NaN read "INF", "-INF" and "NAN".
QString formatFixed(double value, int decimals);

// A latency as shown: three places and " ms".
QString formatMilliseconds(double ms);

// A whole number in decimal, with its minus sign if negative.
QString formatCount(long long value);
