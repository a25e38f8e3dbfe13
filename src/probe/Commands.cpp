#include "Commands.h"

#include <cstdio>

#include "DeviceSession.h"
#include "DropoutOutput.h"
#include "DropoutRunner.h"
#include "LatencyOutput.h"
#include "LatencyRunner.h"
#include "ListOutput.h"
#include "NumberText.h"
#include "Progress.h"
#include "Text.h"
#include "Waiting.h"
#ifdef QUORVEL_PROBE_PLOT
#include "SweepPlot.h"
#endif

namespace quorvel::probe {

namespace {

void print(const std::string &text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

// Finds and opens the device, checks the channels and every buffer size the
// command will use: all before anything starts.
bool openChecked(const ProbeOptions &options, DeviceSession &session,
                 std::string *error) {
  const std::optional<DeviceSummary> device = findDevice(options.device, error);
  if (!device) return false;
  return session.open(*device, options.settings, error) &&
         session.checkChannels(options.output, options.input, error);
}

int bufferFramesOf(const ProbeOptions &options, const DeviceSession &session) {
  return options.bufferFrames > 0 ? options.bufferFrames
                                  : session.facts().buffers.preferred;
}

Verdict latencyVerdict(const LatencyReport &report,
                       const ProbeOptions &options) {
  Verdict verdict;
  for (const BufferMeasurement &b : report.buffers)
    for (const LatencyRun &run : b.runs) {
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
        verdict = graver(
            verdict,
            Verdict::failed("extra latency " + signedFixed(run.extraFrames, 3) +
                            " frames at " + number(b.requestedFrames) +
                            " frames exceeds --max-extra " +
                            generalNumber(*options.maxExtraFrames)));
      }
    }
  return verdict;
}

}  // namespace

Verdict runList(const ProbeOptions &options) {
  std::vector<DeviceFacts> devices;
  for (const DeviceSummary &summary : listDevices())
    devices.push_back(readDevice(summary));
  print(options.format == OutputFormat::json ? listJson(devices)
                                             : listText(devices));
  return {};
}

Verdict runLatency(const ProbeOptions &options) {
  const Stopwatch timer;
  DeviceSession session(options.verbose);
  std::string error;
  if (!openChecked(options, session, &error))
    return Verdict::couldNotMeasure(error);
  std::vector<int> sizes =
      options.sweep ? session.facts().buffers.sweepSizes()
                    : std::vector<int>{bufferFramesOf(options, session)};
  for (int frames : sizes)
    if (!session.checkBuffer(frames, &error))
      return Verdict::couldNotMeasure(error);
  if (sizes.empty())
    return Verdict::couldNotMeasure("the device offers no buffer size");

  LatencyReport report;
  report.device = session.facts();
  report.output = options.output;
  report.input = options.input;
  LatencyRunner runner(session, options.output, options.input,
                       {options.warmupSeconds, options.timeoutSeconds});
  {
    ProgressLine progress;
    for (std::size_t i = 0; i < sizes.size() && !runner.deviceFailure(); ++i) {
      if (options.sweep)
        progress.show("quorvel-probe: " + number(sizes[i]) + " frames (" +
                      number(static_cast<long long>(i + 1)) + " of " +
                      number(static_cast<long long>(sizes.size())) + ")");
      report.buffers.push_back(runner.measure(sizes[i], options.repeat));
    }
  }
  report.seconds = timer.seconds();
  report.verdict = latencyVerdict(report, options);
#ifdef QUORVEL_PROBE_PLOT
  if (!options.plotPath.empty() &&
      !saveSweepPlot(report, options.plotPath, &error))
    report.verdict = graver(report.verdict, Verdict::couldNotMeasure(error));
#endif
  switch (options.format) {
    case OutputFormat::json:
      print(latencyJson(report));
      break;
    case OutputFormat::csv:
      print(latencyCsv(report));
      break;
    case OutputFormat::text:
      print(latencyText(report));
      break;
  }
  return report.verdict;
}

Verdict runDropouts(const ProbeOptions &options) {
  DeviceSession session(options.verbose);
  std::string error;
  if (!openChecked(options, session, &error))
    return Verdict::couldNotMeasure(error);
  const int frames = bufferFramesOf(options, session);
  if (!session.checkBuffer(frames, &error))
    return Verdict::couldNotMeasure(error);

  DropoutReport report;
  report.device = session.facts();
  report.output = options.output;
  report.input = options.input;
  report.secondsAsked = options.seconds;
  runDropouts(session, frames, options.warmupSeconds, report);
  if (report.verdict.status == ExitStatus::pass) {
    if (!report.locked)
      report.verdict = Verdict::couldNotMeasure(
          "no signal: the tone never came back on input " +
          number(options.input));
    else if (options.maxDropouts &&
             report.dropouts() > std::uint64_t(*options.maxDropouts))
      report.verdict = Verdict::failed(std::to_string(report.dropouts()) +
                                       " dropouts exceed --max-dropouts " +
                                       number(*options.maxDropouts));
  }
  switch (options.format) {
    case OutputFormat::json:
      print(dropoutJson(report));
      break;
    case OutputFormat::csv:
      print(dropoutCsv(report));
      break;
    case OutputFormat::text:
      print(dropoutText(report));
      break;
  }
  return report.verdict;
}

}  // namespace quorvel::probe
