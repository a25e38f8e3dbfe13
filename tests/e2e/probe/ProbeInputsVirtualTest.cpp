// Which inputs the virtual device's outputs come back on, as the real
// quorvel-probe tells it: latency names the input the signal came back on
// when it is not the one asked, and map finds each output's loop. Output 0
// feeds "Loopback Out 1" (input 4), output 1 "Loopback Out 2" (input 5); inputs
// 0 and 1 carry tones, 2 noise and 3 silence, none of which may pass for the
// signal.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <ostream>

#include "ProbeProcess.h"

namespace probe_test {
namespace {

const QString kDevice = "Quorvel Virtual Device";

struct ElsewhereCase {
  int output;
  int input;
  const char *says;
};

void PrintTo(const ElsewhereCase &c, std::ostream *os) {
  *os << "output " << c.output << ", input " << c.input;
}

class ProbeCameBackElsewhere : public testing::TestWithParam<ElsewhereCase> {};

TEST_P(ProbeCameBackElsewhere, SaysWhichInputItCameBackOn) {
  const ElsewhereCase c = GetParam();
  const ProbeOutcome run = runProbe({"latency", "--device", kDevice, "--out",
                                     QString::number(c.output), "--in",
                                     QString::number(c.input), "--json"});
  EXPECT_EQ(run.exitCode, 2);
  ASSERT_EQ(run.errLines().size(), 1) << run.err.constData();
  EXPECT_TRUE(run.errLines()[0].endsWith(c.says)) << run.err.constData();
  const QJsonObject result = run.json()["buffers"][0]["runs"][0].toObject();
  EXPECT_EQ(result["status"].toString(), "no signal");
  EXPECT_EQ(result["failure"].toString(), c.says);
  EXPECT_FALSE(result.contains("measured"));
  // Where it came back, for scripts: the loopback the output feeds, at the
  // fine tone's level (-14 dBFS).
  const QJsonArray cameBack = result["cameBackOn"].toArray();
  ASSERT_EQ(cameBack.size(), 1) << run.out.constData();
  EXPECT_EQ(cameBack[0]["channel"].toInt(), c.output == 0 ? 4 : 5);
  EXPECT_NEAR(cameBack[0]["level"].toDouble(), 0.2, 0.002);
}

TEST(ProbeCameBackElsewhere, CsvNamesTheInputItCameBackOn) {
  const ProbeOutcome run = runProbe(
      {"latency", "--device", kDevice, "--out", "1", "--in", "4", "--csv"});
  EXPECT_EQ(run.exitCode, 2);
  const QStringList lines =
      QString::fromUtf8(run.out).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2) << run.out.constData();
  EXPECT_TRUE(lines[0].endsWith(",came_back_on"));
  EXPECT_TRUE(lines[1].endsWith(",5")) << lines[1].toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProbeCameBackElsewhere,
    testing::Values(
        ElsewhereCase{0, 5, "no signal on input 5; it came back on input 4"},
        ElsewhereCase{1, 4, "no signal on input 4; it came back on input 5"},
        // Silence, a tone and noise beside the loop.
        ElsewhereCase{0, 3, "no signal on input 3; it came back on input 4"},
        ElsewhereCase{1, 0, "no signal on input 0; it came back on input 5"},
        ElsewhereCase{0, 2, "no signal on input 2; it came back on input 4"}));

// An output that comes back nowhere keeps the reason it always had.
TEST(ProbeCameBackElsewhere, AnOutputThatLoopsNowhereLeavesTheInputSilent) {
  const ProbeOutcome run = runProbe(
      {"latency", "--device", kDevice, "--out", "2", "--in", "3", "--json"});
  EXPECT_EQ(run.exitCode, 2);
  ASSERT_EQ(run.errLines().size(), 1) << run.err.constData();
  EXPECT_TRUE(run.errLines()[0].endsWith("no signal: input 3 stayed silent"))
      << run.err.constData();
}

// Every output played in turn, every input heard: the two loopbacks with
// their round trip (the delay the device does not report on top of what it
// reports) and level, the other outputs reaching nothing, nothing crossed.
TEST(ProbeMap, FindsEachLoopbackWithItsRoundTripAndLevel) {
  const ProbeOutcome run =
      runProbe({"map", "--device", kDevice, "--buffer", "64", "--set",
                "loopback-delay=12.37", "--json"});
  ASSERT_EQ(run.exitCode, 0) << run.err.constData();
  const QJsonObject map = run.json();
  EXPECT_EQ(map["bufferFrames"].toInt(), 64);
  const QJsonArray outputs = map["outputs"].toArray();
  ASSERT_EQ(outputs.size(), 4) << run.out.constData();
  const int loopbackOf[] = {4, 5, -1, -1};
  for (int output = 0; output < 4; ++output) {
    const QJsonArray reaches = outputs[output]["reaches"].toArray();
    if (loopbackOf[output] < 0) {
      EXPECT_TRUE(reaches.isEmpty()) << "output " << output;
      continue;
    }
    ASSERT_EQ(reaches.size(), 1) << "output " << output;
    const QJsonObject input = reaches[0].toObject();
    EXPECT_EQ(input["channel"].toInt(), loopbackOf[output]);
    // Reported 64 + 128 frames, and the delay set.
    EXPECT_NEAR(input["measured"]["frames"].toDouble(), 192 + 12.37, 0.001);
    EXPECT_NEAR(input["level"].toDouble(), 0.2, 0.002);
    EXPECT_NEAR(input["gainDb"].toDouble(), 0.0, 0.1);
    EXPECT_EQ(input["polarity"].toString(), "upright");
  }
  EXPECT_TRUE(map["crossed"].toArray().isEmpty());
  EXPECT_EQ(map["exitStatus"].toInt(), 0);
}

TEST(ProbeMap, TextAndCsvGiveALinePerOutputAndInput) {
  const ProbeOutcome text = runProbe({"map", "--device", kDevice});
  ASSERT_EQ(text.exitCode, 0) << text.err.constData();
  const QString shown = QString::fromUtf8(text.out);
  EXPECT_TRUE(shown.contains(
      "output 0 \"Out 1\" -> input 4 \"Loopback Out 1\": 768.000 fr "
      "16.000 ms, -14.0 dBFS (0.0 dB), normal\n"))
      << shown.toStdString();
  EXPECT_TRUE(shown.contains("output 3 \"Out 4\" -> no input\n"));

  const ProbeOutcome csv = runProbe({"map", "--device", kDevice, "--csv"});
  ASSERT_EQ(csv.exitCode, 0) << csv.err.constData();
  const QStringList lines =
      QString::fromUtf8(csv.out).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 5) << csv.out.constData();
  EXPECT_TRUE(lines[0].startsWith("output,output_name,input,input_name,"));
  const QStringList second = lines[2].split(',');
  ASSERT_EQ(second.size(), 13) << lines[2].toStdString();
  EXPECT_EQ(second.mid(0, 5),
            QStringList({"1", "\"Out 2\"", "5", "\"Loopback Out 2\"", "ok"}));
  EXPECT_NEAR(second[5].toDouble(), 768.0, 0.001);
  EXPECT_EQ(second[9], "normal");
  EXPECT_TRUE(lines[4].startsWith("3,\"Out 4\",,,no input,"));
}

