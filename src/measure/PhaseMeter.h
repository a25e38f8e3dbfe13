// The analysing half of the multi-tone method: each tone of ToneSet.h is
// demodulated against its own sine and cosine and low-pass filtered by two
// cascaded one-pole filters of 6 Hz (27 ms each); every 256 frames the
// phases are turned into a delay (DelayResolver.h) and the verdict is
// published. It watches the loop for as long as the stream runs (silence,
// too loud, a delay that will not hold) and settles on a figure of its own
// in about a third of a second; the quicker figure from the recorded tones
// (StretchFigure.h) starts from its provisional delay.
//
// Everything keys on the input frame count, never on block boundaries, so
// any block size gives bit for bit the same figures.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "DelayResolver.h"
#include "Realtime.h"
#include "RoundTripStatus.h"
#include "Seqlock.h"
#include "ToneBank.h"
#include "ToneSet.h"

namespace quorvel::measure {

struct PhaseVerdict {
  RoundTripStatus status = RoundTripStatus::notSettled;
  // Valid only when status is ok: the delay at the latest evaluation (the
  // input frame framesAnalysed), and its growth per frame over the window.
  double delayFrames = 0;
  double drift = 0;
  bool inverted = false;
  // Of the latest evaluation, whatever the status.
  double residual = 0;
  double fineMagnitude = 0;
  double inputPeak = 0;  // over the last stability window
  std::uint64_t framesAnalysed = 0;
  // The latest evaluation's delay, settled or not, where its tones were
  // heard and resolved: where to look for the burst before the filters
  // settle.
  bool provisional = false;
  double provisionalFrames = 0;
};

class PhaseMeter {
 public:
  static constexpr std::uint32_t kEvaluationFrames = 256;
  // Evaluations that must agree before a figure counts as settled.
  static constexpr int kStableEvaluations = 20;
  static constexpr double kFilterHz = 6.0;
  // The fine tone's level at the input (played at 0.2, -14 dBFS) below
  // which it gives no figure: -80 dBFS, so a loop 66 dB down is measured.
  static constexpr double kNoSignalMagnitude = 0.0001;
  static constexpr double kTooLoudPeak = 0.70710678;       // -3 dBFS
  static constexpr double kStableDelaySpread = 0.004;      // frames
  static constexpr double kStableMagnitudeSpread = 0.002;  // relative

  // Before the stream starts. Restarts at input frame 0. Silence is no
  // signal only once `longestFrames` (at least the tones' range) and
  // half a second have gone by.
  void prepare(double sampleRate, std::size_t longestFrames = 0);

  void analyse(const float* in, std::size_t frames) QUORVEL_NONBLOCKING;

  // Any thread, while analyse runs.
  PhaseVerdict verdict() const { return published_.load(); }

 private:
  // Two cascaded one-pole filters per tone and component, kept as arrays
  // over the tones so the per-frame loop vectorises.
  struct Filtered {
    std::array<double, kToneLanes> i1{}, q1{}, i2{}, q2{};
  };
  struct Evaluation {
    double delayFrames = 0;
    double magnitude = 0;
    double residual = 1;
    bool inverted = false;
    double peak = 0;
  };

  void evaluate(std::uint64_t frames) QUORVEL_NONBLOCKING;
  RoundTripStatus judge(const Evaluation& latest,
                        std::uint64_t frames) const QUORVEL_NONBLOCKING;

  ToneBank tones_;
  double coefficient_ = 0;
  std::uint64_t noSignalAfterFrames_ = 0;
  std::uint64_t unstableAfterEvaluations_ = 0;
  Filtered filtered_;
  float intervalPeak_ = 0;
  std::array<Evaluation, kStableEvaluations> history_{};
  int historyNext_ = 0;
  std::uint64_t evaluationsWithSignal_ = 0;
  Seqlock<PhaseVerdict> published_;
};

}  // namespace quorvel::measure
