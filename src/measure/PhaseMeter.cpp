#include "PhaseMeter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "RoundTripSignal.h"

namespace quorvel::measure {

void PhaseMeter::prepare(double sampleRate, std::size_t longestFrames) {
  tones_.prepare();
  coefficient_ =
      1.0 - std::exp(-2.0 * std::numbers::pi * kFilterHz / sampleRate);
  // Silence is only "no signal" once the longest delay the tones resolve,
  // the burst before them and half a second of settling have gone by.
  noSignalAfterFrames_ = std::max<std::uint64_t>(
                             longestFrames, std::uint64_t(kUnambiguousFrames)) +
                         kTonesStartFrame + std::uint64_t(sampleRate / 2);
  // A signal that has not settled after two seconds will not.
  unstableAfterEvaluations_ =
      std::uint64_t(2.0 * sampleRate / kEvaluationFrames);
  filtered_ = {};
  intervalPeak_ = 0;
  history_ = {};
  historyNext_ = 0;
  evaluationsWithSignal_ = 0;
  published_.store(PhaseVerdict{});
}

void PhaseMeter::analyse(const float* in,
                         std::size_t frames) QUORVEL_NONBLOCKING {
  const double a = coefficient_;
  Filtered& f = filtered_;
  for (std::size_t n = 0; n < frames; ++n) {
    const double x = in[n];
    intervalPeak_ = std::max(intervalPeak_, std::fabs(in[n]));
    for (int t = 0; t < kToneLanes; ++t) {
      // The second stage reads the first stage's value from this same frame, so the order of these
      // four lines is part of the filter's response.
      f.i1[t] += a * (x * tones_.cosine(t) - f.i1[t]);
      f.q1[t] += a * (x * tones_.sine(t) - f.q1[t]);
      f.i2[t] += a * (f.i1[t] - f.i2[t]);
      f.q2[t] += a * (f.q1[t] - f.q2[t]);
    }
    tones_.advance();
    // Checked after advancing, so the first evaluation comes once 256 samples are in.
    if (tones_.frame() % kEvaluationFrames == 0) evaluate(tones_.frame());
  }
}

void PhaseMeter::evaluate(std::uint64_t frames) QUORVEL_NONBLOCKING {
  std::array<double, kTones> phases{};
  for (int tone = 0; tone < kTones; ++tone) {
    // x = A sin(w(n - d)) gives i2 -> -A/2 sin(wd), q2 -> A/2 cos(wd).
    const double cycles = std::atan2(-filtered_.i2[tone], filtered_.q2[tone]) /
                          (2.0 * std::numbers::pi);
    phases[tone] = cycles - std::floor(cycles);
  }
  const Resolution resolution = resolveEitherPolarity(phases);
  Evaluation latest;
  latest.delayFrames = resolution.delayFrames;
  latest.residual = resolution.residual;
  latest.inverted = resolution.inverted;
  latest.magnitude = 2.0 * std::hypot(filtered_.i2[0], filtered_.q2[0]);
  latest.peak = intervalPeak_;
  intervalPeak_ = 0;
  history_[historyNext_] = latest;
  historyNext_ = (historyNext_ + 1) % kStableEvaluations;
  if (latest.magnitude >= kNoSignalMagnitude)
    ++evaluationsWithSignal_;
  else
    evaluationsWithSignal_ = 0;

  PhaseVerdict verdict;
  verdict.status = judge(latest, frames);
  if (verdict.status == RoundTripStatus::ok) {
    verdict.delayFrames = latest.delayFrames;
    verdict.inverted = latest.inverted;
    // The oldest evaluation in the window is the one written next.
    verdict.drift = (latest.delayFrames - history_[historyNext_].delayFrames) /
                    double((kStableEvaluations - 1) * kEvaluationFrames);
  }
  verdict.provisional = latest.magnitude >= kNoSignalMagnitude &&
                        latest.residual <= kResolvedResidual;
  verdict.provisionalFrames = latest.delayFrames;
  verdict.residual = latest.residual;
  verdict.fineMagnitude = latest.magnitude;
  for (const Evaluation& e : history_)
    verdict.inputPeak = std::max(verdict.inputPeak, e.peak);
  verdict.framesAnalysed = frames;
  published_.store(verdict);
}

// Loudness is tested first and outranks the other outcomes; one loud interval holds the status at
// tooLoud for 20 evaluations, or 5,120 frames.
RoundTripStatus PhaseMeter::judge(
    const Evaluation& latest, std::uint64_t frames) const QUORVEL_NONBLOCKING {
  for (const Evaluation& e : history_)
    if (e.peak > kTooLoudPeak) return RoundTripStatus::tooLoud;
  if (latest.magnitude < kNoSignalMagnitude)
    return frames >= noSignalAfterFrames_ ? RoundTripStatus::noSignal
                                          : RoundTripStatus::notSettled;
  // Settled: the whole window heard the tone, every evaluation in it
  // resolved to the same polarity, and both the delay and the fine tone's
  // level have stopped moving.
  bool steady = evaluationsWithSignal_ >= kStableEvaluations;
  double lowDelay = latest.delayFrames, highDelay = latest.delayFrames;
  double lowLevel = latest.magnitude, highLevel = latest.magnitude;
  for (const Evaluation& e : history_) {
    steady = steady && e.residual <= kResolvedResidual &&
             e.inverted == latest.inverted;
    lowDelay = std::min(lowDelay, e.delayFrames);
    highDelay = std::max(highDelay, e.delayFrames);
    lowLevel = std::min(lowLevel, e.magnitude);
    highLevel = std::max(highLevel, e.magnitude);
  }
  // The level spread is relative: at a magnitude of 0.1 it may be at most 0.0002.
  steady = steady && highDelay - lowDelay <= kStableDelaySpread &&
           highLevel - lowLevel <= kStableMagnitudeSpread * latest.magnitude;
  if (steady) return RoundTripStatus::ok;
  return evaluationsWithSignal_ > unstableAfterEvaluations_
             ? RoundTripStatus::unstable
             : RoundTripStatus::notSettled;
}

}  // namespace quorvel::measure
