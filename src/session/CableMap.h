// The device's loop and cable map: the signal played on each output in
// turn, heard on every input at once, each input it reaches with its own
// round trip and level. The same session and measurement as the latency
// command; runs on the calling thread and blocks it.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ExitStatus.h"
#include "LatencyResults.h"
#include "LatencyRunner.h"
#include "SettingAssignment.h"

namespace quorvel::probe {

struct CableMapRequest {
  std::string device;  // an index in the host's list, or a device's name
  std::vector<SettingAssignment> settings;
  int bufferFrames = 0;  // 0: the device's preferred size
  RunTiming timing;
  bool verbose = false;
  // Before each output's run, on the measuring thread; may be empty.
  std::function<void(int output, int outputs)> starting;
};

struct OutputReach {
  int output = 0;
  // Every input the signal came back on, in channel order.
  std::vector<InputEcho> reached;
  // Why the run broke off (the device lost, cancelled); empty otherwise.
  std::string failure;
  unsigned long xruns = 0;
  double seconds = 0;
};

// Two outputs whose inputs come back in the other order: output `first`
// (the lower) reaches a higher input than output `second` does.
struct CrossedPair {
  int first = 0;
  int second = 0;
};

struct CableMap {
  DeviceFacts device;
  int bufferFrames = 0;  // as the device ran
  double sampleRate = 0;
  std::vector<OutputReach> outputs;
  std::vector<CrossedPair> crossed;
  double seconds = 0;  // the whole command
  Verdict verdict;
};

// The level the fine tone came back at over the level it was played at, in
// dB (0: the loop neither gains nor loses).
double loopGainDb(const measure::RoundTripResult &result);

// The outputs that reach exactly one input each, taken pairwise.
std::vector<CrossedPair> crossedPairs(const std::vector<OutputReach> &outputs);

struct CableMapOutcome {
  std::string refused;  // why nothing was measured
  CableMap map;
};

CableMapOutcome mapCables(const CableMapRequest &request,
                          const std::atomic<bool> *cancel = nullptr);

}  // namespace quorvel::probe
