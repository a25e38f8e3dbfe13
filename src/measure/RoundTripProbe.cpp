#include "RoundTripProbe.h"

#include <cmath>

namespace quorvel::measure {
namespace {

// The burst need only be heard back from as far as a delay says, in whole
// blocks of lags, so a figure that wavers by a fraction correlates once.
std::size_t lagsFor(double delayFrames) {
  const auto lags =
      std::size_t(std::ceil(delayFrames + kBurstConfirmsFrames)) + 1;
  constexpr std::size_t block = BurstCorrelator::kMinimumLags;
  return (lags + block - 1) / block * block;
}

Polarity polarityOf(bool inverted) {
  return inverted ? Polarity::inverted : Polarity::upright;
}

}  // namespace

bool RoundTripProbe::prepare(double sampleRate) {
  prepared_ = false;
  if (!(sampleRate > 0) || !std::isfinite(sampleRate)) return false;
  sampleRate_ = sampleRate;
  signal_.prepare();
  meter_.prepare(sampleRate);
  correlator_.prepare(StretchFigure::kRecordingBeyondBurst);
  stretch_.reset();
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

  if (result.status == RoundTripStatus::ok ||
      result.status == RoundTripStatus::notSettled)
    if (auto fitted = fittedResult(verdict, result)) return *fitted;

  // With a steady figure the burst need only be heard back from as far as
  // the figure says; without, from the longest delay the tones resolve.
  const std::size_t lags = result.status == RoundTripStatus::ok
                               ? lagsFor(verdict.delayFrames)
                               : BurstCorrelator::kAllLags;
  if (const auto figure = correlator_.figure(lags)) {
    result.crossCheck = {
        true, figure->delayFrames,
        figure->inverted ? Polarity::inverted : Polarity::upright,
        figure->confidence};
  }
  if (result.status != RoundTripStatus::ok) return result;

  const Polarity polarity = polarityOf(verdict.inverted);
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

std::optional<RoundTripResult> RoundTripProbe::fittedResult(
    const PhaseVerdict& verdict, RoundTripResult result) {
  if (!verdict.provisional) return std::nullopt;
  const auto burst = correlator_.figure(lagsFor(verdict.provisionalFrames));
  if (!burst || burst->confidence < kMinimumConfidence) return std::nullopt;
  const auto fitted =
      stretch_.figure(correlator_.recording(), correlator_.recordedFrames(),
                      correlator_.recordingFrames(), burst->delayFrames);
  if (!fitted) return std::nullopt;
  // The same confirmation as a settled figure's: whole frames and polarity.
  const Polarity polarity = polarityOf(fitted->inverted);
  const Polarity burstPolarity = polarityOf(burst->inverted);
  if (std::fabs(double(burst->delayFrames) - fitted->delayFrames) >
          kBurstConfirmsFrames ||
      burstPolarity != polarity)
    return std::nullopt;
  result.status = RoundTripStatus::ok;
  result.crossCheck = {true, burst->delayFrames, burstPolarity,
                       burst->confidence};
  result.residual = fitted->residual;
  result.fineLevel = fitted->fineAmplitude;
  result.hasFigure = true;
  result.frames = fitted->delayFrames;
  result.ms = fitted->delayFrames * 1000.0 / sampleRate_;
  result.polarity = polarity;
  return result;
}

}  // namespace quorvel::measure
