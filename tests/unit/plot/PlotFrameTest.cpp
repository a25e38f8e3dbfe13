// Where values lie in a plot, for every painter alike, and the round steps
// its axes are marked in.
#include <gtest/gtest.h>

#include <cmath>

#include "PlotFrame.h"
#include "RoundTicks.h"

namespace plot_test {
namespace {

using namespace quorvel::plot;

Axis axis(Scale scale, double minimum, double maximum) {
  Axis a;
  a.scale = scale;
  a.minimum = minimum;
  a.maximum = maximum;
  return a;
}

struct FractionCase {
  const char *name;
  Axis axis;
  double value;
  double fraction;  // NaN: nowhere on the axis
};

class FractionAlong : public testing::TestWithParam<FractionCase> {};

TEST_P(FractionAlong, IsZeroAtTheMinimumOneAtTheMaximum) {
  const FractionCase c = GetParam();
  const double f = fractionAlong(c.axis, c.value);
  if (std::isnan(c.fraction))
    EXPECT_FALSE(std::isfinite(f)) << f;
  else
    EXPECT_NEAR(f, c.fraction, 1e-12);
}

const double kNowhere = std::nan("");

INSTANTIATE_TEST_SUITE_P(
    Table, FractionAlong,
    testing::Values(
        FractionCase{"LinearMiddle", axis(Scale::linear, 0, 600), 150, 0.25},
        FractionCase{"LinearOffset", axis(Scale::linear, -10, 10), 5, 0.75},
        FractionCase{"LinearBeyond", axis(Scale::linear, 0, 10), 15, 1.5},
        // Each doubling the same step: 32 and 2048 are 0 and 1, 256 half way.
        FractionCase{"LogDoubling", axis(Scale::logarithmic, 32, 2048), 256,
                     0.5},
        FractionCase{"LogDecade", axis(Scale::logarithmic, 20, 20000), 200,
                     1.0 / 3},
        FractionCase{"LogOfZero", axis(Scale::logarithmic, 20, 20000), 0,
                     kNowhere},
        FractionCase{"LogFromZero", axis(Scale::logarithmic, 0, 100), 10,
                     kNowhere},
        FractionCase{"NoSpan", axis(Scale::linear, 5, 5), 5, kNowhere},
        FractionCase{"Reversed", axis(Scale::linear, 10, 0), 5, kNowhere}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PlotFrame, SpansTheFrameAndMapsTheRightAxisOntoTheSameHeights) {
  Plot plot;
  plot.frame = {90, 60, 780, 460};
  plot.bottom = axis(Scale::logarithmic, 16, 128);
  plot.left = axis(Scale::linear, 0, 600);
  plot.right = axis(Scale::linear, 0, 12.5);  // 600 frames at 48 kHz
  const PlotFrame frame(plot);
  EXPECT_DOUBLE_EQ(frame.x(16), 90);
  EXPECT_DOUBLE_EQ(frame.x(128), 870);
  EXPECT_DOUBLE_EQ(frame.x(32), 90 + 780 / 3.0);
  // Zero on the frame's last row inside, the maximum a height above.
  EXPECT_DOUBLE_EQ(frame.y(0), 519);
  EXPECT_DOUBLE_EQ(frame.y(600), 59);
  for (double ms : {0.0, 2.0, 6.25, 12.5})
    EXPECT_NEAR(frame.y(ms, VerticalAxis::right), frame.y(ms * 48), 1e-9) << ms;
  // Without a right axis its values are read on the left one.
  plot.right.reset();
  EXPECT_DOUBLE_EQ(frame.y(300, VerticalAxis::right), frame.y(300));
}

// True if `step` is 1, 2 or 5 times a power of ten.
bool isRound(double step) {
  const double magnitude = std::pow(10.0, std::floor(std::log10(step)));
  const double factor = step / magnitude;
  for (double round : {1.0, 2.0, 5.0, 10.0})
    if (std::fabs(factor - round) < 1e-9) return true;
  return false;
}

struct StepCase {
  double span;
  double step;  // for about eight steps
  int decimals;
};

class RoundSteps : public testing::TestWithParam<StepCase> {};

TEST_P(RoundSteps, AreOneTwoOrFiveTimesAPowerOfTen) {
  const StepCase c = GetParam();
  EXPECT_DOUBLE_EQ(roundStep(c.span, 8), c.step);
  EXPECT_TRUE(isRound(c.step));
  EXPECT_EQ(decimalsFor(c.step), c.decimals);
  const std::vector<double> ticks = roundTicks(c.span, 8);
  ASSERT_FALSE(ticks.empty());
  EXPECT_EQ(ticks.front(), 0.0);
  EXPECT_LE(ticks.back(), c.span * (1 + 1e-9));
  EXPECT_GT(ticks.back() + c.step, c.span);
  for (std::size_t i = 1; i < ticks.size(); ++i)
    EXPECT_NEAR(ticks[i], double(i) * c.step, c.step * 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RoundSteps,
    testing::Values(StepCase{85.3, 20, 0}, StepCase{80, 10, 0},
                    StepCase{5.33, 1, 0}, StepCase{2.4, 0.5, 1},
                    StepCase{0.7, 0.1, 1}, StepCase{0.07, 0.01, 2},
                    StepCase{1300, 200, 0}, StepCase{13000, 2000, 0},
                    StepCase{33.3, 5, 0}));

TEST(RoundSteps, OfNoSpanAreOne) {
  for (double span : {0.0, -3.0, std::nan("")})
    EXPECT_EQ(roundStep(span, 8), 1) << span;
  EXPECT_EQ(roundStep(10, 0), 1);
}

}  // namespace
}  // namespace plot_test
