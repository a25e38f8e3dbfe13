// Settings values as text, shared by the drivers: numbers read and written
// in C-locale decimal, and checked against a number setting's scale.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "SettingText.h"

namespace quorvel::bassasio::drivers {
namespace {

struct ParseCase {
  const char *text;
  // Empty when the text must be refused.
  std::optional<double> value;
};

class ParseDecimal : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseDecimal, ReadsAWholeFiniteNumberOrNothing) {
  const ParseCase c = GetParam();
  EXPECT_EQ(parseDecimal(c.text), c.value) << '"' << c.text << '"';
}

// The whole text has to be the number, so a space on either side, a comma or a leading plus
// refuses it. An exponent is accepted, but 1e999 exceeds the range of a double and gives nothing.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseDecimal,
    ::testing::Values(
        ParseCase{"12.37", 12.37}, ParseCase{"0", 0.0}, ParseCase{"-1.5", -1.5},
        ParseCase{"2000", 2000.0}, ParseCase{"1e3", 1000.0},
        ParseCase{"", std::nullopt}, ParseCase{"12,37", std::nullopt},
        ParseCase{" 1", std::nullopt}, ParseCase{"1 ", std::nullopt},
        ParseCase{"+1", std::nullopt}, ParseCase{"nan", std::nullopt},
        ParseCase{"inf", std::nullopt}, ParseCase{"1e999", std::nullopt},
        ParseCase{"abc", std::nullopt}));

// The drivers' sizes and counts.
TEST(ParseWholeNumber, ReadsADecimalWithoutAFraction) {
  EXPECT_EQ(parseWholeNumber("256"), 256);
  // The value decides, not the spelling: a fraction of zero is still whole.
  EXPECT_EQ(parseWholeNumber("256.0"), 256);
  EXPECT_EQ(parseWholeNumber("256.5"), std::nullopt);
  EXPECT_EQ(parseWholeNumber("25x"), std::nullopt);
  EXPECT_EQ(parseWholeNumber(""), std::nullopt);
}

// The second argument is the most decimals to keep; trailing zeros are dropped, so 750.0 with 4
// gives 750.
TEST(FormatDecimal, KeepsTheDecimalsThatCountAndNoSignOnZero) {
  EXPECT_EQ(formatDecimal(12.37, 2), "12.37");
  EXPECT_EQ(formatDecimal(1000.5, 2), "1000.5");
  EXPECT_EQ(formatDecimal(750.0, 4), "750");
  EXPECT_EQ(formatDecimal(689.0625, 4), "689.0625");
  EXPECT_EQ(formatDecimal(5.33333, 3), "5.333");
  EXPECT_EQ(formatDecimal(10.6666, 3), "10.667");
  // Rounds to zero at two decimals, where plain formatting would leave "-0.00".
  EXPECT_EQ(formatDecimal(-0.0001, 2), "0");
  EXPECT_EQ(formatDecimal(-2.5, 1), "-2.5");
  EXPECT_EQ(formatDecimal(1234567.0, 0), "1234567");
}

TEST(IsOnScale, TakesMultiplesOfTheStepWithinTheRange) {
  // 0.01 has no exact binary form, so the check has to tolerate rounding, yet still refuse 12.375,
  // which is 1237.5 steps.
  EXPECT_TRUE(isOnScale(12.37, 0.0, 2000.0, 0.01));
  EXPECT_TRUE(isOnScale(1999.99, 0.0, 2000.0, 0.01));
  EXPECT_TRUE(isOnScale(0.0, 0.0, 2000.0, 0.01));
  EXPECT_TRUE(isOnScale(2000.0, 0.0, 2000.0, 0.01));
  EXPECT_FALSE(isOnScale(12.375, 0.0, 2000.0, 0.01));
  EXPECT_FALSE(isOnScale(2000.01, 0.0, 2000.0, 0.01));
  EXPECT_FALSE(isOnScale(-0.01, 0.0, 2000.0, 0.01));
  // 7 is three steps of 2 above 1, while 6 would be two and a half.
  EXPECT_TRUE(isOnScale(7.0, 1.0, 9.0, 2.0));
  EXPECT_FALSE(isOnScale(6.0, 1.0, 9.0, 2.0)) << "steps count from minimum";
  EXPECT_TRUE(isOnScale(3.3, 0.0, 10.0, 0.0)) << "no step: any value";
}

}  // namespace
}  // namespace quorvel::bassasio::drivers
