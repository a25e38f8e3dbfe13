#include "RoundTripProbe.h"

#include <algorithm>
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

// A figure the tones tell modulo their range, placed in the range the
// burst lies in.
double inRangeOf(double tonesFrames, std::int64_t burstFrames) {
  const double ranges =
      std::round((double(burstFrames) - tonesFrames) / kUnambiguousFrames);
  return tonesFrames + ranges * kUnambiguousFrames;
}

}  // namespace

bool RoundTripProbe::prepare(double sampleRate, std::size_t longestFrames) {
  prepared_ = false;
  if (!(sampleRate > 0) || !std::isfinite(sampleRate)) return false;
  sampleRate_ = sampleRate;
  const std::size_t longest = std::clamp<std::size_t>(
      longestFrames, BurstCorrelator::kAllLags,
      std::size_t(kUnambiguousFrames) * (kMostRanges - 1));
  signal_.prepare();
  meter_.prepare(sampleRate, longest);
  correlator_.prepare(StretchFigure::kRecordingBeyondBurst, longest);
  stretch_.reset();
  searchedFor_ = -1;
  prepared_ = true;
  return true;
}

bool RoundTripResult::burstDiffers() const {
  return hasFigure && crossCheck.done &&
         std::fabs(double(crossCheck.delayFrames) - frames) >
             kBurstAgreesFrames;
}

std::optional<CorrelationFigure> RoundTripProbe::burstFor(double tonesFrames,
                                                          bool& beyond) {
  beyond = false;
  // A figure that wavers by a fraction searches the same blocks again.
  if (std::fabs(tonesFrames - searchedFor_) > 1.0) {
    searchedFor_ = tonesFrames;
    rangeSearched_.fill(false);
  }
  for (int range = 0; range < kMostRanges; ++range) {
    const double candidate = tonesFrames + range * kUnambiguousFrames;
    if (candidate > double(correlator_.longestLag()) + kBurstConfirmsFrames) {
      beyond = true;
      return std::nullopt;
    }
    if (!rangeSearched_[range]) {
      ranges_[range] = correlator_.figureNear(
          std::max<std::int64_t>(0, std::llround(candidate)));
      if (!ranges_[range]) return std::nullopt;  // not yet recorded
      rangeSearched_[range] = true;
    }
    const CorrelationFigure& burst = *ranges_[range];
    if (burst.confidence >= kMinimumConfidence &&
        std::fabs(double(burst.delayFrames) - candidate) <=
            kBurstConfirmsFrames)
      return burst;
  }
  beyond = true;
  return std::nullopt;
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

  if (result.status != RoundTripStatus::ok) {
    // Without a steady figure, from the longest delay the tones resolve.
    if (const auto figure = correlator_.figure(BurstCorrelator::kAllLags))
      result.crossCheck = {
          true, figure->delayFrames,
          figure->inverted ? Polarity::inverted : Polarity::upright,
          figure->confidence};
    return result;
  }

  // With a steady figure the burst need only be heard back from as far as
  // the figure says, in whichever of the tones' ranges it lies.
  bool beyond = false;
  const auto burst = burstFor(verdict.delayFrames, beyond);
  if (beyond) {
    // Within the tones' range alone, a burst that confirms nothing (where
    // it lies is told); beyond it, perhaps a loop longer than the longest.
    if (const auto figure = correlator_.figure(lagsFor(verdict.delayFrames)))
      result.crossCheck = {true, figure->delayFrames,
                           polarityOf(figure->inverted), figure->confidence};
    result.status = correlator_.longestLag() > BurstCorrelator::kAllLags
                        ? RoundTripStatus::tooLong
                        : RoundTripStatus::unstable;
    return result;
  }
  if (!burst) {
    result.status = RoundTripStatus::notSettled;
    return result;
  }
  result.crossCheck = {true, burst->delayFrames, polarityOf(burst->inverted),
                       burst->confidence};
  const double frames = inRangeOf(verdict.delayFrames, burst->delayFrames);
  // The figure stands only once the burst confirms its whole frames and its
  // polarity. A filter in the loop puts the burst's peak (where most of its
  // energy comes back) a little before the fine tone's phase delay: the
  // figure is the phase delay, as the peers define it.
  const Polarity polarity = polarityOf(verdict.inverted);
  if (result.crossCheck.polarity != polarity) {
    result.status = RoundTripStatus::unstable;
    return result;
  }
  result.hasFigure = true;
  result.frames = frames;
  result.ms = frames * 1000.0 / sampleRate_;
  result.polarity = polarity;
  result.drift = verdict.drift;
  result.atFrame = double(verdict.framesAnalysed);
  return result;
}

std::optional<RoundTripResult> RoundTripProbe::fittedResult(
    const PhaseVerdict& verdict, RoundTripResult result) {
  if (!verdict.provisional) return std::nullopt;
  bool beyond = false;
  const auto burst = burstFor(verdict.provisionalFrames, beyond);
  if (!burst) return std::nullopt;
  const auto fitted =
      stretch_.figure(correlator_.recording(), correlator_.recordedFrames(),
                      correlator_.recordingFrames(), burst->delayFrames);
  if (!fitted) return std::nullopt;
  const double frames = inRangeOf(fitted->delayFrames, burst->delayFrames);
  // The same confirmation as a settled figure's: whole frames and polarity.
  const Polarity polarity = polarityOf(fitted->inverted);
  const Polarity burstPolarity = polarityOf(burst->inverted);
  if (std::fabs(double(burst->delayFrames) - frames) > kBurstConfirmsFrames ||
      burstPolarity != polarity)
    return std::nullopt;
  result.status = RoundTripStatus::ok;
  result.crossCheck = {true, burst->delayFrames, burstPolarity,
                       burst->confidence};
  result.residual = fitted->residual;
  result.fineLevel = fitted->fineAmplitude;
  result.hasFigure = true;
  result.frames = frames;
  result.ms = frames * 1000.0 / sampleRate_;
  result.polarity = polarity;
  result.drift = fitted->drift;
  result.atFrame = fitted->atFrame;
  return result;
}

}  // namespace quorvel::measure
