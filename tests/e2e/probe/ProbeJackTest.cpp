// The probe on a real jackd (dummy backend) against a loop of known delay
// made by a JACK client, beside what the server's own jack_iodelay reads
// for the same loop: the two figures must agree to a hundredth of a frame.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <chrono>
#include <functional>
#include <optional>

#include "JackLoopClient.h"
#include "JackPeerFigures.h"
#include "JackServerProcess.h"
#include "ProbeProcess.h"

namespace probe_test {
namespace {

using quorvel::testing::eventually;
using quorvel::testing::jackIodelayFigure;
using quorvel::testing::JackLoopClient;
using quorvel::testing::JackServerProcess;

constexpr std::size_t kLoopDelay = 100;

void letNotificationsSettleThenKill(JackServerProcess &server) {
  quorvel::testing::letNotificationsSettle();
  server.kill();
}
// Whether the probe's device runs: its first output port is there and
// wired.
bool probeRuns(const JackLoopClient &watcher) {
  return !watcher.ports("Quorvel:out_1").empty() &&
         !watcher.connections("Quorvel:out_1").empty();
}

struct FrozenRun {
  ProbeOutcome run;
  std::chrono::steady_clock::duration afterFreeze{};  // until the probe ended
};
// Runs the probe and stops the server (SIGSTOP) once the probe's device
// runs and `ready` holds, its notifications settled; thawed once the probe
// ended.
FrozenRun runFreezingTheServer(
    JackServerProcess &server, const QStringList &arguments,
    const std::function<bool(const JackLoopClient &)> &ready) {
  JackLoopClient watcher("watcher", {});
  std::chrono::steady_clock::time_point frozenAt;
  FrozenRun frozen;
  frozen.run =
      runProbe(arguments, QProcessEnvironment::systemEnvironment(), [&] {
        ASSERT_TRUE(
            eventually([&] { return probeRuns(watcher) && ready(watcher); }));
        quorvel::testing::letNotificationsSettle();
        server.freeze();
        frozenAt = std::chrono::steady_clock::now();
      });
  frozen.afterFreeze = std::chrono::steady_clock::now() - frozenAt;
  server.thaw();
  return frozen;
}
constexpr int kPeriod = 256;

TEST(ProbeOnJack, ReadsWhatJackIodelayReadsForTheSameLoop) {
  JackServerProcess server({.rate = 48000, .period = kPeriod});
  ASSERT_TRUE(server.ready());
  JackLoopClient loop("latent-loop", {.delayFrames = kLoopDelay});
  ASSERT_TRUE(loop.activate());

  const std::optional<double> reference = jackIodelayFigure(loop);
  ASSERT_TRUE(reference.has_value()) << "jack_iodelay gave no figure";
  // The loop's own delay, and the one period JACK adds to close a cycle
  // through the graph.
  EXPECT_NEAR(*reference, double(kLoopDelay + kPeriod), 0.01);

  // The server's device is listed first; it carries the server's name.
  const QProcessEnvironment environment =
      QProcessEnvironment::systemEnvironment();
  const ProbeOutcome listing = runProbe({"list", "--json"}, environment);
  ASSERT_EQ(listing.exitCode, 0);
  const QJsonObject device =
      listing.json()["devices"].toArray().first().toObject();
  ASSERT_EQ(device["driver"].toString(), "jack") << listing.out.constData();

  // The probe's ports exist only once it starts: the warm-up keeps it
  // silent while the loop is wired to them.
  const ProbeOutcome run = runProbe(
      {"latency", "--device", device["name"].toString(), "--out", "0", "--in",
       "0", "--warmup", "2", "--json"},
      environment,
      [&] { ASSERT_TRUE(loop.wireBetween("Quorvel:out_1", "Quorvel:in_1")); });
  ASSERT_EQ(run.exitCode, 0) << run.err.constData() << run.out.constData();
  const QJsonObject result = run.json()["buffers"][0]["runs"][0].toObject();
  const double measured = result["measured"].toObject()["frames"].toDouble();
  EXPECT_NEAR(measured, *reference, 0.01);
  EXPECT_EQ(result["polarity"].toString(), "upright");
  RecordProperty("jack_iodelay_frames", std::to_string(*reference));
  RecordProperty("probe_frames", std::to_string(measured));
  std::printf("jack_iodelay %.3f frames, quorvel-probe %.4f frames\n",
              *reference, measured);
  quorvel::testing::letNotificationsSettle();
}

// The server dies while the probe measures (here during its warm-up, the
// device started): the probe says the device was lost and gives status 2.
TEST(ProbeOnJack, AServerThatDiesMidMeasurementIsADeviceLost) {
  JackServerProcess server({.rate = 48000, .period = kPeriod});
  ASSERT_TRUE(server.ready());
  const QProcessEnvironment environment =
      QProcessEnvironment::systemEnvironment();
  JackLoopClient watcher("watcher", {});
  const ProbeOutcome run =
      runProbe({"latency", "--device", "0", "--out", "0", "--in", "0",
                "--warmup", "3", "--json", "--verbose"},
               environment, [&] {
                 // Connected to the hardware ports: the device has started.
                 ASSERT_TRUE(eventually([&] { return probeRuns(watcher); }));
                 letNotificationsSettleThenKill(server);
               });
  EXPECT_EQ(run.exitCode, 2) << run.out.constData();
  const QStringList lines = run.errLines();
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_TRUE(lines.last().contains("the device was lost"))
      << run.err.constData();
  EXPECT_EQ(run.json()["exitStatus"].toInt(), 2);
  quorvel::testing::letNotificationsSettle();
}

// The server freezes (SIGSTOP) while the probe measures: no call waits on
// it past its deadline, and the probe says in one line that the device was
// lost, with status 2.
TEST(ProbeOnJack, AServerFrozenMidMeasurementIsADeviceLostWithinDeadlines) {
  JackServerProcess server({.rate = 48000, .period = kPeriod});
  ASSERT_TRUE(server.ready());
  const auto [run, afterFreeze] = runFreezingTheServer(
      server,
      {"latency", "--device", "0", "--out", "0", "--in", "0", "--warmup", "3"},
      [](const JackLoopClient &) { return true; });
  EXPECT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 2) << run.out.constData();
  const QStringList lines = run.errLines();
  ASSERT_EQ(lines.size(), 1) << run.err.constData();
  EXPECT_TRUE(lines.last().contains("server not responding"))
      << run.err.constData();
  // Lost within a second, stopped within two more.
  EXPECT_LT(afterFreeze, std::chrono::seconds(5));
}

// The server freezes mid-sweep, at a size not its own: the run there is a
// device lost, the sweep ends, and setting the size back meets its
// deadline: the probe says the size is not back, and why, with status 2.
TEST(ProbeOnJack,
     ASweepOnAServerFrozenMidwaySaysTheSizeIsNotBackWithinDeadlines) {
  JackServerProcess server({.rate = 48000, .period = kPeriod});
  ASSERT_TRUE(server.ready());
  const auto [run, afterFreeze] = runFreezingTheServer(
      server,
      {"latency", "--sweep", "--device", "0", "--out", "0", "--in", "0",
       "--json"},
      // Started at the second size.
      [](const JackLoopClient &watcher) {
        return jack_get_buffer_size(watcher.handle()) == 32;
      });
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 2) << run.out.constData();
  const QJsonObject json = run.json();
  EXPECT_EQ(json["serverBufferSize"]["before"].toInt(), kPeriod);
  EXPECT_FALSE(json["serverBufferSize"]["restored"].toBool())
      << run.out.constData();
  EXPECT_FALSE(json["serverBufferSize"]["failure"].toString().isEmpty());
  const QJsonArray buffers = json["buffers"].toArray();
  ASSERT_EQ(buffers.size(), 2) << run.out.constData();
  EXPECT_TRUE(buffers[1]["runs"][0]["failure"].toString().contains(
      "server not responding"))
      << run.out.constData();
  // Lost within a second; the stop and the size's change within their
  // deadlines.
  EXPECT_LT(afterFreeze, std::chrono::seconds(8));
  std::printf("ended %.1f s after the freeze\n",
              std::chrono::duration<double>(afterFreeze).count());
}

