#include "DropoutRunner.h"

#include <algorithm>
#include <memory>

#include "DropoutLoop.h"
#include "DropoutTone.h"
#include "NumberText.h"
#include "Text.h"
#include "Waiting.h"

namespace quorvel::probe {

namespace {

constexpr std::size_t kEventCapacity = 4096;
// A device that delivers no input for this long beyond the time asked has
// stalled.
constexpr double kStallSeconds = 5.0;

enum class Heard { all, toneAway, failed };

// Listens until the time asked has been analysed; why not, if it was not.
// With `trialFrames`, gives up early (toneAway) when by then the tone has
// not come back though something did.
Heard listen(const DeviceSession &session, const DropoutLoop &loop,
             double sampleRate, double seconds, std::uint64_t trialFrames,
             bool &stalled, std::optional<std::string> &failure) {
  const auto wanted = std::uint64_t(seconds * sampleRate);
  const Stopwatch sinceArmed;
  const double stallAfter = seconds + kStallSeconds;
  const measure::DropoutDetector &detector = loop.detector();
  // A reset (a buffer size the server changed) breaks the tone where no
  // dropout was: the run ends with it.
  const DWORD resetsBefore = session.resets();
  while (detector.framesAnalysed() < wanted) {
    pollPause();
    if (const auto lost = session.lost()) {
      failure = "the device was lost: " + *lost;
      return Heard::failed;
    }
    if (const auto reset = session.resetSince(resetsBefore)) {
      failure = *reset + " at " + fixedDecimals(sinceArmed.seconds(), 2) +
                " s of the run";
      return Heard::failed;
    }
    if (loop.peak() >= kClippingPeak) {
      failure =
          "the input peaked at " + dbfs(loop.peak()) +
          " dBFS: the loop clips (the tone plays at " +
          dbfs(measure::kDropoutAmplitude +
               measure::kDropoutWeakTones * measure::kDropoutWeakAmplitude) +
          " dBFS peak); lower its gain";
      return Heard::failed;
    }
    if (trialFrames > 0 && detector.framesAnalysed() >= trialFrames &&
        !(detector.figures().level > 0) && loop.peak() > 0)
      return Heard::toneAway;
    if (sinceArmed.seconds() > stallAfter) {
      stalled = true;
      failure =
          "the device delivered only " +
          fixedDecimals(double(detector.framesAnalysed()) / sampleRate, 2) +
          " of " + generalNumber(seconds) + " s of input";
      return Heard::failed;
    }
  }
  return Heard::all;
}

// What the loop found, once the stream has stopped.
void collect(DropoutLoop &loop, DropoutReport &report) {
  loop.finish();
  const measure::DropoutDetector &detector = loop.detector();
  report.framesAnalysed = detector.framesAnalysed();
  report.events = detector.events().events();
  report.eventsNotKept = detector.events().overflowed();
  const measure::DropoutFigures figures = detector.figures();
  report.locked =
      detector.locked() || figures.level > 0 || !report.events.empty();
  report.level = figures.level;
  report.noiseFloor = figures.noiseFloor;
  report.threshold = figures.threshold;
  report.smallestClick = figures.smallestClick;
  report.driftPpm = figures.drift * 1e6;
  report.moduloFrames = figures.moduloFrames;
  report.peak = loop.peak();
  report.smallestCycle = loop.smallestCycle();
  report.largestCycle = loop.largestCycle();
}

}  // namespace

void trackDropoutTone(DeviceSession &session, int frames, double warmupSeconds,
                      double toneHz, DropoutReport &report) {
  const double rate = session.facts().sampleRate;
  std::vector<std::uint32_t> tones;
  if (toneHz > 0) {
    tones.push_back(measure::dropoutPeriodForHz(rate, toneHz));
  } else {
    tones.push_back(measure::dropoutPeriodFrames(0));
    const std::uint32_t band = measure::dropoutPeriodForHz(rate, kBandToneHz);
    if (band != 0 && band != tones.front()) tones.push_back(band);
  }
  auto loop = std::make_unique<DropoutLoop>();
  unsigned long xruns = 0;
  for (std::size_t attempt = 0; attempt < tones.size(); ++attempt) {
    const bool last = attempt + 1 == tones.size();
    if (attempt > 0) report.firstTonePeriodFrames = tones.front();
    report.tonePeriodFrames = tones[attempt];
    if (!loop->prepare(report.tonePeriodFrames, kEventCapacity)) {
      report.verdict =
          Verdict::couldNotMeasure("the tone could not be prepared");
      return;
    }
    if (rate > 0) loop->limitFrames(std::uint64_t(report.secondsAsked * rate));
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
    loop->limitFrames(std::uint64_t(report.secondsAsked * stream->sampleRate));
    report.started = true;
    report.frames = stream->frames;
    report.sampleRate = stream->sampleRate;
    report.reportedInput = stream->inputLatency;
    report.reportedOutput = stream->outputLatency;
    const DWORD xrunsAtStart = session.xruns();

    std::optional<std::string> failure;
    bool stalled = false;
    Heard heard = Heard::failed;
    if (const auto lost = waitWatching(session, warmupSeconds)) {
      failure = "the device was lost: " + *lost;
    } else {
      loop->arm();
      // A short run tries the first tone for half of it.
      const double trialSeconds =
          std::min(kToneTrialSeconds, report.secondsAsked / 2);
      const auto trial =
          last ? 0 : std::uint64_t(trialSeconds * stream->sampleRate);
      heard = listen(session, *loop, stream->sampleRate, report.secondsAsked,
                     trial, stalled, failure);
    }
    session.stop();
    xruns += session.xruns() - xrunsAtStart;
    report.xruns = xruns;
    if (heard == Heard::toneAway) continue;  // the next tone
    // A device in an xrun storm may deliver next to nothing: that is why.
    if (stalled && report.xruns > 0)
      *failure += ": " + std::to_string(report.xruns) + " xruns during the run";
    collect(*loop, report);
    if (failure) report.verdict = Verdict::couldNotMeasure(*failure);
    return;
  }
}

}  // namespace quorvel::probe
