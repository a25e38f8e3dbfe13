// The skew taken from measurements one after the other, some of which a
// lagging stream shifted for a while.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <utility>
#include <vector>

#include "SteadySkew.h"

namespace quorvel::bassasio::alsa {
namespace {

constexpr std::optional<long> undecided = std::nullopt;

struct SteadyCase {
  const char *what;
  std::vector<std::optional<long>> measurements;
  // The measurement (counted from 1) at which the skew is taken, 0 if none.
  int takenAt;
  long skew;
};

void PrintTo(const SteadyCase &c, std::ostream *os) { *os << c.what; }

class SteadySkewTest : public ::testing::TestWithParam<SteadyCase> {};

TEST_P(SteadySkewTest, TakesASkewOnlyOnceItHeld) {
  const SteadyCase c = GetParam();
  SteadySkew steady;
  int takenAt = 0;
  for (std::size_t m = 0; m < c.measurements.size() && takenAt == 0; ++m) {
    const std::optional<long> measured = c.measurements[m];
    if (steady.add(measured.has_value(), measured.value_or(0)))
      takenAt = int(m) + 1;
  }
  EXPECT_EQ(takenAt, c.takenAt) << c.what;
  if (c.takenAt != 0) {
    EXPECT_EQ(steady.skew(), c.skew) << c.what;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Measurements, SteadySkewTest,
    ::testing::Values(
        SteadyCase{"aligned from the start", {0, 0, 0, 0, 0}, 4, 0},
        SteadyCase{"a period apart", {-256, -256, -256, -256}, 4, -256},
        // Seen on the rig under context-switch load: a lag of the capture
        // that held over two measurements and then went back.
        SteadyCase{"a lag that goes back",
                   {0, undecided, -64, -64, -64, 0, 0, 0, 0},
                   9,
                   0},
        SteadyCase{"a cycle missed for good",
                   {-64, -64, -128, -128, -128, -128},
                   6,
                   -128},
        SteadyCase{"an undecided measurement starts the count again",
                   {0, 0, 0, undecided, 0, 0, 0, 0},
                   8,
                   0},
        SteadyCase{
            "never steady", {0, 64, 0, 64, undecided, 0, 0, 0, 64}, 0, 0},
        SteadyCase{"nothing decided", {undecided, undecided, undecided}, 0, 0},
        SteadyCase{"too few", {0, 0, 0}, 0, 0}));

}  // namespace
}  // namespace quorvel::bassasio::alsa
