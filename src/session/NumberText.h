// Numbers as the probe prints them: C-locale decimals whatever the user's
// locale (the output is for scripts as much as for people), rounded half
// away from zero, never a minus sign on a figure that rounds to zero.
#pragma once

#include <string>

namespace quorvel::probe {

std::string fixed(double value, int decimals);
// With a sign, "+12.370" or "-0.500" ("0.000" for zero).
std::string signedFixed(double value, int decimals);
// A level of full scale 1 in dBFS, one decimal; "-inf" for silence.
std::string dbfs(double level);

}  // namespace quorvel::probe
