// What the quality measurement plays, segment after segment, on one or two
// outputs: a 1 kHz tone for the loop's gain, the response multitone, the
// 997 Hz tone for THD and THD+N, silence for the noise, the -60 dB FS tone
// for the dynamic range, the two IMD pairs and the crosstalk tones. Each
// segment settles before the stretch that is analysed. Rendered once,
// before the stream starts; the audio thread only copies it out.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Response.h"

namespace quorvel::probe {

enum class SegmentKind {
  gain,
  response,
  harmonics,  // THD and THD+N
  noise,
  dynamicRange,
  smpte,
  ccif,
  crosstalk,
};

const char *segmentName(SegmentKind kind);

struct Segment {
  SegmentKind kind = SegmentKind::gain;
  std::size_t start = 0;   // the program frame its signal starts at
  std::size_t settle = 0;  // frames played before the analysed stretch
  std::size_t frames = 0;  // the analysed stretch
  int drivenSlot = -1;     // the output slot that plays; -1 every one
  double hz = 0;           // its tone, where it has one
  double levelDbfs = 0;    // peak, as played
  std::size_t analysedStart() const { return start + settle; }
  std::size_t end() const { return start + settle + frames; }
};

struct QualitySelection {
  bool response = true;
  bool thd = true;
  bool thdn = true;
  bool noise = true;
  bool dynamicRange = true;
  bool imd = true;
  bool crosstalk = true;  // with two loops only
};

// Peak levels as played, dB FS.
struct QualityLevels {
  double tone = -1.0;       // THD, THD+N
  double response = -12.0;  // and the loop's gain
  double imd = -1.0;        // the pair's peak
  double crosstalk = -1.0;
};

inline constexpr double kDistortionHz = 997.0;
inline constexpr double kDynamicRangeDbfs = -60.0;
inline constexpr double kGainHz = 1000.0;
inline const std::vector<double> kCrosstalkHz{100.0, 1000.0, 10000.0};
inline const std::vector<double> kMatchHz{1000.0, 10000.0, 20000.0};
// Points the response always has besides its grid: where datasheets and
// the channel match read it.
inline const std::vector<double> kResponseSpotHz{5000.0, 10000.0, 20000.0};

struct QualityProgram {
  double sampleRate = 0;
  std::vector<Segment> segments;
  std::optional<measure::quality::Multitone> multitone;
  std::vector<std::vector<float>> outputs;  // per output slot
  std::size_t frames() const {
    return outputs.empty() ? 0 : outputs.front().size();
  }
};

// `loops`: 1 or 2 (crosstalk needs two). Null for a rate too low for the
// response's grid.
std::optional<QualityProgram> buildQualityProgram(
    double sampleRate, const QualitySelection &selection,
    const QualityLevels &levels, int loops);

}  // namespace quorvel::probe
