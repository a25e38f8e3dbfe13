#include "QualityProgram.h"

#include <cmath>
#include <numbers>

#include "Intermodulation.h"
#include "ToneEstimate.h"

namespace quorvel::probe {

namespace {

namespace q = measure::quality;

// Seconds: long enough for each figure's resolution and for the
// noise-limited ones to repeat within a tenth of a dB; the settling covers
// a loop's filters and an uncertain frame or two of the delay.
constexpr double kSettleSeconds = 0.05;
constexpr double kGainSeconds = 0.1;
constexpr double kToneSeconds = 0.5;
constexpr double kNoiseSeconds = 1.0;
constexpr double kImdSeconds = 0.5;
constexpr double kCrosstalkSeconds = 0.25;

double amplitudeOf(double dbfs) { return std::pow(10.0, dbfs / 20.0); }

class Composer {
 public:
  Composer(double rate, int loops) : rate_(rate), program_() {
    program_.sampleRate = rate;
    program_.outputs.resize(std::size_t(loops));
  }

  std::size_t framesOf(double seconds) const {
    return std::size_t(std::lround(seconds * rate_ / 2)) * 2;
  }

  // A segment of `seconds` analysed; the signal each slot plays comes
  // from `sample(slot, frame from the segment's start)`.
  template <typename Sample>
  void add(Segment segment, double seconds, Sample sample) {
    segment.start = program_.frames();
    segment.settle = framesOf(kSettleSeconds);
    segment.frames = framesOf(seconds);
    const std::size_t length = segment.settle + segment.frames;
    for (std::size_t slot = 0; slot < program_.outputs.size(); ++slot) {
      auto &out = program_.outputs[slot];
      const bool plays =
          segment.drivenSlot < 0 || std::size_t(segment.drivenSlot) == slot;
      for (std::size_t t = 0; t < length; ++t)
        out.push_back(plays ? float(sample(slot, t)) : 0.0f);
    }
    program_.segments.push_back(segment);
  }

  double tone(double hz, double amplitude, std::size_t t) const {
    return amplitude *
           std::sin(2.0 * std::numbers::pi * q::cyclesAt(hz, t, rate_));
  }

  QualityProgram take() { return std::move(program_); }
  QualityProgram &program() { return program_; }

 private:
  double rate_;
  QualityProgram program_;
};

}  // namespace

const char *segmentName(SegmentKind kind) {
  switch (kind) {
    case SegmentKind::gain:
      return "gain";
    case SegmentKind::response:
      return "response";
    case SegmentKind::harmonics:
      return "thd";
    case SegmentKind::noise:
      return "noise";
    case SegmentKind::dynamicRange:
      return "dr";
    case SegmentKind::smpte:
      return "smpte";
    case SegmentKind::ccif:
      return "ccif";
    case SegmentKind::crosstalk:
      return "crosstalk";
  }
  return "";
}

std::optional<QualityProgram> buildQualityProgram(
    double sampleRate, const QualitySelection &selection,
    const QualityLevels &levels, int loops) {
  Composer c(sampleRate, loops);
  // The loop's gain first, on every loop: the levels below are those
  // played, and the figures say what came back at this gain.
  const double gainAmplitude = amplitudeOf(levels.response);
  c.add({SegmentKind::gain, 0, 0, 0, -1, kGainHz, levels.response},
        kGainSeconds, [&](std::size_t, std::size_t t) {
          return c.tone(kGainHz, gainAmplitude, t);
        });
  if (selection.response) {
    auto tones = q::makeMultitone(sampleRate, levels.response, kResponseSpotHz);
    if (!tones) return std::nullopt;
    const std::vector<double> period = q::renderMultitone(*tones);
    const std::size_t settle = c.framesOf(kSettleSeconds) % tones->period;
    // Starts so that the analysed stretch begins on the period's first
    // frame: phases then read against the played ones.
    const std::size_t first = tones->period - settle;
    Segment segment{SegmentKind::response, 0, 0, 0, -1, 0, levels.response};
    c.add(segment, double(tones->period) / sampleRate,
          [&](std::size_t, std::size_t t) {
            return period[(first + t) % tones->period];
          });
    // The period is as long as framesOf(period seconds) when whole.
    c.program().segments.back().frames = tones->period;
    c.program().multitone = std::move(tones);
  }
  if (selection.thd || selection.thdn) {
    const double a = amplitudeOf(levels.tone);
    c.add({SegmentKind::harmonics, 0, 0, 0, 0, kDistortionHz, levels.tone},
          kToneSeconds, [&](std::size_t, std::size_t t) {
            return c.tone(kDistortionHz, a, t);
          });
  }
  if (selection.noise)
    c.add({SegmentKind::noise, 0, 0, 0, 0, 0, -400}, kNoiseSeconds,
          [](std::size_t, std::size_t) { return 0.0; });
  if (selection.dynamicRange) {
    const double a = amplitudeOf(kDynamicRangeDbfs);
    c.add({SegmentKind::dynamicRange, 0, 0, 0, 0, kDistortionHz,
           kDynamicRangeDbfs},
          kNoiseSeconds, [&](std::size_t, std::size_t t) {
            return c.tone(kDistortionHz, a, t);
          });
  }
  if (selection.imd) {
    const double peak = amplitudeOf(levels.imd);
    for (const auto &[kind, pair] : {std::pair{SegmentKind::smpte, q::kSmpte},
                                     std::pair{SegmentKind::ccif, q::kCcif}}) {
      c.add({kind, 0, 0, 0, 0, 0, levels.imd}, kImdSeconds,
            [&](std::size_t, std::size_t t) {
              return c.tone(pair.lowHz, peak * pair.lowShare, t) +
                     c.tone(pair.highHz, peak * pair.highShare, t);
            });
    }
  }
  if (selection.crosstalk && loops > 1) {
    const double a = amplitudeOf(levels.crosstalk);
    for (int driven = 0; driven < loops; ++driven)
      for (double hz : kCrosstalkHz)
        c.add({SegmentKind::crosstalk, 0, 0, 0, driven, hz, levels.crosstalk},
              kCrosstalkSeconds,
              [&](std::size_t, std::size_t t) { return c.tone(hz, a, t); });
  }
  return c.take();
}

}  // namespace quorvel::probe
