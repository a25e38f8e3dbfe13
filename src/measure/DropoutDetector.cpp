#include "DropoutDetector.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quorvel::measure {
namespace {

void mergeFirst(std::array<std::uint64_t, 12>& into,
                const std::array<std::uint64_t, 12>& later) {
  for (std::size_t l = 0; l < into.size(); ++l)
    into[l] = std::min(into[l], later[l]);
}

// The departure level (of the tone's level / 2^(l+1)) just below the pop
// level.
constexpr int kPopDepartureLevel = 3;
static_assert(1.0 / 16 <= DropoutDetector::kPopRatio &&
              DropoutDetector::kPopRatio < 1.0 / 8);

// A disturbance that leaves the phase where it was is a pop. It is where
// the stream first departed from the tone by about the pop level, which may
// be well before its highest spike (a lost buffer, then the silence it left
// coming back round the loop: the silence can spike higher).
std::uint64_t popFrame(std::uint64_t spikeFrame,
                       const std::array<std::uint64_t, 12>& first) {
  return std::min(spikeFrame, first[kPopDepartureLevel]);
}

}  // namespace

bool DropoutDetector::prepare(std::uint32_t periodFrames,
                              std::size_t eventCapacity) {
  if (!cycle_.prepare(periodFrames)) return false;
  twoCos_ = 2.0 * std::cos(2.0 * std::numbers::pi / periodFrames);
  step_ = 0;
  frame_ = 0;
  windowStart_ = 0;
  previous1_ = previous2_ = 0;
  locked_ = false;
  unlockedPhase_ = -1;
  pending_ = false;
  previousSpike_ = {};
  previousFirst_.fill(kNone);
  resetWindow();
  events_.prepare(eventCapacity);
  lockedFlag_.store(false, std::memory_order_relaxed);
  framesAnalysed_.store(0, std::memory_order_relaxed);
  return true;
}

void DropoutDetector::resetWindow() QUORVEL_NONBLOCKING {
  sumCos_ = sumSin_ = 0;
  windowSpike_ = {};
  windowFirst_.fill(kNone);
}

double DropoutDetector::wrap(double frames) const QUORVEL_NONBLOCKING {
  const double period = cycle_.period();
  return frames - period * std::floor(frames / period + 0.5);
}

void DropoutDetector::analyse(const float* in,
                              std::size_t frames) QUORVEL_NONBLOCKING {
  if (cycle_.period() == 0) return;  // not prepared
  for (std::size_t i = 0; i < frames; ++i, ++frame_) {
    const double x = in[i];
    const double s = cycle_.sine(step_), c = cycle_.cosine(step_);
    sumSin_ += x * s;
    sumCos_ += x * c;
    // Zero for any sine of this period: what is left is not the tone.
    const double notched = x - twoCos_ * previous1_ + previous2_;
    previous2_ = previous1_;
    previous1_ = x;
    if (locked_) {
      const double spike = std::fabs(notched);
      const double popLevel = kPopRatio * referenceLevel_;
      if (spike > windowSpike_.height) {
        // The frame is the first one over the pop level, if any.
        const bool firstOver =
            spike > popLevel && windowSpike_.height <= popLevel;
        if (firstOver || spike <= popLevel) windowSpike_.frame = frame_;
        windowSpike_.height = spike;
      }
      // How far this frame departs from the tone before any jump.
      const double departure =
          std::fabs(x - (referenceSin_ * s + referenceCos_ * c));
      // From the finest level up, as far as this frame departs.
      double level = smallestLevel_;
      for (int l = kLevels - 1; l >= 0 && departure > level; --l, level *= 2)
        if (windowFirst_[l] == kNone) windowFirst_[l] = frame_;
    }
    if (++step_ == cycle_.period()) {
      step_ = 0;
      endWindow();
      windowStart_ = frame_ + 1;
    }
  }
  framesAnalysed_.store(frame_, std::memory_order_relaxed);
}

