// The delay of a returned sine, by least squares: fit a*sin(wt) + b*cos(wt)
// to the samples and read the delay from the phase, so that a fraction of a
// frame shows as precisely as the samples allow.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <span>

namespace quorvel::bassasio::testing {

struct SineFit {
  double delayFrames;  // of sin(w t), the nearest to the expected one
  double amplitude;
};

// `samples[i]` is the stream sample at frame first + i; the sine played was
// sin(w t) with w = 2 pi cyclesPerFrame.
inline SineFit fitSineDelay(std::span<const float> samples, std::int64_t first,
                            double cyclesPerFrame, double expectedDelay) {
  const double w = 2.0 * std::numbers::pi * cyclesPerFrame;
  double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double t = double(first + std::int64_t(i));
    const double s = std::sin(w * t), c = std::cos(w * t);
    ss += s * s;
    sc += s * c;
    cc += c * c;
    ys += samples[i] * s;
    yc += samples[i] * c;
  }
  const double det = ss * cc - sc * sc;
  const double a = (ys * cc - yc * sc) / det;
  const double b = (yc * ss - ys * sc) / det;
  // A sin(w (t - D)) = A cos(wD) sin(wt) - A sin(wD) cos(wt).
  const double phase = std::atan2(-b, a);
  const double off =
      std::remainder(phase - w * expectedDelay, 2.0 * std::numbers::pi);
  return {expectedDelay + off / w, std::hypot(a, b)};
}

}  // namespace quorvel::bassasio::testing
