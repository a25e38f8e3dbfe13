#include "LevelScale.h"

#include <climits>
#include <cmath>

namespace quorvel::window {

float rmsToDb(float rms) {
  const double value = rms;
  // Written so that NaN counts as not above the threshold.
  if (!(value > 0.00001)) return -100.0f;
  const float log10Value = float(std::log(value) * double(0.4342945f));
  return float(20.0 * double(log10Value));
}

int barPosition(float db) {
  const double position = std::nearbyint((double(db) + 60.0) / 60.0 * 100.0);
  if (std::isnan(position)) return INT_MIN;
  if (position >= double(INT_MAX)) return INT_MAX;
  if (position <= double(INT_MIN)) return INT_MIN;
  return int(position);
}

}  // namespace quorvel::window
