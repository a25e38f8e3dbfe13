// The probe's parts that need no device.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "DeviceCatalog.h"
#include "ExitStatus.h"
#include "LatencyResults.h"
#include "NumberText.h"
#include "ProbeOptions.h"

namespace probe_test {
namespace {

using namespace quorvel::probe;

TEST(BufferRange, PowersOfTwoAcceptsAndSweepsEachOne) {
  // The numbers are the smallest size, the largest, one more size the sweep takes in, and the
  // step. A step of -1 allows powers of two only.
  const BufferRange range{32, 2048, 256, -1};
  EXPECT_EQ(range.sweepSizes(),
            (std::vector<int>{32, 64, 128, 256, 512, 1024, 2048}));
  EXPECT_TRUE(range.accepts(32));
  EXPECT_TRUE(range.accepts(2048));
  // 16 and 4096 are powers of two outside the range; 96 is inside it but no power of two. Both
  // conditions have to hold.
  EXPECT_FALSE(range.accepts(16));
  EXPECT_FALSE(range.accepts(96));
  EXPECT_FALSE(range.accepts(4096));
}

TEST(BufferRange, OneSizeOnlyIsTheWholeSweep) {
  // Equal ends with a step of 0 leave a single size, which the sweep lists once although three of
  // the numbers name it.
  const BufferRange range{256, 256, 256, 0};
  EXPECT_EQ(range.sweepSizes(), std::vector<int>{256});
  EXPECT_TRUE(range.accepts(256));
  EXPECT_FALSE(range.accepts(128));
  EXPECT_EQ(range.describe(), "256 frames only");
}

TEST(BufferRange, AFewStepsAreSweptEach) {
  // Sizes count in steps from the smallest: 192 is 64 + 2 * 64, while 200 is 136 above it and
  // falls between steps. Eight sizes are few enough to sweep one by one.
  const BufferRange range{64, 512, 128, 64};
  EXPECT_EQ(range.sweepSizes(),
            (std::vector<int>{64, 128, 192, 256, 320, 384, 448, 512}));
  EXPECT_TRUE(range.accepts(192));
  EXPECT_FALSE(range.accepts(200));
}

TEST(BufferRange, HundredsOfSizesSweepPowersOfTwoAndTheEnds) {
  // A step of 1 from 48 to 8000 allows 7953 sizes, too many to measure each. The sweep keeps the
  // powers of two in between, both ends and the third number, 300, in rising order.
  const BufferRange steps{48, 8000, 300, 1};
  EXPECT_EQ(steps.sweepSizes(), (std::vector<int>{48, 64, 128, 256, 300, 512,
                                                  1024, 2048, 4096, 8000}));
  // With unequal ends a step of 0 accepts sizes between them freely. 999 is accepted although the
  // sweep skips it, so accepts() must not be answered from the sweep's list.
  const BufferRange any{100, 1000, 300, 0};
  EXPECT_EQ(any.sweepSizes(),
            (std::vector<int>{100, 128, 256, 300, 512, 1000}));
  EXPECT_TRUE(any.accepts(999));
}

TEST(BufferRange, NoSizesForAnEmptyRange) {
  // A range of zeros sweeps nothing rather than a size of 0, and neither does one whose smallest
  // size is above its largest. The extra parentheses are needed because the preprocessor would
  // split the macro's argument at the commas inside the braces.
  EXPECT_TRUE((BufferRange{0, 0, 0, 0}.sweepSizes().empty()));
  EXPECT_TRUE((BufferRange{512, 256, 256, -1}.sweepSizes().empty()));
}

using Arguments = std::vector<std::string>;

// The left side is taken by value, so a shared list such as `loop` stays unchanged and can be
// reused for the next command line.
Arguments operator+(Arguments a, const Arguments &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Puts the program's name first, as in argv, so the tests' own lists begin at the command.
ParsedCommandLine parse(const Arguments &arguments) {
  return parseCommandLine(Arguments{"quorvel-probe"} + arguments);
}

bool has(const std::string &text, const std::string &part) {
  return text.find(part) != std::string::npos;
}

TEST(ProbeOptions, LatencyDefaultsAndEveryValue) {
  const ParsedCommandLine plain =
      parse({"latency", "--device", "Card", "--out", "1", "--in", "2"});
  ASSERT_EQ(plain.outcome, ParsedCommandLine::Outcome::run) << plain.text;
  EXPECT_EQ(plain.options.command, Command::latency);
  EXPECT_EQ(plain.options.device, "Card");
  EXPECT_EQ(plain.options.output, 1);
  EXPECT_EQ(plain.options.input, 2);
  // 0 stands for a --buffer that was not given.
  EXPECT_EQ(plain.options.bufferFrames, 0);
  EXPECT_EQ(plain.options.repeat, 1);
  EXPECT_EQ(plain.options.format, OutputFormat::text);
  // This limit has to be empty and not 0 when left out, since 0 is a limit a user can ask for.
  EXPECT_FALSE(plain.options.maxExtraFrames.has_value());
  EXPECT_EQ(plain.options.warmupSeconds, 0);
  EXPECT_EQ(plain.options.timeoutSeconds, 10);

  // A build without Qt Gui draws no plot and says so.
  const Arguments plot = canPlot() ? Arguments{"--plot", "p.png"} : Arguments{};
  // Where no plot can be drawn `plot` is empty, so the other options are still tested in such a
  // build. The value -2.5 begins with a dash and must be read as a number, not as the next option.
  // --set may be repeated, and its settings keep their order.
  const ParsedCommandLine full =
      parse(Arguments{"latency", "--device", "0", "--out", "0", "--in", "4",
                      "--sweep", "--repeat", "3", "--csv"} +
            plot +
            Arguments{"--max-extra", "-2.5", "--set", "a=1", "--set", "b=x=y",
                      "--warmup", "0.5", "--timeout", "4"});
  ASSERT_EQ(full.outcome, ParsedCommandLine::Outcome::run) << full.text;
  EXPECT_TRUE(full.options.sweep);
  EXPECT_EQ(full.options.repeat, 3);
  EXPECT_EQ(full.options.format, OutputFormat::csv);
  if (canPlot()) {
    EXPECT_EQ(full.options.plotPath, "p.png");
  } else {
    // The same option has to be refused at parsing, before anything is measured for a plot that
    // could not be drawn.
    const ParsedCommandLine refused =
        parse({"latency", "--device", "0", "--out", "0", "--in", "4", "--sweep",
               "--plot", "p.png"});
    EXPECT_EQ(refused.outcome, ParsedCommandLine::Outcome::error);
    EXPECT_EQ(refused.text, "this build of the probe draws no plot");
  }
  ASSERT_TRUE(full.options.maxExtraFrames.has_value());
  EXPECT_EQ(*full.options.maxExtraFrames, -2.5);
  // The size is asserted first because the indexing below does not check its range.
  ASSERT_EQ(full.options.settings.size(), 2u);
  EXPECT_EQ(full.options.settings[0].id, "a");
  EXPECT_EQ(full.options.settings[0].value, "1");
  // Only the first '=' separates: values may hold one.
  EXPECT_EQ(full.options.settings[1].id, "b");
  EXPECT_EQ(full.options.settings[1].value, "x=y");
  EXPECT_EQ(full.options.warmupSeconds, 0.5);
  EXPECT_EQ(full.options.timeoutSeconds, 4);
}

TEST(ProbeOptions, DropoutsTakeSecondsAndALimit) {
  const ParsedCommandLine parsed = parse(
      {"dropouts", "--device", "0", "--out", "0", "--in", "4", "--seconds",
       "2.5", "--buffer", "64", "--max-dropouts", "0", "--json"});
  ASSERT_EQ(parsed.outcome, ParsedCommandLine::Outcome::run) << parsed.text;
  EXPECT_EQ(parsed.options.command, Command::dropouts);
  EXPECT_EQ(parsed.options.seconds, 2.5);
  EXPECT_EQ(parsed.options.bufferFrames, 64);
  // A limit of 0 allows no dropout at all, which differs from having no limit, so its presence is
  // checked apart from its value.
  ASSERT_TRUE(parsed.options.maxDropouts.has_value());
  EXPECT_EQ(*parsed.options.maxDropouts, 0);
  EXPECT_EQ(parsed.options.format, OutputFormat::json);
}

// The dropout tone's frequency and the longest loop latency waits for:
// each its command's only, within its range.
TEST(ProbeOptions, ToneAndLongestLoopBelongToTheirCommands) {
  const Arguments loop = {"--device", "0", "--out", "0", "--in", "4"};
  const ParsedCommandLine tone = parse(Arguments{"dropouts", "--seconds", "1"} +
                                       loop + Arguments{"--tone-hz", "1000"});
  ASSERT_EQ(tone.outcome, ParsedCommandLine::Outcome::run) << tone.text;
  EXPECT_EQ(tone.options.toneHz, 1000);
  // Without the option the tone stays 0. That lies outside the accepted range, so it cannot be
  // mistaken for a frequency the user gave.
  EXPECT_EQ(
      parse(Arguments{"dropouts", "--seconds", "1"} + loop).options.toneHz, 0);
  const ParsedCommandLine longest =
      parse(Arguments{"latency"} + loop + Arguments{"--longest-loop", "10.5"});
  ASSERT_EQ(longest.outcome, ParsedCommandLine::Outcome::run) << longest.text;
  EXPECT_EQ(longest.options.longestLoopSeconds, 10.5);
  struct Refused {
    Arguments arguments;
    const char *reason;
  };
  // The first two rows and the last give an option to the wrong command. The others lie just
  // outside a range, 19 and 20001 Hz or 0 and 61 seconds, or are nan, which a check for too low or
  // too high alone would let through because its comparisons are false.
  for (const Refused &r :
       {Refused{{"latency", "--tone-hz", "1000"}, "--tone-hz"},
        Refused{{"dropouts", "--seconds", "1", "--longest-loop", "2"},
                "--longest-loop"},
        Refused{{"dropouts", "--seconds", "1", "--tone-hz", "19"}, "--tone-hz"},
        Refused{{"dropouts", "--seconds", "1", "--tone-hz", "20001"},
                "--tone-hz"},
        Refused{{"dropouts", "--seconds", "1", "--tone-hz", "nan"},
                "--tone-hz"},
        Refused{{"latency", "--longest-loop", "0"}, "--longest-loop"},
        Refused{{"latency", "--longest-loop", "61"}, "--longest-loop"},
        Refused{{"map", "--device", "0", "--longest-loop", "2"},
                "--longest-loop"}}) {
    // The map row brings its own --device and goes in without channels. The others get the whole
    // loop, so that a missing device or channel is not what gets refused.
    const ParsedCommandLine parsed =
        parse(r.arguments[0] == "map" ? r.arguments : r.arguments + loop);
    EXPECT_EQ(parsed.outcome, ParsedCommandLine::Outcome::error)
        << r.arguments.back();
    // The message must name the option; an error for some other cause would otherwise pass
    // unnoticed.
    EXPECT_TRUE(has(parsed.text, r.reason)) << parsed.text;
  }
}

TEST(ProbeOptions, QualityTakesPairsFiguresLevelsAndLimits) {
  const ParsedCommandLine parsed = parse({"quality",
                                          "--device",
                                          "0",
                                          "--out",
                                          "0,1",
                                          "--in",
                                          "4,5",
                                          "--only",
                                          "thdn,dr,response",
                                          "--level",
                                          "-3",
                                          "--response-level",
                                          "-20",
                                          "--imd-level",
                                          "-6",
                                          "--max-thdn",
                                          "-90",
                                          "--min-dr",
                                          "110",
                                          "--max-deviation",
                                          "0.5",
                                          "--record",
                                          "loop.wav",
                                          "--json"});
  ASSERT_EQ(parsed.outcome, ParsedCommandLine::Outcome::run) << parsed.text;
  const ProbeOptions &o = parsed.options;
  EXPECT_EQ(o.command, Command::quality);
  EXPECT_EQ(o.outputs, (std::vector<int>{0, 1}));
  EXPECT_EQ(o.inputs, (std::vector<int>{4, 5}));
  // --only replaces the full selection instead of adding to it: the three named figures are on and
  // the other four off.
  EXPECT_TRUE(o.selection.thdn && o.selection.dynamicRange &&
              o.selection.response);
  EXPECT_FALSE(o.selection.thd || o.selection.noise || o.selection.imd ||
               o.selection.crosstalk);
  EXPECT_EQ(o.levels.tone, -3);
  EXPECT_EQ(o.levels.response, -20);
  EXPECT_EQ(o.levels.imd, -6);
  EXPECT_EQ(o.qualityLimits.maxThdnDb, -90);
  EXPECT_EQ(o.qualityLimits.minDynamicRangeDb, 110);
  EXPECT_EQ(o.qualityLimits.maxDeviationDb, 0.5);
  EXPECT_EQ(o.recordPath, "loop.wav");

  const ParsedCommandLine plain =
      parse({"quality", "--device", "0", "--out", "0", "--in", "4"});
  ASSERT_EQ(plain.outcome, ParsedCommandLine::Outcome::run) << plain.text;
  EXPECT_EQ(plain.options.outputs, std::vector<int>{0});
  // Without --only crosstalk stays selected even with one loop. Only naming it outright with a
  // single loop is an error, as the table of refusals below shows.
  EXPECT_TRUE(plain.options.selection.crosstalk && plain.options.selection.thd);
  // These defaults differ from the levels given above, so an option that was ignored would show
  // there.
  EXPECT_EQ(plain.options.levels.tone, -1);
  EXPECT_EQ(plain.options.levels.response, -12);
}

TEST(ProbeOptions, QualityRefusesBadPairsFiguresAndLimits) {
  const Arguments loop = {"quality", "--device", "0"};
  // Each row adds its mistake to an otherwise usable command line. A comma at the end counts as an
  // empty entry in both channel and figure lists, and a limit is refused when --only leaves out
  // the figure it applies to.
  const std::vector<std::pair<Arguments, std::string>> table{
      {{"--out", "0,1,2", "--in", "4,5,6"}, "at most two channels"},
      {{"--out", "0,0", "--in", "4,5"}, "names channel 0 twice"},
      {{"--out", "0,", "--in", "4"}, "--out takes a channel or two"},
      {{"--out", "0", "--in", "4,5"}, "as many channels each"},
      {{"--out", "0", "--in", "4", "--only", "thd,"}, "--only takes"},
      {{"--out", "0", "--in", "4", "--only", "noise", "--min-dr", "90"},
       "--min-dr needs dr in --only"},
      {{"--out", "0", "--in", "4", "--level", "1"}, "--level takes"},
      {{"--out", "0", "--in", "4", "--only", "crosstalk"},
       "crosstalk needs two loops"},
      {{"--out", "0", "--in", "4", "--sweep"}, "--sweep is not an option"},
      {{"--out", "0", "--in", "4", "--seconds", "2"},
       "--seconds is not an option"}};
  for (const auto &[arguments, reason] : table) {
    const ParsedCommandLine parsed = parse(loop + arguments);
    EXPECT_EQ(parsed.outcome, ParsedCommandLine::Outcome::error) << reason;
    // Looking for part of the message ties each row to its own reason, as many different mistakes
    // share the error outcome.
    EXPECT_TRUE(has(parsed.text, reason)) << parsed.text;
  }
  // Quality options belong to no other command.
  const ParsedCommandLine latency =
      parse({"latency", "--device", "0", "--out", "0", "--in", "4",
             "--max-thdn", "-9"});
  EXPECT_TRUE(has(latency.text, "--max-thdn is not an option of latency"))
      << latency.text;
}

TEST(ProbeOptions, NumbersAreReadInTheCLocaleAndWhole) {
  const Arguments loop = {"--device", "0", "--out", "0", "--in", "4"};
  // A reader that stopped at the first character it could not use would take 256, 2 and 1 from the
  // first three and carry on with a wrong value. nan and inf are valid spellings of a
  // floating-point number, so they need a refusal of their own. A timeout must be above 0, while a
  // warm-up may be 0.
  for (const Arguments &bad :
       {Arguments{"--buffer", "256.0"}, Arguments{"--buffer", "2,5"},
        Arguments{"--repeat", "1e3"}, Arguments{"--timeout", "0"},
        Arguments{"--warmup", "-1"}, Arguments{"--max-extra", "nan"},
        Arguments{"--timeout", "inf"}}) {
    const ParsedCommandLine parsed = parse(Arguments{"latency"} + loop + bad);
    EXPECT_EQ(parsed.outcome, ParsedCommandLine::Outcome::error)
        << bad[0] << ' ' << bad[1];
    EXPECT_TRUE(has(parsed.text, bad[0])) << parsed.text;
  }
}

TEST(ProbeOptions, HelpSaysChannelsCountFromZero) {
  // Help is asked for without a command or a device, so it must be answered before either is
  // required.
  const ParsedCommandLine help = parse({"--help"});
  ASSERT_EQ(help.outcome, ParsedCommandLine::Outcome::help);
  EXPECT_TRUE(has(help.text, "numbered from 0"));
  EXPECT_TRUE(has(help.text, "--max-dropouts"));
  EXPECT_EQ(parse({"--version"}).outcome, ParsedCommandLine::Outcome::version);
}

TEST(NumberText, CLocaleDecimalsWithoutANegativeZero) {
  EXPECT_EQ(fixed(780.37, 3), "780.370");
  // The sign depends on the rounded value: -0.0004 becomes zero and loses its minus, while -0.0006
  // becomes -0.001 and keeps it.
  EXPECT_EQ(fixed(-0.0004, 3), "0.000");
  EXPECT_EQ(fixed(-0.0006, 3), "-0.001");
  // 0.125 is exact in binary, so this is a real tie; rounding half to even would give 0.12.
  EXPECT_EQ(fixed(0.125, 2), "0.13");  // an exact tie, away from zero
  EXPECT_EQ(signedFixed(12.37, 3), "+12.370");
  EXPECT_EQ(signedFixed(-412, 3), "-412.000");
  // A value that rounds to zero gets no plus sign either.
  EXPECT_EQ(signedFixed(0.0001, 3), "0.000");
  // 20 * log10(0.5) is about -6.02. Full scale gives 0, and silence, whose logarithm has no finite
  // value, is written as -inf.
  EXPECT_EQ(dbfs(0.5), "-6.0");
  EXPECT_EQ(dbfs(1.0), "0.0");
  EXPECT_EQ(dbfs(0.0), "-inf");
}

TEST(Statistics, MeanExtremesAndSampleDeviation) {
  const Statistics s = statisticsOf({1, 2, 3, 4});
  EXPECT_EQ(s.count, 4);
  EXPECT_DOUBLE_EQ(s.mean, 2.5);
  EXPECT_EQ(s.minimum, 1);
  EXPECT_EQ(s.maximum, 4);
  // The squared distances from 2.5 add up to 5 and are divided by one less than the count, 3. A
  // single figure would divide by 0 that way, so its deviation is set to 0.
  EXPECT_NEAR(s.deviation, std::sqrt(5.0 / 3.0), 1e-12);
  EXPECT_EQ(statisticsOf({7}).deviation, 0);
  EXPECT_EQ(statisticsOf({}).count, 0);
  // Three equal figures whose sum rounds up: the mean stays on them.
  const double same = 0.1 * 3 + 200;
  // Dividing a sum that was rounded up can give a mean just above the largest figure. The mean has
  // to stay within the extremes, or a plotted point could lie outside its own spread.
  EXPECT_LE(statisticsOf({same, same, same}).mean, same);
}

TEST(Verdict, CouldNotMeasureOutranksFailOutranksPass) {
  // A verdict built without arguments is a pass, so results can be folded into it one after
  // another with graver().
  const Verdict pass;
  const Verdict fail = Verdict::failed("over");
  const Verdict none = Verdict::couldNotMeasure("silent");
  EXPECT_EQ(graver(pass, fail).reason, "over");
  // Both orders are tried, since the graver verdict must win from either side.
  EXPECT_EQ(graver(fail, none).reason, "silent");
  EXPECT_EQ(graver(none, fail).reason, "silent");
  // Between two of equal weight the first stays, so the reason reported is that of the earliest
  // failure.
  EXPECT_EQ(graver(fail, Verdict::failed("later")).reason, "over");
  // Pass has to be the number 0, the exit status by which a process reports success.
  EXPECT_EQ(int(graver(pass, pass).status), 0);
}

}  // namespace
}  // namespace probe_test
