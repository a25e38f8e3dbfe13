// quorvel-probe quality on a real jackd (dummy backend), through a loop
// client of the test's own whose ports are the device's channels, with the
// virtual device's impairments: each figure against its closed form and an
// independent analysis (numpy, scipy) of the same recording, in the same
// run.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "JackLoopClient.h"
#include "JackServerProcess.h"
#include "ProbeProcess.h"
#include "QualityPeer.h"

namespace probe_test {
namespace {

using quorvel::testing::JackLoopClient;
using quorvel::testing::JackServerProcess;
using quorvel::testing::LoopShape;

struct Expected {
  std::string figure;
  double closedForm;
  double tolerance;
};

struct QualityCase {
  const char *name;
  LoopShape shape;
  QStringList only;
  std::vector<Expected> expected;
};

void PrintTo(const QualityCase &c, std::ostream *out) { *out << c.name; }

class ProbeQualityOnJack : public ::testing::TestWithParam<QualityCase> {};

TEST_P(ProbeQualityOnJack, AgreesWithTheClosedFormAndThePeer) {
  const QualityCase &c = GetParam();
  JackServerProcess server({.rate = 48000, .period = 256});
  ASSERT_TRUE(server.ready());
  LoopShape shape = c.shape;
  shape.delayFrames = 100;
  shape.physical = true;
  JackLoopClient loop("loop", shape);
  ASSERT_TRUE(loop.activate());

  const QProcessEnvironment environment =
      QProcessEnvironment::systemEnvironment();
  const QJsonObject device = firstListedDevice(environment);
  QStringList outs, ins;
  for (int channel = 0; channel < shape.channels; ++channel) {
    const int out = channelNamed(device, "outputs", loop.input(channel));
    const int in = channelNamed(device, "inputs", loop.output(channel));
    ASSERT_GE(out, 0);
    ASSERT_GE(in, 0);
    outs << QString::number(out);
    ins << QString::number(in);
  }
  QTemporaryDir dir;
  const QString recording = dir.filePath("loop.wav");
  const ProbeOutcome run = runProbe(
      QStringList{"quality", "--json", "--record", recording, "--device",
                  device["name"].toString(), "--out", outs.join(','), "--in",
                  ins.join(','), "--only", c.only.join(',')},
      environment);
  // A server without real-time scheduling on a loaded machine can miss
  // cycles in every try: then there is no recording to hold figures to.
  if (run.exitCode == 2 && run.err.contains("xruns during the run"))
    GTEST_SKIP() << run.err.constData();
  ASSERT_EQ(run.exitCode, 0) << run.err.constData() << run.out.constData();
  const Figures ours = probeFigures(run.json());
  std::string error;
  const Figures peer = peerFigures(run.out, recording, &error);
  ASSERT_TRUE(error.empty()) << error;
  for (const Expected &e : c.expected) {
    ASSERT_TRUE(ours.count(e.figure) && peer.count(e.figure)) << e.figure;
    EXPECT_NEAR(ours.at(e.figure), e.closedForm, e.tolerance) << e.figure;
    EXPECT_NEAR(ours.at(e.figure), peer.at(e.figure), 0.1) << e.figure;
    std::printf("%s %s: quorvel-probe %.3f, numpy/scipy %.3f\n", c.name,
                e.figure.c_str(), ours.at(e.figure), peer.at(e.figure));
  }
  // The loop comes back a period after it went in, beside its own delay
  // (and, low-passed, the filter's delay at the round trip's tone).
  const QJsonObject report = run.json();
  if (shape.lowPassHz == 0)
    EXPECT_NEAR(
        report["configuration"]["loops"][0]["roundTripFrames"].toDouble(),
        100 + 256, 0.01);
  quorvel::testing::letNotificationsSettle();
}

// Five runs over a loop whose noise never repeats: the deterministic
// figures within 0.05 dB of one another, the noise-limited ones within
// 0.2 dB.
TEST(ProbeQualityOnJackRepeated, FiveRunsAgree) {
  JackServerProcess server({.rate = 48000, .period = 256});
  ASSERT_TRUE(server.ready());
  JackLoopClient loop("loop", {.delayFrames = 100,
                               .noiseRms = 1e-5,
                               .square = 0.001,
                               .cube = 0.001,
                               .physical = true});
  ASSERT_TRUE(loop.activate());
  const QProcessEnvironment environment =
      QProcessEnvironment::systemEnvironment();
  const QJsonObject device = firstListedDevice(environment);
  const int out = channelNamed(device, "outputs", loop.input());
  const int in = channelNamed(device, "inputs", loop.output());
  ASSERT_GE(out, 0);
  ASSERT_GE(in, 0);
  std::vector<Figures> runs;
  for (int i = 0; i < 5; ++i) {
    const ProbeOutcome run =
        runProbe({"quality", "--json", "--device", device["name"].toString(),
                  "--out", QString::number(out), "--in", QString::number(in),
                  "--only", "thd,thdn,noise,imd"},
                 environment);
    if (run.exitCode == 2 && run.err.contains("xruns during the run"))
      continue;  // no recording this time: the server missed cycles
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    runs.push_back(probeFigures(run.json()));
  }
  ASSERT_GE(runs.size(), 3u) << "the server missed cycles in most runs";
  const std::vector<std::pair<std::string, double>> spreads{
      {"thd", 0.05},  {"h2", 0.05},  {"h3", 0.05},   {"smpte", 0.05},
      {"ccif", 0.05}, {"thdn", 0.2}, {"noise", 0.2}, {"noiseA", 0.2}};
  for (const auto &[figure, spread] : spreads) {
    double low = 1e9, high = -1e9;
    for (const Figures &f : runs) {
      ASSERT_TRUE(f.count(figure)) << figure;
      low = std::min(low, f.at(figure));
      high = std::max(high, f.at(figure));
    }
    EXPECT_LE(high - low, spread) << figure;
    std::printf("%s over %zu runs: %.3f to %.3f\n", figure.c_str(), runs.size(),
                low, high);
  }
  quorvel::testing::letNotificationsSettle();
}

INSTANTIATE_TEST_SUITE_P(
    Impairments, ProbeQualityOnJack,
    ::testing::Values(QualityCase{"Distortion",
                                  {.square = 0.001, .cube = 0.001},
                                  {"thd", "thdn", "imd"},
                                  {{"h2", -67.03, 0.01},
                                   {"h3", -74.05, 0.01},
                                   {"thd", -66.24, 0.01},
                                   {"thdn", -66.24, 0.01},
                                   {"smpte", -58.84, 0.01},
                                   {"ccif", -72.17, 0.01}}},
                      QualityCase{"LowPass10kHz",
                                  {.lowPassHz = 10000},
                                  {"response"},
                                  {{"r5000", -0.79, 0.005},
                                   {"r10000", -2.40, 0.005},
                                   {"r20000", -4.57, 0.005},
                                   {"deviation", 4.57, 0.005}}},
                      QualityCase{"Crosstalk60dB",
                                  {.channels = 2, .crosstalkGain = 0.001},
                                  {"crosstalk"},
                                  {{"xt0@100", -60, 0.01},
                                   {"xt0@1000", -60, 0.01},
                                   {"xt0@10000", -60, 0.01},
                                   {"xt1@100", -60, 0.01},
                                   {"xt1@1000", -60, 0.01},
                                   {"xt1@10000", -60, 0.01}}},
                      // RMS 1e-4 of white noise: -77.79 dB FS over 20 Hz-20
                      // kHz, -79.83 dB FS(A), a dynamic range of 79.83 dB.
                      QualityCase{"Noise",
                                  {.noiseRms = 1e-4},
                                  {"noise", "dr"},
                                  {{"noise", -77.79, 0.1},
                                   {"noiseA", -79.83, 0.1},
                                   {"dr", 79.83, 0.2}}}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace probe_test
