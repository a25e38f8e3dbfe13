// What the dropouts command found: the driver's xruns, and each dropped or
// added span and pop the tone's phase showed, with its position.
#pragma once

#include <cstdint>
#include <vector>

#include "DeviceCatalog.h"
#include "DropoutEvent.h"
#include "ExitStatus.h"

namespace quorvel::probe {

struct DropoutReport {
  DeviceFacts device;
  int output = 0;
  int input = 0;
  bool started = false;
  int frames = 0;
  double sampleRate = 0;
  int reportedInput = 0;
  int reportedOutput = 0;
  std::uint32_t tonePeriodFrames = 0;
  // The tone tried first, where it never came back and another was
  // chosen (0: none was).
  std::uint32_t firstTonePeriodFrames = 0;
  // What the detector learnt of the loop (full scale 1): the tone's
  // level, the noise floor under it, the threshold a frame must depart by,
  // the smallest click that shows, and the drift.
  double level = 0;
  double noiseFloor = 0;
  double threshold = 0;
  double smallestClick = 0;
  double driftPpm = 0;
  // Non-zero where no weak tone came back: sizes only modulo this.
  std::int64_t moduloFrames = 0;
  double secondsAsked = 0;
  std::uint64_t framesAnalysed = 0;  // input frames, from the tone's start
  bool locked = false;               // the tone came back and was followed
  float peak = 0;                    // the input's peak, full scale 1
  unsigned long xruns = 0;           // as the driver counted them
  // The cycle sizes seen while listening: two that differ, a size change.
  int smallestCycle = 0;
  int largestCycle = 0;
  std::vector<measure::DropoutEvent> events;
  std::uint64_t eventsNotKept = 0;  // beyond the log's room
  std::uint64_t dropouts() const { return events.size() + eventsNotKept; }
  Verdict verdict;
};

}  // namespace quorvel::probe
