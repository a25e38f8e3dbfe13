/*
 * Carries out the probe's commands: options become a request or an open session, the measurement
 * fills a report, and the report is printed and its verdict returned. A refusal returns early with
 * a reason and prints no report. Problems that turn up beside the measurement, such as a plot that
 * could not be saved, are merged into the verdict through graver before printing, so the printed
 * report and the returned status agree. Latency differs in its timing: it prints from a callback
 * while the device is still open, where the others print once measuring is over.
 */
#include "Commands.h"

#include <cstdio>

#include "DeviceSession.h"
#include "DropoutOutput.h"
#include "DropoutRunner.h"
#include "DropoutTone.h"
#include "Interruption.h"
#include "LatencyOutput.h"
#include "ListOutput.h"
#include "MapOutput.h"
#include "NumberText.h"
#include "Progress.h"
#include "QualityOutput.h"
#include "QualityRunner.h"
#include "RoundTripSession.h"
#include "StandardOutput.h"
#include "Text.h"
#include "Waiting.h"
#include "WavFile.h"
#ifdef QUORVEL_PROBE_PLOT
#include "PlotFile.h"
#endif

namespace quorvel::probe {

namespace {

void print(const std::string &text) { writeOut(text); }

// Why the plot asked for could not be written, found before measuring
// rather than after it; empty when it can (or none is asked for).
std::string plotPathRefusal([[maybe_unused]] const ProbeOptions &options) {
  // Stays empty in a build without plotting, where there is nothing to check.
  std::string error;
#ifdef QUORVEL_PROBE_PLOT
  // The check's return value is not read; the text it leaves in error is the answer.
  if (!options.plotPath.empty()) checkPlotPath(options.plotPath, &error);
#endif
  return error;
}

// A command's results in the format asked for.
template <typename Report>
void printAs(OutputFormat format, const Report &report,
             std::string (*text)(const Report &),
             std::string (*json)(const Report &),
             std::string (*csv)(const Report &)) {
  // Exactly one of the three writers runs. They share the report's type, so a new kind of report
  // needs its own text, JSON and CSV function.
  switch (format) {
    case OutputFormat::json:
      print(json(report));
      break;
    case OutputFormat::csv:
      print(csv(report));
      break;
    case OutputFormat::text:
      print(text(report));
      break;
  }
}

// What every run over a device takes from the command line, set in one
// place for each kind of request.
template <typename Request>
Request requestFrom(const ProbeOptions &options) {
  // Works for any request type with these members. What only one command needs, such as channels
  // or a sweep, is added by the caller afterwards.
  Request request;
  request.device = options.device;
  request.settings = options.settings;
  request.bufferFrames = options.bufferFrames;
  request.timing = {options.warmupSeconds, options.timeoutSeconds};
  request.verbose = options.verbose;
  return request;
}

// The latency command's request: it alone waits for loops longer than the
// tones' range.
RoundTripRequest roundTripRequestFrom(const ProbeOptions &options) {
  auto request = requestFrom<RoundTripRequest>(options);
  // Set after the shared part, which assigns timing as a whole and would overwrite it.
  request.timing.longestLoopSeconds = options.longestLoopSeconds;
  return request;
}

// The session must be open, since the fallback comes from its facts. An option of 0 on a device
// that prefers 256 frames gives 256.
int bufferFramesOf(const ProbeOptions &options, const DeviceSession &session) {
  return options.bufferFrames > 0 ? options.bufferFrames
                                  : session.facts().buffers.preferred;
}

// Goes over every run of every buffer size and folds each problem into one verdict, so a later
// good run does not clear an earlier bad one.
Verdict latencyVerdict(const LatencyReport &report,
                       const ProbeOptions &options) {
  Verdict verdict;
  for (const BufferMeasurement &b : report.buffers)
    for (const LatencyRun &run : b.runs) {
      // A run without a figure is never held against the limit. Its own failure text is preferred,
      // and the measurement's status stands in when there is none.
      if (!run.hasFigure()) {
        verdict =
            graver(verdict,
                   Verdict::couldNotMeasure(
                       "at " + number(b.requestedFrames) + " frames: " +
                       (run.failure.empty()
                            ? std::string(measure::toString(run.result.status))
                            : run.failure)));
      } else if (options.maxExtraFrames &&
                 run.extraFrames > *options.maxExtraFrames) {
        // Only strictly more than the limit fails: with a limit of 32, a run at 32.0 passes and
        // one at 32.5 does not. Without a limit no figure can fail.
        verdict = graver(
            verdict,
            Verdict::failed("extra latency " + signedFixed(run.extraFrames, 3) +
                            " frames at " + number(b.requestedFrames) +
                            " frames exceeds --max-extra " +
                            generalNumber(*options.maxExtraFrames)));
      }
    }
  // Good figures do not excuse a device left at another buffer size, so this counts against the
  // whole command. Nothing is checked when no such change is in the report.
  if (report.preferredSize && !report.preferredSize->restored)
    verdict =
        graver(verdict, Verdict::couldNotMeasure(
                            "the device's buffer size was not set back to " +
                            number(report.preferredSize->before) +
                            " frames: " + report.preferredSize->failure));
  // The same rule for the server's size, judged separately because either may fail to go back
  // alone.
  if (report.serverSize && !report.serverSize->restored)
    verdict =
        graver(verdict, Verdict::couldNotMeasure(
                            "the server's buffer size was not set back to " +
                            number(report.serverSize->before) +
                            " frames: " + report.serverSize->failure));
  return verdict;
}

}  // namespace

Verdict runList(const ProbeOptions &options) {
  std::vector<DeviceFacts> devices;
  std::string remark;
  for (const DeviceSummary &summary : listDevices(&remark))
    devices.push_back(readDevice(summary));
  // Goes to stderr so that JSON on stdout stays parseable.
  if (!remark.empty())
    std::fprintf(stderr, "quorvel-probe: %s\n", remark.c_str());
  // There is no CSV form of the list; asking for it gives the text.
  print(options.format == OutputFormat::json ? listJson(devices)
                                             : listText(devices));
  return {};
}

Verdict runLatency(const ProbeOptions &options) {
  if (const std::string refusal = plotPathRefusal(options); !refusal.empty())
    return Verdict::couldNotMeasure(refusal);
  // Started before the device is opened, so the reported seconds cover the setup as well as the
  // runs.
  const Stopwatch timer;
  auto request = roundTripRequestFrom(options);
  request.output = options.output;
  request.input = options.input;
  request.sweep = options.sweep;
  request.repeat = options.repeat;
  RoundTripOutcome outcome;
  Verdict verdict;
  {
    // Declared in this block so that the cancel flag and the progress line outlive the measurement
    // and are gone before its outcome is looked at.
    const InterruptionCancels interruption;
    ProgressLine progress;
    RoundTripWatch watch;
    watch.cancel = interruption.flag();
    if (options.sweep)
      watch.starting = [&](int frames, std::size_t index, std::size_t count) {
        // The index counts from zero, so index 0 of 8 shows as "1 of 8".
        progress.show("quorvel-probe: " + number(frames) + " frames (" +
                      number(static_cast<long long>(index + 1)) + " of " +
                      number(static_cast<long long>(count)) + ")");
      };
    // Told before the device stops and closes.
    watch.finished = [&](LatencyReport &report) {
      // Cleared first, so that the results do not land on the progress line. The time and the
      // verdict follow, because the report is printed with both.
      progress.clear();
      report.seconds = timer.seconds();
      report.verdict = latencyVerdict(report, options);
#ifdef QUORVEL_PROBE_PLOT
      // A plot that cannot be saved changes the verdict but does not hold back the figures, which
      // are printed below either way.
      std::string error;
      if (!options.plotPath.empty() &&
          !saveSweepPlot(report, options.plotPath, &error))
        report.verdict =
            graver(report.verdict, Verdict::couldNotMeasure(error));
#endif
      printAs(options.format, report, latencyText, latencyJson, latencyCsv);
      // Copied out because the verdict is returned after the callback and its report are done
      // with.
      verdict = report.verdict;
    };
    outcome = measureRoundTrip(request, watch);
  }
  // Takes precedence over the verdict, which still has its default value if the callback was never
  // called.
  if (!outcome.refused.empty())
    return Verdict::couldNotMeasure(outcome.refused);
  return verdict;
}

Verdict runDropouts(const ProbeOptions &options) {
  DeviceSession session(options.verbose);
  std::string error;
  if (!openChecked(session, options.device, options.settings, options.output,
                   options.input, &error))
    return Verdict::couldNotMeasure(error);
  const int frames = bufferFramesOf(options, session);
  // Checked for the device's preferred size too, not only for a size given as an option.
  if (!session.checkBuffer(frames, &error))
    return Verdict::couldNotMeasure(error);

  DropoutReport report;
  report.device = session.facts();
  report.output = options.output;
  report.input = options.input;
  report.secondsAsked = options.seconds;
  if (options.toneHz > 0) {
    const double rate = session.facts().sampleRate;
    // The shortest period allowed sets the highest tone: if it were 100 frames, a 48000 Hz device
    // could go up to 480 Hz.
    const double highest = rate / double(measure::kMinimumDropoutPeriod);
    // With an unknown rate there is no limit to compare with, so the tone is let through to the
    // run.
    if (rate > 0 && options.toneHz > highest)
      return Verdict::couldNotMeasure(
          "--tone-hz " + generalNumber(options.toneHz) + " is above " +
          fixed(highest, 1) + " Hz, the highest tone at " + fixed(rate, 0) +
          " Hz");
  }
  trackDropoutTone(session, frames, options.warmupSeconds, options.toneHz,
                   report);
  // A verdict already set by the run keeps its own reason; only a pass is examined further.
  if (report.verdict.status == ExitStatus::pass) {
    // Left empty when period or rate is unknown, so the message reads "the tone". A period of 48
    // frames at 48000 Hz gives "1000.0 Hz ".
    const std::string tone =
        report.tonePeriodFrames > 0 && report.sampleRate > 0
            ? fixed(report.sampleRate / report.tonePeriodFrames, 1) + " Hz "
            : std::string();
    // The order matters, as the first match gives the reason. While the tone is not locked, a
    // changed buffer size explains it best, then xruns, then a signal without the tone, then
    // silence. Dropouts are counted against the limit only once the tone was locked, and reaching
    // the limit exactly still passes.
    if (!report.locked && report.smallestCycle != report.largestCycle)
      report.verdict =
          Verdict::couldNotMeasure("the buffer size changed during the run (" +
                                   number(report.smallestCycle) + " to " +
                                   number(report.largestCycle) + " frames)");
    else if (!report.locked && report.xruns > 0)
      report.verdict = Verdict::couldNotMeasure(
          std::to_string(report.xruns) +
          " xruns during the run: the tone never held still");
    else if (!report.locked && report.peak > 0)
      report.verdict = Verdict::couldNotMeasure(
          "no signal: the " + tone + "tone never came back steady on input " +
          number(options.input) + "; what came back (peaking at " +
          dbfs(report.peak) + " dBFS) held no such tone" +
          (options.toneHz > 0 ? std::string()
                              : std::string(": try --tone-hz within the "
                                            "loop's band")));
    else if (!report.locked)
      report.verdict = Verdict::couldNotMeasure(
          "no signal: the tone never came back on input " +
          number(options.input) + ", which stayed silent");
    else if (options.maxDropouts &&
             report.dropouts() > std::uint64_t(*options.maxDropouts))
      report.verdict = Verdict::failed(std::to_string(report.dropouts()) +
                                       " dropouts exceed --max-dropouts " +
                                       number(*options.maxDropouts));
  }
  // Printed even when the tone was not found, since the levels and xruns help to explain why.
  printAs(options.format, report, dropoutText, dropoutJson, dropoutCsv);
  return report.verdict;
}

Verdict runMap(const ProbeOptions &options) {
  auto request = requestFrom<CableMapRequest>(options);
  CableMapOutcome outcome;
  {
    // The block ends the progress line before the map or a refusal is reported.
    ProgressLine progress;
    request.starting = [&](int output, int outputs) {
      // Shows the output's own number, from zero, beside its place in the count: output 0 of 8
      // reads "output 0 (1 of 8)".
      progress.show("quorvel-probe: output " + number(output) + " (" +
                    number(output + 1) + " of " + number(outputs) + ")");
    };
    outcome = mapCables(request);
  }
  if (!outcome.refused.empty())
    return Verdict::couldNotMeasure(outcome.refused);
  const CableMap &map = outcome.map;
  printAs(options.format, map, mapText, mapJson, mapCsv);
  return map.verdict;
}

Verdict runQuality(const ProbeOptions &options) {
  if (const std::string refusal = plotPathRefusal(options); !refusal.empty())
    return Verdict::couldNotMeasure(refusal);
  const Stopwatch timer;
  QualityRequest request;
  request.device = options.device;
  request.settings = options.settings;
  request.outputs = options.outputs;
  request.inputs = options.inputs;
  request.bufferFrames = options.bufferFrames;
  request.selection = options.selection;
  request.levels = options.levels;
  request.limits = options.qualityLimits;
  request.timing = {options.warmupSeconds, options.timeoutSeconds};
  request.verbose = options.verbose;
  // Handed over with the request rather than read by the measurement itself.
  request.version = QUORVEL_VERSION;
  QualityOutcome outcome;
  {
    const InterruptionCancels interruption;
    ProgressLine progress;
    QualityWatch watch;
    watch.cancel = interruption.flag();
    watch.stage = [&](const std::string &stage) {
      progress.show("quorvel-probe: " + stage);
    };
    outcome = measureQuality(request, watch);
  }
  // What came back is kept even when it could not be analysed: it shows
  // why.
  std::string error;
  // Kept apart from the report's verdict because the recording is written before it is known
  // whether there is a report to use.
  Verdict recorded;
  if (!options.recordPath.empty() && !outcome.recordings.empty() &&
      !writeFloatWav(options.recordPath, outcome.recordings,
                     outcome.report.sampleRate, &error))
    recorded = Verdict::couldNotMeasure(error);
  // A failed recording is merged here as well, or it would be lost on this early return.
  if (!outcome.refused.empty())
    return graver(Verdict::couldNotMeasure(outcome.refused), recorded);
  QualityReport &report = outcome.report;
  report.seconds = timer.seconds();
  // Has to come before printing, as the writers take the verdict from the report.
  report.verdict = graver(report.verdict, recorded);
#ifdef QUORVEL_PROBE_PLOT
  if (!options.plotPath.empty() &&
      !saveQualityPlots(report, options.plotPath, &error))
    report.verdict = graver(report.verdict, Verdict::couldNotMeasure(error));
#endif
  printAs(options.format, report, qualityText, qualityJson, qualityCsv);
  return report.verdict;
}

}  // namespace quorvel::probe
