// Finds dropped, added and silenced spans and pops in one channel carrying
// a DropoutTone. Each frame is held against the tones as they were last
// seen clean; a frame that departs from them by more than the pop level
// starts a disturbance. Once the tones settle again, their phases against
// the clean ones tell what it was: shifted by whole frames, a span dropped
// or added (the main tone gives the shift modulo its period, the weak tones
// which multiple of the period); in step, a pop, or silenced frames when
// every departing frame was silent. A tone that stays away for
// kLostWindows cycles is signal lost, sized when it comes back (or at
// finish()). Each event carries the input frame it started at.
//
// The main tone's phase is read through notches that take the weak tones
// out, and the weak tones' through one that takes the main tone out, so no
// tone leaks into another's window.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "AppendOnlyLog.h"
#include "DropoutEvent.h"
#include "DropoutTone.h"
#include "Realtime.h"

namespace quorvel::measure {

class DropoutDetector {
 public:
  // A shift of at least this (frames) is a span dropped or added.
  static constexpr double kJumpFrames = 0.5;
  // Consecutive cycles whose main tone agrees this closely (frames), and
  // whose weak tones agree within this part of their cycle, are settled.
  static constexpr double kSettledFrames = 0.1;
  static constexpr double kSettledWeakCycles = 0.1;
  // A clean cycle whose main tone moved less than this becomes the one
  // frames are held against (so a slow drift is followed).
  static constexpr double kDepartFrames = 0.1;
  // A frame this far from the clean tones, over the main tone's level, is
  // disturbed: 0.006 for the 0.5 tone, so a click of 0.01 (-40 dBFS) shows
  // and noise at -60 dBFS (six times less) does not.
  static constexpr double kPopRatio = 0.012;
  static constexpr double kLockLevel = 0.1;
  static constexpr double kLostLevel = 0.05;
  static constexpr int kLostWindows = 8;

  // Before the stream starts: the main tone's period and room for this many
  // events. False for a period DropoutTone refuses.
  bool prepare(std::uint32_t periodFrames, std::size_t eventCapacity = 1024);

  // Before a successful prepare(), ignores its input.
  void analyse(const float* in, std::size_t frames) QUORVEL_NONBLOCKING;

  // Once analyse() runs no more: a disturbance still under way is reported
  // as signal lost until the last frame.
  void finish();

  // Any thread, while analyse runs.
  const AppendOnlyLog<DropoutEvent>& events() const { return events_; }
  bool locked() const { return lockedFlag_.load(std::memory_order_relaxed); }
  std::uint64_t framesAnalysed() const {
    return framesAnalysed_.load(std::memory_order_relaxed);
  }

 private:
  static constexpr std::uint64_t kNone = ~std::uint64_t(0);

  // One cycle's reading of the tones: x = sum of sine * sin + cosine * cos.
  struct Fit {
    std::array<double, kDropoutTones> sine{}, cosine{}, delay{};
    double level = 0;  // the main tone's
  };
  // The frames that departed from the clean tones.
  struct Departures {
    std::uint64_t first = kNone;
    std::uint64_t last = 0;
    double height = 0;
    bool silent = true;  // each of them near zero
    void merge(const Departures& later);
  };
  enum class State { searching, locked, disturbed, lost };

  void listen(double x) QUORVEL_NONBLOCKING;
  Fit endCycle() QUORVEL_NONBLOCKING;
  void judge(const Fit& fit, const Departures& cycle) QUORVEL_NONBLOCKING;
  bool agree(const Fit& a, const Fit& b) const QUORVEL_NONBLOCKING;
  void conclude(const Fit& settled) QUORVEL_NONBLOCKING;
  // The shift since the clean tones, whole frames and fraction; false if
  // the weak tones fit no shift within range.
  bool shiftSince(const Fit& now, double& shift) const QUORVEL_NONBLOCKING;
  void setLocked(bool locked) QUORVEL_NONBLOCKING;
  void takeClean(const Fit& fit) QUORVEL_NONBLOCKING;
  double wrap(double frames, std::uint32_t period) const QUORVEL_NONBLOCKING;

  DropoutCycle cycle_;
  std::int64_t shiftRange_ = 0;
  // The notches: two earlier inputs per section; the main tone's gain
  // through those for the weak tones, the weak tones' through the main's.
  std::array<std::array<double, 2>, kDropoutTones> notchState_{};
  std::array<double, kDropoutTones> notchGain_{};
  std::array<double, kDropoutTones> twoCos_{};  // 2 cos(2 pi / period)
  std::array<std::uint32_t, kDropoutTones> step_{};
  std::array<std::uint32_t, kDropoutTones> notchedStep_{};
  std::uint64_t frame_ = 0;
  std::uint64_t cycleStart_ = 0;
  std::array<double, kDropoutTones> sumSin_{}, sumCos_{};
  Departures cycleDepartures_;

  State state_ = State::searching;
  bool havePrevious_ = false;
  Fit previous_;                                 // the cycle before this one
  Fit clean_;                                    // what frames are held against
  std::array<bool, kDropoutTones> weakHeard_{};  // [0] unused
  double popLevel_ = 0;
  Departures span_;  // of the disturbance under way
  // The end of the silence a disturbance began with, if it did.
  std::uint64_t silenceEnd_ = kNone;
  bool silenceOver_ = false;
  std::uint64_t spanCycles_ = 0;

  AppendOnlyLog<DropoutEvent> events_;
  std::atomic<bool> lockedFlag_{false};
  std::atomic<std::uint64_t> framesAnalysed_{0};
};

}  // namespace quorvel::measure
