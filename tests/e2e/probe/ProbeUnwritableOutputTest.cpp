// Every command of the real quorvel-probe, with results that cannot reach
// standard output (a full device, a closed stdout): exit status 2 and one
// line on stderr that says so, never a silent 0.
#include <gtest/gtest.h>

#include <ostream>

#include "ProbeProcess.h"

namespace probe_test {
namespace {

struct CommandCase {
  const char *name;
  QStringList arguments;
  int statusWhenWritten;  // with a pipe to read it
};

std::ostream &operator<<(std::ostream &out, const CommandCase &c) {
  return out << c.name;
}

const QStringList kLoop = {
    "--device", "Quorvel Virtual Device", "--out", "0", "--in", "4"};

const CommandCase kCommands[] = {
    {"ListText", {"list"}, 0},
    {"ListJson", {"list", "--json"}, 0},
    {"LatencyText",
     QStringList{"latency"} + kLoop + QStringList{"--buffer", "64"}, 0},
    {"LatencyJson", QStringList{"latency", "--json"} + kLoop, 0},
    {"LatencyCsv", QStringList{"latency", "--csv"} + kLoop, 0},
    // A limit exceeded is still the graver status when nothing is written.
    {"LatencyOverTheLimit",
     QStringList{"latency"} + kLoop +
         QStringList{"--set", "loopback-delay=40", "--max-extra", "10"},
     1},
    {"DropoutsJson",
     QStringList{"dropouts", "--json", "--seconds", "1"} + kLoop, 0},
    {"MapText", {"map", "--device", "Quorvel Virtual Device"}, 0},
    {"QualityJson",
     {"quality", "--json", "--device", "Quorvel Virtual Device", "--out", "0",
      "--in", "4"},
     0},
    {"Help", {"--help"}, 0},
    {"Version", {"--version"}, 0},
};

class ProbeUnwritableOutput : public testing::TestWithParam<CommandCase> {};

TEST_P(ProbeUnwritableOutput, IsStatus2WithOneLineWhereAPipeGetsTheResults) {
  const CommandCase &c = GetParam();
  const ProbeOutcome written =
      runProbeWithOutput(c.arguments, StandardOutputTarget::pipe);
  ASSERT_TRUE(written.finished);
  EXPECT_EQ(written.exitCode, c.statusWhenWritten) << written.err.constData();
  EXPECT_FALSE(written.out.isEmpty());

  for (const auto target :
       {StandardOutputTarget::fullDevice, StandardOutputTarget::closed}) {
    const bool full = target == StandardOutputTarget::fullDevice;
    SCOPED_TRACE(full ? "to /dev/full" : "stdout closed");
    const ProbeOutcome lost = runProbeWithOutput(c.arguments, target);
    ASSERT_TRUE(lost.finished);
    EXPECT_EQ(lost.exitCode, 2);
    const QStringList lines = lost.errLines();
    ASSERT_EQ(lines.size(), 1) << lost.err.constData();
    EXPECT_TRUE(lines[0].contains(full ? "could not be written to standard "
                                         "output: No space left on device"
                                       : "standard output is closed"))
        << lines[0].toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, ProbeUnwritableOutput,
                         testing::ValuesIn(kCommands),
                         [](const auto &info) { return info.param.name; });

}  // namespace
}  // namespace probe_test
