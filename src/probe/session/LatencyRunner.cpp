#include "LatencyRunner.h"

#include "ExtraLatency.h"
#include "NumberText.h"
#include "PhaseMeter.h"
#include "Text.h"
#include "Waiting.h"

namespace quorvel::probe {

namespace {

using measure::RoundTripStatus;

bool isFinal(const measure::RoundTripResult &result) {
  return result.status == RoundTripStatus::ok
             ? result.hasFigure
             : result.status != RoundTripStatus::notSettled;
}

std::string noSignal(const measure::RoundTripResult &result, int input) {
  if (!(result.inputPeak > 0))
    return "no signal: input " + number(input) + " stayed silent";
  return "no signal: it came back on input " + number(input) + " at " +
         dbfs(result.fineLevel) + " dBFS, below the " +
         dbfs(measure::PhaseMeter::kNoSignalMagnitude) +
         " dBFS it needs (played at " + dbfs(measure::kFineAmplitude) +
         " dBFS)";
}

// A run that broke because the device did: its cause, before what the
// signal looked like.
std::optional<std::string> deviceCause(const LatencyRun &run) {
  if (run.smallestCycle != run.largestCycle)
    return "the buffer size changed during the run (" +
           number(run.smallestCycle) + " to " + number(run.largestCycle) +
           " frames)";
  if (run.xruns > 0)
    return number(static_cast<long long>(run.xruns)) +
           " xruns during the run broke the signal";
  return std::nullopt;
}

std::string whyNoFigure(const measure::RoundTripResult &result, int input) {
  switch (result.status) {
    case RoundTripStatus::noSignal:
      return noSignal(result, input);
    case RoundTripStatus::tooLoud:
      return "the input peaked above -3 dBFS: lower the loop's gain";
    case RoundTripStatus::unstable:
      return "the loop gives no steady, single figure";
    default:
      return {};
  }
}

}  // namespace

BufferMeasurement LatencyRunner::measure(int frames, int repeat) {
  BufferMeasurement measurement;
  measurement.requestedFrames = frames;
  std::vector<double> measured, extra;
  for (int i = 0; i < repeat && !failure_; ++i) {
    LatencyRun run = runOnce(frames, measurement);
    if (run.hasFigure()) {
      measured.push_back(run.result.frames);
      extra.push_back(run.extraFrames);
    }
    measurement.runs.push_back(std::move(run));
  }
  measurement.measured = statisticsOf(measured);
  measurement.extra = statisticsOf(extra);
  return measurement;
}

LatencyRun LatencyRunner::runOnce(int frames, BufferMeasurement &measurement) {
  LatencyRun run;
  const double rate = BASS_ASIO_GetRate();
  if (!loop_.prepare(rate)) {
    failure_ = run.failure = "the device reports no sample rate";
    return run;
  }
  // The signal starts once the loop is quiet (after the warm-up, if any).
  std::string error;
  std::optional<RunningStream> stream =
      session_.start(frames, output_, input_, loop_, &error);
  if (stream && stream->sampleRate != rate) {
    // The rate a setting chose took effect at Start: measure at that one.
    session_.stop();
    loop_.prepare(stream->sampleRate);
    stream = session_.start(frames, output_, input_, loop_, &error);
  }
  if (!stream) {
    failure_ = run.failure = error;
    return run;
  }
  const Stopwatch sinceStart;
  DWORD xrunsAtStart = session_.xruns();
  measurement.started = true;
  measurement.frames = stream->frames;
  measurement.sampleRate = stream->sampleRate;
  measurement.reportedInput = stream->inputLatency;
  measurement.reportedOutput = stream->outputLatency;

  if (auto lost = waitWatching(session_, timing_.warmupSeconds, cancel_)) {
    failure_ = run.failure =
        cancelled() ? *lost : "the device was lost: " + *lost;
  } else {
    run.quietWaitSeconds = waitForQuiet(stream->sampleRate);
    // Xruns while it measures; a server may miss a cycle or two as the
    // device's client activates.
    xrunsAtStart = session_.xruns();
    loop_.arm();
    follow(run);
    run.secondsToResult = sinceStart.seconds();
  }
  session_.stop();
  run.xruns = session_.xruns() - xrunsAtStart;
  run.smallestCycle = loop_.smallestCycle();
  run.largestCycle = loop_.largestCycle();
  // A run the device broke failed for that, whatever the signal showed. A
  // figure that settled after the buffer size changed is the round trip at
  // the new size, told against the old size's latencies: no figure either.
  const bool resized = run.smallestCycle != run.largestCycle;
  const bool broken = !run.failure.empty() &&
                      (run.result.status == RoundTripStatus::unstable ||
                       run.result.status == RoundTripStatus::notSettled);
  if (!failure_ && (resized || broken))
    if (auto cause = deviceCause(run)) run.failure = *cause;
  if (run.hasFigure()) {
    const measure::ExtraLatency extra =
        measure::extraLatency(run.result.frames, stream->inputLatency,
                              stream->outputLatency, stream->sampleRate);
    run.extraFrames = extra.frames;
    run.extraMs = extra.ms;
  }
  return run;
}

double LatencyRunner::waitForQuiet(double sampleRate) {
  // A long loop may still return the previous run's signal: wait until it
  // has been quiet for kQuietFrames, or until the longest delay the tones
  // resolve has gone by (a loop that is never quiet: noise above -46 dBFS).
  const Stopwatch waiting;
  const double longest = measure::kUnambiguousFrames / sampleRate + 0.25;
  while (loop_.quietFrames() < kQuietFrames && waiting.seconds() < longest &&
         !cancelled() && !session_.lost())
    pollPause();
  return waiting.seconds();
}

bool LatencyRunner::cancelled() const {
  return cancel_ && cancel_->load(std::memory_order_relaxed);
}

void LatencyRunner::follow(LatencyRun &run) {
  const Stopwatch sinceArmed;
  for (;;) {
    pollPause();
    if (cancelled()) {
      failure_ = run.failure = kCancelled;
      return;
    }
    if (auto lost = session_.lost()) {
      failure_ = run.failure = "the device was lost: " + *lost;
      return;
    }
    run.result = loop_.result();
    if (isFinal(run.result)) {
      run.failure = whyNoFigure(run.result, input_);
      return;
    }
    if (sinceArmed.seconds() > timing_.timeoutSeconds) {
      run.failure = "no steady figure within " +
                    generalNumber(timing_.timeoutSeconds) + " s";
      return;
    }
  }
}

}  // namespace quorvel::probe
