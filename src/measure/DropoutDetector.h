// Finds dropped and added spans and pops in one channel carrying a
// DropoutTone, by tracking the tone's phase over one-cycle windows: a phase
// that jumps by more than 0.8 frame and stays there is a span dropped or
// added; a spike in what is left once the tone is notched out, with the
// phase unmoved, is a pop; a tone that falls silent or never settles again
// is signal lost. Each event carries its input frame index.
//
// Where a span is, is taken from the first frame that departs from the tone
// as it was before the jump, by a margin the jump's size implies; a jump
// too small to show there is placed at the start of its windows.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "DropoutEvent.h"
#include "DropoutTone.h"
#include "EventLog.h"
#include "Realtime.h"

namespace quorvel::measure {

class DropoutDetector {
 public:
  static constexpr double kJumpFrames = 0.8;
  // A window this far off the reference starts a possible jump; nearer, it
  // becomes the reference (so a slow drift is followed). Kept small, or a
  // window that holds the end of a jump would move the reference halfway.
  static constexpr double kDepartFrames = 0.1;
  // Consecutive windows this close make the new phase settled.
  static constexpr double kSettledFrames = 0.1;
  // Notch residual over the tone's level (0.04 for the 0.5 tone).
  static constexpr double kPopRatio = 0.08;
  static constexpr double kLockLevel = 0.1;
  static constexpr double kLostLevel = 0.05;
  static constexpr int kMaxUnsettledWindows = 8;

  // Before the stream starts: the tone's period and room for this many
  // events. False for a bad period.
  bool prepare(std::uint32_t periodFrames, std::size_t eventCapacity = 1024);

  // Before a successful prepare(), ignores its input.
  void analyse(const float* in, std::size_t frames) QUORVEL_NONBLOCKING;

  // Any thread, while analyse runs.
  const EventLog<DropoutEvent>& events() const { return events_; }
  bool locked() const { return lockedFlag_.load(std::memory_order_relaxed); }
  std::uint64_t framesAnalysed() const {
    return framesAnalysed_.load(std::memory_order_relaxed);
  }

 private:
  static constexpr int kLevels = 12;  // departure levels, level / 2^(l+1)
  static constexpr std::uint64_t kNone = ~std::uint64_t(0);
  using FirstFrames = std::array<std::uint64_t, kLevels>;

  struct Spike {
    double height = 0;
    std::uint64_t frame = 0;
  };

  void endWindow() QUORVEL_NONBLOCKING;
  void confirmJump(double shift) QUORVEL_NONBLOCKING;
  void resetWindow() QUORVEL_NONBLOCKING;
  double wrap(double frames) const QUORVEL_NONBLOCKING;

  DropoutCycle cycle_;
  double twoCos_ = 0;
  std::uint32_t step_ = 0;
  std::uint64_t frame_ = 0;
  std::uint64_t windowStart_ = 0;

  // This window.
  double sumCos_ = 0, sumSin_ = 0;
  double previous1_ = 0, previous2_ = 0;
  Spike windowSpike_;
  FirstFrames windowFirst_{};

  // The tone as it was before any jump under way.
  bool locked_ = false;
  double referencePhase_ = 0, referenceSin_ = 0, referenceCos_ = 0;
  double referenceLevel_ = 0;
  double smallestLevel_ = 0;
  struct Reference {
    double phase = 0, sine = 0, cosine = 0, level = 0;
  };
  Reference earlierReference_;  // before the latest window moved it
  double unlockedPhase_ = -1;   // previous window's phase while unlocked

  // The window before this one, and a span under way.
  Spike previousSpike_;
  FirstFrames previousFirst_{};
  std::uint64_t previousStart_ = 0;
  bool pending_ = false;
  int pendingWindows_ = 0;
  double lastPhase_ = 0;
  Spike spanSpike_;
  FirstFrames spanFirst_{};
  std::uint64_t spanStart_ = 0;

  EventLog<DropoutEvent> events_;
  std::atomic<bool> lockedFlag_{false};
  std::atomic<std::uint64_t> framesAnalysed_{0};
};

}  // namespace quorvel::measure
