#include "ToneBank.h"

namespace quorvel::measure {

void ToneBank::prepare() {
  table_ = &SineTable::instance();
  stepSine_.fill(0.0);
  stepCosine_.fill(1.0);
  sine_.fill(0.0);
  cosine_.fill(1.0);
  for (int t = 0; t < kTones; ++t) {
    stepSine_[t] = table_->sine(kToneSteps[t]);
    stepCosine_[t] = table_->cosine(kToneSteps[t]);
  }
  frame_ = 0;
  resync();
}

void ToneBank::resync() QUORVEL_NONBLOCKING {
  for (int t = 0; t < kTones; ++t) {
    // Exact: the phase is a whole number of steps, taken modulo a cycle.
    const auto phase = std::uint32_t((kToneSteps[t] * frame_) & kPhaseMask);
    sine_[t] = table_->sine(phase);
    cosine_[t] = table_->cosine(phase);
  }
}

}  // namespace quorvel::measure
