/*
 * Counts quiet frames in two ways at once, a peak test on each frame and a correlation with a
 * 16-frame tone over each block, and publishes the longer count after every call to note().
 */
#include "QuietWatch.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quorvel::probe {

QuietWatch::QuietWatch() {
  // The fine tone turns once every 16 frames, whatever the rate.
  for (std::size_t n = 0; n < sine_.size(); ++n) {
    sine_[n] = std::sin(2.0 * std::numbers::pi * double(n) / 16.0);
    cosine_[n] = std::cos(2.0 * std::numbers::pi * double(n) / 16.0);
  }
}

void QuietWatch::reset() {
  belowPeak_ = toneFree_ = 0;
  inBlock_ = 0;
  inPhase_ = quadrature_ = 0;
  quietFrames_.store(0, std::memory_order_relaxed);
}

void QuietWatch::note(const float *in, std::size_t frames) QUORVEL_NONBLOCKING {
  for (std::size_t i = 0; i < frames; ++i) {
    const double x = in[i];
    belowPeak_ = std::fabs(in[i]) < kQuietPeak ? belowPeak_ + 1 : 0;
    inPhase_ += x * cosine_[inBlock_ % 16];
    quadrature_ += x * sine_[inBlock_ % 16];
    if (++inBlock_ == kBlockFrames) endBlock();
  }
  quietFrames_.store(std::max(belowPeak_, toneFree_),
                     std::memory_order_relaxed);
}

void QuietWatch::endBlock() QUORVEL_NONBLOCKING {
  // Combining both phases gives the tone's amplitude wherever its cycle starts: at amplitude 0.01
  // the sums' magnitude is 2.56, and 2 * 2.56 / 512 = 0.01, above the limit, so the count
  // restarts.
  const double level =
      2.0 * std::hypot(inPhase_, quadrature_) / double(kBlockFrames);
  toneFree_ = level < kQuietToneLevel ? toneFree_ + kBlockFrames : 0;
  inBlock_ = 0;
  inPhase_ = quadrature_ = 0;
}

}  // namespace quorvel::probe
