#include "DropoutDetector.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quorvel::measure {

namespace {

// Frames each path's notches delay its tones by: one per section.
constexpr std::uint32_t kMainDelay = kDropoutWeakTones;
constexpr std::uint32_t kWeakDelay = 1;

// A weak tone counts only if it came back at this part of its played level
// (relative to the main tone): a loop that low-passes may take it away.
constexpr double kWeakHeardRatio = 0.3;
// Frames of the tone itself near zero within a silence.
constexpr std::uint64_t kSilenceGapFrames = 8;
// The weak tones' phases must fit one shift this closely (cycles).
constexpr double kWeakFitCycles = 0.25;

double twoCos(std::uint32_t period) {
  return 2.0 * std::cos(2.0 * std::numbers::pi / period);
}

std::uint32_t stepBack(std::uint32_t step, std::uint32_t by,
                       std::uint32_t period) {
  return (step + period - by % period) % period;
}

std::uint32_t advance(std::uint32_t step, std::uint32_t period) {
  return step + 1 == period ? 0 : step + 1;
}

}  // namespace

void DropoutDetector::Departures::merge(const Departures& later) {
  if (later.first == kNone) return;
  first = std::min(first, later.first);
  last = std::max(last, later.last);
  height = std::max(height, later.height);
  silent = silent && later.silent;
}

bool DropoutDetector::prepare(std::uint32_t periodFrames,
                              std::size_t eventCapacity) {
  if (!cycle_.prepare(periodFrames)) return false;
  shiftRange_ = dropoutShiftRange(periodFrames);
  for (int t = 0; t < kDropoutTones; ++t) twoCos_[t] = twoCos(cycle_.period(t));
  const double mainCos = twoCos_[0];
  notchGain_[0] = 1.0;
  for (int t = 1; t < kDropoutTones; ++t) {
    const double weakCos = twoCos_[t];
    notchGain_[0] *= mainCos - weakCos;
    notchGain_[t] = weakCos - mainCos;
  }
  notchState_ = {};
  step_ = {};
  // Where each path's notches have brought the tones it reads.
  for (int t = 0; t < kDropoutTones; ++t)
    notchedStep_[t] =
        stepBack(0, t == 0 ? kMainDelay : kWeakDelay, cycle_.period(t));
  frame_ = 0;
  cycleStart_ = 0;
  sumSin_ = {};
  sumCos_ = {};
  cycleDepartures_ = {};
  state_ = State::searching;
  havePrevious_ = false;
  previous_ = {};
  clean_ = {};
  weakHeard_ = {};
  popLevel_ = 0;
  span_ = {};
  spanCycles_ = 0;
  events_.prepare(eventCapacity);
  lockedFlag_.store(false, std::memory_order_relaxed);
  framesAnalysed_.store(0, std::memory_order_relaxed);
  return true;
}

double DropoutDetector::wrap(double frames,
                             std::uint32_t period) const QUORVEL_NONBLOCKING {
  return frames - period * std::floor(frames / period + 0.5);
}

void DropoutDetector::analyse(const float* in,
                              std::size_t frames) QUORVEL_NONBLOCKING {
  if (cycle_.period(0) == 0) return;  // not prepared
  for (std::size_t i = 0; i < frames; ++i) listen(in[i]);
  framesAnalysed_.store(frame_, std::memory_order_relaxed);
}

