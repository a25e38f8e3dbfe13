// The map's reading of which outputs come back crossed, and how its text
// says so, over maps the test builds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CableMap.h"
#include "MapOutput.h"

namespace probe_test {
namespace {

using namespace quorvel::probe;

// Outputs 0.. each reaching the inputs listed (none: an empty list).
std::vector<OutputReach> reaching(const std::vector<std::vector<int>> &inputs) {
  std::vector<OutputReach> outputs;
  for (std::size_t o = 0; o < inputs.size(); ++o) {
    OutputReach reach;
    reach.output = int(o);
    for (int input : inputs[o]) reach.reached.push_back({input, {}});
    outputs.push_back(reach);
  }
  return outputs;
}

struct CrossCase {
  const char *name;
  std::vector<std::vector<int>> inputs;
  std::vector<std::pair<int, int>> crossed;
};

class CrossedPairs : public testing::TestWithParam<CrossCase> {};

TEST_P(CrossedPairs, AreTheOutputsWhoseInputsComeBackInTheOtherOrder) {
  const CrossCase &c = GetParam();
  std::vector<std::pair<int, int>> found;
  for (const CrossedPair &pair : crossedPairs(reaching(c.inputs)))
    found.emplace_back(pair.first, pair.second);
  EXPECT_EQ(found, c.crossed);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CrossedPairs,
    testing::Values(
        CrossCase{"Straight", {{0}, {1}}, {}},
        CrossCase{"Swapped", {{1}, {0}}, {{0, 1}}},
        CrossCase{"OffsetButInOrder", {{4}, {5}, {}, {}}, {}},
        CrossCase{"ThreeReversed", {{2}, {1}, {0}}, {{0, 1}, {0, 2}, {1, 2}}},
        // A split output, or one reaching nothing, is no pair.
        CrossCase{"SplitAndNowhere", {{1, 0}, {0}, {}}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MapText, SaysWhichOutputsAreCrossed) {
  CableMap map;
  map.device.summary = {0, "cable", "jack"};
  map.device.outputs = {"a", "b", "c"};
  map.device.inputs = {"x", "y"};
  map.outputs = reaching({{}, {1}, {0}});
  map.crossed = crossedPairs(map.outputs);
  const std::string text = mapText(map);
  EXPECT_NE(text.find("output 0 \"a\" -> no input\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("crossed: output 1 -> input 1 and output 2 -> input 0\n"),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace probe_test
