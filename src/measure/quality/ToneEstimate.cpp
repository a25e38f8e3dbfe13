/*
 * Measures a tone of known frequency in two ways that share cyclesAt for their angles. toneAt
 * correlates the windowed signal with a complex exponential and normalises by the window's sum,
 * while fitSine solves for DC, cosine and sine together and also hands back what remains. Both
 * give the phase as that of a cosine at the first sample.
 */
#include "ToneEstimate.h"

#include <array>
#include <cmath>
#include <numbers>

namespace quorvel::measure::quality {

double cyclesAt(double hz, std::size_t t, double sampleRate) {
  // hz * t can reach 1e10 cycles: fmod keeps the fraction exact where
  // the product is.
  const double cycles = std::fmod(hz * double(t), sampleRate) / sampleRate;
  // Folds a negative remainder up into range, so -0.25 becomes 0.75.
  return cycles - std::floor(cycles);
}

std::complex<double> toneAt(const std::vector<double> &signal,
                            const std::vector<double> &window, double hz,
                            double sampleRate) {
  std::complex<double> sum = 0;
  double weight = 0;
  for (std::size_t t = 0; t < signal.size(); ++t) {
    const double angle = 2.0 * std::numbers::pi * cyclesAt(hz, t, sampleRate);
    sum += window[t] * signal[t] * std::polar(1.0, -angle);
    weight += window[t];
  }
  // A real cosine puts half its amplitude at the positive frequency, hence the 2. Dividing by the
  // window's sum cancels its gain; an empty signal gives zero.
  return weight > 0 ? 2.0 * sum / weight : std::complex<double>{};
}

SineFit fitSine(const std::vector<double> &signal, double hz,
                double sampleRate) {
  // Normal equations of x = d + c cos + s sin: a 3x3 system.
  const std::size_t n = signal.size();
  std::vector<double> cosines(n), sines(n);
  std::array<std::array<double, 4>, 3> m{};
  for (std::size_t t = 0; t < n; ++t) {
    const double angle = 2.0 * std::numbers::pi * cyclesAt(hz, t, sampleRate);
    cosines[t] = std::cos(angle);
    sines[t] = std::sin(angle);
    const std::array<double, 3> basis{1.0, cosines[t], sines[t]};
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) m[r][c] += basis[r] * basis[c];
      m[r][3] += basis[r] * signal[t];
    }
  }
  // Gaussian elimination with partial pivoting.
  for (int col = 0; col < 3; ++col) {
    int pivot = col;
    for (int r = col + 1; r < 3; ++r)
      if (std::abs(m[r][col]) > std::abs(m[pivot][col])) pivot = r;
    std::swap(m[col], m[pivot]);
    // No unique solution exists, as with an empty signal or hz of 0, where the cosine column
    // equals the constant one. The residual then comes back empty, whatever the signal's length.
    if (m[col][col] == 0) return {};
    // Clearing the column in the rows above as well leaves a diagonal matrix, so each unknown
    // below needs just one division.
    for (int r = 0; r < 3; ++r) {
      if (r == col) continue;
      const double f = m[r][col] / m[col][col];
      for (int c = col; c < 4; ++c) m[r][c] -= f * m[col][c];
    }
  }
  const double d = m[0][3] / m[0][0];
  const double c = m[1][3] / m[1][1];
  const double s = m[2][3] / m[2][2];
  SineFit fit;
  fit.dc = d;
  fit.amplitude = std::hypot(c, s);
  // A cos(x + p) expands to A cos p cos x - A sin p sin x, so s carries the opposite sign: c = 3,
  // s = -4 gives amplitude 5 and phase 0.927.
  fit.phase = std::atan2(-s, c);
  fit.residual.resize(n);
  for (std::size_t t = 0; t < n; ++t)
    fit.residual[t] = signal[t] - d - c * cosines[t] - s * sines[t];
  return fit;
}

}  // namespace quorvel::measure::quality