void DropoutDetector::listen(double x) QUORVEL_NONBLOCKING {
  // The main tone through a notch per weak tone; the weak tones through
  // one for the main tone. A section turns a sine s into
  // (2 cos w - 2 cos w_notch) s one frame earlier.
  double main = x;
  for (int t = 1; t < kDropoutTones; ++t) {
    auto& state = notchState_[t];
    const double out = main - twoCos_[t] * state[0] + state[1];
    state[1] = state[0];
    state[0] = main;
    main = out;
  }
  auto& weakState = notchState_[0];
  const double weak = x - twoCos_[0] * weakState[0] + weakState[1];
  weakState[1] = weakState[0];
  weakState[0] = x;

  sumSin_[0] += main * cycle_.sine(0, notchedStep_[0]);
  sumCos_[0] += main * cycle_.cosine(0, notchedStep_[0]);
  for (int t = 1; t < kDropoutTones; ++t) {
    sumSin_[t] += weak * cycle_.sine(t, notchedStep_[t]);
    sumCos_[t] += weak * cycle_.cosine(t, notchedStep_[t]);
  }

  if (state_ != State::searching) {
    double expected = 0;
    for (int t = 0; t < kDropoutTones; ++t)
      expected += clean_.sine[t] * cycle_.sine(t, step_[t]) +
                  clean_.cosine[t] * cycle_.cosine(t, step_[t]);
    const double departure = std::fabs(x - expected);
    if (departure > popLevel_) {
      Departures& d = cycleDepartures_;
      const bool silent = std::fabs(x) <= popLevel_;
      if (d.first == kNone) {
        d.first = frame_;
        if (state_ == State::locked) {  // a disturbance begins
          silenceEnd_ = kNone;
          silenceOver_ = false;
        }
      }
      d.last = frame_;
      d.height = std::max(d.height, departure);
      d.silent = d.silent && silent;
      // A few frames of the tone near zero do not end the silence.
      if (silent && !silenceOver_ &&
          (silenceEnd_ == kNone || frame_ - silenceEnd_ <= kSilenceGapFrames))
        silenceEnd_ = frame_;
      else
        silenceOver_ = true;
    }
  }

  ++frame_;
  for (int t = 0; t < kDropoutTones; ++t) {
    step_[t] = advance(step_[t], cycle_.period(t));
    notchedStep_[t] = advance(notchedStep_[t], cycle_.period(t));
  }
  if (step_[0] == 0) {
    const Fit fit = endCycle();
    const Departures departures = cycleDepartures_;
    cycleDepartures_ = {};
    judge(fit, departures);
    cycleStart_ = frame_;
  }
}

DropoutDetector::Fit DropoutDetector::endCycle() QUORVEL_NONBLOCKING {
  const double frames = cycle_.period(0);
  Fit fit;
  for (int t = 0; t < kDropoutTones; ++t) {
    // x = A sin(w (n - d)) sums to sumSin = A N/2 cos(wd), sumCos = -A N/2
    // sin(wd).
    fit.sine[t] = 2.0 * sumSin_[t] / (notchGain_[t] * frames);
    fit.cosine[t] = 2.0 * sumCos_[t] / (notchGain_[t] * frames);
    const double period = cycle_.period(t);
    double delay = std::atan2(-fit.cosine[t], fit.sine[t]) * period /
                   (2.0 * std::numbers::pi);
    if (delay < 0) delay += period;
    fit.delay[t] = delay;
  }
  fit.level = std::hypot(fit.sine[0], fit.cosine[0]);
  sumSin_ = {};
  sumCos_ = {};
  return fit;
}

bool DropoutDetector::agree(const Fit& a,
                            const Fit& b) const QUORVEL_NONBLOCKING {
  if (std::fabs(wrap(a.delay[0] - b.delay[0], cycle_.period(0))) >=
      kSettledFrames)
    return false;
  for (int t = 1; t < kDropoutTones; ++t) {
    if (!weakHeard_[t]) continue;
    const double period = cycle_.period(t);
    if (std::fabs(wrap(a.delay[t] - b.delay[t], cycle_.period(t))) >=
        kSettledWeakCycles * period)
      return false;
  }
  return true;
}

void DropoutDetector::setLocked(bool locked) QUORVEL_NONBLOCKING {
  lockedFlag_.store(locked, std::memory_order_relaxed);
}

void DropoutDetector::judge(const Fit& fit,
                            const Departures& cycle) QUORVEL_NONBLOCKING {
  switch (state_) {
    case State::searching:
      if (fit.level >= kLockLevel && havePrevious_) {
        // Which weak tones the loop lets through, then whether they hold.
        for (int t = 1; t < kDropoutTones; ++t)
          weakHeard_[t] = std::hypot(fit.sine[t], fit.cosine[t]) >=
                          kWeakHeardRatio * fit.level * kDropoutWeakAmplitude /
                              kDropoutAmplitude;
        if (agree(fit, previous_)) {
          takeClean(fit);
          state_ = State::locked;
          setLocked(true);
        }
      }
      break;
    case State::locked:
      if (cycle.first == kNone && fit.level >= kLostLevel &&
          std::fabs(wrap(fit.delay[0] - clean_.delay[0], cycle_.period(0))) <
              kDepartFrames) {
        takeClean(fit);  // follows a slow drift
        break;
      }
      state_ = State::disturbed;
      span_ = cycle;
      if (span_.first == kNone) span_.first = cycleStart_;
      spanCycles_ = 1;
      break;
    case State::disturbed:
    case State::lost:
      span_.merge(cycle);
      if (fit.level >= kLockLevel && havePrevious_ && agree(fit, previous_)) {
        conclude(fit);
        break;
      }
      ++spanCycles_;
      if (state_ == State::disturbed &&
          (fit.level < kLostLevel || spanCycles_ > kLostWindows)) {
        state_ = State::lost;
        setLocked(false);
      }
      break;
  }
  previous_ = fit;
  havePrevious_ = fit.level >= kLockLevel;
}

