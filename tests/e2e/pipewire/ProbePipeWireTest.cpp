// quorvel-probe, the real program run as a process, under PipeWire's libjack
// on a daemon of the test's own, through a loop client delaying 100 frames:
// a clean run reads what jack_delay reads on the same loop in the same run;
// a run whose quantum is forced from 256 to 512 while it measures names the
// size change and shows both sizes in its JSON.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <chrono>
#include <optional>

#include "JackLoopClient.h"
#include "PeerFigure.h"
#include "PipeWireDaemon.h"
#include "ProbeProcess.h"

namespace {

using probe_test::ProbeOutcome;
using probe_test::runProbe;
using quorvel::testing::eventually;
using quorvel::testing::JackLoopClient;
using quorvel::testing::PipeWireDaemon;

constexpr int kQuantum = 256;  // the daemon's own

struct QuantumCase {
  const char *name;
  int forcedTo;  // while the probe measures; 0: left alone
  int exitCode;
  const char *reason;  // on stderr; empty for a run that passed
};

void PrintTo(const QuantumCase &c, std::ostream *os) { *os << c.name; }

class ProbeOnPipeWire : public testing::TestWithParam<QuantumCase> {};

TEST_P(ProbeOnPipeWire, MeasuresOrNamesTheSizeChange) {
  const QuantumCase &c = GetParam();
  PipeWireDaemon daemon;
  ASSERT_TRUE(daemon.ready()) << daemon.log();
  JackLoopClient loop("loop", {.delayFrames = 100, .spans = {}});
  ASSERT_TRUE(loop.activate());

  std::optional<double> peer;
  if (c.forcedTo == 0) {
    peer = quorvel::testing::peerFigure(
        "jack_delay",
        {"-O", QString::fromStdString(loop.input()), "-I",
         QString::fromStdString(loop.output())},
        QRegularExpression("(-?[0-9]+\\.[0-9]+) frames"), {}, 6);
    ASSERT_TRUE(peer.has_value()) << "jack_delay gave no figure";
  }

  const QProcessEnvironment environment =
      QProcessEnvironment::systemEnvironment();
  const ProbeOutcome listing = runProbe({"list", "--json"}, environment);
  const QJsonObject device =
      listing.json()["devices"].toArray().first().toObject();
  ASSERT_EQ(device["driver"].toString(), "jack") << listing.out.constData();

  // The warm-up keeps the probe silent while the loop is wired to its
  // ports; the signal reaches the loop once it measures.
  const ProbeOutcome run =
      runProbe({"latency", "--device", device["name"].toString(), "--out", "0",
                "--in", "0", "--warmup", "2", "--json"},
               environment, [&] {
                 ASSERT_TRUE(loop.wireBetween("Quorvel:out_1", "Quorvel:in_1"));
                 if (c.forcedTo == 0) return;
                 ASSERT_TRUE(eventually([&] { return loop.heard(); },
                                        std::chrono::seconds(10)));
                 ASSERT_TRUE(daemon.forceQuantum(c.forcedTo));
               });
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, c.exitCode)
      << run.err.constData() << run.out.constData();
  const QJsonObject result = run.json()["buffers"][0]["runs"][0].toObject();
  const QJsonObject cycles = result["cycleFrames"].toObject();
  EXPECT_EQ(cycles["smallest"].toInt(), kQuantum) << run.out.constData();
  EXPECT_EQ(cycles["largest"].toInt(), c.forcedTo ? c.forcedTo : kQuantum)
      << run.out.constData();
  EXPECT_GT(result["framesAnalysed"].toDouble(), 0) << run.out.constData();
  if (peer) {
    // jack_delay prints three decimals.
    EXPECT_NEAR(result["measured"]["frames"].toDouble(), *peer, 0.0015)
        << run.out.constData();
    std::printf("jack_delay %.3f, quorvel-probe %.4f frames\n", *peer,
                result["measured"]["frames"].toDouble());
  } else {
    const QStringList lines = run.errLines();
    ASSERT_EQ(lines.size(), 1) << run.err.constData();
    EXPECT_TRUE(lines.first().contains(c.reason)) << run.err.constData();
  }
  quorvel::testing::letNotificationsSettle();
}

INSTANTIATE_TEST_SUITE_P(
    Quanta, ProbeOnPipeWire,
    testing::Values(QuantumCase{"LeftAlone", 0, 0, ""},
                    QuantumCase{
                        "ForcedTo512MidRun", 512, 2,
                        "the buffer size changed during the run (256 to 512 "
                        "frames)"}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
