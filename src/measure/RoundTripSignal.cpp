#include "RoundTripSignal.h"

#include <cmath>
#include <numbers>

namespace quorvel::measure {

void RoundTripSignal::prepare() {
  chips_ = &mlsChips();
  tones_.prepare();
}

void RoundTripSignal::generate(float* out,
                               std::size_t frames) QUORVEL_NONBLOCKING {
  for (std::size_t i = 0; i < frames; ++i) {
    // The tones run from frame 0 on, heard or not, so their phase at any
    // frame is a function of that frame alone.
    const std::uint64_t frame = tones_.frame();
    double value = 0;
    if (frame < kTonesStartFrame) {
      value = kBurstAmplitude * double((*chips_)[frame]);
    } else {
      for (int tone = 0; tone < kTones; ++tone)
        value += toneAmplitude(tone) * tones_.sine(tone);
    }
    tones_.advance();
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
