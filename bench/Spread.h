// Min/median/max of a benchmark's figures over its rounds, and the row that
// prints them.
#pragma once

#include <algorithm>
#include <cstdio>
#include <vector>

namespace quorvel::bench {

struct Spread {
  double min, median, max;
};

inline Spread spread(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return {values.front(), values[values.size() / 2], values.back()};
}

// `format` prints one figure, e.g. " %9.3f".
inline void printSpread(const char *what, const std::vector<double> &values,
                        const char *format) {
  const Spread s = spread(values);
  std::printf("%-44s", what);
  for (double v : {s.min, s.median, s.max}) std::printf(format, v);
  std::printf("\n");
}

}  // namespace quorvel::bench
