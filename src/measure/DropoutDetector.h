// Finds dropped, added and silenced spans and pops in one channel carrying
// a DropoutTone. Each frame is held against the tones as they were last
// seen clean; a frame that departs from them by more than the threshold
// starts a disturbance. Once the tones settle again, their phases against
// the clean ones tell what it was: shifted by whole frames, a span dropped
// or added (the main tone gives the shift modulo its period, the weak tones
// which multiple of the period); in step, a pop, or silenced frames when
// every departing frame was silent. A tone that stays away for
// kLostWindows cycles is signal lost, sized when it comes back (or at
// finish()). Each event carries the input frame it started at.
//
// Nothing is absolute: the threshold follows the tone's level as it came
// back and the noise floor measured under it (what clean cycles leave once
// the tones are taken out), and the tolerances on the tones' phases follow
// the noise, so a quiet or a noisy loop gives no false events. A loop
// whose clocks drift is followed: the drift is measured from the clean
// cycles and the reference turned frame by frame to match it.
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
#include "Seqlock.h"

namespace quorvel::measure {

// What the detector has learnt of the loop, for the report.
struct DropoutFigures {
  bool locked = false;
  double level = 0;       // the main tone's amplitude at the input
  double noiseFloor = 0;  // RMS of what clean cycles leave
  double threshold = 0;   // a frame departing by more is disturbed
  // The loop's delay grows by this many frames per frame (positive: the
  // capture clock runs fast against the playback clock).
  double drift = 0;
  // The smallest single-frame click that stands out of the noise.
  double smallestClick = 0;
  std::uint64_t driftFrames = 0;  // the span the drift was measured over
  // Non-zero where some weak tone did not come through: sizes are known
  // only modulo this many frames (the main tone's period times those of
  // the weak tones heard).
  std::int64_t moduloFrames = 0;
};

class DropoutDetector {
 public:
  // A shift of at least this (frames) is a span dropped or added.
  static constexpr double kJumpFrames = 0.5;
  // Consecutive cycles whose main tone agrees this closely (frames), and
  // whose weak tones agree within this part of their cycle, are settled;
  // the noise widens both.
  static constexpr double kSettledFrames = 0.1;
  static constexpr double kSettledWeakCycles = 0.1;
  // ... and whose main tone's level agrees within this part of it.
  static constexpr double kSettledLevel = 0.05;
  // A clean cycle whose main tone moved less than this becomes the one
  // frames are held against (so a slow drift is followed).
  static constexpr double kDepartFrames = 0.1;
  // A frame this far from the clean tones, over the main tone's level, is
  // disturbed: 0.006 for the 0.5 tone, so a click of 0.01 (-40 dBFS) shows
  // on a clean loop.
  static constexpr double kPopRatio = 0.012;
  // ... or this many times the noise floor's RMS, whichever is more: noise
  // that never reaches it in a day's run.
  static constexpr double kNoiseFactor = 7.0;
  // Tolerances are this many standard deviations of what noise explains.
  static constexpr double kToleranceDeviations = 6.0;
  // Below this level (-100 dBFS) no tone is followed.
  static constexpr double kFloorLevel = 1e-5;
  // A tone back at less than this part of its clean level is away; it has
  // settled again only at twice that.
  static constexpr double kLostRatio = 0.1;
  static constexpr double kSettleRatio = 0.2;
  static constexpr int kLostWindows = 8;
  // However short the tone's cycle, settled means steady over this many
  // frames, and lost away for this many: a band-limited loop rings for
  // milliseconds after a disturbance.
  static constexpr std::uint32_t kSettleFrames = 600;
  static constexpr std::uint32_t kLostFrames = 4800;

  // Before the stream starts: the main tone's period and room for this many
  // events. False for a period DropoutTone refuses.
  bool prepare(std::uint32_t periodFrames, std::size_t eventCapacity = 1024);
  // Before the stream starts: frames past this many are not analysed (the
  // run's end), so what a stopping device delivers is never judged.
  void limitFrames(std::uint64_t frames) {
    frameLimit_.store(frames, std::memory_order_relaxed);
  }

  // Before a successful prepare(), ignores its input.
  void analyse(const float* in, std::size_t frames) QUORVEL_NONBLOCKING;

  // Once analyse() runs no more: a disturbance still under way is reported
  // as signal lost until the last frame if the tone was away, else as a
  // pop (too late to tell what it was).
  void finish();

  // Any thread, while analyse runs.
  const AppendOnlyLog<DropoutEvent>& events() const { return events_; }
  bool locked() const { return lockedFlag_.load(std::memory_order_relaxed); }
  std::uint64_t framesAnalysed() const {
    return framesAnalysed_.load(std::memory_order_relaxed);
  }
  DropoutFigures figures() const { return figures_.load(); }

 private:
  static constexpr std::uint64_t kNone = ~std::uint64_t(0);

