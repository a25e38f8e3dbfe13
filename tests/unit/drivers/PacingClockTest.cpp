// The deadlines that pace a driver's cycles in real time, checked on a
// made-up timeline: exact over a long run, resynchronised after a stall.
#include <gtest/gtest.h>

#include "PacingClock.h"

namespace quorvel::bassasio::drivers {
namespace {

using Ns = PacingClock::Nanoseconds;
constexpr Ns kStart = 123'456'789'000;

// The ideal time of cycle n after a restart at `base`.
Ns ideal(Ns base, std::int64_t n, int frames) {
  return base + n * frames * 1'000'000'000 / 48000;
}

class PacingClockDeadlines : public ::testing::TestWithParam<int> {
 protected:
  int frames() const { return GetParam(); }
  PacingClock clock{GetParam(), 48000};
};

TEST_P(PacingClockDeadlines, DoNotDriftOverAnHourOfCyclesOnTime) {
  clock.restart(kStart);
  const std::int64_t cycles = 3600LL * 48000 / frames();
  Ns deadline = kStart;
  int wrong = 0;
  for (std::int64_t n = 1; n <= cycles; ++n) {
    deadline = clock.next(deadline);
    if (deadline != ideal(kStart, n, frames())) ++wrong;
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(deadline, kStart + 3600LL * 1'000'000'000);
}

TEST_P(PacingClockDeadlines, KeepTheScheduleWhenALittleLate) {
  clock.restart(kStart);
  const Ns late = PacingClock::kMaxLagPeriods * clock.period();
  // Running late up to the allowed lag still yields the scheduled times, so
  // the cycles catch up one after another.
  for (std::int64_t n = 1; n <= 10; ++n) {
    EXPECT_EQ(clock.next(ideal(kStart, n, frames()) + late),
              ideal(kStart, n, frames()));
  }
}

TEST_P(PacingClockDeadlines, ResynchroniseRatherThanBurstAfterAStall) {
  clock.restart(kStart);
  clock.next(kStart);
  const Ns stalledUntil = kStart + 1000 * clock.period();
  EXPECT_EQ(clock.next(stalledUntil), stalledUntil);
  for (std::int64_t n = 1; n <= 10; ++n) {
    EXPECT_EQ(clock.next(ideal(stalledUntil, n, frames())),
              ideal(stalledUntil, n, frames()));
  }
}

INSTANTIATE_TEST_SUITE_P(BufferSizes, PacingClockDeadlines,
                         ::testing::Values(64, 256, 2048));

}  // namespace
}  // namespace quorvel::bassasio::drivers
