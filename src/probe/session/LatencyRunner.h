// Measures the round trip at one buffer size, once per repeat: each run
// starts the device afresh, plays the signal from its first cycle (or after
// the warm-up) and takes the first steady figure, or the reason there is
// none.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "DeviceSession.h"
#include "LatencyResults.h"
#include "RoundTripLoop.h"

namespace quorvel::probe {

struct RunTiming {
  double warmupSeconds = 0;
  double timeoutSeconds = 10;
};

class LatencyRunner {
 public:
  // `cancel`, when given, is watched while a run waits: set, it ends the run
  // as a device failure would.
  LatencyRunner(DeviceSession &session, int output, int input, RunTiming timing,
                const std::atomic<bool> *cancel = nullptr)
      : session_(session),
        output_(output),
        input_(input),
        timing_(timing),
        cancel_(cancel) {}

  // Stops short when the device is lost or fails to start, or on cancel:
  // deviceFailure() then says why, and no further measurement should be
  // tried.
  BufferMeasurement measure(int frames, int repeat);
  const std::optional<std::string> &deviceFailure() const { return failure_; }

 private:
  LatencyRun runOnce(int frames, BufferMeasurement &measurement);
  // Follows the loop until its figure is final; the run's failure if not.
  void follow(LatencyRun &run);
  bool cancelled() const;
  // Seconds waited until the input is quiet.
  double waitForQuiet(double sampleRate);
  static constexpr std::uint64_t kQuietFrames = 2048;

  DeviceSession &session_;
  const int output_;
  const int input_;
  const RunTiming timing_;
  const std::atomic<bool> *const cancel_;
  RoundTripLoop loop_;
  std::optional<std::string> failure_;
};

}  // namespace quorvel::probe
