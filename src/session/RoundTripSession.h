// The round-trip measurement from finding the device to the last buffer
// size, as quorvel-probe's latency command and the window both run it: the
// device found and opened, the channels and every size checked before
// anything starts, then each size measured in turn. Runs on the calling
// thread and blocks it; the window runs it on a thread of its own.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "LatencyResults.h"
#include "LatencyRunner.h"
#include "SettingAssignment.h"

namespace quorvel::probe {

struct RoundTripRequest {
  std::string device;  // an index in the host's list, or a device's name
  std::vector<SettingAssignment> settings;
  int output = -1;
  int input = -1;
  int bufferFrames = 0;  // 0: the device's preferred size
  bool sweep = false;    // every size the device takes, in place of one
  int repeat = 1;
  RunTiming timing;
  bool verbose = false;
};

// Told on the measuring thread. Either callback may be empty.
struct RoundTripWatch {
  // Set from any thread: the run in progress ends within a poll and no
  // further one starts.
  const std::atomic<bool> *cancel = nullptr;
  // Before each buffer size: the size, its place (from 0) and how many.
  std::function<void(int frames, std::size_t index, std::size_t count)>
      starting;
  // After each buffer size, with every size measured so far.
  std::function<void(const LatencyReport &report)> measured;
  // Once measuring is over, before the device is stopped and closed (which
  // take a while): the report as it is returned, to be told at once. Only
  // when measuring began.
  std::function<void(LatencyReport &report)> finished;
};

struct RoundTripOutcome {
  // Why nothing was measured (no such device, it failed to open, a channel
  // or size it does not have); empty once measuring began.
  std::string refused;
  // The device and a measurement per size tried; a run that failed says
  // why in its own failure.
  LatencyReport report;
};

RoundTripOutcome measureRoundTrip(const RoundTripRequest &request,
                                  const RoundTripWatch &watch = {});

}  // namespace quorvel::probe