void DropoutDetector::endWindow() QUORVEL_NONBLOCKING {
  const double period = cycle_.period();
  const double level = 2.0 * std::hypot(sumCos_, sumSin_) / period;
  // x = A sin(w(n - d)) sums to sumSin = A P/2 cos(wd), sumCos = -A P/2
  // sin(wd).
  double phase =
      std::atan2(-sumCos_, sumSin_) * period / (2.0 * std::numbers::pi);
  if (phase < 0) phase += period;
  const double windowSin = 2.0 * sumSin_ / period;
  const double windowCos = 2.0 * sumCos_ / period;
  const Spike spike = windowSpike_;
  const FirstFrames first = windowFirst_;
  const std::uint64_t start = windowStart_;
  resetWindow();

  auto takeReference = [&] {
    earlierReference_ = {referencePhase_, referenceSin_, referenceCos_,
                         referenceLevel_};
    referencePhase_ = phase;
    referenceSin_ = windowSin;
    referenceCos_ = windowCos;
    referenceLevel_ = level;
    smallestLevel_ = level * std::ldexp(0.5, -(kLevels - 1));
  };

  if (!locked_) {
    // Two whole windows that agree: the tone is there and steady.
    if (level >= kLockLevel && unlockedPhase_ >= 0 &&
        std::fabs(wrap(phase - unlockedPhase_)) < kSettledFrames) {
      locked_ = true;
      lockedFlag_.store(true, std::memory_order_relaxed);
      takeReference();
      earlierReference_ = {phase, windowSin, windowCos, level};
      pending_ = false;
      previousSpike_ = {};
      previousFirst_.fill(kNone);
      previousStart_ = start;
      return;
    }
    unlockedPhase_ = level >= kLockLevel ? phase : -1;
    return;
  }

  if (level < kLostLevel) {
    events_.append({DropoutKind::signalLost, start, 0, level});
    locked_ = false;
    lockedFlag_.store(false, std::memory_order_relaxed);
    unlockedPhase_ = -1;
    return;
  }

  const double departed = wrap(phase - referencePhase_);
  if (!pending_) {
    if (std::fabs(departed) < kDepartFrames) {
      // The window before this one is clean of any jump: its spike is a pop.
      if (previousSpike_.height > kPopRatio * referenceLevel_)
        events_.append({DropoutKind::pop,
                        popFrame(previousSpike_.frame, previousFirst_), 0,
                        previousSpike_.height});
      previousSpike_ = spike;
      previousFirst_ = first;
      previousStart_ = start;
      takeReference();  // follows a slow drift
      return;
    }
    // A jump may have begun in the window before this one, which then
    // moved the reference a little: measure from the one before it.
    referencePhase_ = earlierReference_.phase;
    referenceSin_ = earlierReference_.sine;
    referenceCos_ = earlierReference_.cosine;
    referenceLevel_ = earlierReference_.level;
    smallestLevel_ = referenceLevel_ * std::ldexp(0.5, -(kLevels - 1));
    pending_ = true;
    pendingWindows_ = 1;
    lastPhase_ = phase;
    spanStart_ = previousStart_;
    spanSpike_ = previousSpike_.height >= spike.height ? previousSpike_ : spike;
    spanFirst_ = previousFirst_;
    mergeFirst(spanFirst_, first);
    return;
  }

  if (spike.height > spanSpike_.height) spanSpike_ = spike;
  mergeFirst(spanFirst_, first);
  if (std::fabs(wrap(phase - lastPhase_)) < kSettledFrames) {
    confirmJump(departed);
    pending_ = false;
    previousSpike_ = {};
    previousFirst_.fill(kNone);
    previousStart_ = start;
    takeReference();
    // Nothing before the new phase is worth going back to.
    earlierReference_ = {phase, windowSin, windowCos, level};
    return;
  }
  lastPhase_ = phase;
  if (++pendingWindows_ > kMaxUnsettledWindows) {
    events_.append({DropoutKind::signalLost, spanStart_, 0, level});
    locked_ = false;
    lockedFlag_.store(false, std::memory_order_relaxed);
    unlockedPhase_ = -1;
    pending_ = false;
  }
}

void DropoutDetector::confirmJump(double shift) QUORVEL_NONBLOCKING {
  if (std::fabs(shift) < kJumpFrames) {
    // The phase came back: whatever moved it was a spike, not a span.
    if (spanSpike_.height > kPopRatio * referenceLevel_)
      events_.append({DropoutKind::pop, popFrame(spanSpike_.frame, spanFirst_),
                      0, spanSpike_.height});
    return;
  }
  // After a shift the stream departs from the old tone by up to
  // 2 A |sin(pi shift / P)|; the first frame past half of that is where the
  // span is.
  const double departure =
      referenceLevel_ *
      std::fabs(std::sin(std::numbers::pi * shift / cycle_.period()));
  std::uint64_t frame = spanStart_;
  double level = referenceLevel_ * 0.5;
  for (int l = 0; l < kLevels; ++l, level *= 0.5) {
    if (level <= departure) {
      if (spanFirst_[l] != kNone) frame = spanFirst_[l];
      break;
    }
  }
  const auto frames = std::int64_t(std::llround(std::fabs(shift)));
  // A stream that jumped ahead lost frames: its phase lags less.
  events_.append({shift < 0 ? DropoutKind::dropped : DropoutKind::added, frame,
                  frames, shift});
}

}  // namespace quorvel::measure
