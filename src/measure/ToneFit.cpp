#include "ToneFit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "SineTable.h"

namespace quorvel::measure {
namespace {

// Tukey window with its cosine edges a quarter of the length each.
double tukey(std::size_t n, std::size_t length) {
  const double edge = double(length) / 4.0;
  const double fromEdge =
      std::min(double(n) + 0.5, double(length) - double(n) - 0.5);
  if (fromEdge >= edge) return 1.0;
  return 0.5 - 0.5 * std::cos(std::numbers::pi * fromEdge / edge);
}

}  // namespace

ToneFit fitTones(const float* recording, std::uint64_t start,
                 std::size_t length) {
  const SineTable& table = SineTable::instance();
  std::array<double, kTones> inPhase{}, quadrature{};
  double weights = 0, squaredWeights = 0, sum = 0, power = 0, peak = 0;
  for (std::size_t n = 0; n < length; ++n) {
    const std::uint64_t frame = start + n;
    const double w = tukey(n, length);
    const double x = recording[frame];
    weights += w;
    squaredWeights += w * w;
    sum += w * x;
    power += w * x * x;
    peak = std::max(peak, std::fabs(x));
    const double wx = w * x;
    for (int t = 0; t < kTones; ++t) {
      const auto phase = std::uint32_t((kToneSteps[t] * frame) & kPhaseMask);
      inPhase[t] += wx * table.cosine(phase);
      quadrature[t] += wx * table.sine(phase);
    }
  }
  ToneFit fit;
  fit.peak = peak;
  // An offset is no noise at the tones' frequencies.
  const double offset = sum / weights;
  double explained = offset * offset;
  for (int t = 0; t < kTones; ++t) {
    // x = A sin(w(n - d)) gives I -> -A/2 sin(wd), Q -> A/2 cos(wd), per
    // unit of weight.
    const double i = inPhase[t] / weights, q = quadrature[t] / weights;
    const double cycles = std::atan2(-i, q) / (2.0 * std::numbers::pi);
    fit.phases[t] = cycles - std::floor(cycles);
    const double amplitude = 2.0 * std::hypot(i, q);
    if (t == 0) fit.fineAmplitude = amplitude;
    explained += amplitude * amplitude / 2.0;
  }
  const double noisePower = std::max(0.0, power / weights - explained);
  fit.noiseRms = std::sqrt(noisePower);
  // White noise of that power leaves each component of a tone's (I, Q)
  // with this standard deviation.
  const double component =
      fit.noiseRms * std::sqrt(squaredWeights / 2.0) / weights;
  fit.amplitudeSpread = 2.0 * component;
  fit.delaySpread = fit.fineAmplitude > 0
                        ? kFinePeriodFrames / (2.0 * std::numbers::pi) *
                              component / (fit.fineAmplitude / 2.0)
                        : 0.0;
  return fit;
}

}  // namespace quorvel::measure
