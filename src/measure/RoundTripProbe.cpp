#include "RoundTripProbe.h"

#include <cmath>

namespace quorvel::measure {

bool RoundTripProbe::prepare(double sampleRate) {
  prepared_ = false;
  if (!(sampleRate > 0) || !std::isfinite(sampleRate)) return false;
  sampleRate_ = sampleRate;
  signal_.prepare();
  meter_.prepare(sampleRate);
  correlator_.prepare();
  prepared_ = true;
  return true;
}

bool RoundTripResult::burstDiffers() const {
  return hasFigure && crossCheck.done &&
         std::fabs(double(crossCheck.delayFrames) - frames) >
             kBurstAgreesFrames;
}

RoundTripResult RoundTripProbe::result() {
  RoundTripResult result;
  if (!prepared_) return result;
  const PhaseVerdict verdict = meter_.verdict();
  result.status = verdict.status;
  result.residual = verdict.residual;
  result.fineLevel = verdict.fineMagnitude;
  result.inputPeak = verdict.inputPeak;
  result.framesAnalysed = verdict.framesAnalysed;

  // With a steady figure the burst need only be heard back from as far as
  // the figure says; without, from the longest delay the tones resolve.
  const std::size_t lags =
      result.status == RoundTripStatus::ok
          ? std::size_t(std::ceil(verdict.delayFrames + kBurstConfirmsFrames)) +
                1
          : BurstCorrelator::kAllLags;
  if (const auto figure = correlator_.figure(lags)) {
    result.crossCheck = {
        true, figure->delayFrames,
        figure->inverted ? Polarity::inverted : Polarity::upright,
        figure->confidence};
  }
  if (result.status != RoundTripStatus::ok) return result;

  const Polarity polarity =
      verdict.inverted ? Polarity::inverted : Polarity::upright;
  // The figure stands only once the burst confirms its whole frames and its
  // polarity. A filter in the loop puts the burst's peak (where most of its
  // energy comes back) a little before the fine tone's phase delay: the
  // figure is the phase delay, as the peers define it.
  const CrossCheck& check = result.crossCheck;
  if (!check.done) {
    result.status = RoundTripStatus::notSettled;
    return result;
  }
  if (check.confidence < kMinimumConfidence ||
      std::fabs(double(check.delayFrames) - verdict.delayFrames) >
          kBurstConfirmsFrames ||
      check.polarity != polarity) {
    result.status = RoundTripStatus::unstable;
    return result;
  }
  result.hasFigure = true;
  result.frames = verdict.delayFrames;
  result.ms = verdict.delayFrames * 1000.0 / sampleRate_;
  result.polarity = polarity;
  return result;
}

}  // namespace quorvel::measure
