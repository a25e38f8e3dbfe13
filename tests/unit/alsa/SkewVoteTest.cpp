// The skew of two unlinked streams, from snapshots some of which caught the
// device between serving the two directions.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "SkewVote.h"

namespace quorvel::bassasio::alsa {
namespace {

// `skew` counts only where `decided` is true; the zero in undecided rows is a filler that is not
// compared.
struct VoteCase {
  const char *what;
  std::vector<long> snapshots;
  bool decided;
  long skew;
};

void PrintTo(const VoteCase &c, std::ostream *os) { *os << c.what; }

class SkewVoteTest : public ::testing::TestWithParam<VoteCase> {};

TEST_P(SkewVoteTest, TakesTheValueFiveInSixSnapshotsShow) {
  const VoteCase c = GetParam();
  SkewVote vote;
  for (long s : c.snapshots) vote.add(s);
  // No row expects this value, so a vote that claims a decision without writing the skew fails the
  // comparison.
  long skew = 12345;
  EXPECT_EQ(vote.decided(4, skew), c.decided) << c.what;
  if (c.decided) {
    EXPECT_EQ(skew, c.skew) << c.what;
  }
  EXPECT_EQ(vote.count(), c.snapshots.size());
}

// The rows sit on both sides of the threshold: four equal snapshots of six leave the vote open,
// five of six decide it. Three equal ones are too few, even though they all agree. The sign is
// kept, so -256 and 256 are different values.
INSTANTIATE_TEST_SUITE_P(
    Snapshots, SkewVoteTest,
    ::testing::Values(
        VoteCase{"all aligned", {0, 0, 0, 0, 0, 0}, true, 0},
        VoteCase{"one caught mid-cycle", {0, 0, 256, 0, 0, 0}, true, 0},
        VoteCase{
            "a period apart", {-256, -256, 0, -256, -256, -256}, true, -256},
        VoteCase{"split evenly", {0, 256, 0, 256, 0, 256}, false, 0},
        VoteCase{"two thirds only", {256, 256, 0, 256, 0, 256}, false, 0},
        VoteCase{"just five in six", {256, 256, 0, 256, 256, 256}, true, 256},
        VoteCase{"too few", {0, 0, 0}, false, 0},
        VoteCase{"none", {}, false, 0},
        VoteCase{"many values, one majority",
                 {1, 2, 3, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7},
                 true,
                 7}));

}  // namespace
}  // namespace quorvel::bassasio::alsa
