// Impairments of known answer for a pair of loopbacks, applied in this
// order to what comes back: a one-pole low-pass, y[n] = y[n-1] +
// a (x[n] - y[n-1]) with a = 1 - exp(-2 pi fc / fs); a polynomial
// distortion y = x + a2 x^2 + a3 x^3; and crosstalk, each loopback getting
// the other's signal at a gain. A measurement's figures have closed forms
// for each. Runs on the audio thread: no allocation, lock or system call.
#pragma once

#include <cmath>

#include "Realtime.h"

namespace quorvel::bassasio::virtual_device {

struct ImpairmentValues {
  double lowPassHz = 0;      // 0: none
  double square = 0;         // a2
  double cube = 0;           // a3
  double crosstalkGain = 0;  // amplitude, 0: none

  bool any() const {
    return lowPassHz > 0 || square != 0 || cube != 0 || crosstalkGain != 0;
  }
};

// The crosstalk setting's "off": a gain of exactly 0 at and below it.
inline constexpr double kCrosstalkOffDb = -200.0;
inline double crosstalkGainOfDb(double db) {
  return db <= kCrosstalkOffDb ? 0.0 : std::pow(10.0, db / 20.0);
}

// a for a corner at `hz`; 1 (no filtering) for 0.
double onePoleCoefficient(double hz, double sampleRate) noexcept;

class LoopImpairment {
 public:
  // Before the cycles run: the filters start at rest.
  void reset(double sampleRate) {
    sampleRate_ = sampleRate;
    state_[0] = state_[1] = 0;
    cornerHz_ = -1;
  }

  // `first` and `second` (either may be null) are processed in place.
  void process(float *first, float *second, int frames,
               const ImpairmentValues &values) noexcept QUORVEL_NONBLOCKING {
    float *lines[2] = {first, second};
    if (values.lowPassHz != cornerHz_) {
      cornerHz_ = values.lowPassHz;
      coefficient_ = onePoleCoefficient(cornerHz_, sampleRate_);
    }
    for (int c = 0; c < 2; ++c) {
      float *line = lines[c];
      if (!line) continue;
      double y = state_[c];
      for (int i = 0; i < frames; ++i) {
        const double x = line[i];
        y = cornerHz_ > 0 ? y + coefficient_ * (x - y) : x;
        line[i] = static_cast<float>(y + values.square * y * y +
                                     values.cube * y * y * y);
      }
      state_[c] = y;
    }
    if (values.crosstalkGain != 0 && first && second)
      for (int i = 0; i < frames; ++i) {
        const double a = first[i], b = second[i];
        first[i] = static_cast<float>(a + values.crosstalkGain * b);
        second[i] = static_cast<float>(b + values.crosstalkGain * a);
      }
  }

 private:
  double sampleRate_ = 48000;
  double cornerHz_ = -1;
  double coefficient_ = 1;
  double state_[2] = {0, 0};
};

}  // namespace quorvel::bassasio::virtual_device
