// Built only with RealtimeSanitizer: the measurement's cycles run inside a
// function marked nonblocking, so any allocation, lock or blocking call on
// the path ends the process with the sanitizer's report.
#include <gtest/gtest.h>

#include "MeasureRig.h"

namespace rt_test {
namespace {

TEST(MeasureUnderRealtimeSanitizer, CyclesReportNothing) {
  MeasureRig rig;
  EXPECT_EQ(rig.runCycles(kSettledCycles), kSettledCycles);
  EXPECT_EQ(rig.probe.result().status, quorvel::measure::RoundTripStatus::ok);
}

}  // namespace
}  // namespace rt_test
