// Built only with RealtimeSanitizer: the relay's cycles run inside a
// function marked nonblocking, so any allocation, lock or blocking call on
// the path ends the process with the sanitizer's report.
#include <gtest/gtest.h>

#include <cstdlib>

#include "AsioRelay.h"
#include "LayoutParam.h"
#include "RelayRig.h"

namespace rt_test {
namespace {

constexpr int kCycles = 100000;
constexpr int kSanitizerExitCode = 43;

void *(*volatile g_allocate)(std::size_t) = std::malloc;
void (*volatile g_release)(void *) = std::free;

void allocateWhileMarked() QUORVEL_NONBLOCKING { g_release(g_allocate(16)); }

TEST(RealtimeSanitizer, ReportsAnAllocationInAMarkedFunction) {
  EXPECT_EXIT(allocateWhileMarked(),
              ::testing::ExitedWithCode(kSanitizerExitCode),
              "RealtimeSanitizer");
}

class RelayUnderRealtimeSanitizer
    : public ::testing::TestWithParam<RelayLayout> {};

TEST_P(RelayUnderRealtimeSanitizer, CyclesReportNothing) {
  RelayRig rig(GetParam());
  ASSERT_TRUE(rig.started());
  EXPECT_EQ(rig.runCycles(kCycles), kCycles);
  EXPECT_GT(RmsLeft, 0.0f) << "no audio reached the output";
}

// With the virtual device's meter test settings: a delay filter designed
// in a cycle, noise, and skipped cycles posting xruns to the host.
TEST_P(RelayUnderRealtimeSanitizer, CyclesWithMeterTestSettingsReportNothing) {
  RelayRig rig(GetParam());
  ASSERT_TRUE(rig.started());
  ASSERT_EQ(rig.runCycles(1), 1);
  ASSERT_TRUE(rig.setDeviceSetting("loopback-delay", "12.37"));
  ASSERT_TRUE(rig.setDeviceSetting("loopback-noise", "-60 dBFS"));
  ASSERT_TRUE(rig.setDeviceSetting("test-skip-cycle-every", "5"));
  EXPECT_EQ(rig.runCycles(kCycles), kCycles);
  BASS_ASIO_STATUS status{};
  ASSERT_TRUE(BASS_ASIO_GetStatus(&status));
  EXPECT_EQ(status.xruns, DWORD(kCycles / 5));
}

INSTANTIATE_TEST_SUITE_P(Layouts, RelayUnderRealtimeSanitizer,
                         ::testing::ValuesIn(kBothLayouts), layoutTestName);

}  // namespace
}  // namespace rt_test
