#include "LatencyRunner.h"

#include <algorithm>
#include <cmath>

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

// "5", "5 and 6", "5, 6 and 7".
std::string inputList(const std::vector<InputEcho> &echoes) {
  std::string text;
  for (std::size_t i = 0; i < echoes.size(); ++i) {
    if (i > 0) text += i + 1 == echoes.size() ? " and " : ", ";
    text += number(echoes[i].input);
  }
  return text;
}

std::string noSignal(const measure::RoundTripResult &result, int input,
                     const std::vector<InputEcho> &echoes,
                     double longestSeconds) {
  std::vector<InputEcho> elsewhere;
  for (const InputEcho &echo : echoes)
    if (echo.input != input) elsewhere.push_back(echo);
  if (!elsewhere.empty())
    return "no signal on input " + number(input) + "; it came back on input" +
           (elsewhere.size() > 1 ? "s " : " ") + inputList(elsewhere);
  if (!(result.inputPeak > 0))
    return "no signal: input " + number(input) + " stayed silent";
  return "no signal: it came back on input " + number(input) + " at " +
         dbfs(result.fineLevel) + " dBFS, below the " +
         dbfs(measure::PhaseMeter::kNoSignalMagnitude) +
         " dBFS it needs (played at " + dbfs(measure::kFineAmplitude) +
         " dBFS)";
}

double longestSeconds(const LatencyRun &run) {
  return run.sampleRate > 0 ? double(run.longestFrames) / run.sampleRate : 0.0;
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

std::string whyNoFigure(const measure::RoundTripResult &result, int input,
                        const std::vector<InputEcho> &echoes,
                        double longestSeconds) {
  switch (result.status) {
    case RoundTripStatus::noSignal:
      return noSignal(result, input, echoes, longestSeconds);
    case RoundTripStatus::tooLong:
      return "the signal came back, but its start lies beyond " +
             fixed(longestSeconds, 2) +
             " s, the longest round trip waited for (--longest-loop)";
    case RoundTripStatus::tooLoud:
      return "the input peaked above -3 dBFS: lower the loop's gain";
    case RoundTripStatus::unstable:
      // No start of the signal came back where the tones put it: perhaps
      // a loop longer than the longest waited for.
      if (result.crossCheck.done &&
          result.crossCheck.confidence < measure::kMinimumConfidence)
        return "the loop gives no steady, single figure: the signal's start "
               "did not come back within " +
               fixed(longestSeconds, 2) +
               " s, the longest round trip waited for (a longer loop needs "
               "--longest-loop)";
      return "the loop gives no steady, single figure";
    default:
      return {};
  }
}

// The tones came back on it: they settled, or peaked too loud.
bool heard(const measure::PhaseVerdict &phase) {
  return phase.status == RoundTripStatus::ok ||
         phase.status == RoundTripStatus::tooLoud;
}

}  // namespace

LatencyRunner::LatencyRunner(DeviceSession &session, int output, int input,
                             RunTiming timing, const std::atomic<bool> *cancel,
                             Listening listening)
    : session_(session),
      output_(output),
      input_(input),
      listening_(listening),
      timing_(timing),
      cancel_(cancel) {
  inputs_.push_back(input);
  for (std::size_t i = 0; i < session.facts().inputs.size(); ++i)
    if (int(i) != input) inputs_.push_back(int(i));
}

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
  if (listening_ == Listening::everyInput)
    return runHearing(frames, &measurement, Hearing::every);
  LatencyRun run = runHearing(frames, &measurement, Hearing::asked);
  // Nothing came back on the input asked: a second run listens on every
  // other input to say where it did. Only then, since the driver reports
  // the latency of the channels in use, which must be the asked ones
  // beside a figure.
  if (!failure_ && run.result.status == RoundTripStatus::noSignal &&
      inputs_.size() > 1) {
    const LatencyRun search = runHearing(frames, nullptr, Hearing::elsewhere);
    if (failure_) {
      run.failure = search.failure;
    } else {
      run.echoes = search.echoes;
      run.failure =
          whyNoFigure(run.result, input_, run.echoes, longestSeconds(run));
    }
  }
  return run;
}

