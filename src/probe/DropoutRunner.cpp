#include "DropoutRunner.h"

#include <memory>

#include "DropoutLoop.h"
#include "DropoutTone.h"
#include "Text.h"
#include "Waiting.h"

namespace quorvel::probe {

namespace {

constexpr std::size_t kEventCapacity = 4096;
// A device that delivers no input for this long beyond the time asked has
// stalled.
constexpr double kStallSeconds = 5.0;

// Listens until the time asked has been analysed; why not, if it was not.
std::optional<std::string> listen(const DeviceSession &session,
                                  const DropoutLoop &loop, double sampleRate,
                                  double seconds, bool &stalled) {
  const auto wanted = std::uint64_t(seconds * sampleRate);
  const Stopwatch sinceArmed;
  const double stallAfter = seconds + kStallSeconds;
  // A reset (a buffer size the server changed) breaks the tone where no
  // dropout was: the run ends with it.
  const DWORD resetsBefore = session.resets();
  while (loop.detector().framesAnalysed() < wanted) {
    pollPause();
    if (const auto lost = session.lost())
      return "the device was lost: " + *lost;
    if (const auto reset = session.resetSince(resetsBefore))
      return *reset + " at " + fixedDecimals(sinceArmed.seconds(), 2) +
             " s of the run";
    if (sinceArmed.seconds() > stallAfter) {
      stalled = true;
      return "the device delivered only " +
             fixedDecimals(
                 double(loop.detector().framesAnalysed()) / sampleRate, 2) +
             " of " + generalNumber(seconds) + " s of input";
    }
  }
  return std::nullopt;
}

// What the loop found, once the stream has stopped.
void collect(DropoutLoop &loop, DropoutReport &report) {
  loop.finish();
  const measure::DropoutDetector &detector = loop.detector();
  report.framesAnalysed = detector.framesAnalysed();
  report.events = detector.events().events();
  report.eventsNotKept = detector.events().overflowed();
  report.locked = detector.locked() || !report.events.empty();
  report.peak = loop.peak();
  report.smallestCycle = loop.smallestCycle();
  report.largestCycle = loop.largestCycle();
}

}  // namespace

void trackDropoutTone(DeviceSession &session, int frames, double warmupSeconds,
                      DropoutReport &report) {
  auto loop = std::make_unique<DropoutLoop>();
  report.tonePeriodFrames = measure::dropoutPeriodFrames(0);
  if (!loop->prepare(report.tonePeriodFrames, kEventCapacity)) {
    report.verdict = Verdict::couldNotMeasure("the tone could not be prepared");
    return;
  }
  // Without a warm-up the tone starts with the first cycle, so positions
  // count from the device's start.
  if (warmupSeconds <= 0) loop->arm();
  std::string error;
  const std::optional<RunningStream> stream =
      session.start(frames, report.output, report.input, *loop, &error);
  if (!stream) {
    report.verdict = Verdict::couldNotMeasure(error);
    return;
  }
  report.started = true;
  report.frames = stream->frames;
  report.sampleRate = stream->sampleRate;
  report.reportedInput = stream->inputLatency;
  report.reportedOutput = stream->outputLatency;
  const DWORD xrunsAtStart = session.xruns();

  std::optional<std::string> failure;
  bool stalled = false;
  if (const auto lost = waitWatching(session, warmupSeconds)) {
    failure = "the device was lost: " + *lost;
  } else {
    loop->arm();
    failure = listen(session, *loop, stream->sampleRate, report.secondsAsked,
                     stalled);
  }
  session.stop();
  report.xruns = session.xruns() - xrunsAtStart;
  // A device in an xrun storm may deliver next to nothing: that is why.
  if (stalled && report.xruns > 0)
    *failure += ": " + std::to_string(report.xruns) + " xruns during the run";
  collect(*loop, report);
  if (failure) report.verdict = Verdict::couldNotMeasure(*failure);
}

}  // namespace quorvel::probe
