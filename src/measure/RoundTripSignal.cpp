#include "RoundTripSignal.h"

#include <cmath>
#include <numbers>

namespace quorvel::measure {

void RoundTripSignal::prepare() {
  table_ = &SineTable::instance();
  chips_ = &mlsChips();
  frame_ = 0;
  phases_ = {};
}

void RoundTripSignal::generate(float* out, std::size_t frames) {
  for (std::size_t i = 0; i < frames; ++i, ++frame_) {
    double value = 0;
    if (frame_ < kTonesStartFrame) {
      value = kBurstAmplitude * double((*chips_)[frame_]);
    } else {
      for (int tone = 0; tone < kTones; ++tone)
        value += toneAmplitude(tone) * double(table_->sine(phases_[tone]));
    }
    // The phases run from frame 0 on, so the tones' phase at any frame
    // is a function of that frame alone.
    for (int tone = 0; tone < kTones; ++tone)
      phases_[tone] = (phases_[tone] + kToneSteps[tone]) & kPhaseMask;
    out[i] = float(value);
  }
}

double RoundTripSignal::valueAt(double frame) {
  if (frame < 0) return 0;
  if (frame < double(kTonesStartFrame))
    return kBurstAmplitude * double(mlsChips()[std::size_t(frame)]);
  double value = 0;
  for (int tone = 0; tone < kTones; ++tone)
    value += toneAmplitude(tone) *
             std::sin(2.0 * std::numbers::pi * double(kToneSteps[tone]) *
                      frame / double(kPhaseSteps));
  return value;
}

}  // namespace quorvel::measure
