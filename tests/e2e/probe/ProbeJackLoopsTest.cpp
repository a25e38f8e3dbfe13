// The probe on loops a lab meets, each closed by a JACK client of the
// test's own on a real jackd (dummy backend), held against jack_delay on
// the same loop in the same run: a plain delay, a one-pole low-pass, quiet
// loops, a loop whose ports report latencies of their own, a buffer size
// changed mid-run, spans dropped, repeated or zeroed at chosen frames, and
// a sweep through the server's buffer sizes.
#include <gtest/gtest.h>
#include <signal.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <thread>

#include "JackLoopClient.h"
#include "JackServerProcess.h"
#include "PeerFigure.h"
#include "ProbeLoopRuns.h"
#include "ProbeProcess.h"
#include "Within.h"

namespace probe_test {
namespace {

using quorvel::testing::eventually;
using quorvel::testing::JackLoopClient;
using quorvel::testing::JackServerProcess;
using quorvel::testing::LoopShape;
using quorvel::testing::LoopSpan;
using quorvel::testing::SpanKind;

constexpr int kPeriod = 256;
constexpr double kRate = 48000;

struct LoopCase {
  const char *name;
  LoopShape shape;
  bool burstDiffers = false;
};

void PrintTo(const LoopCase &c, std::ostream *os) { *os << c.name; }

class ProbeOnJackLoops : public testing::TestWithParam<LoopCase> {};

TEST_P(ProbeOnJackLoops, ReadsWhatJackDelayReads) {
  const LoopCase &c = GetParam();
  JackServerProcess server({.rate = int(kRate), .period = kPeriod});
  ASSERT_TRUE(server.ready());
  JackLoopClient loop("loop", c.shape);
  ASSERT_TRUE(loop.activate());

  const std::optional<double> peer = jackDelayFigure(loop, c.shape.physical);
  ASSERT_TRUE(peer.has_value()) << "jack_delay gave no figure";
  const ProbeOutcome run = probeThrough(loop, {"latency"}, {"--json"});
  ASSERT_EQ(run.exitCode, 0) << run.err.constData() << run.out.constData();
  const QJsonObject result = run.json()["buffers"][0]["runs"][0].toObject();
  const double figure = c.shape.physical
                            ? result["extra"]["frames"].toDouble()
                            : result["measured"]["frames"].toDouble();
  // jack_delay prints three decimals.
  EXPECT_NEAR(figure, *peer, 0.0015);
  EXPECT_EQ(result["crossCheck"]["differs"].toBool(), c.burstDiffers);
  std::printf("%s: jack_delay %.3f, quorvel-probe %.4f frames\n", c.name, *peer,
              figure);
  quorvel::testing::letNotificationsSettle();
}

INSTANTIATE_TEST_SUITE_P(
    Loops, ProbeOnJackLoops,
    testing::Values(
        LoopCase{"Delay100", {.delayFrames = 100}},
        // Phase delay at fs/16 1.18 frames: the burst peaks a frame before.
        LoopCase{"LowPass4kHz", {.delayFrames = 100, .lowPassHz = 4000}, true},
        LoopCase{"Minus50dB", {.delayFrames = 100, .gain = gainOf(-50)}},
        LoopCase{"Minus60dB", {.delayFrames = 100, .gain = gainOf(-60)}},
        // Its own ports, reporting 100 to capture and 200 to play: the extra
        // is what it takes beyond them (jack_delay -E).
        LoopCase{"PortLatencies",
                 {.delayFrames = 100,
                  .physical = true,
                  .captureLatency = 100,
                  .playbackLatency = 200}}),
    [](const auto &info) { return std::string(info.param.name); });

// Below what it can measure, the probe says how loud the signal came
// back, never that nothing did.
TEST(ProbeOnJack, ALoopTooQuietIsToldItsLevel) {
  JackServerProcess server({.rate = int(kRate), .period = kPeriod});
  ASSERT_TRUE(server.ready());
  JackLoopClient loop("loop", {.delayFrames = 100, .gain = gainOf(-75)});
  ASSERT_TRUE(loop.activate());
  const ProbeOutcome run = probeThrough(loop, {"latency"}, {"--json"});
  EXPECT_EQ(run.exitCode, 2) << run.out.constData();
  // The fine tone, played at -14 dBFS, comes back 75 dB down.
  EXPECT_TRUE(
      run.err.contains("no signal: it came back on input 0 at -89.0 "
                       "dBFS, below the -80.0 dBFS it needs"))
      << run.err.constData();
  quorvel::testing::letNotificationsSettle();
}

// A loop longer than a second still returns the previous run's signal
// when the next starts: each run waits until it is quiet, so back-to-back
// runs give the same figure.
TEST(ProbeOnJack, BackToBackRunsOnALongLoopAgree) {
  JackServerProcess server({.rate = int(kRate), .period = kPeriod});
  ASSERT_TRUE(server.ready());
  // Its own ports, so every run's start wires it again.
  JackLoopClient loop("loop", {.delayFrames = 60000, .physical = true});
  ASSERT_TRUE(loop.activate());
  const ProbeOutcome run =
      probeThrough(loop, {"latency"}, {"--json", "--repeat", "3"});
  const QJsonArray runs = run.json()["buffers"][0]["runs"].toArray();
  ASSERT_EQ(runs.size(), 3) << run.err.constData();
  // A run the loaded machine's server broke (xruns) says so instead.
  for (const QJsonValue r : runs)
    if (r["xruns"].toInt() == 0)
      EXPECT_NEAR(r["measured"]["frames"].toDouble(), 60000.0 + kPeriod, 0.001)
          << run.out.constData();
  // The later runs waited for the earlier one's tail.
  EXPECT_GT(runs[1]["quietWaitSeconds"].toDouble(), 0.5);
  quorvel::testing::letNotificationsSettle();
}

// The server's buffer size changes mid-run: the run names that as its
// cause and shows the sizes it saw.
TEST(ProbeOnJack, ABufferSizeChangedMidRunIsNamed) {
  JackServerProcess server({.rate = int(kRate), .period = kPeriod});
  ASSERT_TRUE(server.ready());
  // Half a second long, so the size changes while the signal is on its way.
  JackLoopClient loop("loop", {.delayFrames = 24000});
  ASSERT_TRUE(loop.activate());
  const ProbeOutcome run =
      probeThrough(loop, {"latency"}, {"--json", "--timeout", "4"}, [&] {
        // Once the signal plays.
        EXPECT_TRUE(quorvel::testing::within(std::chrono::seconds(10),
                                             [&] { return loop.heard(); }));
        jack_set_buffer_size(loop.handle(), 512);
      });
  EXPECT_EQ(run.exitCode, 2) << run.out.constData();
  const QJsonObject result = run.json()["buffers"][0]["runs"][0].toObject();
  EXPECT_TRUE(
      run.err.contains("the buffer size changed during the run (256 "
                       "to 512 frames)"))
      << run.err.constData();
  EXPECT_EQ(result["cycleFrames"]["smallest"].toInt(), 256);
  EXPECT_EQ(result["cycleFrames"]["largest"].toInt(), 512);
  EXPECT_GT(result["framesAnalysed"].toDouble(), 0);
  quorvel::testing::letNotificationsSettle();
}

// The events of a `dropouts` run over a loop making `spans` spans: no more
// than those, and a span or two for each cycle the loaded machine's server
// missed (an xrun).
QJsonArray dropoutEvents(const QJsonObject &json, std::size_t spans) {
  const QJsonArray events = json["events"].toArray();
  EXPECT_LE(events.size(), qsizetype(spans) + 2 * json["xruns"].toInt())
      << QJsonDocument(events).toJson().constData();
  return events;
}

// For each span, how far from where it is (in frames) the event of its
// kind and size lies that `dropouts` reported within `within` of it; none
// where there is no such event. `back`: the loop's round trip.
std::vector<std::optional<double>> placements(
    const QJsonArray &events, const std::vector<LoopSpan> &spans, double back,
    double within) {
  std::vector<std::optional<double>> offs;
  for (const LoopSpan &span : spans) {
    const double at = double(span.frame) + back;
    const char *kind = span.kind == SpanKind::dropped    ? "dropped"
                       : span.kind == SpanKind::repeated ? "added"
                       : span.kind == SpanKind::zeroed   ? "silenced"
                                                         : "pop";
    const double sizeWithin = span.kind == SpanKind::zeroed ? 2.0 : 0.0;
    std::optional<double> off;
    for (const QJsonValue e : events)
      if (std::fabs(e["frame"].toDouble() - at) <= within &&
          e["kind"].toString() == kind &&
          std::fabs(e["frames"].toDouble() - double(span.frames)) <=
              sizeWithin) {
        off = e["frame"].toDouble() - at;
        break;
      }
    offs.push_back(off);
  }
  return offs;
}

// Spans at chosen frames of the loop's output, counted from the first sound
// through it: each found within a buffer of where it is, sized and of its
// kind.
TEST(ProbeOnJack, DropoutsFindEachSpanTheLoopMakes) {
  JackServerProcess server({.rate = int(kRate), .period = kPeriod});
  ASSERT_TRUE(server.ready());
  const std::vector<LoopSpan> spans = {{SpanKind::dropped, 24000, 768},
                                       {SpanKind::dropped, 48000, 1536},
                                       {SpanKind::repeated, 72000, 512},
                                       {SpanKind::zeroed, 96000, 2048},
                                       {SpanKind::dropped, 120000, 1}};
  JackLoopClient loop("loop", {.delayFrames = 4096, .spans = spans});
  ASSERT_TRUE(loop.activate());
  const ProbeOutcome run = probeThrough(loop, {"dropouts", "--seconds", "3"},
                                        {"--json", "--max-dropouts", "0"});
  EXPECT_EQ(run.exitCode, 1) << run.err.constData();
  const QJsonObject json = run.json();
  const auto xruns = json["xruns"].toInt();
  const QJsonArray events = dropoutEvents(json, spans.size());
  // The loop's first sound is the probe's output frame 0; it comes back
  // after the loop's delay and the period JACK adds to close the cycle.
  const double back = 4096 + kPeriod;
  // Within a buffer, and a cycle more for each the server missed before.
  const double within = kPeriod * (1.0 + xruns) + 1;
  // Each span found where it is, of its kind and size; an xrun near one
  // may spoil it.
  std::size_t found = 0;
  for (const std::optional<double> &off :
       placements(events, spans, back, within))
    found += off.has_value();
  EXPECT_GE(found + std::size_t(xruns), spans.size())
      << QJsonDocument(events).toJson().constData();
  quorvel::testing::letNotificationsSettle();
}

// A sweep on a JACK server sets the server to each size it takes, in turn,
// and back to the size it had: at each size the figure is the loop's delay
// and that size's period, as jack_delay reads it at the server's own size.
// At the smallest sizes a loaded machine may miss cycles: such a size is a
// failed run that says so, and the sweep goes on.
TEST(ProbeOnJack, ASweepGoesThroughTheServersSizesAndSetsItsOwnBack) {
  JackServerProcess server({.rate = int(kRate), .period = kPeriod});
  ASSERT_TRUE(server.ready());
  JackLoopClient loop("loop", {.delayFrames = 100, .physical = true});
  ASSERT_TRUE(loop.activate());
  const std::optional<double> peer = jackDelayFigure(loop);
  ASSERT_TRUE(peer.has_value()) << "jack_delay gave no figure";
  const double loopDelay = *peer - kPeriod;
  // The list names the sizes the sweep goes through.
  QJsonArray sizes;
  for (int frames = 16; frames <= 4096; frames *= 2) sizes.append(frames);
  const QJsonObject device =
      firstListedDevice(QProcessEnvironment::systemEnvironment());
  EXPECT_EQ(device["buffer"]["sweep"].toArray(), sizes);

  const ProbeOutcome run =
      probeThrough(loop, {"latency", "--sweep"}, {"--csv", "--timeout", "4"});
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(jack_get_buffer_size(loop.handle()), jack_nframes_t(kPeriod));

  const QStringList lines =
      QString::fromUtf8(run.out).split('\n', Qt::SkipEmptyParts);
  ASSERT_FALSE(lines.isEmpty());
  const QStringList header = lines.first().split(',');
  const auto field = [&](const QString &line, const char *name) {
    const qsizetype column = header.indexOf(QString::fromLatin1(name));
    return column < 0 ? QString("<no column>") : line.split(',').value(column);
  };
  // One row a size: the powers of two from 16 to 4096, in order.
  ASSERT_EQ(lines.size(), 1 + 9) << run.out.constData();
  int failed = 0;
  for (int i = 0; i < 9; ++i) {
    const QString &row = lines[i + 1];
    const int frames = 16 << i;
    SCOPED_TRACE(frames);
    EXPECT_EQ(field(row, "buffer").toInt(), frames);
    EXPECT_EQ(field(row, "server_frames_before").toInt(), kPeriod);
    EXPECT_EQ(field(row, "server_frames_restored"), "1");
    if (field(row, "measured_frames").isEmpty()) {
      ++failed;
      EXPECT_LE(frames, 64) << row.toStdString();
      EXPECT_TRUE(row.contains("xruns")) << row.toStdString();
      continue;
    }
    EXPECT_EQ(field(row, "cycle_frames_largest").toInt(), frames);
    EXPECT_NEAR(field(row, "measured_frames").toDouble(), loopDelay + frames,
                0.01);
    std::printf("%5d frames: quorvel-probe %.4f, expected %.3f\n", frames,
                field(row, "measured_frames").toDouble(), loopDelay + frames);
  }
  EXPECT_EQ(run.exitCode, failed == 0 ? 0 : 2) << run.err.constData();
  std::printf("jack_delay %.3f frames at %d; sweep took %.1f s\n", *peer,
              kPeriod, run.seconds);
  quorvel::testing::letNotificationsSettle();
}

// Ctrl+C mid-sweep cancels it: the server is set back to its own size before
// the probe ends, and the output says so.
TEST(ProbeOnJack, ASweepInterruptedSetsTheServersSizeBack) {
  JackServerProcess server({.rate = int(kRate), .period = kPeriod});
  ASSERT_TRUE(server.ready());
  JackLoopClient loop("loop", {.delayFrames = 100, .physical = true});
  ASSERT_TRUE(loop.activate());
  const ProbeOutcome run = probeThrough(
      loop, {"latency", "--sweep"}, {"--json"}, {}, [&](QProcess &probe) {
        // Past the first sizes: the server runs at one not its own.
        ASSERT_TRUE(eventually(
            [&] { return jack_get_buffer_size(loop.handle()) == 64; }));
        ASSERT_EQ(::kill(pid_t(probe.processId()), SIGINT), 0);
      });
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(jack_get_buffer_size(loop.handle()), jack_nframes_t(kPeriod));
  EXPECT_EQ(run.exitCode, 2) << run.err.constData();
  const QJsonObject json = run.json();
  EXPECT_EQ(json["serverBufferSize"]["before"].toInt(), kPeriod);
  EXPECT_TRUE(json["serverBufferSize"]["restored"].toBool())
      << run.out.constData();
  const QJsonArray buffers = json["buffers"].toArray();
  ASSERT_FALSE(buffers.isEmpty());
  EXPECT_LT(buffers.size(), 9);
  EXPECT_EQ(buffers.last()["bufferFrames"].toInt(), 64);
  EXPECT_EQ(buffers.last()["runs"][0]["failure"].toString(), "cancelled");
  quorvel::testing::letNotificationsSettle();
}

// The smallest spans, one frame of each kind, and a click of 0.01 (-40
// dBFS) on one frame, at small, middling and large buffers: each found of
// its kind and size, within a buffer of where it is. Prints how far off.
class DropoutsAtBufferSizes : public testing::TestWithParam<int> {};

TEST_P(DropoutsAtBufferSizes, FindTheSmallestSpansAndAQuietClick) {
  const int period = GetParam();
  JackServerProcess server({.rate = int(kRate), .period = period});
  ASSERT_TRUE(server.ready());
  const std::vector<LoopSpan> spans = {{SpanKind::dropped, 24000, 1},
                                       {SpanKind::repeated, 48000, 1},
                                       {SpanKind::zeroed, 72000, 1},
                                       {SpanKind::clicked, 96000, 0, 0.01f}};
  constexpr std::size_t kDelay = 2048;
  JackLoopClient loop("loop", {.delayFrames = kDelay, .spans = spans});
  ASSERT_TRUE(loop.activate());
  const ProbeOutcome run = probeThrough(
      loop, {"dropouts", "--seconds", "3"},
      {"--json", "--buffer", QString::number(period), "--max-dropouts", "0"});
  EXPECT_EQ(run.exitCode, 1) << run.err.constData();
  const QJsonObject json = run.json();
  const auto xruns = json["xruns"].toInt();
  const QJsonArray events = dropoutEvents(json, spans.size());
  const std::vector<std::optional<double>> offs = placements(
      events, spans, double(kDelay + period), period * (1.0 + xruns) + 1);
  std::size_t found = 0;
  std::printf("%d frames, %d xruns: placed off by", period, int(xruns));
  for (const std::optional<double> &off : offs) {
    found += off.has_value();
    if (off)
      std::printf(" %+.0f", *off);
    else
      std::printf(" (not found)");
  }
  std::printf(" frames (dropped 1, added 1, silenced 1, click 0.01)\n");
  EXPECT_GE(found + std::size_t(xruns), spans.size())
      << QJsonDocument(events).toJson().constData();
  quorvel::testing::letNotificationsSettle();
}

INSTANTIATE_TEST_SUITE_P(Buffers, DropoutsAtBufferSizes,
                         testing::Values(64, 256, 1024));

}  // namespace
}  // namespace probe_test
