// The probe on a real jackd whose buffer size changes under a run, and whose
// process is stopped (SIGSTOP) mid-sweep and let go on (SIGCONT): each run
// ends with what happened, the next run measures at the new size, and the
// sweep sets the server's own size back once it answers again.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QProcess>
#include <chrono>

#include "JackLoopClient.h"
#include "JackServerProcess.h"
#include "ProbeProcess.h"

namespace probe_test {
namespace {

using quorvel::testing::eventually;
using quorvel::testing::JackLoopClient;
using quorvel::testing::JackServerProcess;

constexpr int kPeriod = 256;
// What no reason may say: the host's own state, not what happened.
const char *const kInternalStates[] = {"no device is initialised",
                                       "reports no sample rate",
                                       "an argument is out of range"};

// The probe on the device's channels that `loop` (physical) closes, or on
// its first ones without a loop; `meanwhile` runs while it does.
ProbeOutcome probeTheLoop(const QStringList &command,
                          const std::function<void(QProcess &)> &meanwhile,
                          const JackLoopClient *loop = nullptr) {
  const QProcessEnvironment environment =
      QProcessEnvironment::systemEnvironment();
  const QJsonObject device = firstListedDevice(environment);
  const int out = loop ? channelNamed(device, "outputs", loop->input()) : 0;
  const int in = loop ? channelNamed(device, "inputs", loop->output()) : 0;
  return runProbeSeen(
      command + QStringList{"--device", device["name"].toString(), "--out",
                            QString::number(out), "--in", QString::number(in),
                            "--json"},
      environment, meanwhile);
}

void expectNoInternalState(const QString &text) {
  for (const char *state : kInternalStates)
    EXPECT_FALSE(text.contains(state)) << text.toStdString();
}

class ProbeJackResets : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server_.ready()); }
  void TearDown() override { quorvel::testing::letNotificationsSettle(); }

  JackServerProcess server_{{.rate = 48000, .period = kPeriod}};
};

// The size changes while the signal is on its way: that run names it, and
// the next starts afresh at the new size.
TEST_F(ProbeJackResets, LatencyRunAfterTheBufferSizeChangedIsAtTheNewSize) {
  JackLoopClient loop("loop", {.delayFrames = 24000, .physical = true});
  ASSERT_TRUE(loop.activate());
  const ProbeOutcome run = probeTheLoop(
      {"latency", "--repeat", "2", "--timeout", "4"},
      [&](QProcess &) {
        ASSERT_TRUE(eventually([&] { return loop.heard(); }));
        jack_set_buffer_size(loop.handle(), 512);
      },
      &loop);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 2) << run.err.constData();
  const QJsonArray runs = run.json()["buffers"][0]["runs"].toArray();
  ASSERT_EQ(runs.size(), 2) << run.out.constData();
  EXPECT_TRUE(runs[0]["failure"].toString().contains(
      "the buffer size changed during the run (256 to 512 frames)"))
      << run.out.constData();
  EXPECT_EQ(runs[1]["cycleFramesAtStart"].toInt(), 512);
  if (runs[1]["xruns"].toInt() == 0) {
    EXPECT_NEAR(runs[1]["measured"]["frames"].toDouble(), 24000 + 512, 0.01)
        << run.out.constData();
  }
}

// Where the dropout detector would see the change as the signal lost and
// pass, the run ends with the reset the device asked for.
TEST_F(ProbeJackResets, DropoutsRunEndsWithTheResetTheSizeChangeAskedFor) {
  JackLoopClient loop("loop", {.delayFrames = 100, .physical = true});
  ASSERT_TRUE(loop.activate());
  const ProbeOutcome run = probeTheLoop(
      {"dropouts", "--seconds", "8"},
      [&](QProcess &) {
        ASSERT_TRUE(eventually([&] { return loop.heard(); }));
        jack_set_buffer_size(loop.handle(), 512);
      },
      &loop);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 2) << run.out.constData();
  const QStringList lines = run.errLines();
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_TRUE(lines.last().contains(
      "the device asked for a reset: buffer size changed"))
      << run.err.constData();
  EXPECT_LT(run.seconds, 8.0);
}

// Stopped at the sweep's second size and let go on once the probe gave that
// run up: the size is set back, and no reason tells the host's own state.
TEST_F(ProbeJackResets, FrozenSweepSetsTheSizeBackAfterTheThaw) {
  QByteArray seen;  // stderr read while it ran
  const ProbeOutcome run =
      probeTheLoop({"latency", "--sweep", "--timeout", "2", "--verbose"},
                   [&](QProcess &probe) {
                     JackLoopClient watcher("watcher", {});
                     ASSERT_TRUE(eventually([&] {
                       return jack_get_buffer_size(watcher.handle()) == 32 &&
                              !watcher.connections("Quorvel:out_1").empty();
                     }));
                     quorvel::testing::letNotificationsSettle();
                     probe.waitForReadyRead(0);
                     probe.readAllStandardError();  // the earlier sizes'
                     server_.freeze();
                     // The probe says it stopped the device it gave up on.
                     const auto until = std::chrono::steady_clock::now() +
                                        std::chrono::seconds(10);
                     while (!seen.contains("stopped") &&
                            std::chrono::steady_clock::now() < until) {
                       probe.waitForReadyRead(100);
                       seen += probe.readAllStandardError();
                     }
                     server_.thaw();
                   });
  ASSERT_TRUE(run.finished);
  EXPECT_TRUE(seen.contains("stopped")) << seen.constData();
  EXPECT_EQ(run.exitCode, 2) << run.err.constData();
  const QJsonObject json = run.json();
  EXPECT_EQ(json["serverBufferSize"]["before"].toInt(), kPeriod);
  EXPECT_TRUE(json["serverBufferSize"]["restored"].toBool())
      << run.out.constData();
  const QJsonArray buffers = json["buffers"].toArray();
  ASSERT_EQ(buffers.size(), 2) << run.out.constData();
  EXPECT_TRUE(buffers[1]["runs"][0]["failure"].toString().contains(
      "server not responding"))
      << run.out.constData();
  expectNoInternalState(QString::fromUtf8(run.out));
  expectNoInternalState(QString::fromUtf8(seen + run.err));
  JackLoopClient after("after", {});
  EXPECT_EQ(jack_get_buffer_size(after.handle()), jack_nframes_t(kPeriod));
}

}  // namespace
}  // namespace probe_test
