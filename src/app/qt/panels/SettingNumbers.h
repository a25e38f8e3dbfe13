// Numbers as the host exchanges them: C-locale decimal text, whatever the
// user's locale (the editors show the user's decimal separator).
#pragma once

#include <QByteArray>
#include <optional>

// The places a value on a grid of `step` needs (0.25 -> 2, 5 -> 0), at most
// six; without a step, the places the range and the value are written with.
int decimalsFor(double step, double minimum, double maximum,
                const QByteArray &value);

// The nearest value within minimum..maximum on the grid of `step` above the
// minimum; any value in range when there is no step.
double snapToGrid(double value, double minimum, double maximum, double step);

// `value` with `decimals` places in C-locale decimal; never "-0".
QByteArray numberText(double value, int decimals);

// A C-locale decimal; nothing for anything else.
std::optional<double> parseNumber(const QByteArray &text);