TEST(ProbeOnJack, ListingAFrozenServerEndsWithinDeadlinesAndSaysWhy) {
  JackServerProcess server({.rate = 48000, .period = kPeriod});
  ASSERT_TRUE(server.ready());
  server.freeze();
  const ProbeOutcome run =
      runProbe({"list"}, QProcessEnvironment::systemEnvironment(), {}, 20000);
  server.thaw();
  EXPECT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 0) << run.err.constData();
  EXPECT_TRUE(run.out.contains(("JACK (" + server.name() + ")").c_str()))
      << run.out.constData();
  EXPECT_TRUE(run.out.contains("server not responding")) << run.out.constData();
  EXPECT_LT(run.seconds, 5.0);
}

// libjack crashes on a server name of about 265 bytes or more; one that no
// jackd could serve under is refused before libjack sees it.
TEST(ProbeOnJack, ALongServerNameListsNoJackDeviceAndSaysWhy) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("JACK_DEFAULT_SERVER", QString(300, 'q'));
  const ProbeOutcome run = runProbe({"list"}, environment, {}, 20000);
  EXPECT_EQ(run.exitCode, 0) << run.err.constData();
  EXPECT_FALSE(run.out.contains("JACK (")) << run.out.constData();
  EXPECT_TRUE(run.out.contains("Quorvel Virtual Device"));
  ASSERT_EQ(run.errLines().size(), 1) << run.err.constData();
  EXPECT_TRUE(run.errLines().front().startsWith(
      "quorvel-probe: JACK server \"" + QString(40, 'q') +
      "...\" refused: its name has 300 characters, at most "))
      << run.err.constData();
}

}  // namespace
}  // namespace probe_test
