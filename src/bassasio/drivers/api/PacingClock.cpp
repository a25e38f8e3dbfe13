/*
 * Turns a running frame count into absolute deadlines, so the rounding of one never carries into
 * the next.
 */
#include "PacingClock.h"

namespace quorvel::bassasio::drivers {

namespace {
constexpr PacingClock::Nanoseconds kSecond = 1'000'000'000;
}

PacingClock::PacingClock(int framesPerCycle, int sampleRate)
    : framesPerCycle_(framesPerCycle), sampleRate_(sampleRate) {}

void PacingClock::restart(Nanoseconds now) {
  base_ = now;
  framesSinceBase_ = 0;
}

PacingClock::Nanoseconds PacingClock::next(Nanoseconds now) {
  framesSinceBase_ += framesPerCycle_;
  // With 512 frames at 48000, the 94th cycle reaches 48128: 128 stay and the base moves on a
  // second.
  while (framesSinceBase_ >= sampleRate_) {
    framesSinceBase_ -= sampleRate_;
    base_ += kSecond;
  }
  // After a restart the deadline equals `now`.
  if (now - deadline() > kMaxLagPeriods * period()) restart(now);
  return deadline();
}

PacingClock::Nanoseconds PacingClock::period() const {
  return framesPerCycle_ * kSecond / sampleRate_;
}

PacingClock::Nanoseconds PacingClock::deadline() const {
  return base_ + framesSinceBase_ * kSecond / sampleRate_;
}

}  // namespace quorvel::bassasio::drivers