LatencyRun LatencyRunner::runHearing(int frames, BufferMeasurement *measurement,
                                     Hearing hearing) {
  LatencyRun run;
  // The previous run's device still plays into the loop.
  finish();
  endedByReset_ = false;
  if (followPreferred_)
    if (const int preferred = session_.preferredFrames(); preferred > 0)
      frames = preferred;
  const double rate = BASS_ASIO_GetRate();
  const std::vector<int> listened =
      hearing == Hearing::asked ? std::vector<int>{input_} : inputs_;
  listenedSlots_ = listened.size();
  if (!loop_.prepare(rate, listened, longestFrames(rate, hearing))) {
    // No rate from a device the host gave up on: why it did.
    const std::optional<std::string> lost = session_.lost();
    failure_ = run.failure = lost ? "the device was lost: " + *lost
                                  : "the device reports no sample rate";
    return run;
  }
  // The signal starts once the loop is quiet (after the warm-up, if any).
  std::string error;
  std::optional<RunningStream> stream =
      session_.start(frames, output_, listened, loop_, &error);
  if (stream && stream->sampleRate != rate) {
    // The rate a setting chose took effect at Start: measure at that one.
    session_.stop();
    loop_.prepare(stream->sampleRate, listened,
                  longestFrames(stream->sampleRate, hearing));
    stream = session_.start(frames, output_, listened, loop_, &error);
  }
  if (!stream) {
    failure_ = run.failure = error;
    return run;
  }
  const Stopwatch &sinceStart = sinceStart_ = Stopwatch();
  latencyChangesSeen_ = session_.latencyChanges();
  DWORD xrunsAtStart = session_.xruns();
  run.frames = stream->frames;
  run.reportedInput = run.reportedInputAtStart = stream->inputLatency;
  run.reportedOutput = run.reportedOutputAtStart = stream->outputLatency;

  if (auto lost = waitWatching(session_, timing_.warmupSeconds, cancel_)) {
    failure_ = run.failure =
        cancelled() ? *lost : "the device was lost: " + *lost;
  } else {
    run.quietWaitSeconds = startWhenQuiet(stream->sampleRate);
    run.longestFrames = longestFrames(stream->sampleRate, hearing);
    run.sampleRate = stream->sampleRate;
    // Xruns while it measures, from within a poll of its start; a server
    // may miss a cycle or two as the device's client activates.
    xrunsAtStart = session_.xruns();
    // Likewise a reset: a server may settle its size as the client joins.
    const DWORD resetsAtArm = session_.resets();
    follow(run, hearing, resetsAtArm);
    run.secondsToResult = sinceStart.seconds();
  }
  // Some drivers settle their figures only a while after Start: the ones
  // told against are those of the run's end.
  watchReported(run);
  if (!run.reportedChangedAt &&
      session_.reportedLatency() !=
          ReportedLatency{run.reportedInput, run.reportedOutput}) {
    const ReportedLatency now = session_.reportedLatency();
    run.reportedInput = now.input;
    run.reportedOutput = now.output;
    run.reportedChangedAt = sinceStart.seconds();
  }
  if (measurement) {
    measurement->started = true;
    measurement->frames = run.frames;
    measurement->sampleRate = stream->sampleRate;
    measurement->reportedInput = run.reportedInput;
    measurement->reportedOutput = run.reportedOutput;
  }
  heardBefore_.clear();
  for (const InputEcho &echo : run.echoes)
    for (std::size_t slot = 0; slot < inputs_.size(); ++slot)
      if (inputs_[slot] == echo.input) heardBefore_.push_back(slot);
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
  if (run.reportedChangedAt && run.reportedInput == run.reportedInputAtStart &&
      run.reportedOutput == run.reportedOutputAtStart)
    run.reportedChangedAt.reset();  // back to what it was: no change
  // The sizes seen say more than the reset that announced them.
  if (!failure_ && (resized || (broken && !endedByReset_)))
    if (auto cause = deviceCause(run)) run.failure = *cause;
  if (run.hasFigure()) {
    const measure::ExtraLatency extra =
        measure::extraLatency(run.result.frames, run.reportedInput,
                              run.reportedOutput, stream->sampleRate);
    run.extraFrames = extra.frames;
    run.extraMs = extra.ms;
  }
  return run;
}

double LatencyRunner::startWhenQuiet(double sampleRate) {
  // A long loop may still return the previous run's signal: wait until it
  // has been quiet for kQuietFrames, or until the longest delay the tones
  // resolve has gone by (a loop that is never quiet: noise that loud).
  const Stopwatch waiting;
  const double longest =
      double(longestFrames(sampleRate, Hearing::asked)) / sampleRate + 0.25;
  // Where only the asked input must be quiet, the loop starts in the very
  // cycle that makes it so.
  const bool byItself =
      listening_ == Listening::askedInput && listenedSlots_ == 1;
  if (byItself) loop_.armWhenQuiet(kQuietFrames);
  while (!(byItself ? loop_.started() : quiet()) &&
         waiting.seconds() < longest && !cancelled() && !session_.lost())
    pollPause();
  const double waited = waiting.seconds();
  loop_.arm();
  return waited;
}

bool LatencyRunner::quiet() const {
  // The asked input, and every input the last signal came back on.
  if (listening_ == Listening::askedInput &&
      loop_.quietFrames(0) < kQuietFrames)
    return false;
  for (std::size_t slot : heardBefore_)
    if (slot < listenedSlots_ && loop_.quietFrames(slot) < kQuietFrames)
      return false;
  return true;
}

