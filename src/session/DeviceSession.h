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

  // Why the device stopped by itself, or null while it runs as started.
  // The xruns the driver counted since open().
  std::optional<std::string> lost() const;
  DWORD xruns() const;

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
