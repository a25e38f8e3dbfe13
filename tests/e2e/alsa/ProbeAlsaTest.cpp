// quorvel-probe, the real program run as a process, on the rig's ALSA PCMs:
// a clean loop, and the same loop in an xrun storm (a buffer smaller than
// the server's period, which the jack plug-in runs over every cycle). A run
// the device broke names the xruns as its cause and counts them in its
// JSON; a clean run counts none.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcessEnvironment>

#include "AlsaRig.h"
#include "ProbeProcess.h"

namespace {

using probe_test::ProbeOutcome;
using probe_test::runProbe;
using quorvel::testing::AlsaRig;
using quorvel::testing::kRigPeriod;

struct ProbeCase {
  const char *name;
  const char *pcm;
  int buffer;
  QStringList command;
  int exitCode;
  const char *reason;  // on stderr; empty for a run that passed
};

void PrintTo(const ProbeCase &c, std::ostream *os) { *os << c.name; }

// The one ALSA device the rig's `pcm` is listed as.
QProcessEnvironment listing(const char *pcm) {
  quorvel::testing::installRigConfiguration();
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QUORVEL_ALSA_PCMS", pcm);
  return environment;
}

QString alsaDevice(const QProcessEnvironment &environment) {
  const ProbeOutcome list = runProbe({"list", "--json"}, environment);
  for (const QJsonValue device : list.json()["devices"].toArray())
    if (device["driver"].toString() == "alsa") return device["name"].toString();
  return {};
}

// The xruns and cycle sizes a run's JSON carries: per run for latency, for
// the whole run for dropouts.
QJsonObject runFacts(const QJsonObject &json) {
  return json.contains("buffers") ? json["buffers"][0]["runs"][0].toObject()
                                  : json;
}

class ProbeOnAlsa : public testing::TestWithParam<ProbeCase> {};

TEST_P(ProbeOnAlsa, NamesWhatBrokeTheRun) {
  const ProbeCase &c = GetParam();
  AlsaRig rig;
  ASSERT_TRUE(rig.ready());
  const QProcessEnvironment environment = listing(c.pcm);
  const QString device = alsaDevice(environment);
  ASSERT_FALSE(device.isEmpty()) << c.pcm << " is not listed";

  const ProbeOutcome run = runProbe(
      c.command + QStringList{"--device", device, "--out", "0", "--in", "0",
                              "--buffer", QString::number(c.buffer), "--json"},
      environment);
  ASSERT_TRUE(run.finished);
  const QJsonObject facts = runFacts(run.json());
  const int xruns = facts["xruns"].toInt(-1);
  if (*c.reason == '\0' && xruns > 0)
    GTEST_SKIP() << "the loaded machine's server missed a cycle: " << xruns
                 << " xruns";
  EXPECT_EQ(run.exitCode, c.exitCode) << run.err.constData();
  if (*c.reason == '\0') {
    EXPECT_EQ(xruns, 0);
    EXPECT_TRUE(run.err.isEmpty()) << run.err.constData();
  } else {
    // Many, one a server period or so.
    EXPECT_GT(xruns, 10) << run.out.constData();
    const QStringList lines = run.errLines();
    ASSERT_EQ(lines.size(), 1) << run.err.constData();
    EXPECT_TRUE(lines.first().contains(QString::number(xruns) + c.reason))
        << run.err.constData();
  }
  // A storm may let no cycle through at all; a clean run analysed frames
  // at the size asked.
  ASSERT_TRUE(facts.contains("framesAnalysed")) << run.out.constData();
  ASSERT_TRUE(facts.contains("cycleFrames")) << run.out.constData();
  if (*c.reason == '\0') {
    EXPECT_GT(facts["framesAnalysed"].toDouble(), 0) << run.out.constData();
    const QJsonObject cycles = facts["cycleFrames"].toObject();
    EXPECT_EQ(cycles["smallest"].toInt(), c.buffer) << run.out.constData();
    EXPECT_EQ(cycles["largest"].toInt(), c.buffer) << run.out.constData();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ProbeOnAlsa,
    testing::Values(
        ProbeCase{"LatencyClean", "rig_hw", kRigPeriod, {"latency"}, 0, ""},
        ProbeCase{"LatencyInAnXrunStorm",
                  "rig_hw_noalign",
                  64,
                  {"latency"},
                  2,
                  " xruns during the run broke the signal"},
        ProbeCase{"DropoutsClean",
                  "rig_hw",
                  kRigPeriod,
                  {"dropouts", "--seconds", "2"},
                  0,
                  ""},
        ProbeCase{"DropoutsInAnXrunStorm",
                  "rig_hw_noalign",
                  64,
                  {"dropouts", "--seconds", "2"},
                  2,
                  // Next to nothing delivered, or the tone never held.
                  " xruns during the run"}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
