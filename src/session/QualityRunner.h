// The quality measurement from finding the device to the figures: the
// device opened and every channel and the buffer size checked, the round
// trip measured on each loop (which also finds a loop that is silent,
// clipped or wired to another input), then the whole program played in one
// run and recorded, and the recording analysed at the delay found. Runs on
// the calling thread and blocks it.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "LatencyRunner.h"
#include "QualityResults.h"
#include "SettingAssignment.h"

namespace quorvel::probe {

struct QualityRequest {
  std::string device;
  std::vector<SettingAssignment> settings;
  std::vector<int> outputs;  // one or two loops, in pairs with inputs
  std::vector<int> inputs;
  int bufferFrames = 0;  // 0: the device's preferred size
  QualitySelection selection;
  QualityLevels levels;
  QualityLimits limits;
  RunTiming timing;
  bool verbose = false;
  std::string version;
};

struct QualityWatch {
  const std::atomic<bool> *cancel = nullptr;
  // What it does now: "round trip", "playing the program".
  std::function<void(const std::string &stage)> stage;
  // How much of the program has come back, 0 to 1, while it plays: the
  // bulk of the run's time. Called from the measuring thread's poll.
  std::function<void(double fraction)> played;
};

struct QualityOutcome {
  // Why nothing was measured; empty once the program ran.
  std::string refused;
  QualityReport report;
  // The recording per loop, for --record.
  std::vector<std::vector<float>> recordings;
};

QualityOutcome measureQuality(const QualityRequest &request,
                              const QualityWatch &watch = {});

}  // namespace quorvel::probe
