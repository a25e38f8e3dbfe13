// What the quality command found, with the configuration it was measured
// under: every figure over 20 Hz - 20 kHz, relative as each one says.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ChannelPair.h"
#include "DeviceCatalog.h"
#include "Distortion.h"
#include "ExitStatus.h"
#include "Noise.h"
#include "PowerSpectrum.h"
#include "QualityProgram.h"
#include "Response.h"

namespace quorvel::probe {

struct QualityLimits {
  std::optional<double> maxThdnDb;
  std::optional<double> minDynamicRangeDb;
  std::optional<double> maxDeviationDb;
};

// One loop: an output and the input it comes back on.
struct QualityLoopPath {
  int output = 0;
  int input = 0;
  double roundTripFrames = 0;  // as the round-trip check measured it
};

struct DistortionResult {
  double toneHz = 0;
  double levelDbfs = 0;  // played
  measure::quality::HarmonicFigures harmonics;
  double thdnRatio = 0;
  double dcOffset = 0;  // as fitted
};

struct CrosstalkResult {
  double hz = 0;
  int fromOutput = 0;  // the driven loop's output
  int toInput = 0;     // the silent loop's input
  double db = 0;       // relative to the driven loop's own return
};

// Where a segment's analysed stretch lies in the recording: per loop, as
// each loop's own delay puts it.
struct RecordedSegment {
  std::string name;
  double hz = 0;
  int drivenLoop = -1;  // -1: every loop played
  std::size_t frames = 0;
  std::vector<std::size_t> startPerLoop;
};

struct QualityReport {
  DeviceFacts device;
  std::vector<QualityLoopPath> loops;
  int bufferFrames = 0;
  double sampleRate = 0;
  QualityLevels levels;
  QualitySelection selection;
  std::string version;
  std::string measuredAt;  // UTC, ISO 8601
  double loopGainDb = 0;   // at 1 kHz
  double inputPeakDbfs = -400;

  std::optional<DistortionResult> distortion;
  std::optional<measure::quality::NoiseFigure> noise;
  std::optional<double> dynamicRangeDbA;
  std::optional<measure::quality::ResponseFigures> response;
  std::optional<double> smpteRatio;
  std::optional<double> ccifRatio;
  std::vector<CrosstalkResult> crosstalk;
  std::vector<measure::quality::ChannelMatch> match;
  // Of the THD tone's stretch, for the table and the plot.
  std::vector<measure::quality::SpectrumLine> spectrum;

  std::vector<RecordedSegment> segments;
  // Where the time went: the round-trip checks, the program's audio (its
  // length and the loop's delay) as it played, and the analysis.
  double roundTripSeconds = 0;
  double programAudioSeconds = 0;
  double playingSeconds = 0;
  double analysisSeconds = 0;
  double seconds = 0;  // the whole command
  QualityLimits limits;
  Verdict verdict;
};

}  // namespace quorvel::probe
