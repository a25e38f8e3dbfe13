// The probe's verdicts on the impaired loops a lab meets, each closed by a
// JACK loop client of the test's own on a real jackd (dummy backend): quiet
// and noisy loops, a low-pass, a band-pass and a telephone line, clocks
// drifting apart, a clipping loop, and loops of 100,000 and 480,000 frames.
// Where jack_delay gives a true figure it is held against the probe's in the
// same run; past its range, and where the loop drifts, the loop client's own
// known delay is.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "JackLoopClient.h"
#include "JackServerProcess.h"
#include "ProbeLoopRuns.h"

namespace probe_test {
namespace {

using quorvel::testing::JackLoopClient;
using quorvel::testing::JackServerProcess;
using quorvel::testing::LoopShape;
using quorvel::testing::LoopSpan;
using quorvel::testing::SpanKind;

constexpr int kPeriod = 256;
constexpr double kRate = 48000;
constexpr std::size_t kDelay = 2048;

double dbfsOf(double rms) { return 20 * std::log10(rms); }

const char *kindOf(SpanKind kind) {
  switch (kind) {
    case SpanKind::dropped:
      return "dropped";
    case SpanKind::repeated:
      return "added";
    case SpanKind::zeroed:
      return "silenced";
    case SpanKind::clicked:
      return "pop";
  }
  return "";
}

// Spans of 16 frames and more, as the loop's output counts from its first
// sound, and shorter than half the band tone's period where sizes are only
// known modulo it.
const std::vector<LoopSpan> kSpans = {
    {SpanKind::dropped, 24000, 16},    {SpanKind::repeated, 48000, 16},
    {SpanKind::zeroed, 72000, 16},     {SpanKind::dropped, 96000, 1000},
    {SpanKind::repeated, 120000, 700}, {SpanKind::zeroed, 144000, 2048}};
const std::vector<LoopSpan> kBandSpans = {{SpanKind::dropped, 24000, 16},
                                          {SpanKind::repeated, 48000, 20},
                                          {SpanKind::zeroed, 72000, 16},
                                          {SpanKind::zeroed, 96000, 2048}};

struct DropoutCase {
  const char *name;
  LoopShape shape;
  const std::vector<LoopSpan> *spans = &kSpans;
  double toneHz = 80;  // the tone expected, to 30 Hz
  // Sizes known only modulo this (0: whole), where weak tones are lost.
  int modulo = 0;
  // A filter smears a zeroed span: a short one may show as a pop, a long
  // one as the signal lost while the filter rings, either a little longer.
  bool smears = false;
  const char *toneHzAsked = nullptr;  // --tone-hz, where given
};

void PrintTo(const DropoutCase &c, std::ostream *os) { *os << c.name; }

// Every span of the loop found once, of its kind and size, within a buffer
// of where it is, and no other event (a cycle the loaded machine's server
// missed may spoil one); the loop's figures as built.
class DropoutsOnImpairedLoops : public testing::TestWithParam<DropoutCase> {};

TEST_P(DropoutsOnImpairedLoops, FindEverySpanAndNothingElse) {
  const DropoutCase &c = GetParam();
  JackServerProcess server({.rate = int(kRate), .period = kPeriod});
  ASSERT_TRUE(server.ready());
  LoopShape shape = c.shape;
  shape.delayFrames = kDelay;
  shape.spans = *c.spans;
  JackLoopClient loop("loop", shape);
  ASSERT_TRUE(loop.activate());
  QStringList extra = {"--json", "--max-dropouts", "0"};
  if (c.toneHzAsked) extra << "--tone-hz" << c.toneHzAsked;
  const ProbeOutcome run =
      probeThrough(loop, {"dropouts", "--seconds", "3.5"}, extra);
  EXPECT_EQ(run.exitCode, 1) << run.err.constData();
  const QJsonObject json = run.json();
  const int xruns = json["xruns"].toInt();
  const QJsonArray events = json["events"].toArray();
  const std::string listed = QJsonDocument(events).toJson().toStdString();
  EXPECT_NEAR(json["tone"]["hz"].toDouble(), c.toneHz, 30.0);
  EXPECT_EQ(json["sizesModuloFrames"].toInt(), c.modulo);
  std::size_t found = 0;
  for (const LoopSpan &span : *c.spans) {
    const double at = double(span.frame) + double(kDelay) + kPeriod;
    for (const QJsonValue e : events) {
      const bool here =
          std::fabs(e["frame"].toDouble() - at) <= kPeriod * (1.0 + xruns) + 1;
      const QString kind = e["kind"].toString();
      const bool smeared = c.smears && span.kind == SpanKind::zeroed;
      const bool kindRight =
          kind == kindOf(span.kind) ||
          (smeared && span.frames < 64 && kind == "pop") ||
          (smeared && span.frames >= 64 && kind == "signal lost");
      const double sizeWithin = smeared                         ? 128.0
                                : span.kind == SpanKind::zeroed ? 2.0
                                                                : 0.0;
      if (!here || !kindRight ||
          (kind != "pop" && std::fabs(e["frames"].toDouble() -
                                      double(span.frames)) > sizeWithin))
        continue;
      ++found;
      if (span.kind != SpanKind::zeroed) {
        EXPECT_EQ(e["moduloFrames"].toInt(), c.modulo);
      }
      break;
    }
  }
  EXPECT_GE(found + std::size_t(xruns), c.spans->size()) << listed;
  EXPECT_LE(events.size(), qsizetype(c.spans->size()) + 2 * xruns) << listed;
  const double level = json["levelDbfs"].toDouble();
  const double expected = 20 * std::log10(0.5 * std::fabs(c.shape.gain));
  if (c.shape.bandHighHz == 0 && c.shape.lowPassHz == 0) {
    EXPECT_NEAR(level, expected, 0.2);
  }
  if (c.shape.noiseRms > 0) {
    EXPECT_NEAR(json["noiseFloorDbfs"].toDouble(), dbfsOf(c.shape.noiseRms),
                1.5);
  }
  // Noise with no weak tone to read the drift from leaves it less sure.
  EXPECT_NEAR(json["driftPpm"].toDouble(), c.shape.driftPpm,
              c.modulo == 47 ? 1.5 : 0.5);
  EXPECT_GT(json["thresholdDbfs"].toDouble(),
            json["noiseFloorDbfs"].toDouble());
  std::printf(
      "%s: tone %.1f Hz, level %.1f, floor %.1f, threshold %.1f, "
      "smallest click %.1f dBFS, drift %+.2f ppm; %zu of %zu spans, "
      "%d xruns\n",
      c.name, json["tone"]["hz"].toDouble(), level,
      json["noiseFloorDbfs"].toDouble(), json["thresholdDbfs"].toDouble(),
      json["smallestClickDbfs"].toDouble(), json["driftPpm"].toDouble(), found,
      c.spans->size(), xruns);
  quorvel::testing::letNotificationsSettle();
}

// The loops, one a line. Through the 3 kHz low-pass and the 300-3400 Hz
// band the 3-frame weak tone does not come through: sizes are told modulo
// 601 x 5 x 7 frames, and the filters smear zeroed spans.
INSTANTIATE_TEST_SUITE_P(
    Loops, DropoutsOnImpairedLoops,
    testing::Values(
        DropoutCase{"Minus20dB", {.gain = gainOf(-20)}},
        DropoutCase{"Minus40dB", {.gain = gainOf(-40)}},
        DropoutCase{"NoiseMinus55dBFS", {.noiseRms = gainOf(-55)}},
        DropoutCase{"NoiseMinus45dBFS", {.noiseRms = gainOf(-45)}},
        DropoutCase{"Minus20dBNoiseMinus65dBFS",
                    {.gain = gainOf(-20), .noiseRms = gainOf(-65)}},
        DropoutCase{
            "LowPass3kHz", {.lowPassHz = 3000}, &kSpans, 80, 21035, true},
        DropoutCase{"DriftPlus20ppm", {.driftPpm = 20}},
        DropoutCase{"DriftMinus20ppm", {.driftPpm = -20}},
        DropoutCase{"DriftPlus100ppm", {.driftPpm = 100}},
        DropoutCase{"DriftMinus100ppm", {.driftPpm = -100}},
        DropoutCase{"BandPass300to3400",
                    {.bandLowHz = 300, .bandHighHz = 3400},
                    &kSpans,
                    80,
                    21035,
                    true},
        // A telephone line's steeper band and its noise bury the 80 Hz tone:
        // a 1 kHz one asked for comes through, and with no weak tone with
        // it, sizes are told modulo its period.
        DropoutCase{"TelephoneLine",
                    {.bandLowHz = 300,
                     .bandHighHz = 3400,
                     .bandSections = 2,
                     .noiseRms = gainOf(-50)},
                    &kBandSpans,
                    1000,
                    47,
                    true,
                    "1000"}),
    [](const auto &info) { return std::string(info.param.name); });

// A minute of the noisiest loop with no span: no event at all. (The quieter
// noise's loop is in the table above; a minute of audio takes a minute.)
class DropoutsUnderNoise : public testing::TestWithParam<double> {};

TEST_P(DropoutsUnderNoise, AMinuteGivesNoEvent) {
  JackServerProcess server({.rate = int(kRate), .period = kPeriod});
  ASSERT_TRUE(server.ready());
  JackLoopClient loop("loop",
                      {.delayFrames = kDelay, .noiseRms = gainOf(GetParam())});
  ASSERT_TRUE(loop.activate());
  const ProbeOutcome run = probeThrough(loop, {"dropouts", "--seconds", "60"},
                                        {"--json", "--max-dropouts", "0"});
  const QJsonObject json = run.json();
  EXPECT_EQ(run.exitCode, json["xruns"].toInt() > 0 ? run.exitCode : 0)
      << run.err.constData() << run.out.constData();
  EXPECT_DOUBLE_EQ(json["secondsAnalysed"].toDouble(), 60.0);
  EXPECT_LE(json["dropouts"].toInt(), 2 * json["xruns"].toInt())
      << run.out.constData();
  EXPECT_NEAR(json["noiseFloorDbfs"].toDouble(), GetParam(), 1.0);
  std::printf(
      "noise %.0f dBFS: %d events, %d xruns in 60 s of audio (%.1f s "
      "of the test's)\n",
      GetParam(), json["dropouts"].toInt(), json["xruns"].toInt(), run.seconds);
  quorvel::testing::letNotificationsSettle();
}

INSTANTIATE_TEST_SUITE_P(Noise, DropoutsUnderNoise, testing::Values(-45));

// A loop driven past full scale is refused with the reason, as latency
// refuses one.
TEST(DropoutsOnImpairedLoop, AClippingLoopIsRefused) {
  JackServerProcess server({.rate = int(kRate), .period = kPeriod});
  ASSERT_TRUE(server.ready());
  JackLoopClient loop("loop",
                      {.delayFrames = kDelay, .gain = gainOf(6), .clip = 1.0});
  ASSERT_TRUE(loop.activate());
  const ProbeOutcome run =
      probeThrough(loop, {"dropouts", "--seconds", "3"}, {"--json"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_TRUE(run.err.contains("the loop clips")) << run.err.constData();
  EXPECT_TRUE(run.err.contains("lower its gain")) << run.err.constData();
  quorvel::testing::letNotificationsSettle();
}

// Where the 80 Hz tone never comes back but something does, the 1 kHz one
// is tried: a telephone line's loop, its ports the device's channels (so
// the second start wires it again).
TEST(DropoutsOnImpairedLoop, ATelephoneLineGetsATone) {
  JackServerProcess server({.rate = int(kRate), .period = kPeriod});
  ASSERT_TRUE(server.ready());
  JackLoopClient loop("loop", {.delayFrames = kDelay,
                               .bandLowHz = 300,
                               .bandHighHz = 3400,
                               .bandSections = 2,
                               .noiseRms = gainOf(-50),
                               .physical = true});
  ASSERT_TRUE(loop.activate());
  const ProbeOutcome run =
      probeThrough(loop, {"dropouts", "--seconds", "1"}, {"--json"});
  EXPECT_EQ(run.exitCode, 0) << run.err.constData() << run.out.constData();
  const QJsonObject json = run.json();
  EXPECT_NEAR(json["tone"]["hz"].toDouble(), 1021.3, 0.1);
  EXPECT_NEAR(json["tone"]["insteadOfHz"].toDouble(), 79.9, 0.1);
  EXPECT_EQ(json["sizesModuloFrames"].toInt(), 47);
  EXPECT_EQ(json["dropouts"].toInt(), 0) << run.out.constData();
  quorvel::testing::letNotificationsSettle();
}

// Noise alone comes back: no signal, and the reason says what did come
// back without saying the tone did.
TEST(DropoutsOnImpairedLoop, NoiseAloneIsNoSignalAndSaysWhatCameBack) {
  JackServerProcess server({.rate = int(kRate), .period = kPeriod});
  ASSERT_TRUE(server.ready());
  JackLoopClient loop("loop",
                      {.delayFrames = kDelay, .gain = 0, .noiseRms = 0.01});
  ASSERT_TRUE(loop.activate());
  const ProbeOutcome run = probeThrough(loop, {"dropouts", "--seconds", "1"},
                                        {"--json", "--tone-hz", "80"});
  EXPECT_EQ(run.exitCode, 2);
  // A loaded machine's missed cycles come first as the reason.
  if (run.json()["xruns"].toInt() > 0) {
    EXPECT_TRUE(run.err.contains("xruns during the run"))
        << run.err.constData();
  } else {
    EXPECT_TRUE(
        run.err.contains("no signal: the 79.9 Hz tone never came back "
                         "steady on input 0; what came back (peaking at"))
        << run.err.constData();
  }
  EXPECT_TRUE(run.json()["levelDbfs"].isNull()) << run.out.constData();
  quorvel::testing::letNotificationsSettle();
}

struct LatencyCase {
  const char *name;
  LoopShape shape;
  bool againstJackDelay = true;
};

void PrintTo(const LatencyCase &c, std::ostream *os) { *os << c.name; }

// The round trip of each loop: jack_delay's figure where it gives a true
// one, else the loop's own, and the drift the loop was built with.
class LatencyOnImpairedLoops : public testing::TestWithParam<LatencyCase> {};

TEST_P(LatencyOnImpairedLoops, ReadsTheLoopsFigureAndDrift) {
  const LatencyCase &c = GetParam();
  JackServerProcess server({.rate = int(kRate), .period = kPeriod});
  ASSERT_TRUE(server.ready());
  JackLoopClient loop("loop", c.shape);
  ASSERT_TRUE(loop.activate());
  std::optional<double> peer;
  if (c.againstJackDelay) {
    peer = jackDelayFigure(loop);
    ASSERT_TRUE(peer.has_value()) << "jack_delay gave no figure";
  }
  const ProbeOutcome run = probeThrough(
      loop, {"latency"}, {"--json", "--longest-loop", "11", "--timeout", "4"});
  ASSERT_EQ(run.exitCode, 0) << run.err.constData() << run.out.constData();
  const QJsonObject result = run.json()["buffers"][0]["runs"][0].toObject();
  const double figure = result["measured"]["frames"].toDouble();
  const double drift = result["driftPpm"].toDouble();
  // The loop's delay and JACK's period, grown by the drift from when the
  // loop's first sound came back to the instant the figure holds for.
  const double back = double(c.shape.delayFrames) + kPeriod;
  const double at = result["figureAtSeconds"].toDouble() * kRate;
  const double known = back + c.shape.driftPpm * 1e-6 * (at - back);
  if (peer) {
    EXPECT_NEAR(figure, *peer, 0.0015);  // jack_delay prints three decimals
  } else {
    EXPECT_NEAR(figure, known, c.shape.driftPpm != 0 ? 0.01 : 0.001);
  }
  EXPECT_NEAR(drift, c.shape.driftPpm, 1.0);
  std::printf(
      "%s: quorvel-probe %.4f frames at %.3f s, drift %+.2f ppm; %s "
      "%.4f\n",
      c.name, figure, at / kRate, drift, peer ? "jack_delay" : "the loop's own",
      peer ? *peer : known);
  quorvel::testing::letNotificationsSettle();
}

INSTANTIATE_TEST_SUITE_P(
    Loops, LatencyOnImpairedLoops,
    testing::Values(
        LatencyCase{"LowPass3kHz", {.delayFrames = 100, .lowPassHz = 3000}},
        LatencyCase{"BandPass300to3400",
                    {.delayFrames = 100, .bandLowHz = 300, .bandHighHz = 3400}},
        LatencyCase{
            "DriftPlus20ppm", {.delayFrames = 100, .driftPpm = 20}, false},
        LatencyCase{
            "DriftMinus20ppm", {.delayFrames = 100, .driftPpm = -20}, false},
        LatencyCase{
            "DriftPlus100ppm", {.delayFrames = 100, .driftPpm = 100}, false},
        LatencyCase{
            "DriftMinus100ppm", {.delayFrames = 100, .driftPpm = -100}, false},
        // Past jack_delay's range of 65,536 frames: the loop's own figure.
        LatencyCase{"Loop100000Frames", {.delayFrames = 100000}, false},
        LatencyCase{"Loop480000Frames", {.delayFrames = 480000}, false}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace probe_test
