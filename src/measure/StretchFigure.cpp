/*
 * Measures the loop delay by fitting the tones to one stretch of the recording, placed where the
 * burst's delay says they come back. Repeated calls poll it: nothing is fitted until enough frames
 * are recorded, and the outcome, a figure or a refusal, is then kept until the burst delay changes
 * or reset() is called. A figure stands only if the stretch's three thirds agree with it.
 */
#include "StretchFigure.h"

#include <algorithm>
#include <cmath>

#include "DelayResolver.h"
#include "PhaseMeter.h"
#include "RoundTripSignal.h"
#include "ToneFit.h"

namespace quorvel::measure {
namespace {

// How far two independent figures may differ by chance: five standard
// deviations of their difference.
double chance(double spreadA, double spreadB) {
  // Spreads of 0.003 and 0.004 allow a difference of 0.025.
  return 5.0 * std::hypot(spreadA, spreadB);
}

}  // namespace

void StretchFigure::reset() {
  // No accepted delay is negative, so the next one always starts a new stretch.
  burstDelay_ = -1;
  state_ = State::recording;
  lengthChosen_ = false;
}

std::optional<FittedDelay> StretchFigure::figure(const float* recording,
                                                 std::size_t recordedFrames,
                                                 std::size_t recordingFrames,
                                                 std::int64_t burstDelay) {
  if (burstDelay < 0) return std::nullopt;
  if (burstDelay != burstDelay_) {
    burstDelay_ = burstDelay;
    state_ = State::recording;
    // With a burst delay of 500, the tones come back from frame 1,523; the lead is added to that.
    start_ = kTonesStartFrame + std::uint64_t(burstDelay) + kLeadFrames;
    length_ = kShortestFrames;
    lengthChosen_ = false;
    if (start_ + length_ > recordingFrames) state_ = State::refused;
  }
  // May run twice in one call: the first pass can merely lengthen the stretch, which may already
  // be recorded.
  while (state_ == State::recording && start_ + length_ <= recordedFrames)
    fitStretch(recording);
  if (state_ != State::done) return std::nullopt;
  return figure_;
}

void StretchFigure::fitStretch(const float* recording) {
  if (!lengthChosen_) {
    // The shortest stretch tells the noise; its spread falls with the
    // square root of the stretch's length.
    lengthChosen_ = true;
    const ToneFit probe = fitTones(recording, start_, length_);
    const double ratio = probe.delaySpread / kAimedSpread;
    // A spread twice the aimed one needs four times the length, rounded up to whole 1,024s and
    // capped.
    const double wanted = double(length_) * ratio * ratio;
    if (wanted > double(length_)) {
      length_ = std::min(kLongestFrames,
                         std::size_t(std::ceil(wanted / 1024.0)) * 1024);
      return;
    }
  }
  const std::size_t third = length_ / 3;
  const ToneFit whole = fitTones(recording, start_, length_);
  const ToneFit first = fitTones(recording, start_, third);
  const ToneFit middle = fitTones(recording, start_ + third, third);
  const ToneFit last = fitTones(recording, start_ + 2 * third, third);
  const Resolution figure = resolveEitherPolarity(whole.phases);
  const Resolution early = resolveEitherPolarity(first.phases);
  const Resolution centre = resolveEitherPolarity(middle.phases);
  const Resolution late = resolveEitherPolarity(last.phases);

  bool agree = whole.peak <= PhaseMeter::kTooLoudPeak;
  for (const ToneFit* fit : {&whole, &first, &middle, &last})
    agree = agree && fit->fineAmplitude >= PhaseMeter::kNoSignalMagnitude;
  for (const Resolution* r : {&figure, &early, &centre, &late})
    agree = agree && r->residual <= kResolvedResidual &&
            r->inverted == figure.inverted;
  // On one line: the middle third halfway between the outer ones, and the
  // whole stretch's figure on the middle's.
  const double onLine = (early.delayFrames + late.delayFrames) / 2.0;
  // The outer thirds' centres lie two thirds apart: a delay growing by 0.002 over thirds of 1,000
  // frames drifts by 0.000001 per frame.
  const double drift =
      (late.delayFrames - early.delayFrames) / double(2 * third);
  agree = agree &&
          std::fabs(centre.delayFrames - onLine) <=
              PhaseMeter::kStableDelaySpread +
                  chance(middle.delaySpread,
                         std::hypot(first.delaySpread, last.delaySpread) / 2) &&
          std::fabs(drift) <= kLargestDrift &&
          std::fabs(first.fineAmplitude - last.fineAmplitude) <=
              PhaseMeter::kStableMagnitudeSpread * whole.fineAmplitude +
                  chance(first.amplitudeSpread, last.amplitudeSpread);
  if (!agree) {
    state_ = State::refused;
    return;
  }
  // The figure is dated to the stretch's middle, since a drifting delay passes its average there.
  figure_ = {figure.delayFrames,
             figure.inverted,
             figure.residual,
             whole.fineAmplitude,
             drift,
             double(start_) + double(length_) / 2.0};
  state_ = State::done;
}

}  // namespace quorvel::measure
