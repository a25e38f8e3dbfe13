// Measures the round trip at one buffer size, once per repeat: each run
// starts the device afresh, plays the signal from its first cycle (or after
// the warm-up) and takes the first steady figure, or the reason there is
// none.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "DeviceSession.h"
#include "LatencyResults.h"
#include "RoundTripLoop.h"
#include "Waiting.h"

namespace quorvel::probe {

struct RunTiming {
  double warmupSeconds = 0;
  // How long a figure may take once the signal came back.
  double timeoutSeconds = 10;
  // The longest round trip waited for; 0: the tones' range (65,536
  // frames, 1.4 s at 48 kHz), as a cable map needs.
  double longestLoopSeconds = 0;
};

// Which inputs a run waits for: the asked one alone (the others are only
// heard to tell where the signal came back when it did not come back on the
// asked one), or every input to its own verdict.
enum class Listening { askedInput, everyInput };

class LatencyRunner {
 public:
  // `input` the one measured; every input of the device may be heard.
  // `cancel`, when given, is watched while a run waits: set, it ends the run
  // as a device failure would.
  LatencyRunner(DeviceSession &session, int output, int input, RunTiming timing,
                const std::atomic<bool> *cancel = nullptr,
                Listening listening = Listening::askedInput);
  ~LatencyRunner() { finish(); }
  LatencyRunner(const LatencyRunner &) = delete;
  LatencyRunner &operator=(const LatencyRunner &) = delete;

  // Between measurements: the output the next one plays on.
  void playOn(int output) { output_ = output; }
  // Each run starts at the size the device prefers at that moment, not at
  // the size measure() is given: the size asked for was its preferred one,
  // which a reset may change.
  void followPreferredSize() { followPreferred_ = true; }

  // Stops short when the device is lost or fails to start, or on cancel:
  // deviceFailure() then says why, and no further measurement should be
  // tried.
  BufferMeasurement measure(int frames, int repeat);
  const std::optional<std::string> &deviceFailure() const { return failure_; }
  // A run leaves the device running once its figure is in, so that it can
  // be told before the device takes its time to stop: stopped here, by the
  // next run, or when the runner goes.
  void finish() { session_.stop(); }

 private:
  // Which inputs a run listens on and waits for: the asked one; every one;
  // or, after the asked one had no signal, the others until one hears it.
  enum class Hearing { asked, every, elsewhere };

  LatencyRun runOnce(int frames, BufferMeasurement &measurement);
  // One start of the device; `measurement` (when given) takes what the
  // device reports once started.
  LatencyRun runHearing(int frames, BufferMeasurement *measurement,
                        Hearing hearing);
  // Follows the loop until its figure is final; the run's failure if not.
  // A reset the device asks for after `resetsBefore` of them ends the run.
  void follow(LatencyRun &run, Hearing hearing, DWORD resetsBefore);
  void letNewSizeShow();
  // Takes note of a change of the reported latencies, when first seen.
  void watchReported(LatencyRun &run);
  bool heardElsewhere() const;
  // The longest round trip a run waits for, in frames at `sampleRate`.
  std::size_t longestFrames(double sampleRate, Hearing hearing) const;
  bool cancelled() const;
  // Starts the signal once the inputs a tail may come back on are quiet;
  // the seconds waited.
  double startWhenQuiet(double sampleRate);
  bool quiet() const;
  // Whether every input other than the asked one has its verdict.
  bool othersFinal();
  std::vector<InputEcho> echoes();
  static constexpr std::uint64_t kQuietFrames = QuietWatch::kBlockFrames;

  DeviceSession &session_;
  int output_;
  const int input_;
  const Listening listening_;
  // The asked input first (slot 0), then every other.
  std::vector<int> inputs_;
  // The slots the previous run's signal came back on.
  std::vector<std::size_t> heardBefore_;
  std::size_t listenedSlots_ = 1;  // of inputs_, in the run under way
  const RunTiming timing_;
  const std::atomic<bool> *const cancel_;
  RoundTripLoop loop_;
  std::optional<std::string> failure_;
  bool followPreferred_ = false;
  bool endedByReset_ = false;  // the last run, by a reset it asked for
  // While a run is under way: when it started, and the latency changes the
  // device had told of when it was last looked at.
  Stopwatch sinceStart_;
  DWORD latencyChangesSeen_ = 0;
};

}  // namespace quorvel::probe