void DropoutDetector::takeClean(const Fit& fit) QUORVEL_NONBLOCKING {
  clean_ = fit;
  popLevel_ = kPopRatio * fit.level;
}

bool DropoutDetector::shiftSince(const Fit& now,
                                 double& shift) const QUORVEL_NONBLOCKING {
  const std::uint32_t period = cycle_.period(0);
  const double main = wrap(clean_.delay[0] - now.delay[0], period);
  bool anyHeard = false;
  for (int t = 1; t < kDropoutTones; ++t) anyHeard = anyHeard || weakHeard_[t];
  if (!anyHeard) {  // only modulo the main tone's period
    shift = main;
    return true;
  }
  const std::int64_t turns = shiftRange_ / period + 1;
  double bestMisfit = 1.0;
  for (std::int64_t k = -turns; k <= turns; ++k) {
    const double candidate = main + double(k) * period;
    if (std::fabs(candidate) > double(shiftRange_)) continue;
    double misfit = 0;
    for (int t = 1; t < kDropoutTones; ++t) {
      if (!weakHeard_[t]) continue;
      const std::uint32_t weak = cycle_.period(t);
      const double moved = clean_.delay[t] - now.delay[t];
      misfit =
          std::max(misfit, std::fabs(wrap(candidate - moved, weak)) / weak);
    }
    if (misfit < bestMisfit) {
      bestMisfit = misfit;
      shift = candidate;
    }
  }
  return bestMisfit <= kWeakFitCycles;
}

void DropoutDetector::conclude(const Fit& settled) QUORVEL_NONBLOCKING {
  // The tones have been steady since the cycle before this one.
  const std::uint64_t settledFrom = cycleStart_ - cycle_.period(0);
  // Lost for as long as it was silent, if it was; else until it settled.
  const std::uint64_t lostUntil =
      silenceEnd_ != kNone ? silenceEnd_ + 1 : settledFrom;
  const std::uint64_t lostFor =
      lostUntil > span_.first ? lostUntil - span_.first : 0;
  const bool wasLost = state_ == State::lost;
  double shift = 0;
  if (!shiftSince(settled, shift)) {
    events_.append(
        {DropoutKind::signalLost, span_.first, std::int64_t(lostFor), 0.0});
  } else if (std::fabs(shift) < kJumpFrames) {
    if (span_.silent)
      events_.append({DropoutKind::silenced, span_.first,
                      std::int64_t(span_.last - span_.first + 1),
                      span_.height});
    else if (wasLost)
      events_.append(
          {DropoutKind::signalLost, span_.first, std::int64_t(lostFor), shift});
    else
      events_.append({DropoutKind::pop, span_.first, 0, span_.height});
  } else if (shift < 0 && silenceEnd_ != kNone &&
             std::fabs(double(lostFor) + shift) <= kSilenceGapFrames) {
    // As many silent frames as the stream fell back by: silence added.
    events_.append(
        {DropoutKind::added, span_.first, std::llround(-shift), -shift});
  } else if (wasLost) {
    events_.append(
        {DropoutKind::signalLost, span_.first, std::int64_t(lostFor), -shift});
  } else {
    // A stream that jumped ahead lost frames.
    events_.append({shift > 0 ? DropoutKind::dropped : DropoutKind::added,
                    span_.first, std::llround(std::fabs(shift)), -shift});
  }
  takeClean(settled);
  state_ = State::locked;
  setLocked(true);
}

void DropoutDetector::finish() {
  if (state_ != State::disturbed && state_ != State::lost) return;
  events_.append({DropoutKind::signalLost, span_.first,
                  std::int64_t(frame_ - span_.first), 0.0});
  state_ = State::searching;
  havePrevious_ = false;
  setLocked(false);
}

}  // namespace quorvel::measure
