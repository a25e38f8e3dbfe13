#include "DropoutRunner.h"

#include <algorithm>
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

}  // namespace

std::uint32_t dropoutTonePeriod(int frames) {
  return std::max(measure::dropoutPeriodFrames(0), std::uint32_t(3 * frames));
}

void runDropouts(DeviceSession &session, int frames, double warmupSeconds,
                 DropoutReport &report) {
  auto loop = std::make_unique<DropoutLoop>();
  report.tonePeriodFrames = dropoutTonePeriod(frames);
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

  std::optional<std::string> lost = waitWatching(session, warmupSeconds);
  if (!lost) {
    loop->arm();
    const auto wanted = std::uint64_t(report.secondsAsked * stream->sampleRate);
    const Stopwatch sinceArmed;
    const double stallAfter = report.secondsAsked + kStallSeconds;
    while (loop->detector().framesAnalysed() < wanted) {
      pollPause();
      if ((lost = session.lost())) break;
      if (sinceArmed.seconds() > stallAfter) {
        report.verdict = Verdict::couldNotMeasure(
            "the device delivered only " +
            fixedDecimals(
                double(loop->detector().framesAnalysed()) / stream->sampleRate,
                2) +
            " of " + generalNumber(report.secondsAsked) + " s of input");
        break;
      }
    }
  }
  session.stop();
  report.xruns = session.xruns() - xrunsAtStart;
  report.framesAnalysed = loop->detector().framesAnalysed();
  report.locked =
      loop->detector().locked() || !loop->detector().events().events().empty();
  report.peak = loop->peak();
  report.events = loop->detector().events().events();
  report.eventsNotKept = loop->detector().events().overflowed();
  if (lost)
    report.verdict = Verdict::couldNotMeasure("the device was lost: " + *lost);
}

}  // namespace quorvel::probe
