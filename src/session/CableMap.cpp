/*
 * Plays the signal on each output in turn while listening on every input, and records which inputs
 * it reached. One session and one LatencyRunner serve the whole map, and playOn moves the runner
 * to the next output before each measurement. Crossed pairs and the verdict are worked out from
 * the collected outputs once the loop has ended.
 */
#include "CableMap.h"

#include <cmath>

#include "DeviceSession.h"
#include "RoundTripSignal.h"
#include "Text.h"
#include "Waiting.h"

namespace quorvel::probe {

// A tone back at half its played amplitude gives about -6.0 dB; a level of 0 gives minus infinity
// instead of reaching the logarithm.
double loopGainDb(const measure::RoundTripResult &result) {
  return result.fineLevel > 0
             ? 20.0 * std::log10(result.fineLevel / measure::kFineAmplitude)
             : -INFINITY;
}

std::vector<CrossedPair> crossedPairs(const std::vector<OutputReach> &outputs) {
  std::vector<CrossedPair> crossed;
  for (std::size_t a = 0; a < outputs.size(); ++a)
    for (std::size_t b = a + 1; b < outputs.size(); ++b) {
      const OutputReach &first = outputs[a], &second = outputs[b];
      // An output that reaches no input, or several, has no single position to compare.
      if (first.reached.size() != 1 || second.reached.size() != 1) continue;
      // Order goes by output number, not by place in the list. If output 0 reaches input 1 and
      // output 1 reaches input 0, lowIn is 1 and highIn is 0, so the pair 0 and 1 is crossed. Two
      // outputs on the same input are not.
      const bool lowerFirst = first.output < second.output;
      const int lowIn = (lowerFirst ? first : second).reached.front().input;
      const int highIn = (lowerFirst ? second : first).reached.front().input;
      if (lowIn > highIn)
        crossed.push_back({std::min(first.output, second.output),
                           std::max(first.output, second.output)});
    }
  return crossed;
}

CableMapOutcome mapCables(const CableMapRequest &request,
                          const std::atomic<bool> *cancel) {
  const Stopwatch timer;
  CableMapOutcome outcome;
  DeviceSession session(request.verbose);
  if (!openChecked(session, request.device, request.settings, 0, 0,
                   &outcome.refused))
    return outcome;
  const int frames = request.bufferFrames > 0
                         ? request.bufferFrames
                         : session.facts().buffers.preferred;
  if (!session.checkBuffer(frames, &outcome.refused)) return outcome;

  CableMap &map = outcome.map;
  map.device = session.facts();
  LatencyRunner runner(session, 0, 0, request.timing, cancel,
                       Listening::everyInput);
  for (std::size_t output = 0;
       output < map.device.outputs.size() && !runner.deviceFailure();
       ++output) {
    runner.playOn(int(output));
    if (request.starting)
      request.starting(int(output), int(map.device.outputs.size()));
    const Stopwatch sinceStart;
    BufferMeasurement measurement = runner.measure(frames, 1);
    OutputReach reach;
    reach.output = int(output);
    reach.seconds = sinceStart.seconds();
    // Size and rate are taken from the run itself, so they stay 0 if no run ever started.
    if (measurement.started) {
      map.bufferFrames = measurement.frames;
      map.sampleRate = measurement.sampleRate;
    }
    if (!measurement.runs.empty()) {
      LatencyRun &run = measurement.runs.front();
      reach.reached = std::move(run.echoes);
      reach.xruns = run.xruns;
    }
    // The output that failed is still added to the map before the loop ends, so outputs.back()
    // below names it in the verdict.
    if (runner.deviceFailure()) reach.failure = *runner.deviceFailure();
    map.outputs.push_back(std::move(reach));
  }
  map.crossed = crossedPairs(map.outputs);
  map.seconds = timer.seconds();

  bool reachedAny = false;
  for (const OutputReach &reach : map.outputs)
    reachedAny = reachedAny || !reach.reached.empty();
  // A device failure takes precedence over a missing signal. With neither, the verdict keeps its
  // default.
  if (runner.deviceFailure())
    map.verdict =
        Verdict::couldNotMeasure("output " + number(map.outputs.back().output) +
                                 ": " + *runner.deviceFailure());
  else if (!reachedAny)
    map.verdict =
        Verdict::couldNotMeasure("no signal: no output came back on any input");
  return outcome;
}

}  // namespace quorvel::probe
