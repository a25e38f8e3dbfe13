// The virtual device's cycle, with every channel in use, allocates nothing,
// takes no lock and makes no system call, however long it runs: with its
// defaults, and with a fractional loopback delay (whose filter it designs
// in the first counted cycle), a noise floor, inverted polarity and skipped
// cycles that post xruns.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "AudioThreadProbe.h"
#include "SyscallTrap.h"
#include "VirtualDeviceHarness.h"

namespace quorvel::bassasio::testing {
namespace {

// Plays each loopback input back out, as a relay would; itself clean.
class PassThrough final : public CycleHandler {
 public:
  void processCycle(int frames, const float *const *inputs,
                    float *const *outputs) noexcept override {
    for (int c = 0; c < vd::kOutputCount; ++c) {
      const float *source = inputs[c % vd::kInputCount];
      std::copy_n(source, frames, outputs[c]);
    }
  }
};

struct SettingsCase {
  const char *name;
  std::vector<std::pair<std::string, std::string>> settings;
  unsigned xrunsPer100k;  // skipped cycles in 100,000
};

const SettingsCase kSettingsCases[] = {
    {"Defaults", {}, 0},
    {"MeterTest",
     {{"loopback-delay", "12.37"},
      {"loopback-noise", "-60 dBFS"},
      {"loopback-polarity", "inverted"},
      {"test-skip-cycle-every", "7"}},
     14285},
    {"LongestFractionalDelay", {{"loopback-delay", "1999.99"}}, 0},
    {"Impairments",
     {{"loopback-lowpass", "10000"},
      {"loopback-distortion-a2", "0.001"},
      {"loopback-distortion-a3", "0.001"},
      {"loopback-crosstalk", "-60"},
      {"loopback-noise", "-80 dBFS"},
      {"loopback-polarity", "inverted"}},
     0},
};

class VirtualCycleSafety : public ::testing::TestWithParam<SettingsCase> {
 protected:
  void SetUp() override {
    device.attach(events);
    device.open();
    ASSERT_TRUE(device.start({256, inputs, outputs}, handler));
    device.runCycles(1);  // first touch of every buffer, outside the count
    // Applied between cycles, as the host does; the cycles counted below
    // pick the new values up.
    for (const auto &[id, value] : GetParam().settings)
      ASSERT_EQ(device.applySetting(id, value), SettingApplied::now) << id;
  }

  const InputFlags inputs = allOn<vd::kInputCount>();
  const OutputFlags outputs = allOn<vd::kOutputCount>();
  PassThrough handler;
  testing::RecordedEvents events;
  VirtualDevice device{VirtualPacing::manual};
};

TEST_P(VirtualCycleSafety, AllocatesNothingAndLocksNothing) {
  int ran = 0;
  const rt_probe::Counts counts =
      rt_probe::countDuring([&] { ran = device.runCycles(100'000); });
  EXPECT_EQ(ran, 100'000);
  EXPECT_EQ(counts.heapCalls, 0);
  EXPECT_EQ(counts.mutexLocks, 0);
  EXPECT_EQ(events.xrunCount.load(), GetParam().xrunsPer100k);
}

TEST_P(VirtualCycleSafety, MakesNoSystemCall) {
  const rt_probe::SyscallVerdict verdict = rt_probe::runWithoutSystemCalls(
      [&] { return device.runCycles(10'000) == 10'000; });
  if (!verdict.available) GTEST_SKIP() << verdict.detail;
  EXPECT_TRUE(verdict.clean()) << verdict.detail;
}

INSTANTIATE_TEST_SUITE_P(Settings, VirtualCycleSafety,
                         ::testing::ValuesIn(kSettingsCases),
                         [](const auto &info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace quorvel::bassasio::testing
