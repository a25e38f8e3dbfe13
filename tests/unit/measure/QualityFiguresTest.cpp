// The quality figures on synthetic signals against their closed forms: a
// known polynomial distortion, white noise of known RMS, a one-pole
// low-pass, a clean single-precision loop.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "ChannelPair.h"
#include "Distortion.h"
#include "Intermodulation.h"
#include "Noise.h"
#include "PowerSpectrum.h"
#include "Response.h"
#include "ToneEstimate.h"

namespace quorvel::measure::quality {
namespace {

constexpr double kRate = 48000;
const double kMinus1Dbfs = std::pow(10.0, -1.0 / 20.0);

std::vector<double> sine(double hz, double amplitude, std::size_t n,
                         double phase = 0.3) {
  std::vector<double> x(n);
  for (std::size_t t = 0; t < n; ++t)
    x[t] = amplitude *
           std::cos(2 * std::numbers::pi * hz * double(t) / kRate + phase);
  return x;
}

// y = x + 0.001 x^2 + 0.001 x^3
std::vector<double> distorted(std::vector<double> x) {
  for (double &v : x) v = v + 0.001 * v * v + 0.001 * v * v * v;
  return x;
}

std::vector<double> twoTones(const TwoTones &tones, std::size_t n) {
  std::vector<double> x = sine(tones.lowHz, kMinus1Dbfs * tones.lowShare, n);
  const auto high = sine(tones.highHz, kMinus1Dbfs * tones.highShare, n, 1.1);
  for (std::size_t t = 0; t < n; ++t) x[t] += high[t];
  return x;
}

std::vector<double> whiteNoise(double rms, std::size_t n) {
  std::mt19937_64 random(29);
  std::normal_distribution<double> normal(0.0, rms);
  std::vector<double> x(n);
  for (double &v : x) v = normal(random);
  return x;
}

// y[n] = y[n-1] + a (x[n] - y[n-1]), run over two periods so the second
// is the steady state.
std::vector<double> onePoleLowPass(const std::vector<double> &period,
                                   double cornerHz) {
  const double a = 1 - std::exp(-2 * std::numbers::pi * cornerHz / kRate);
  double y = 0;
  std::vector<double> out(period.size());
  for (int pass = 0; pass < 2; ++pass)
    for (std::size_t t = 0; t < period.size(); ++t)
      out[t] = y = y + a * (period[t] - y);
  return out;
}

double responseDbAt(double hz) {
  const auto tones = makeMultitone(kRate, -12, {5000, 10000, 20000});
  const auto figures =
      analyseResponse(*tones, onePoleLowPass(renderMultitone(*tones), 10000));
  return pointAt(figures, hz).value().db;
}

const std::size_t kN = 48000;  // one second

HarmonicFigures distortionHarmonics() {
  return analyseHarmonics(distorted(sine(997, kMinus1Dbfs, kN)), 997, kRate);
}

struct ClosedForm {
  std::string figure;
  std::function<double()> measured;
  double expected;
  double tolerance;
};

TEST(QualityFigures, MatchTheirClosedForms) {
  const std::vector<ClosedForm> table{
      {"H2 of y = x + 0.001x^2 + 0.001x^3, 997 Hz -1 dBFS (dB)",
       [] { return distortionHarmonics().harmonics.at(0).db; }, -67.03, 0.01},
      {"H3 of the same (dB)",
       [] { return distortionHarmonics().harmonics.at(1).db; }, -74.05, 0.01},
      {"H4 of the same (dB), nothing there",
       [] {
         return std::max(distortionHarmonics().harmonics.at(2).db, -200.0);
       },
       -200, 50},
      {"THD of the same (dB)",
       [] { return dbOfRatio(distortionHarmonics().thdRatio); }, -66.24, 0.01},
      {"THD of the same (%)",
       [] { return 100 * distortionHarmonics().thdRatio; }, 0.0488, 0.00005},
      // Noiseless, so THD+N is the THD: the DC the square term makes must
      // not count.
      {"THD+N of the same (dB)",
       [] {
         return dbOfRatio(
             analyseThdn(distorted(sine(997, kMinus1Dbfs, kN)), 997, kRate)
                 .ratio);
       },
       -66.24, 0.01},
      {"white noise RMS 1e-5, 20 Hz-20 kHz (dB FS)",
       [] { return analyseNoise(whiteNoise(1e-5, 4 * kN), kRate).dbfs; },
       -97.79, 0.05},
      {"white noise RMS 1e-5, A-weighted (dB FS(A))",
       [] { return analyseNoise(whiteNoise(1e-5, 4 * kN), kRate).dbfsA; },
       -99.83, 0.05},
      {"1-pole low-pass at 10 kHz, 5 kHz re 1 kHz (dB)",
       [] { return responseDbAt(5000); }, -0.79, 0.005},
      {"1-pole low-pass at 10 kHz, 10 kHz re 1 kHz (dB)",
       [] { return responseDbAt(10000); }, -2.40, 0.005},
      {"1-pole low-pass at 10 kHz, 20 kHz re 1 kHz (dB)",
       [] { return responseDbAt(20000); }, -4.57, 0.005},
      {"SMPTE IMD of the distortion (%)",
       [] {
         return 100 *
                analyseSmpte(distorted(twoTones(kSmpte, kN)), kRate).ratio;
       },
       0.114, 0.0005},
      {"SMPTE IMD of the distortion (dB)",
       [] {
         return dbOfRatio(
             analyseSmpte(distorted(twoTones(kSmpte, kN)), kRate).ratio);
       },
       -58.84, 0.01},
      // Single-precision rounding alone: the floor is near -150 dB; a
      // window with -100 dB side lobes or a float FFT would show here.
      {"THD+N of a clean 32-bit float loop (dB), below -140",
       [] {
         auto x = sine(997, kMinus1Dbfs, kN);
         for (double &v : x) v = double(float(v));
         return std::max(dbOfRatio(analyseThdn(x, 997, kRate).ratio), -160.0);
       },
       -150, 10},
  };
  for (const ClosedForm &row : table)
    EXPECT_NEAR(row.measured(), row.expected, row.tolerance) << row.figure;
}

TEST(QualityFigures, ThdnCountsNoiseInTheBandOnly) {
  // Noise outside 20 Hz-20 kHz (a tone at 22 kHz) is not in THD+N; the
  // same tone at 15 kHz is, at its level relative to the fundamental.
  for (const auto &[hz, expectedDb] :
       std::vector<std::pair<double, double>>{{22000, -300}, {15000, -60}}) {
    auto x = sine(997, 0.5, kN);
    const auto spur = sine(hz, 0.0005, kN, 0.7);
    for (std::size_t t = 0; t < kN; ++t) x[t] += spur[t];
    const double db =
        std::max(dbOfRatio(analyseThdn(x, 997, kRate).ratio), -300.0);
    if (expectedDb < -200)
      EXPECT_LT(db, -140) << hz;
    else
      EXPECT_NEAR(db, expectedDb, 0.01) << hz;
  }
}

TEST(QualityFigures, AWeightedThdnOfALowLevelToneGivesTheDynamicRange) {
  // A -60 dBFS tone over noise of RMS 1e-5: THD+N(A) is the A-weighted
  // noise (-99.83 dBFS(A)) relative to the tone, so the dynamic range is
  // 99.83 dB.
  const double tone = std::pow(10.0, -60.0 / 20.0);
  auto x = sine(997, tone, 4 * kN);
  const auto noise = whiteNoise(1e-5, 4 * kN);
  for (std::size_t t = 0; t < x.size(); ++t) x[t] += noise[t];
  const double thdnA =
      dbOfRatio(analyseThdn(x, 997, kRate, Weighting::a).ratio);
  EXPECT_NEAR(60.0 - thdnA, 99.83, 0.05);
}

TEST(QualityFigures, CcifReadsTheDifferenceTones) {
  // y = x + a2 x^2: only the difference tone f2 - f1, of a2 A1 A2,
  // relative to A1 + A2.
  auto x = twoTones(kCcif, kN);
  const double a = kMinus1Dbfs / 2;
  for (double &v : x) v += 0.01 * v * v;
  EXPECT_NEAR(analyseCcif(x, kRate).ratio, 0.01 * a * a / (2 * a), 1e-7);
}

TEST(QualityFigures, ResponseGridIsATwelfthOfAnOctaveFrom10HzTo045Fs) {
  for (double rate : {44100.0, 48000.0, 96000.0}) {
    const auto tones = makeMultitone(rate, -12);
    ASSERT_TRUE(tones) << rate;
    EXPECT_LE(tones->hzOf(0), 10.0) << rate;
    EXPECT_GE(tones->hzOf(tones->bins.size() - 1), 0.449 * rate) << rate;
    EXPECT_DOUBLE_EQ(tones->hzOf(tones->reference), 1000.0) << rate;
    for (std::size_t k = 1; k < tones->bins.size(); ++k)
      EXPECT_LE(tones->hzOf(k) / tones->hzOf(k - 1),
                std::pow(2.0, 1.0 / 12) + 1e-12)
          << rate << " at " << tones->hzOf(k);
    double peak = 0;
    for (double v : renderMultitone(*tones)) peak = std::max(peak, std::abs(v));
    EXPECT_NEAR(20 * std::log10(peak), -12.0, 1e-9) << rate;
  }
}

TEST(QualityFigures, ResponseFindsTheMinus3DbPointsAndTheLoopGain) {
  const auto tones = makeMultitone(kRate, -12, {20000});
  auto captured = onePoleLowPass(renderMultitone(*tones), 5000);
  for (double &v : captured) v *= 0.5;
  const ResponseFigures figures = analyseResponse(*tones, captured);
  // |H| of the one-pole crosses -3 dB relative to 1 kHz a little below
  // where it is 3 dB down from DC.
  const double a = 1 - std::exp(-2 * std::numbers::pi * 5000 / kRate);
  const auto h = [&](double hz) {
    return std::abs(a / (1.0 - (1 - a) * std::polar(1.0, -2 * std::numbers::pi *
                                                             hz / kRate)));
  };
  ASSERT_TRUE(figures.highHz);
  EXPECT_NEAR(20 * std::log10(h(*figures.highHz) / h(1000)), -3.0, 0.02);
  EXPECT_FALSE(figures.lowHz);
  EXPECT_NEAR(figures.gainAtReference, 0.5 * h(1000), 1e-9);
  EXPECT_NEAR(figures.deviationDb, -20 * std::log10(h(20000) / h(1000)), 1e-6);
}

TEST(QualityFigures, CrosstalkAndChannelMatch) {
  const auto driven = sine(1000, kMinus1Dbfs, kN);
  auto silent = sine(1000, kMinus1Dbfs * 1e-5, kN, 2.0);
  const auto noise = whiteNoise(1e-7, kN);
  for (std::size_t t = 0; t < kN; ++t) silent[t] += noise[t];
  EXPECT_NEAR(crosstalkDb(driven, silent, 1000, kRate), -100.0, 0.05);

  // The second channel 0.5 dB lower and one sample later than the first.
  const auto tones = makeMultitone(kRate, -12, {10000, 20000});
  const auto period = renderMultitone(*tones);
  std::vector<double> late(period.size());
  const double gain = std::pow(10.0, -0.5 / 20);
  for (std::size_t t = 0; t < period.size(); ++t)
    late[t] = gain * period[(t + period.size() - 1) % period.size()];
  const auto matches =
      matchChannels(analyseResponse(*tones, period),
                    analyseResponse(*tones, late), {1000, 10000, 20000});
  ASSERT_EQ(matches.size(), 3u);
  for (const ChannelMatch &m : matches) {
    EXPECT_NEAR(m.levelDb, -0.5, 1e-9) << m.hz;
    EXPECT_NEAR(m.phaseDegrees, std::remainder(-360.0 * m.hz / kRate, 360.0),
                1e-6)
        << m.hz;
  }
}

}  // namespace
}  // namespace quorvel::measure::quality
