// One device in use: initialised with the settings asked for, checked
// against the channels and buffer size asked for before anything starts,
// then started and stopped around each measurement. Frees the device when
// it goes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "BassASIO.h"
#include "DeviceCatalog.h"
#include "ProbeLoop.h"
#include "SettingAssignment.h"

namespace quorvel::probe {

// What the device reports for its delay, in frames each way.
struct ReportedLatency {
  int input = 0;
  int output = 0;
  int total() const { return input + output; }
  bool operator==(const ReportedLatency &) const = default;
};

// What the device runs at once started: the size its cycles take and what
// it reports for it.
struct RunningStream {
  int frames = 0;
  double sampleRate = 0;
  int inputLatency = 0;
  int outputLatency = 0;
};

class DeviceSession {
 public:
  explicit DeviceSession(bool verbose) : verbose_(verbose) {}
  ~DeviceSession();
  DeviceSession(const DeviceSession &) = delete;
  DeviceSession &operator=(const DeviceSession &) = delete;

  // Initialises the device and applies the settings; false with the reason.
  bool open(const DeviceSummary &device,
            const std::vector<SettingAssignment> &settings, std::string *error);
  // As read after the settings were applied.
  const DeviceFacts &facts() const { return facts_; }

  bool checkChannels(int output, int input, std::string *error) const;
  bool checkBuffer(int frames, std::string *error) const;

  // Routes both channels (as float) to `loop` and starts at `frames`.
  std::optional<RunningStream> start(int frames, int output, int input,
                                     ProbeLoop &loop, std::string *error) {
    return start(frames, output, std::vector<int>{input}, loop, error);
  }
  // The same with every input of `inputs`; channels routed by an earlier
  // start and not named here are silent and deaf again.
  std::optional<RunningStream> start(int frames, int output,
                                     const std::vector<int> &inputs,
                                     ProbeLoop &loop, std::string *error) {
    return start(frames, std::vector<int>{output}, inputs, loop, error);
  }
  // And with every output of `outputs` routed to the loop.
  std::optional<RunningStream> start(int frames,
                                     const std::vector<int> &outputs,
                                     const std::vector<int> &inputs,
                                     ProbeLoop &loop, std::string *error);
  void stop();
  // Starts at `frames` with `output` playing silence and stops again: a
  // driver that lets the host choose its size may set its own server to
  // the size it last started at. Then reads what the device prefers, as
  // opened afresh; false with the reason if it does not prefer `frames`.
  bool leaveAt(int frames, int output, std::string *error);

  // Why the device stopped by itself, or null while it runs as started.
  // The xruns the driver counted since open().
  std::optional<std::string> lost() const;
  DWORD xruns() const;
  // The resets the device asked for since open(), and the reason of one
  // asked for after `since` of them ("the device asked for a reset: buffer
  // size changed"), or none.
  DWORD resets() const;
  std::optional<std::string> resetSince(DWORD since) const;
  // How often the device said its latencies changed since open().
  DWORD latencyChanges() const;
  // What it reports now.
  ReportedLatency reportedLatency() const;
  // The size it prefers now (it may change with a reset), or 0.
  int preferredFrames() const;

 private:
  bool verbose_;
  bool initialised_ = false;
  bool started_ = false;
  DeviceFacts facts_;
};

// Finds the device `wanted` names (as findDevice), opens it and checks both
// channels: all before anything starts. False with the reason.
bool openChecked(DeviceSession &session, const std::string &wanted,
                 const std::vector<SettingAssignment> &settings, int output,
                 int input, std::string *error);

}  // namespace quorvel::probe
