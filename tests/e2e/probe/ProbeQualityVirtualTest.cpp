// quorvel-probe quality on the virtual device, one impairment of known
// answer at a time: each figure held against its closed form and against an
// independent analysis (numpy, scipy) of the same recording, in the same
// run; then repeated runs, the limits and what it refuses.
#include <gtest/gtest.h>

#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <string>
#include <vector>

#include "ProbeProcess.h"
#include "QualityPeer.h"

namespace probe_test {
namespace {

const QStringList kOneLoop = {
    "--device", "Quorvel Virtual Device", "--out", "0", "--in", "4"};
const QStringList kTwoLoops = {
    "--device", "Quorvel Virtual Device", "--out", "0,1", "--in", "4,5"};

struct Measured {
  ProbeOutcome run;
  Figures ours;
  Figures peer;
};

Measured measure(const QStringList &arguments) {
  QTemporaryDir dir;
  const QString recording = dir.filePath("loop.wav");
  Measured m;
  m.run = runProbe(QStringList{"quality", "--json", "--record", recording} +
                   arguments);
  m.ours = probeFigures(m.run.json());
  std::string error;
  m.peer = peerFigures(m.run.out, recording, &error);
  EXPECT_TRUE(error.empty()) << error;
  return m;
}

struct Expected {
  std::string figure;
  double closedForm;
  double tolerance;  // of the closed form; the peer within 0.1 dB
};

void expectFigures(const Measured &m, const std::vector<Expected> &table) {
  for (const Expected &e : table) {
    ASSERT_TRUE(m.ours.count(e.figure)) << e.figure << "\n"
                                        << m.run.out.constData();
    ASSERT_TRUE(m.peer.count(e.figure)) << e.figure;
    const double ours = m.ours.at(e.figure);
    EXPECT_NEAR(ours, e.closedForm, e.tolerance) << e.figure;
    EXPECT_NEAR(ours, m.peer.at(e.figure), 0.1) << e.figure;
  }
}

TEST(ProbeQuality, DistortionGivesItsHarmonicsAndIntermodulation) {
  // y = x + 0.001 x^2 + 0.001 x^3 on the loop; a THD+N limit it meets.
  const Measured m =
      measure(kOneLoop + QStringList{"--only", "thd,thdn,imd", "--set",
                                     "loopback-distortion-a2=0.001", "--set",
                                     "loopback-distortion-a3=0.001",
                                     "--max-thdn", "-60"});
  ASSERT_EQ(m.run.exitCode, 0) << m.run.err.constData();
  expectFigures(m, {{"h2", -67.03, 0.01},
                    {"h3", -74.05, 0.01},
                    {"thd", -66.24, 0.01},
                    {"thdn", -66.24, 0.01},
                    {"smpte", -58.84, 0.01},
                    {"ccif", -72.17, 0.01},
                    {"gain", 0.0, 0.001}});
  const QJsonObject report = m.run.json();
  EXPECT_NEAR(report["thd"]["percent"].toDouble(), 0.0488, 0.00005);
  EXPECT_NEAR(report["imd"]["smpte"]["percent"].toDouble(), 0.114, 0.0005);
  EXPECT_EQ(report["exitStatus"].toInt(), 0);
}

TEST(ProbeQuality, LowPassShapesTheResponseAndFailsADeviationLimit) {
  // A one-pole low-pass at 10 kHz: -0.79, -2.40 and -4.57 dB at 5, 10 and
  // 20 kHz relative to 1 kHz; the deviation over the band is the last.
  const Measured m = measure(
      kOneLoop + QStringList{"--only", "response", "--set",
                             "loopback-lowpass=10000", "--max-deviation", "1"});
  ASSERT_EQ(m.run.exitCode, 1) << m.run.err.constData();
  EXPECT_TRUE(m.run.err.contains("exceeds --max-deviation 1"))
      << m.run.err.constData();
  expectFigures(m, {{"r5000", -0.79, 0.005},
                    {"r10000", -2.40, 0.005},
                    {"r20000", -4.57, 0.005},
                    {"deviation", 4.57, 0.005}});
  // Every point, against the peer.
  int points = 0;
  for (const auto &[name, value] : m.ours)
    if (name[0] == 'r' && m.peer.count(name)) {
      EXPECT_NEAR(value, m.peer.at(name), 0.1) << name;
      ++points;
    }
  EXPECT_GT(points, 130);
}

TEST(ProbeQuality, CrosstalkBetweenTheTwoLoops) {
  const Measured m =
      measure(kTwoLoops + QStringList{"--only", "crosstalk", "--set",
                                      "loopback-crosstalk=-60"});
  ASSERT_EQ(m.run.exitCode, 0) << m.run.err.constData();
  std::vector<Expected> table;
  for (const char *from : {"0", "1"})
    for (const char *hz : {"100", "1000", "10000"})
      table.push_back({std::string("xt") + from + "@" + hz, -60.0, 0.01});
  expectFigures(m, table);
}

TEST(ProbeQuality, NoiseFloorGivesNoiseAndDynamicRange) {
  // The device's noise setting is RMS relative to 1.0: -80 dB is 1e-4,
  // which over 20 Hz-20 kHz is -77.79 dB FS, A-weighted -79.83 dB FS(A),
  // and a dynamic range of 79.83 dB; a limit above it fails.
  const Measured m = measure(
      kOneLoop + QStringList{"--only", "noise,dr", "--set",
                             "loopback-noise=-80 dBFS", "--min-dr", "90"});
  ASSERT_EQ(m.run.exitCode, 1) << m.run.err.constData();
  expectFigures(
      m, {{"noise", -77.79, 0.1}, {"noiseA", -79.83, 0.1}, {"dr", 79.83, 0.2}});
}

TEST(ProbeQuality, RepeatedRunsAgree) {
  // Distortion over a noise floor of a good interface: the deterministic
  // figures within 0.05 dB of one another, the noise-limited ones within
  // 0.2 dB.
  const QStringList arguments =
      kOneLoop + QStringList{"--only", "thd,thdn,noise,imd,response",
                             "--set",  "loopback-distortion-a2=0.001",
                             "--set",  "loopback-distortion-a3=0.001",
                             "--set",  "loopback-noise=-100 dBFS",
                             "--set",  "loopback-lowpass=20000"};
  std::vector<Figures> runs;
  for (int i = 0; i < 5; ++i) {
    const ProbeOutcome run =
        runProbe(QStringList{"quality", "--json"} + arguments);
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    runs.push_back(probeFigures(run.json()));
  }
  const std::vector<std::pair<std::string, double>> spreads{
      {"thd", 0.05},  {"h2", 0.05},     {"h3", 0.05},        {"smpte", 0.05},
      {"ccif", 0.05}, {"r10000", 0.05}, {"deviation", 0.05}, {"thdn", 0.2},
      {"noise", 0.2}, {"noiseA", 0.2}};
  for (const auto &[figure, spread] : spreads) {
    double low = 1e9, high = -1e9;
    for (const Figures &f : runs) {
      ASSERT_TRUE(f.count(figure)) << figure;
      low = std::min(low, f.at(figure));
      high = std::max(high, f.at(figure));
    }
    EXPECT_LE(high - low, spread) << figure;
  }
}

TEST(ProbeQuality, TableShowsLimitsAndTheirVerdictsAndThePlots) {
  QTemporaryDir dir;
  const ProbeOutcome run = runProbe(
      QStringList{"quality"} + kOneLoop +
      QStringList{"--only", "thd,thdn,response", "--set",
                  "loopback-lowpass=10000", "--max-deviation", "1",
                  "--max-thdn", "-100", "--plot", dir.filePath("loop.png")});
  ASSERT_EQ(run.exitCode, 1) << run.err.constData();
  const QString text = QString::fromUtf8(run.out);
  EXPECT_TRUE(text.contains(QRegularExpression(
      R"(response deviation +4\.57\d +dB +20 Hz-20 kHz, re 1 kHz +<= 1 +FAIL)")))
      << text.toStdString();
  EXPECT_TRUE(text.contains(
      QRegularExpression(R"(THD\+N +-1\d\d\.\d\d +dB .*<= -100 +PASS)")))
      << text.toStdString();
  EXPECT_TRUE(text.contains("loop gain at 1 kHz")) << text.toStdString();
  for (const char *plot : {"loop-response.png", "loop-spectrum.png"}) {
    const QImage image(dir.filePath(plot));
    EXPECT_EQ(image.size(), QSize(960, 600)) << plot;
  }
}

TEST(ProbeQuality, RefusesWhatItCannotMeasure) {
  struct Case {
    QStringList arguments;
    QString reason;
  };
  const std::vector<Case> table{
      {kOneLoop + QStringList{"--only", "thd,loudness"}, "--only takes"},
      {QStringList{"--device", "Quorvel Virtual Device", "--out", "0,1", "--in",
                   "4"},
       "as many channels each"},
      {kOneLoop + QStringList{"--only", "response", "--max-thdn", "-90"},
       "--max-thdn needs thdn in --only"},
      {kOneLoop + QStringList{"--plot", "/tmp/loop.txt"},
       "--plot writes .png, .jpg or .bmp"},
      {QStringList{"--device", "Quorvel Virtual Device", "--out", "0", "--in",
                   "9"},
       "input channel 9 is out of range"},
      // Input 3 is silence: the round trip finds the loop comes back on 4.
      {QStringList{"--device", "Quorvel Virtual Device", "--out", "0", "--in",
                   "3", "--only", "thd"},
       "it came back on input 4"},
  };
  for (const Case &c : table) {
    const ProbeOutcome run = runProbe(QStringList{"quality"} + c.arguments);
    EXPECT_EQ(run.exitCode, 2) << c.arguments.join(' ').toStdString();
    EXPECT_TRUE(QString::fromUtf8(run.err).contains(c.reason))
        << run.err.constData();
  }
}

}  // namespace
}  // namespace probe_test
