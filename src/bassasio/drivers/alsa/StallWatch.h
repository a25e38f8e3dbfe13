// When a device that delivers nothing counts as lost. A device whose
// server is gone or stopped (the jack plug-in's: no call ever fails) stays
// silent for good; a server on a loaded machine pauses now and then for a
// few hundred milliseconds (0.36 s seen under context-switch load) and
// goes on unharmed. The bound is the base one (half a second, or 1.5
// periods) or four times the longest pause this run has come back from,
// whichever is longer, up to kLongest: a quiet device is declared lost
// quickly, a device that has shown long pauses gets the time they take.
// Fixed storage and no calls: used on the cycle thread.
#pragma once

#include <algorithm>
#include <chrono>

namespace quorvel::bassasio::alsa {

class StallWatch {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::nanoseconds kLongest = std::chrono::seconds(2);

  // A new run: nothing delivered yet, no pause seen.
  void restart(std::chrono::nanoseconds base, Clock::time_point now) noexcept {
    base_ = base;
    longestPause_ = {};
    last_ = now;
  }
  // The streams were started again: the wait for the first frames is not
  // a pause the device came back from.
  void resume(Clock::time_point now) noexcept { last_ = now; }
  // Frames moved.
  void delivered(Clock::time_point now) noexcept {
    longestPause_ =
        std::max<std::chrono::nanoseconds>(longestPause_, now - last_);
    last_ = now;
  }
  std::chrono::nanoseconds limit() const noexcept {
    return std::max(base_, std::min(4 * longestPause_, kLongest));
  }
  bool stalled(Clock::time_point now) const noexcept {
    return now - last_ > limit();
  }

 private:
  std::chrono::nanoseconds base_{};
  std::chrono::nanoseconds longestPause_{};
  Clock::time_point last_{};
};

}  // namespace quorvel::bassasio::alsa