  // One cycle's reading of the tones: x = sum of sine * sin + cosine * cos.
  struct Fit {
    std::array<double, kDropoutTones> sine{}, cosine{}, delay{}, level{};
    std::uint64_t centre = 0;  // twice the cycle's centre frame
    double residual = 0;       // mean square departure from the reference
    bool referenced = false;   // the whole cycle had a reference
  };
  // The frames that departed from the clean tones.
  struct Departures {
    std::uint64_t first = kNone;
    std::uint64_t last = 0;
    bool any = false;  // a frame departed at all
    double height = 0;
    bool silent = true;  // each of them near zero
    // Their power, and what the clean tones would have had there: a span
    // a filter smeared is silent in all but its edges.
    double power = 0;
    double expectedPower = 0;
    std::uint64_t departing = 0, silentFrames = 0;
    bool mostlySilent() const {
      return silent ||
             (silentFrames >= 8 && silentFrames * 5 >= departing * 2 &&
              power <= 0.25 * expectedPower);
    }
    void merge(const Departures& later);
  };
  enum class State { searching, locked, disturbed, lost };

  void listen(double x) QUORVEL_NONBLOCKING;
  Fit endCycle() QUORVEL_NONBLOCKING;
  void judge(const Fit& fit, const Departures& cycle) QUORVEL_NONBLOCKING;
  bool agree(const Fit& a, const Fit& b) const QUORVEL_NONBLOCKING;
  void conclude(const Fit& settled) QUORVEL_NONBLOCKING;
  // The shift since the clean tones, whole frames and fraction; false if
  // the weak tones heard fit no shift within the range they tell apart.
  bool shiftSince(const Fit& now, double& shift) const QUORVEL_NONBLOCKING;
  void setLocked(bool locked) QUORVEL_NONBLOCKING;
  void takeClean(const Fit& fit) QUORVEL_NONBLOCKING;
  void noteDrift(const Fit& fit) QUORVEL_NONBLOCKING;
  // Which weak tones come back clearly enough to count.
  void hearWeakTones(const Fit& fit) QUORVEL_NONBLOCKING;
  void noteFloor(double meanSquare) QUORVEL_NONBLOCKING;
  void publish() QUORVEL_NONBLOCKING;
  double wrap(double frames, std::uint32_t period) const QUORVEL_NONBLOCKING;
  // The standard deviation noise leaves on tone t's delay over one cycle
  // (frames), at the present floor.
  double delaySpread(const Fit& fit, int tone) const QUORVEL_NONBLOCKING;
  double mainTolerance(const Fit& fit) const QUORVEL_NONBLOCKING;
  double weakTolerance(const Fit& fit, int tone) const QUORVEL_NONBLOCKING;
  // The drift followed (frames per frame): only once it is known well.
  double followedDrift() const QUORVEL_NONBLOCKING;
  std::int64_t moduloFrames() const;

  DropoutCycle cycle_;
  std::int64_t shiftRange_ = 0;
  std::atomic<std::uint64_t> frameLimit_{kNone};
  // The notches: two earlier inputs per section; the main tone's gain
  // through those for the weak tones, the weak tones' through the main's,
  // and how much each path raises white noise against its tone.
  std::array<std::array<double, 2>, kDropoutTones> notchState_{};
  std::array<double, kDropoutTones> notchGain_{};
  std::array<double, kDropoutTones> noiseRatio_{};
  std::array<double, kDropoutTones> twoCos_{};  // 2 cos(2 pi / period)
  std::array<std::uint32_t, kDropoutTones> step_{};
  std::array<std::uint32_t, kDropoutTones> notchedStep_{};
  std::uint64_t frame_ = 0;
  std::uint64_t cycleStart_ = 0;
  std::array<double, kDropoutTones> sumSin_{}, sumCos_{};
  double cycleSquares_ = 0;
  bool cycleReferenced_ = false;
  Departures cycleDepartures_;

  // The reference each frame is held against: the clean tones, turned by
  // the drift frame by frame.
  bool haveReference_ = false;
  std::array<double, kDropoutTones> refSine_{}, refCosine_{};
  std::array<double, kDropoutTones> turnSine_{}, turnCosine_{};

  State state_ = State::searching;
  bool havePrevious_ = false;
  Fit previous_;                                 // the cycle before this one
  Fit clean_;                                    // what frames are held against
  std::array<bool, kDropoutTones> weakHeard_{};  // [0] unused
  double popLevel_ = 0;
  double floorSquare_ = 0;
  bool haveFloor_ = false;
  // The drift: delay gained over the frames between consecutive clean
  // cycles.
  double driftDelay_ = 0;
  double driftFrames_ = 0;
  double driftSpread_ = 0;  // the delay's spread at the ends, frames
  Departures span_;         // of the disturbance under way
  // The end of the silence a disturbance began with, if it did.
  std::uint64_t silenceEnd_ = kNone;
  bool silenceOver_ = false;
  std::uint64_t spanCycles_ = 0;
  std::uint64_t agreeingCycles_ = 0;  // in a row, within a disturbance
  std::uint64_t settleCycles_ = 1;    // that make it settled
  std::uint64_t lostCycles_ = kLostWindows;

  AppendOnlyLog<DropoutEvent> events_;
  std::atomic<bool> lockedFlag_{false};
  std::atomic<std::uint64_t> framesAnalysed_{0};
  Seqlock<DropoutFigures> figures_;
};

}  // namespace quorvel::measure
