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
// ... and if noise leaves its phase this steady (cycles, one deviation).
constexpr double kWeakHeardSpread = 0.03;
// The main tone's phase must be this steady (radians, one deviation) for
// the detector to lock on it: about 13 dB above the floor over a cycle.
constexpr double kLockPhaseSpread = 0.02;
// Frames of the tone itself near zero within a silence.
constexpr std::uint64_t kSilenceGapFrames = 8;
// The weak tones' phases must fit one shift this closely (cycles).
constexpr double kWeakFitCycles = 0.25;
// The floor follows clean cycles by this part of the difference each.
constexpr double kFloorFollowing = 1.0 / 8.0;
// A drift is followed once it is known this well (frames per frame), and
// never beyond the largest (1,000 ppm).
constexpr double kFollowedDriftSpread = 2e-6;
constexpr double kLargestDrift = 1e-3;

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
  any = any || later.any;
  height = std::max(height, later.height);
  silent = silent && later.silent;
  power += later.power;
  departing += later.departing;
  silentFrames += later.silentFrames;
  expectedPower += later.expectedPower;
}

bool DropoutDetector::prepare(std::uint32_t periodFrames,
                              std::size_t eventCapacity) {
  if (!cycle_.prepare(periodFrames)) return false;
  shiftRange_ = dropoutShiftRange(periodFrames);
  frameLimit_.store(kNone, std::memory_order_relaxed);
  for (int t = 0; t < kDropoutTones; ++t) twoCos_[t] = twoCos(cycle_.period(t));
  const double mainCos = twoCos_[0];
  notchGain_[0] = 1.0;
  // The main path's sections make one filter; white noise through it grows
  // by the root of its squared taps.
  std::array<double, 2 * kDropoutWeakTones + 1> taps{1.0};
  for (int t = 1; t < kDropoutTones; ++t) {
    const double weakCos = twoCos_[t];
    notchGain_[0] *= mainCos - weakCos;
    notchGain_[t] = weakCos - mainCos;
    for (std::size_t i = taps.size() - 1; i >= 1; --i)
      taps[i] += -weakCos * taps[i - 1] + (i >= 2 ? taps[i - 2] : 0.0);
  }
  double squares = 0;
  for (double tap : taps) squares += tap * tap;
  noiseRatio_[0] = std::sqrt(squares) / std::fabs(notchGain_[0]);
  const double weakPathNoise = std::sqrt(2.0 + mainCos * mainCos);
  for (int t = 1; t < kDropoutTones; ++t)
    noiseRatio_[t] = weakPathNoise / std::fabs(notchGain_[t]);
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
  cycleSquares_ = 0;
  cycleReferenced_ = false;
  cycleDepartures_ = {};
  haveReference_ = false;
  state_ = State::searching;
  havePrevious_ = false;
  previous_ = {};
  clean_ = {};
  weakHeard_ = {};
  popLevel_ = 0;
  floorSquare_ = 0;
  haveFloor_ = false;
  driftDelay_ = 0;
  driftFrames_ = 0;
  driftSpread_ = 0;
  span_ = {};
  spanCycles_ = 0;
  agreeingCycles_ = 0;
  settleCycles_ = (kSettleFrames + periodFrames - 1) / periodFrames;
  lostCycles_ = std::max<std::uint64_t>(
      kLostWindows, (kLostFrames + periodFrames - 1) / periodFrames);
  events_.prepare(eventCapacity);
  lockedFlag_.store(false, std::memory_order_relaxed);
  framesAnalysed_.store(0, std::memory_order_relaxed);
  figures_.store(DropoutFigures{});
  return true;
}

double DropoutDetector::wrap(double frames,
                             std::uint32_t period) const QUORVEL_NONBLOCKING {
  return frames - period * std::floor(frames / period + 0.5);
}