struct BadMap {
  const char *name;
  QStringList arguments;
  const char *says;
};

void PrintTo(const BadMap &c, std::ostream *os) { *os << c.name; }

class ProbeMapRefuses : public testing::TestWithParam<BadMap> {};

// One line, status 2, and nothing started.
TEST_P(ProbeMapRefuses, WithOneLineAndStatus2) {
  const BadMap c = GetParam();
  const ProbeOutcome run =
      runProbe(QStringList{"map"} + c.arguments + QStringList{"--verbose"});
  EXPECT_EQ(run.exitCode, 2);
  ASSERT_EQ(run.errLines().size(), 1) << run.err.constData();
  EXPECT_TRUE(run.errLines()[0].contains(c.says)) << run.err.constData();
  EXPECT_FALSE(run.err.contains("started"));
  EXPECT_TRUE(run.out.isEmpty()) << run.out.constData();
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProbeMapRefuses,
    testing::Values(BadMap{"NoDevice", {}, "map needs --device"},
                    BadMap{"UnknownDevice",
                           {"--device", "No Such Card"},
                           "no device named 'No Such Card'"},
                    BadMap{"AnOutputGiven",
                           {"--device", kDevice, "--out", "0"},
                           "--out is not an option of map"},
                    BadMap{"ASweep",
                           {"--device", kDevice, "--sweep"},
                           "--sweep is not an option of map"},
                    BadMap{"ABufferItDoesNotTake",
                           {"--device", kDevice, "--buffer", "100"},
                           "does not take a buffer of 100 frames"},
                    BadMap{"HugeTimeout",
                           {"--device", kDevice, "--timeout", "1e10"},
                           "--timeout takes a number above 0 to 3600"},
                    BadMap{"UnknownSetting",
                           {"--device", kDevice, "--set", "no-such=1"},
                           "refuses setting no-such=1"}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace probe_test
