// The round trip from a stretch of the recorded input fitted as a whole
// (ToneFit.h), placed just after the tones begin to come back, as the
// burst's correlation tells. A clean loop's figure is there as soon as a
// short stretch is recorded, where the phase meter's filters would still be
// settling; a noisy loop's stretch grows as the noise it shows asks, up to
// a limit. Each half of the stretch must give the same figure, within what
// the noise explains, or there is none from here: a loop that moves is left
// to the phase meter's verdict.
//
// The reading thread only; for one recording, restarted by reset().
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace quorvel::measure {

struct FittedDelay {
  double delayFrames = 0;
  bool inverted = false;
  double residual = 0;       // the digits' worst, as DelayResolver.h's
  double fineAmplitude = 0;  // the fine tone's level at the input
  // The delay's growth, frames per frame, over the stretch, and the input
  // frame the figure holds for (the stretch's centre).
  double drift = 0;
  double atFrame = 0;
};

class StretchFigure {
 public:
  // After the tones start, at least this long before a stretch begins:
  // more than the burst's peak may lie before the phase delay.
  static constexpr std::uint64_t kLeadFrames = 64;
  static constexpr std::size_t kShortestFrames = 4096;
  // 0.3 s at 48 kHz: a stretch grows no longer than this, however noisy.
  static constexpr std::size_t kLongestFrames = 14336;
  // The figure's standard deviation a stretch grows long enough to reach.
  static constexpr double kAimedSpread = 0.0004;
  // A drift beyond this (frames per frame, 1,000 ppm) is no clock's.
  static constexpr double kLargestDrift = 1e-3;
  // The room a recording needs beyond the burst's longest delay.
  static constexpr std::size_t kRecordingBeyondBurst =
      kLeadFrames + kLongestFrames;

  void reset();

  // The figure once the stretch after `burstDelay` is recorded and its two
  // halves agree; nothing while it records, or for good (until another
  // burstDelay) if they do not.
  std::optional<FittedDelay> figure(const float* recording,
                                    std::size_t recordedFrames,
                                    std::size_t recordingFrames,
                                    std::int64_t burstDelay);

 private:
  enum class State { recording, done, refused };

  void fitStretch(const float* recording);

  std::int64_t burstDelay_ = -1;
  State state_ = State::recording;
  std::uint64_t start_ = 0;
  std::size_t length_ = 0;
  bool lengthChosen_ = false;
  FittedDelay figure_;
};

}  // namespace quorvel::measure
