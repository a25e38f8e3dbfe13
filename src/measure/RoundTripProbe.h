// The round-trip measurement as a device's callbacks use it: generate() in
// the output callback, analyse() in the input callback, result() from any
// one other thread while they run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "BurstCorrelator.h"
#include "PhaseMeter.h"
#include "Realtime.h"
#include "RoundTripSignal.h"
#include "RoundTripStatus.h"
#include "StretchFigure.h"

namespace quorvel::measure {

enum class Polarity { unknown, upright, inverted };

struct CrossCheck {
  bool done = false;  // the burst's recording is complete
  std::int64_t delayFrames = 0;
  Polarity polarity = Polarity::unknown;
  double confidence = 0;
};

struct RoundTripResult {
  RoundTripStatus status = RoundTripStatus::notSettled;
  // Only when status is ok; never a previous figure.
  bool hasFigure = false;
  double frames = 0;
  double ms = 0;
  Polarity polarity = Polarity::unknown;
  // How sure: the largest rounding residual of the digits (0 is exact,
  // above 0.2 gives no figure), the fine tone's level, the input's peak.
  double residual = 0;
  double fineLevel = 0;
  double inputPeak = 0;
  std::uint64_t framesAnalysed = 0;
  // With a figure: how fast the loop's delay grows (frames per frame;
  // positive: the capture clock runs fast against the playback clock), and
  // the input frame the figure holds for, from the start of the signal.
  double drift = 0;
  double atFrame = 0;
  CrossCheck crossCheck;
  // With a figure: the burst's peak lies more than a frame from it. A loop
  // whose delay depends on frequency (a filter, a speaker and a microphone)
  // does that; the figure is the delay at the fine tone's frequency.
  bool burstDiffers() const;
};

// The burst's peak may lie this far from the phase figure and still confirm
// its whole frames: within half the fine tone's period, the digits and the
// burst count the same 16-frame windows.
inline constexpr double kBurstAgreesFrames = 1.0;
inline constexpr double kBurstConfirmsFrames = kFinePeriodFrames / 2;

class RoundTripProbe {
 public:
  // Before the stream starts; may allocate. Restarts the measurement.
  // False for a rate that is not positive. `longestFrames`: the longest
  // round trip it waits for (at least the tones' range, 65,536 frames),
  // found from the burst in blocks of the tones' range.
  bool prepare(double sampleRate, std::size_t longestFrames = 0);

  // Before a successful prepare(), generate() plays silence and analyse()
  // ignores its input.
  void generate(float* out, std::size_t frames) QUORVEL_NONBLOCKING {
    if (!prepared_) {
      for (std::size_t i = 0; i < frames; ++i) out[i] = 0.0f;
      return;
    }
    signal_.generate(out, frames);
  }
  void analyse(const float* in, std::size_t frames) QUORVEL_NONBLOCKING {
    if (!prepared_) return;
    correlator_.record(in, frames);
    meter_.analyse(in, frames);
  }

  // One reading thread. A call whose figure needs the burst's correlation
  // or a stretch's fit runs them once (milliseconds; tens for the burst
  // from far away).
  RoundTripResult result();
  // The tones' verdict alone, without the burst's correlation: cheap, from
  // any one thread.
  PhaseVerdict phase() const { return meter_.verdict(); }

 private:
  // The figure from a fitted stretch, once the tones tell roughly where the
  // burst lies; before the phase meter has settled.
  std::optional<RoundTripResult> fittedResult(const PhaseVerdict& verdict,
                                              RoundTripResult result);
  // The burst's figure for a delay the tones tell modulo their range: the
  // first whole number of ranges beyond it where the burst lies within
  // kBurstConfirmsFrames. Null while the recording still lacks the next
  // range to look at; `beyond` set where none holds it up to the longest.
  std::optional<CorrelationFigure> burstFor(double tonesFrames, bool& beyond);

  bool prepared_ = false;
  double sampleRate_ = 0;
  RoundTripSignal signal_;
  PhaseMeter meter_;
  BurstCorrelator correlator_;
  StretchFigure stretch_;
  // The block of lags searched last, and what it gave, per range.
  static constexpr int kMostRanges = 192;
  double searchedFor_ = -1;
  std::array<std::optional<CorrelationFigure>, kMostRanges> ranges_{};
  std::array<bool, kMostRanges> rangeSearched_{};
};

}  // namespace quorvel::measure