void DropoutDetector::analyse(const float* in,
                              std::size_t frames) QUORVEL_NONBLOCKING {
  if (cycle_.period(0) == 0) return;  // not prepared
  const std::uint64_t limit = frameLimit_.load(std::memory_order_relaxed);
  frames = std::size_t(
      std::min<std::uint64_t>(frames, limit - std::min(limit, frame_)));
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

  if (haveReference_) {
    double expected = 0;
    for (int t = 0; t < kDropoutTones; ++t) {
      expected += refSine_[t] * cycle_.sine(t, step_[t]) +
                  refCosine_[t] * cycle_.cosine(t, step_[t]);
      // Turned by the drift for the next frame.
      const double s = refSine_[t], c = refCosine_[t];
      refSine_[t] = s * turnCosine_[t] + c * turnSine_[t];
      refCosine_[t] = c * turnCosine_[t] - s * turnSine_[t];
    }
    const double departure = x - expected;
    cycleSquares_ += departure * departure;
    if (state_ != State::searching && std::fabs(departure) > popLevel_) {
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
      d.any = true;
      d.height = std::max(d.height, std::fabs(departure));
      d.silent = d.silent && silent;
      d.power += x * x;
      ++d.departing;
      d.silentFrames += silent ? 1 : 0;
      d.expectedPower += expected * expected;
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
    cycleReferenced_ = haveReference_;
    publish();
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
    fit.level[t] = std::hypot(fit.sine[t], fit.cosine[t]);
  }
  fit.centre = 2 * cycleStart_ + cycle_.period(0) - 1;
  fit.residual = cycleSquares_ / frames;
  fit.referenced = cycleReferenced_;
  sumSin_ = {};
  sumCos_ = {};
  cycleSquares_ = 0;
  return fit;
}

double DropoutDetector::delaySpread(const Fit& fit,
                                    int tone) const QUORVEL_NONBLOCKING {
  if (!haveFloor_) return 0;
  const double level = fit.level[tone];
  if (!(level > 0)) return double(cycle_.period(tone));
  // A tone of amplitude A fitted over N frames of white noise of RMS s
  // has its phase off by s / (A sqrt(N / 2)) radians (one deviation).
  const double radians = noiseRatio_[tone] * std::sqrt(floorSquare_) /
                         (level * std::sqrt(cycle_.period(0) / 2.0));
  return radians * cycle_.period(tone) / (2.0 * std::numbers::pi);
}

double DropoutDetector::mainTolerance(const Fit& fit) const
    QUORVEL_NONBLOCKING {
  return std::max(kSettledFrames, kToleranceDeviations * std::numbers::sqrt2 *
                                      delaySpread(fit, 0));
}

double DropoutDetector::weakTolerance(const Fit& fit,
                                      int tone) const QUORVEL_NONBLOCKING {
  return std::max(
      kSettledWeakCycles * cycle_.period(tone),
      kToleranceDeviations * std::numbers::sqrt2 * delaySpread(fit, tone));
}

double DropoutDetector::followedDrift() const QUORVEL_NONBLOCKING {
  if (driftFrames_ <= 0) return 0;
  const double spread = std::numbers::sqrt2 * driftSpread_ / driftFrames_;
  if (spread > kFollowedDriftSpread) return 0;
  return std::clamp(driftDelay_ / driftFrames_, -kLargestDrift, kLargestDrift);
}

std::int64_t DropoutDetector::moduloFrames() const {
  // The periods of the tones heard make the range sizes are told within;
  // with every weak tone heard it is the tone's own, beyond any span the
  // log takes for a size.
  std::int64_t whole = cycle_.period(0);
  bool every = true;
  for (int t = 1; t < kDropoutTones; ++t) {
    if (weakHeard_[t])
      whole *= cycle_.period(t);
    else
      every = false;
  }
  return every ? 0 : whole;
}

bool DropoutDetector::agree(const Fit& a,
                            const Fit& b) const QUORVEL_NONBLOCKING {
  // The same level (a cycle the tone only began or ended in has less)...
  const double levelSpread = haveFloor_
                                 ? noiseRatio_[0] * std::sqrt(floorSquare_) /
                                       std::sqrt(cycle_.period(0) / 2.0)
                                 : 0.0;
  if (std::fabs(a.level[0] - b.level[0]) >
      std::max(kSettledLevel * a.level[0],
               kToleranceDeviations * std::numbers::sqrt2 * levelSpread))
    return false;
  // ... and the same phases, but for the drift.
  // What the drift alone moves the tones by from one to the other.
  const double drift =
      followedDrift() * (double(a.centre) - double(b.centre)) / 2.0;
  if (std::fabs(wrap(a.delay[0] - b.delay[0] - drift, cycle_.period(0))) >=
      mainTolerance(a))
    return false;
  for (int t = 1; t < kDropoutTones; ++t) {
    if (!weakHeard_[t]) continue;
    if (std::fabs(wrap(a.delay[t] - b.delay[t] - drift, cycle_.period(t))) >=
        weakTolerance(a, t))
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
      if (fit.level[0] >= kFloorLevel && havePrevious_ && fit.referenced) {
        // The floor as this cycle shows it against the one before; then
        // which weak tones the loop lets through clearly enough to count,
        // and whether they hold.
        floorSquare_ = fit.residual;
        haveFloor_ = true;
        hearWeakTones(fit);
        // Noise alone fits some tone too: only one that stands clear of
        // the floor is the tone come back.
        const double phaseSpread =
            delaySpread(fit, 0) * 2.0 * std::numbers::pi / cycle_.period(0);
        if (phaseSpread <= kLockPhaseSpread && agree(fit, previous_)) {
          driftDelay_ = driftFrames_ = driftSpread_ = 0;
          takeClean(fit);
          state_ = State::locked;
          setLocked(true);
          break;
        }
        haveFloor_ = false;
      }
      // Held against the next cycle, for the floor it shows.
      if (fit.level[0] >= kFloorLevel)
        takeClean(fit);
      else
        haveReference_ = false;
      break;
    case State::locked: {
      const double predicted =
          clean_.delay[0] +
          followedDrift() * (double(fit.centre) - double(clean_.centre)) / 2.0;
      if (cycle.first == kNone &&
          fit.level[0] >= kLostRatio * clean_.level[0] &&
          std::fabs(wrap(fit.delay[0] - predicted, cycle_.period(0))) <
              std::max(kDepartFrames, mainTolerance(fit))) {
        noteDrift(fit);
        noteFloor(fit.residual);
        hearWeakTones(fit);  // as the floor comes to be known better
        takeClean(fit);      // follows a slow drift
        break;
      }
      state_ = State::disturbed;
      span_ = cycle;
      if (span_.first == kNone) span_.first = cycleStart_;
      spanCycles_ = 1;
      agreeingCycles_ = 0;
      break;
    }
    case State::disturbed:
    case State::lost:
      span_.merge(cycle);
      if (fit.level[0] >= kSettleRatio * clean_.level[0] && havePrevious_ &&
          agree(fit, previous_))
        ++agreeingCycles_;
      else
        agreeingCycles_ = 0;
      if (agreeingCycles_ >= settleCycles_) {
        conclude(fit);
        break;
      }
      ++spanCycles_;
      if (state_ == State::disturbed &&
          (fit.level[0] < kLostRatio * clean_.level[0] ||
           spanCycles_ > lostCycles_)) {
        state_ = State::lost;
        setLocked(false);
      }
      break;
  }
  previous_ = fit;
  havePrevious_ = fit.level[0] >= kFloorLevel;
}

void DropoutDetector::hearWeakTones(const Fit& fit) QUORVEL_NONBLOCKING {
  for (int t = 1; t < kDropoutTones; ++t)
    weakHeard_[t] = fit.level[t] >= kWeakHeardRatio * fit.level[0] *
                                        kDropoutWeakAmplitude /
                                        kDropoutAmplitude &&
                    delaySpread(fit, t) <= kWeakHeardSpread * cycle_.period(t);
}

void DropoutDetector::noteDrift(const Fit& fit) QUORVEL_NONBLOCKING {
  // Only from one clean cycle to the next, through the tone noise leaves
  // steadiest.
  if (fit.centre != clean_.centre + 2 * cycle_.period(0)) return;
  int best = 0;
  for (int t = 1; t < kDropoutTones; ++t)
    if (weakHeard_[t] && delaySpread(fit, t) < delaySpread(fit, best)) best = t;
  driftDelay_ +=
      wrap(fit.delay[best] - clean_.delay[best], cycle_.period(best));
  driftFrames_ += cycle_.period(0);
  driftSpread_ = delaySpread(fit, best);
}

void DropoutDetector::noteFloor(double meanSquare) QUORVEL_NONBLOCKING {
  floorSquare_ += kFloorFollowing * (meanSquare - floorSquare_);
}

void DropoutDetector::takeClean(const Fit& fit) QUORVEL_NONBLOCKING {
  clean_ = fit;
  popLevel_ = kPopRatio * fit.level[0];
  if (haveFloor_)
    popLevel_ = std::max(popLevel_, kNoiseFactor * std::sqrt(floorSquare_));
  // The fit holds for its cycle's centre; the next cycle starts half a
  // cycle after it, and the drift turns the tones on from there.
  const double drift = followedDrift();
  const double lead = drift * (double(cycle_.period(0)) + 1.0) / 2.0;
  for (int t = 0; t < kDropoutTones; ++t) {
    const double w = 2.0 * std::numbers::pi / cycle_.period(t);
    const double c = std::cos(w * lead), s = std::sin(w * lead);
    refSine_[t] = fit.sine[t] * c + fit.cosine[t] * s;
    refCosine_[t] = fit.cosine[t] * c - fit.sine[t] * s;
    turnCosine_[t] = std::cos(w * drift);
    turnSine_[t] = std::sin(w * drift);
  }
  haveReference_ = true;
}

void DropoutDetector::publish() QUORVEL_NONBLOCKING {
  DropoutFigures f;
  f.locked = state_ == State::locked || state_ == State::disturbed;
  if (state_ != State::searching) {
    f.level = clean_.level[0];
    f.noiseFloor = std::sqrt(floorSquare_);
    f.threshold = popLevel_;
    f.smallestClick = popLevel_ + 3.0 * f.noiseFloor;
    f.drift = driftFrames_ > 0 ? driftDelay_ / driftFrames_ : 0.0;
    f.driftFrames = std::uint64_t(driftFrames_);
    f.moduloFrames = moduloFrames();
  }
  figures_.store(f);
}

bool DropoutDetector::shiftSince(const Fit& now,
                                 double& shift) const QUORVEL_NONBLOCKING {
  const std::uint32_t period = cycle_.period(0);
  // What the drift alone moved the tones by meanwhile is no shift.
  const double drift =
      followedDrift() * (double(now.centre) - double(clean_.centre)) / 2.0;
  const double main = wrap(clean_.delay[0] + drift - now.delay[0], period);
  if (moduloFrames() == std::int64_t(period)) {  // the main tone alone
    shift = main;
    return true;
  }
  // Told apart only within the periods of the weak tones heard; the
  // smallest shift wins a tie.
  std::int64_t whole = period;
  for (int t = 1; t < kDropoutTones; ++t)
    if (weakHeard_[t]) whole *= cycle_.period(t);
  const std::int64_t range = (whole - 1) / 2;
  const std::int64_t turns = range / period + 1;
  double bestMisfit = 1.0;
  for (std::int64_t step = 0; step <= 2 * turns; ++step) {
    const std::int64_t k = step % 2 == 0 ? step / 2 : -(step + 1) / 2;
    const double candidate = main + double(k) * period;
    if (std::fabs(candidate) > double(range)) continue;
    double misfit = 0;
    for (int t = 1; t < kDropoutTones; ++t) {
      if (!weakHeard_[t]) continue;
      const std::uint32_t weak = cycle_.period(t);
      const double moved = clean_.delay[t] + drift - now.delay[t];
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
  // The tones have been steady since the cycle before the agreeing ones.
  const std::uint64_t settledFrom =
      cycleStart_ - agreeingCycles_ * cycle_.period(0);
  // Lost for as long as it was silent, if it was; else until it settled.
  const std::uint64_t lostUntil =
      silenceEnd_ != kNone ? silenceEnd_ + 1 : settledFrom;
  const std::uint64_t lostFor =
      lostUntil > span_.first ? lostUntil - span_.first : 0;
  const bool wasLost = state_ == State::lost;
  const std::int64_t modulo = moduloFrames();
  double shift = 0;
  if (!shiftSince(settled, shift)) {
    events_.append(
        {DropoutKind::signalLost, span_.first, std::int64_t(lostFor), 0.0});
  } else if (std::fabs(shift) < kJumpFrames) {
    // A wobble of the phases with no frame departing is noise, no event.
    if (span_.any && span_.mostlySilent())
      events_.append({DropoutKind::silenced, span_.first,
                      std::int64_t(span_.last - span_.first + 1),
                      span_.height});
    else if (wasLost)
      events_.append(
          {DropoutKind::signalLost, span_.first, std::int64_t(lostFor), shift});
    else if (span_.any)
      events_.append({DropoutKind::pop, span_.first, 0, span_.height});
  } else if (shift < 0 && silenceEnd_ != kNone &&
             std::fabs(double(lostFor) + shift) <= kSilenceGapFrames) {
    // As many silent frames as the stream fell back by: silence added.
    events_.append({DropoutKind::added, span_.first, std::llround(-shift),
                    -shift, modulo});
  } else if (wasLost) {
    events_.append(
        {DropoutKind::signalLost, span_.first, std::int64_t(lostFor), -shift});
  } else {
    // A stream that jumped ahead lost frames.
    events_.append({shift > 0 ? DropoutKind::dropped : DropoutKind::added,
                    span_.first, std::llround(std::fabs(shift)), -shift,
                    modulo});
  }
  takeClean(settled);
  state_ = State::locked;
  setLocked(true);
}

void DropoutDetector::finish() {
  if (state_ == State::lost)
    events_.append({DropoutKind::signalLost, span_.first,
                    std::int64_t(frame_ - span_.first), 0.0});
  else if (state_ == State::disturbed && span_.any)
    events_.append({DropoutKind::pop, span_.first, 0, span_.height});
  if (state_ == State::disturbed || state_ == State::lost) {
    state_ = State::searching;
    havePrevious_ = false;
    setLocked(false);
  }
}

}  // namespace quorvel::measure
