// The probe on a real jackd (dummy backend) against a loop of known delay
// made by a JACK client, beside what the server's own jack_iodelay reads
// for the same loop: the two figures must agree to a hundredth of a frame.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <optional>

#include "JackLoopClient.h"
#include "JackServerProcess.h"
#include "ProbeProcess.h"

namespace probe_test {
namespace {

using quorvel::testing::eventually;
using quorvel::testing::JackLoopClient;
using quorvel::testing::JackServerProcess;

constexpr std::size_t kLoopDelay = 100;

void letNotificationsSettleThenKill(JackServerProcess &server) {
  quorvel::testing::letNotificationsSettle();
  server.kill();
}
constexpr int kPeriod = 256;

// jack_iodelay's steady figure for the loop through `loop`: it prints one
// line a second once it hears its own signal.
std::optional<double> iodelayFigure(JackLoopClient &loop) {
  QProcess iodelay;
  // Line-buffered, so its lines arrive while it runs.
  iodelay.start("stdbuf", {"-oL", "jack_iodelay"});
  if (!iodelay.waitForStarted()) return std::nullopt;
  // Its ports appear before it is active, when jackd still refuses to
  // connect them.
  const bool connected =
      eventually(
          [&] { return loop.connect("jack_delay:out", loop.input()); }) &&
      eventually([&] { return loop.connect(loop.output(), "jack_delay:in"); });
  std::optional<double> figure;
  const QRegularExpression line(
      "([0-9]+\\.[0-9]+) frames +[0-9.]+ ms total roundtrip latency");
  int figures = 0;
  QByteArray text;
  while (connected && figures < 3 && iodelay.waitForReadyRead(10000)) {
    text += iodelay.readAllStandardOutput();
    figures = 0;
    for (auto match = line.globalMatch(QString::fromUtf8(text));
         match.hasNext();) {
      figure = match.next().captured(1).toDouble();
      ++figures;
    }
  }
  iodelay.terminate();
  if (!iodelay.waitForFinished(5000)) {
    iodelay.kill();
    iodelay.waitForFinished();
  }
  return figures >= 3 ? figure : std::nullopt;
}

TEST(ProbeOnJack, ReadsWhatJackIodelayReadsForTheSameLoop) {
  JackServerProcess server({.rate = 48000, .period = kPeriod});
  ASSERT_TRUE(server.ready());
  JackLoopClient loop("latent-loop", {.delayFrames = kLoopDelay});
  ASSERT_TRUE(loop.activate());

  const std::optional<double> reference = iodelayFigure(loop);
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
  const ProbeOutcome run =
      runProbe({"latency", "--device", device["name"].toString(), "--out", "0",
                "--in", "0", "--warmup", "2", "--json"},
               environment, [&] {
                 // Ports appear before their client is active, and jackd
                 // refuses connections to an inactive client's ports.
                 ASSERT_TRUE(eventually([&] {
                   return loop.connect("Quorvel:out_1", loop.input());
                 }));
                 ASSERT_TRUE(eventually([&] {
                   return loop.connect(loop.output(), "Quorvel:in_1");
                 }));
               });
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
                 ASSERT_TRUE(eventually([&] {
                   return !watcher.ports("Quorvel:out_1").empty() &&
                          !watcher.connections("Quorvel:out_1").empty();
                 }));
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

}  // namespace
}  // namespace probe_test
