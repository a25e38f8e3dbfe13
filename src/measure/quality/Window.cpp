/*
 * Builds cosine-sum windows from short coefficient tables. The table chosen for a kind settles
 * both the samples and the main lobe's width, so the two cannot disagree.
 */
#include "Window.h"

#include <array>
#include <cmath>
#include <numbers>
#include <span>

namespace quorvel::measure::quality {

namespace {

constexpr std::array<double, 1> kRectangular{1.0};
constexpr std::array<double, 2> kHann{0.5, 0.5};
// Harris (1978), minimum four-term.
constexpr std::array<double, 4> kBlackmanHarris4{0.35875, 0.48829, 0.14128,
                                                 0.01168};
// Albrecht (2001), minimum seven-term.
constexpr std::array<double, 7> kBlackmanHarris7{
    0.27105140069342, 0.43329793923448, 0.21812299954311, 0.06592544638803,
    0.01081174209837, 0.00077658482522, 0.00001388721735};

std::span<const double> coefficients(WindowKind kind) {
  switch (kind) {
    case WindowKind::hann:
      return kHann;
    case WindowKind::blackmanHarris4:
      return kBlackmanHarris4;
    case WindowKind::blackmanHarris7:
      return kBlackmanHarris7;
    case WindowKind::rectangular:
      break;
  }
  // Returning spans is sound because the tables have static lifetime.
  return kRectangular;
}

}  // namespace

std::vector<double> makeWindow(WindowKind kind, std::size_t n) {
  const std::span<const double> a = coefficients(kind);
  std::vector<double> w(n);
  for (std::size_t t = 0; t < n; ++t) {
    // Dividing by n rather than n - 1 leaves out the closing sample that would repeat the first:
    // Hann with n = 4 gives 0, 0.5, 1, 0.5.
    const double x = 2.0 * std::numbers::pi * double(t) / double(n);
    double sum = 0, sign = 1;
    // The signs alternate, so at the middle of the window the terms all add up, to about 1.
    for (std::size_t k = 0; k < a.size(); ++k, sign = -sign)
      sum += sign * a[k] * std::cos(double(k) * x);
    w[t] = sum;
  }
  return w;
}

int mainLobeHalfWidth(WindowKind kind) {
  // Each further cosine term widens the lobe by one bin a side, so the term count is the half
  // width: 2 for Hann, 7 for the longest table.
  return int(coefficients(kind).size());
}

}  // namespace quorvel::measure::quality