bool LatencyRunner::othersFinal() {
  for (std::size_t slot = 1; slot < listenedSlots_; ++slot) {
    const measure::PhaseVerdict phase = loop_.phase(slot);
    if (phase.status == RoundTripStatus::notSettled) return false;
    if (phase.status == RoundTripStatus::ok && !isFinal(loop_.result(slot)))
      return false;
  }
  return true;
}

bool LatencyRunner::heardElsewhere() const {
  for (std::size_t slot = 1; slot < listenedSlots_; ++slot)
    if (loop_.phase(slot).status == RoundTripStatus::ok) return true;
  return false;
}

std::vector<InputEcho> LatencyRunner::echoes() {
  std::vector<InputEcho> found;
  const std::size_t first = listening_ == Listening::everyInput ? 0 : 1;
  for (std::size_t slot = first; slot < listenedSlots_; ++slot)
    if (heard(loop_.phase(slot)))
      found.push_back({inputs_[slot], loop_.result(slot)});
  std::sort(
      found.begin(), found.end(),
      [](const InputEcho &a, const InputEcho &b) { return a.input < b.input; });
  return found;
}

std::size_t LatencyRunner::longestFrames(double sampleRate,
                                         Hearing hearing) const {
  // Where else the signal came back is looked for over the tones' range.
  const double seconds =
      hearing == Hearing::elsewhere ? 0.0 : timing_.longestLoopSeconds;
  return std::max(std::size_t(measure::kUnambiguousFrames),
                  std::size_t(std::ceil(seconds * sampleRate)));
}

bool LatencyRunner::cancelled() const {
  return cancel_ && cancel_->load(std::memory_order_relaxed);
}

void LatencyRunner::watchReported(LatencyRun &run) {
  const DWORD changes = session_.latencyChanges();
  if (changes == latencyChangesSeen_) return;
  latencyChangesSeen_ = changes;
  const ReportedLatency now = session_.reportedLatency();
  if (now == ReportedLatency{run.reportedInput, run.reportedOutput}) return;
  run.reportedInput = now.input;
  run.reportedOutput = now.output;
  run.reportedChangedAt = sinceStart_.seconds();
}

void LatencyRunner::letNewSizeShow() {
  // A server announces a new buffer size before the cycles that run at it:
  // a few more polls let them show, so the run names the size change
  // rather than the reset that told of it. A device that stopped cycling
  // shows nothing more, and the wait ends.
  constexpr double kCyclesAtTheNewSize = 0.25;  // seconds
  const Stopwatch since;
  while (since.seconds() < kCyclesAtTheNewSize &&
         loop_.smallestCycle() == loop_.largestCycle() && !session_.lost())
    pollPause();
}

void LatencyRunner::follow(LatencyRun &run, Hearing hearing,
                           DWORD resetsBefore) {
  const Stopwatch sinceArmed;
  // The timeout runs from when the signal came back (a long loop's takes
  // seconds), and not before the longest loop's silence has gone by.
  const double longest =
      run.sampleRate > 0 ? double(run.longestFrames) / run.sampleRate : 0.0;
  std::optional<double> backAt;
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
    // Cycles after a reset may run at another size, or not be the device's
    // at all: the run ends; the next one starts the device afresh.
    if (auto reset = session_.resetSince(resetsBefore)) {
      letNewSizeShow();
      run.result = loop_.result();  // what it had analysed until then
      run.failure =
          *reset + " at " + fixedDecimals(sinceStart_.seconds(), 2) + " s";
      endedByReset_ = true;
      return;
    }
    watchReported(run);
    if (hearing == Hearing::elsewhere) {
      // The asked input has had its say: only where else it came back.
      if (heardElsewhere() || othersFinal()) {
        run.echoes = echoes();
        return;
      }
    } else {
      run.result = loop_.result();
      if (isFinal(run.result) && (hearing == Hearing::asked || othersFinal())) {
        run.echoes = echoes();
        run.failure =
            whyNoFigure(run.result, input_, run.echoes, longestSeconds(run));
        return;
      }
    }
    if (!backAt &&
        loop_.phase(0).fineMagnitude >= measure::PhaseMeter::kNoSignalMagnitude)
      backAt = sinceArmed.seconds();
    const double deadline =
        backAt ? std::max(*backAt + timing_.timeoutSeconds, longest + 1.0)
               : timing_.timeoutSeconds + longest;
    if (sinceArmed.seconds() > deadline) {
      run.echoes = echoes();
      run.failure = "no steady figure within " +
                    generalNumber(timing_.timeoutSeconds) + " s";
      return;
    }
  }
}

}  // namespace quorvel::probe
