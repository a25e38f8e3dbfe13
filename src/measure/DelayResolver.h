// From each tone's phase shift to the delay: the fine tone gives the delay
// modulo 16 frames, then each weak tone one binary digit of the number of
// 16-frame windows (see ToneSet.h). Pure arithmetic, no state.
#pragma once

#include <array>

#include "ToneSet.h"

namespace quorvel::measure {

struct Resolution {
  double delayFrames = 0;  // in [-0.5, 65535.5)
  // The largest distance of any digit's phase from a clean 0 or 1 (in
  // half cycles, 0 to 0.5): how far the phases disagree with one delay.
  double residual = 0;
  bool inverted = false;
};

// phases[t]: tone t's phase shift in cycles, [0, 1): the received tone lags
// the played one by phases[t] of its cycle.
Resolution resolveDelay(const std::array<double, kTones>& phases,
                        bool inverted);

// Tries the phases as they are and, if they do not fit well, every phase
// shifted by half a cycle (an inverted loop); keeps the better fit.
Resolution resolveEitherPolarity(const std::array<double, kTones>& phases);

// Above this residual the phases as measured do not fit one delay.
inline constexpr double kRetryInvertedResidual = 0.3;
// At most this residual makes a figure.
inline constexpr double kResolvedResidual = 0.2;

}  // namespace quorvel::measure
