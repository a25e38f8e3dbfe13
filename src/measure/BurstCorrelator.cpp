/*
 * Finds the delay of a played burst by sliding its chip sequence along the recorded input and
 * taking the lag with the largest sum. The audio thread appends samples and publishes their count;
 * the reading thread checks that count before correlating, so it reads only finished samples.
 * prepare() must run before either, since it reallocates the recording.
 */
#include "BurstCorrelator.h"

#include <algorithm>
#include <cmath>

#include "Mls.h"
#include "ToneSet.h"

namespace quorvel::measure {
namespace {

constexpr std::size_t kLags = std::size_t(kUnambiguousFrames);
static_assert(BurstCorrelator::kAllLags == kLags);

}  // namespace

void BurstCorrelator::prepare(std::size_t beyond, std::size_t longest) {
  longest_ = std::max(longest, kLags);
  recording_.assign(longest_ + kMlsLength + beyond, 0.0f);
  recordedFrames_.store(0, std::memory_order_relaxed);
  figure_.reset();
  figureLags_ = 0;
}

void BurstCorrelator::record(const float* in,
                             std::size_t frames) QUORVEL_NONBLOCKING {
  const std::size_t recorded = recordedFrames_.load(std::memory_order_relaxed);
  // Once full, later input is ignored, so samples already published never change and a cached
  // figure stays valid.
  if (recorded >= recording_.size()) return;
  const std::size_t take = std::min(frames, recording_.size() - recorded);
  std::copy(in, in + take, recording_.data() + recorded);
  recordedFrames_.store(recorded + take, std::memory_order_release);
}

std::optional<CorrelationFigure> BurstCorrelator::figure(std::size_t lags) {
  lags = std::clamp(lags, kMinimumLags, kLags);
  // The last lag, lags - 1, still needs a full burst's length of samples after it.
  if (recordedFrames_.load(std::memory_order_acquire) < lags + kMlsLength)
    return std::nullopt;
  if (!figure_ || figureLags_ != lags) {
    figure_ = correlateBurst(recording_.data(), lags);
    figureLags_ = lags;
  }
  return figure_;
}

std::optional<CorrelationFigure> BurstCorrelator::figureNear(
    std::int64_t lag) const {
  if (lag < 0 || std::size_t(lag) > longest_) return std::nullopt;
  const std::size_t half = kMinimumLags / 2;
  // Centres the block on the lag but slides it to stay within the range: with longest_ 65,536, lag
  // 100 gives lags 0 to 1,023 and lag 65,500 gives 64,512 to 65,535.
  const std::size_t first =
      std::min(std::size_t(lag) - std::min(std::size_t(lag), half),
               longest_ - std::min(longest_, kMinimumLags));
  const std::size_t lags = std::min(kMinimumLags, longest_ - first);
  if (recordedFrames_.load(std::memory_order_acquire) <
      first + lags + kMlsLength)
    return std::nullopt;
  return correlateBurst(recording_.data(), first, lags);
}

CorrelationFigure correlateBurst(const float* recording, std::size_t lags) {
  return correlateBurst(recording, 0, lags);
}

CorrelationFigure correlateBurst(const float* recording, std::size_t first,
                                 std::size_t lags) {
  // Chip by chip over all lags rather than lag by lag over all chips: the
  // inner loop then adds whole rows and vectorises.
  std::vector<float> sums(lags, 0.0f);
  const MlsChips& chips = mlsChips();
  for (int chip = 0; chip < kMlsLength; ++chip) {
    const float* row = recording + first + chip;
    if (chips[chip] > 0)
      for (std::size_t lag = 0; lag < lags; ++lag) sums[lag] += row[lag];
    else
      for (std::size_t lag = 0; lag < lags; ++lag) sums[lag] -= row[lag];
  }
  std::size_t best = 0;
  double total = 0;
  for (std::size_t lag = 0; lag < lags; ++lag) {
    total += std::fabs(sums[lag]);
    // By magnitude, so an inverted loop's negative peak counts too; on a tie the shortest delay
    // stays.
    if (std::fabs(sums[lag]) > std::fabs(sums[best])) best = lag;
  }
  CorrelationFigure figure;
  figure.delayFrames = std::int64_t(first + best);
  figure.inverted = sums[best] < 0;
  const double average = total / double(lags);
  // A silent recording averages 0 and gets confidence 0 instead of a division by zero.
  figure.confidence = average > 0 ? std::fabs(sums[best]) / average : 0.0;
  return figure;
}

}  // namespace quorvel::measure
