// The probe's own text: JSON laid out as it has always been printed, the
// command line's rules, and the numbers it reads and writes.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "JsonText.h"
#include "NumberReading.h"
#include "Text.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace probe_test {
namespace {

using namespace quorvel::probe;

// Pins down the probe's text output and input character by character: shortest numbers, JSON
// layout, fixed decimals, conversion to UTF-8, strict number reading, and the command line's
// parsing, errors and help. Tables of cases drive the number and error tests, one test per row,
// while the others compare whole results in place. The parsing and error tests build a fresh
// CommandLine from exampleLine(), so no parsed state carries over.
struct NumberCase {
  double value;
  const char *text;
};

class ShortestNumber : public testing::TestWithParam<NumberCase> {};

// The shorter of plain and exponent form, plain on a tie, exponents of at
// least two digits.
TEST_P(ShortestNumber, IsTheShorterForm) {
  EXPECT_EQ(shortestNumber(GetParam().value), GetParam().text);
}

// Lengths decide: 1e-4 would be 0.0001, six characters against five for 1e-04. 0.00012345 and
// 1.2345e-04 both take ten, so the plain form wins the tie. The last two rows are the smallest and
// largest positive doubles.
INSTANTIATE_TEST_SUITE_P(
    Table, ShortestNumber,
    testing::Values(
        NumberCase{0.5, "0.5"}, NumberCase{12.37, "12.37"},
        NumberCase{1e-5, "1e-05"}, NumberCase{1.5e-5, "1.5e-05"},
        NumberCase{1e-4, "1e-04"}, NumberCase{0.00012345, "0.00012345"},
        NumberCase{1e16, "1e+16"}, NumberCase{1e300, "1e+300"},
        NumberCase{123456789012345678.0, "123456789012345680"},
        NumberCase{-2.5, "-2.5"}, NumberCase{1.0 / 3, "0.3333333333333333"},
        NumberCase{5e-324, "5e-324"},
        NumberCase{1.7976931348623157e308, "1.7976931348623157e+308"}));

TEST(JsonText, KeysInOrderFourSpacesAndEmptyContainersOpenOnTheirOwnLine) {
  // The keys are given out of order on purpose, as the output sorts them. The string mixes a
  // control character, a quote and a backslash, which need escaping, with a slash and a two-byte
  // UTF-8 character, which pass unchanged.
  const Json document{{"b", Json::array()},
                      {"a", Json::object()},
                      {"c", {1, 2}},
                      {"s", "\x01\"\\/\xc3\xa9\t"}};
  EXPECT_EQ(jsonText(document),
            "{\n"
            "    \"a\": {\n"
            "    },\n"
            "    \"b\": [\n"
            "    ],\n"
            "    \"c\": [\n"
            "        1,\n"
            "        2\n"
            "    ],\n"
            "    \"s\": \"\\u0001\\\"\\\\/\xc3\xa9\\t\"\n"
            "}\n");
}

TEST(JsonText, WholeDoublesUpTo2To53HaveNoPointAndNonFiniteOnesAreNull) {
  // 2 to the 53 is 9007199254740992. Whole values up to there print in full, so 1e15 has all its
  // digits, while 1e16 falls back to the shortest form. Negative zero loses its sign, and infinity
  // becomes null because JSON cannot express it.
  const Json document{{"a", 48000.0},
                      {"b", 9007199254740992.0},
                      {"c", 1e16},
                      {"d", -0.0},
                      {"e", std::numeric_limits<double>::infinity()},
                      {"f", 1e15},
                      {"g", -5}};
  EXPECT_EQ(jsonText(document),
            "{\n    \"a\": 48000,\n    \"b\": 9007199254740992,\n"
            "    \"c\": 1e+16,\n    \"d\": 0,\n    \"e\": null,\n"
            "    \"f\": 1000000000000000,\n    \"g\": -5\n}\n");
}

TEST(Text, FixedRoundsExactTiesAwayFromZeroAndTheRestAsTheyAre) {
  // 0.0625 is exactly 1/16, so three decimals leave a true tie; rounding half to even would give
  // 0.062 here and 2 for 2.5 below.
  EXPECT_EQ(fixedDecimals(0.0625, 3), "0.063");
  EXPECT_EQ(fixedDecimals(-0.0625, 3), "-0.063");
  EXPECT_EQ(fixedDecimals(2.5, 0), "3");
  EXPECT_EQ(fixedDecimals(0.0005, 3), "0.001");  // just above a tie
  // 2.345 has no exact double, so the stored value decides and not the rule for ties.
  EXPECT_EQ(fixedDecimals(2.345, 2), "2.35");
  EXPECT_EQ(fixedDecimals(48000, 0), "48000");
  EXPECT_EQ(generalNumber(-1e9), "-1e+09");
  EXPECT_EQ(generalNumber(1.0 / 3, 12), "0.333333333333");
}

// Names come in the local 8-bit encoding: UTF-8 on Linux, the ANSI code
// page on Windows.
TEST(Text, NamesBecomeUtf8AndUndecodableBytesReplacementCharacters) {
#ifdef _WIN32
  // The bytes below stand for other characters in other code pages.
  if (GetACP() != 1252) GTEST_SKIP() << "the test knows code page 1252 only";
  EXPECT_EQ(localText("Caf\xe9"), "Caf\xc3\xa9");
  EXPECT_EQ(localText("\x80"), "\xE2\x82\xAC");  // the euro sign
#else
  EXPECT_EQ(localText("Caf\xc3\xa9"), "Caf\xc3\xa9");
  // The literal is split because a hex escape takes every hex digit that follows: B would become
  // part of \xff.
  EXPECT_EQ(localText("A\xff"
                      "B"),
            "A\xEF\xBF\xBD"
            "B");
  // A lead byte with nothing after it gives one replacement character.
  EXPECT_EQ(localText("\xc3"), "\xEF\xBF\xBD");
#endif
  // A positive width pads on the left, a negative one on the right, and text that is too long is
  // not cut.
  EXPECT_EQ(padded("ab", 4), "  ab");
  EXPECT_EQ(padded("ab", -4), "ab  ");
  EXPECT_EQ(padded("abcdef", 4), "abcdef");
}

TEST(NumberReading, CLocaleWholeAndFiniteDecimalsOnly) {
  EXPECT_EQ(readWholeNumber(" 12 "), 12);
  EXPECT_EQ(readWholeNumber("-3"), -3);
  EXPECT_EQ(readWholeNumber("+3"), 3);
  // An exponent is refused here even where the value would be whole, and the last entry is too
  // large for a 32-bit int.
  for (const char *bad : {"", "-", "1.0", "2,5", "1e3", "0x10", "99999999999"})
    EXPECT_FALSE(readWholeNumber(bad).has_value()) << bad;
  EXPECT_EQ(readDecimalNumber("2.5"), 2.5);
  EXPECT_EQ(readDecimalNumber(".5"), 0.5);
  EXPECT_EQ(readDecimalNumber("-1e3"), -1000);
  // Several of these would get through strtod, which takes nan, inf and hexadecimal floats; 1e400
  // is beyond the range of a double.
  for (const char *bad : {"", ".", "2,5", "nan", "inf", "1e400", "0x1p3", "1e"})
    EXPECT_FALSE(readDecimalNumber(bad).has_value()) << bad;
}

// Each option has its names, a description and the name of its value; an empty value name marks a
// switch that takes none.
CommandLine exampleLine() {
  return CommandLine({{{"h", "help"}, "Help.", ""},
                      {{"json"}, "JSON.", ""},
                      {{"out"}, "The output.", "O"},
                      {{"set"}, "A setting.", "ID=VALUE"}});
}

TEST(CommandLine, ValuesInEitherFormSingleDashWordsAndTheLastValueCounts) {
  CommandLine line = exampleLine();
  // -json is one word, not a cluster of letters. --out takes -1 as its value despite the dash and
  // is then overridden by 3. -set=b=2 splits at the first equals sign only, and after -- even
  // --help is a plain argument.
  ASSERT_TRUE(line.parse({"latency", "-json", "--out", "-1", "--out=3", "--set",
                          "a=1", "-set=b=2", "--", "--help"}))
      << line.errorText();
  EXPECT_TRUE(line.isSet("json"));
  EXPECT_FALSE(line.isSet("help"));
  EXPECT_EQ(line.value("out"), "3");
  // Where value() gives the last one, values() keeps each in the order given.
  EXPECT_EQ(line.values("set"), (std::vector<std::string>{"a=1", "b=2"}));
  EXPECT_EQ(line.positional(), (std::vector<std::string>{"latency", "--help"}));
}

struct LineError {
  std::vector<std::string> arguments;
  const char *text;
};

class CommandLineRefuses : public testing::TestWithParam<LineError> {};

TEST_P(CommandLineRefuses, WithItsText) {
  CommandLine line = exampleLine();
  EXPECT_FALSE(line.parse(GetParam().arguments));
  EXPECT_EQ(line.errorText(), GetParam().text);
}

// Unknown names are gathered into one message without their dashes, whereas a value error quotes
// the option with the dashes as typed.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineRefuses,
    testing::Values(
        LineError{{"--loud"}, "Unknown option 'loud'."},
        LineError{{"-loud", "--quiet"}, "Unknown options: loud, quiet."},
        LineError{{"--out"}, "Missing value after '--out'."},
        LineError{{"-out"}, "Missing value after '-out'."},
        LineError{{"--json=1"}, "Unexpected value after '--json'."},
        // A value error outranks unknown options.
        LineError{{"--loud", "--json=1"}, "Unexpected value after '--json'."}));

TEST(CommandLine, HelpWrapsDescriptionsAtColumn79UnderThemselves) {
  const CommandLine line({{{"h", "help"}, "Help.", ""},
                          {{"timeout"},
                           "latency: give up on a figure after this long "
                           "(default 10).",
                           "SECONDS"}});
  // The widest option sets the description column: 2 + 19 + 2 = 23 characters. The first line ends
  // at 76 after "(default"; adding " 10)." would make 81, past 79, so the rest moves down,
  // indented by 23. The argument's description lines up with the same column.
  EXPECT_EQ(line.helpText("probe", "Does things.", "command", "what to do"),
            "Usage: probe [options] command\n"
            "Does things.\n"
            "\n"
            "Options:\n"
            "  -h, --help           Help.\n"
            "  --timeout <SECONDS>  latency: give up on a figure after this "
            "long (default\n"
            "                       10).\n"
            "\n"
            "Arguments:\n"
            "  command              what to do\n");
}

}  // namespace
}  // namespace probe_test
