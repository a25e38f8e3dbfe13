// What the latency command found: per buffer size, each run's figure beside
// what the driver reports, and the statistics over the runs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "DeviceCatalog.h"
#include "ExitStatus.h"
#include "RoundTripProbe.h"

namespace quorvel::probe {

// An input the signal came back on, as its own measurement there saw it:
// with a figure once that measurement settled and the burst confirmed it.
struct InputEcho {
  int input = 0;
  measure::RoundTripResult result;
};

struct LatencyRun {
  measure::RoundTripResult result;
  // The other inputs the signal came back on (every one, the asked one
  // too, where all inputs are mapped).
  std::vector<InputEcho> echoes;
  // Measured minus reported, signed; only with a figure.
  double extraFrames = 0;
  double extraMs = 0;
  double secondsToResult = 0;  // from Start returning
  std::string failure;         // why no figure, when there is none
  // What the run went through: the driver's xruns, and the smallest and
  // largest cycle seen (two that differ: the buffer size changed).
  unsigned long xruns = 0;
  double quietWaitSeconds = 0;  // before the signal started
  int smallestCycle = 0;
  int largestCycle = 0;
  // The longest round trip the run waited for, at its rate.
  std::size_t longestFrames = 0;
  double sampleRate = 0;
  // What the device reported once the run ended (the extra is told against
  // it) and, where that differs from what it reported at Start, when the
  // change was seen (seconds from Start) and the figures at Start.
  int frames = 0;  // the size the run's cycles ran at
  int reportedInput = 0;
  int reportedOutput = 0;
  std::optional<double> reportedChangedAt;
  int reportedInputAtStart = 0;
  int reportedOutputAtStart = 0;
  bool hasFigure() const { return result.hasFigure && failure.empty(); }
  // The instant a figure holds for, in seconds of input from the signal's
  // start: a drifting loop's round trip is that one only then.
  double figureAtSeconds() const {
    return sampleRate > 0 ? result.atFrame / sampleRate : 0.0;
  }
};

struct Statistics {
  int count = 0;  // runs with a figure
  double mean = 0;
  double minimum = 0;
  double maximum = 0;
  double deviation = 0;  // sample standard deviation; 0 for one run
};

Statistics statisticsOf(const std::vector<double> &values);

struct BufferMeasurement {
  int requestedFrames = 0;
  bool started = false;
  int frames = 0;  // as the device runs
  double sampleRate = 0;
  int reportedInput = 0;
  int reportedOutput = 0;
  int reportedTotal() const { return reportedInput + reportedOutput; }
  std::vector<LatencyRun> runs;
  Statistics measured;
  Statistics extra;
};

// A sweep that set its server's sizes: the size the server ran at before,
// and whether it runs at it again.
struct ServerSizeChange {
  int before = 0;
  bool restored = false;
  std::string failure;  // why not
};

struct LatencyReport {
  DeviceFacts device;
  int output = 0;
  int input = 0;
  std::vector<BufferMeasurement> buffers;
  // Only when a sweep set the server's size.
  std::optional<ServerSizeChange> serverSize;
  // Only when a sweep started a device that lets the host choose at sizes
  // other than the one it preferred: whether it prefers that one again.
  std::optional<ServerSizeChange> preferredSize;
  double seconds = 0;  // the whole command
  Verdict verdict;
};

}  // namespace quorvel::probe
