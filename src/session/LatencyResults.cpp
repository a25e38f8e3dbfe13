#include "LatencyResults.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace quorvel::probe {

Statistics statisticsOf(const std::vector<double> &values) {
  Statistics s;
  s.count = int(values.size());
  if (values.empty()) return s;
  s.mean = std::accumulate(values.begin(), values.end(), 0.0) / s.count;
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  s.minimum = *low;
  s.maximum = *high;
  // The sum's rounding may put the mean of equal figures a bit beside them.
  s.mean = std::clamp(s.mean, s.minimum, s.maximum);
  if (s.count > 1) {
    double squares = 0;
    for (double v : values) squares += (v - s.mean) * (v - s.mean);
    s.deviation = std::sqrt(squares / (s.count - 1));
  }
  return s;
}

}  // namespace quorvel::probe
