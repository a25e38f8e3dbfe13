// The deadlines of a clock that paces one cycle per buffer period, as a
// sound card's interrupt would. Deadlines are computed from a base time and
// a frame count, never by adding a rounded period, so they do not drift over
// a long run; a caller that has fallen far behind is resynchronised instead
// of being handed a burst of overdue cycles.
#pragma once

#include <cstdint>

namespace quorvel::bassasio::drivers {

class PacingClock {
 public:
  using Nanoseconds = std::int64_t;

  // How many periods late a cycle may be before the schedule restarts.
  static constexpr int kMaxLagPeriods = 4;

  PacingClock(int framesPerCycle, int sampleRate);

  // The first cycle is due at `now`.
  void restart(Nanoseconds now);

  // The deadline of the cycle after the one just run. If `now` is more
  // than kMaxLagPeriods past that deadline, the schedule restarts at `now`.
  Nanoseconds next(Nanoseconds now);

  Nanoseconds period() const;

 private:
  Nanoseconds deadline() const;

  int framesPerCycle_;
  int sampleRate_;
  Nanoseconds base_ = 0;
  // Frames since base_; base_ moves on by whole seconds so this stays small
  // and frames * 1e9 cannot overflow.
  std::int64_t framesSinceBase_ = 0;
};

}  // namespace quorvel::bassasio::drivers
