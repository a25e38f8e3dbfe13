// The windows and the A-weighting against their published responses.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "AWeighting.h"
#include "Fft.h"
#include "Window.h"

namespace quorvel::measure::quality {
namespace {

struct WindowShape {
  double highestSideLobeDb = 0;
  double noiseBandwidthBins = 0;
};

// The window's transform, zero-padded 64 times: the highest peak beyond
// the main lobe's first null, relative to the main lobe.
WindowShape shapeOf(WindowKind kind) {
  const std::size_t n = 256, pad = 64;
  const auto w = makeWindow(kind, n);
  std::vector<double> padded(n * pad, 0.0);
  std::copy(w.begin(), w.end(), padded.begin());
  const auto bins = realSpectrum(padded);
  std::vector<double> db;
  for (const auto &b : bins)
    db.push_back(20 * std::log10(std::abs(b) + 1e-300));
  std::size_t k = 1;
  while (k + 1 < db.size() && db[k + 1] < db[k]) ++k;  // to the first null
  double side = -1000;
  for (; k < db.size() / 2; ++k) side = std::max(side, db[k]);
  double sum = 0, squares = 0;
  for (double v : w) sum += v, squares += v * v;
  return {side - db[0], double(n) * squares / (sum * sum)};
}

TEST(Windows, SideLobesAndNoiseBandwidthAsPublished) {
  struct Row {
    const char *name;
    WindowKind kind;
    double sideLobeDb, sideLobeTolerance;
    double enbw, enbwTolerance;
  };
  const std::vector<Row> table{
      {"Hann", WindowKind::hann, -31.47, 0.05, 1.50, 0.001},
      {"Blackman-Harris 4-term", WindowKind::blackmanHarris4, -92.0, 0.1, 2.00,
       0.005},
      // No more than -150 dB is what THD+N needs; the published figure
      // is near -180 dB.
      {"Blackman-Harris 7-term", WindowKind::blackmanHarris7, -180.0, 10.0,
       2.63, 0.005},
  };
  for (const Row &row : table) {
    const WindowShape shape = shapeOf(row.kind);
    EXPECT_NEAR(shape.highestSideLobeDb, row.sideLobeDb, row.sideLobeTolerance)
        << row.name;
    EXPECT_NEAR(shape.noiseBandwidthBins, row.enbw, row.enbwTolerance)
        << row.name;
  }
  EXPECT_LT(shapeOf(WindowKind::blackmanHarris7).highestSideLobeDb, -150.0);
}

TEST(AWeighting, FollowsTheStandardsTable) {
  // IEC 61672-1's A-weighting at the nominal third-octave frequencies
  // (computed at the exact base-10 ones), to its 0.1 dB.
  const std::vector<double> table{
      -70.4, -63.4, -56.7, -50.5, -44.7, -39.4, -34.6, -30.2, -26.2,
      -22.5, -19.1, -16.1, -13.4, -10.9, -8.6,  -6.6,  -4.8,  -3.2,
      -1.9,  -0.8,  0.0,   0.6,   1.0,   1.2,   1.3,   1.2,   1.0,
      0.5,   -0.1,  -1.1,  -2.5,  -4.3,  -6.6,  -9.3};
  for (std::size_t i = 0; i < table.size(); ++i) {
    const double hz = 1000 * std::pow(10.0, (double(i) - 20) / 10);
    EXPECT_NEAR(aWeightingDb(hz), table[i], 0.051) << hz << " Hz";
  }
  EXPECT_NEAR(aWeightingDb(1000), 0.0, 1e-12);
  EXPECT_NEAR(aWeightingPower(10000), std::pow(10.0, aWeightingDb(10000) / 10),
              1e-15);
}

TEST(Fft, RoundTripsAndKeepsDoublePrecision) {
  // Any length, mixed radix: the inverse gives the signal back to double
  // precision, far below what a float transform keeps.
  for (std::size_t n : {96000u, 88200u, 1024u, 999u}) {
    std::vector<double> x(n);
    for (std::size_t t = 0; t < n; ++t)
      x[t] = std::sin(0.001 * double(t * t % 7919));
    const auto back = realSignal(realSpectrum(x), n);
    double worst = 0;
    for (std::size_t t = 0; t < n; ++t)
      worst = std::max(worst, std::abs(back[t] - x[t]));
    EXPECT_LT(worst, 1e-12) << n;
  }
}

}  // namespace
}  // namespace quorvel::measure::quality
