// The measurement session the probe and the window share, on the virtual
// device on its own clock: a sweep tells each size before and after it is
// measured, a cancel ends the run in progress and starts no other, and a
// device that is not there is refused before anything starts.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "RoundTripSession.h"
#include "Waiting.h"

namespace {

using namespace quorvel::probe;

RoundTripRequest virtualLoop() {
  RoundTripRequest request;
  request.device = "Quorvel Virtual Device";
  request.settings = {{"loopback-delay", "12.37"}};
  request.output = 0;
  request.input = 4;
  return request;
}

TEST(RoundTripSession, ASweepToldSizeBySizeEndsAtACancel) {
  RoundTripRequest request = virtualLoop();
  request.sweep = true;
  std::atomic<bool> cancel{false};
  std::vector<int> started;
  std::vector<std::size_t> measuredCounts;
  std::size_t told = 0;
  RoundTripWatch watch;
  watch.cancel = &cancel;
  watch.starting = [&](int frames, std::size_t index, std::size_t count) {
    EXPECT_EQ(index, started.size());
    started.push_back(frames);
    told = count;
    // The second size starts cancelled: its run must end unmeasured.
    if (index == 1) cancel = true;
  };
  watch.measured = [&](const LatencyReport &report) {
    measuredCounts.push_back(report.buffers.size());
  };
  const RoundTripOutcome outcome = measureRoundTrip(request, watch);

  ASSERT_TRUE(outcome.refused.empty()) << outcome.refused;
  EXPECT_EQ(told, 7u);  // 32 to 2048 frames
  EXPECT_EQ(started, (std::vector<int>{32, 64}));
  EXPECT_EQ(measuredCounts, (std::vector<std::size_t>{1, 2}));
  const std::vector<BufferMeasurement> &buffers = outcome.report.buffers;
  ASSERT_EQ(buffers.size(), 2u);
  ASSERT_EQ(buffers[0].runs.size(), 1u);
  ASSERT_TRUE(buffers[0].runs[0].hasFigure()) << buffers[0].runs[0].failure;
  EXPECT_NEAR(buffers[0].runs[0].extraFrames, 12.37, 0.001);
  ASSERT_EQ(buffers[1].runs.size(), 1u);
  EXPECT_FALSE(buffers[1].runs[0].hasFigure());
  EXPECT_EQ(buffers[1].runs[0].failure, std::string(kCancelled));
}

TEST(RoundTripSession, AFigureAtThePreferredSizeBesideWhatIsReported) {
  const RoundTripOutcome outcome = measureRoundTrip(virtualLoop());
  ASSERT_TRUE(outcome.refused.empty()) << outcome.refused;
  ASSERT_EQ(outcome.report.buffers.size(), 1u);
  const BufferMeasurement &buffer = outcome.report.buffers[0];
  EXPECT_EQ(buffer.frames, outcome.report.device.buffers.preferred);
  ASSERT_EQ(buffer.runs.size(), 1u);
  ASSERT_TRUE(buffer.runs[0].hasFigure()) << buffer.runs[0].failure;
  EXPECT_NEAR(buffer.runs[0].result.frames, buffer.reportedTotal() + 12.37,
              0.001);
}

TEST(RoundTripSession, NoSuchDeviceIsRefusedWithNothingMeasured) {
  RoundTripRequest request = virtualLoop();
  request.device = "No Such Card";
  bool told = false;
  RoundTripWatch watch;
  watch.starting = [&](int, std::size_t, std::size_t) { told = true; };
  const RoundTripOutcome outcome = measureRoundTrip(request, watch);
  EXPECT_EQ(outcome.refused, "no device named 'No Such Card' (see list)");
  EXPECT_TRUE(outcome.report.buffers.empty());
  EXPECT_FALSE(told);
}

}  // namespace
