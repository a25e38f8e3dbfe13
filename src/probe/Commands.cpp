#include "Commands.h"

#include <QElapsedTimer>
#include <cstdio>

#include "DeviceSession.h"
#include "DropoutOutput.h"
#include "DropoutRunner.h"
#include "LatencyOutput.h"
#include "LatencyRunner.h"
#include "ListOutput.h"
#include "NumberText.h"
#include "Progress.h"
#include "SweepPlot.h"

namespace quorvel::probe {

namespace {

void print(const QByteArray &text) {
  std::fwrite(text.constData(), 1, std::size_t(text.size()), stdout);
  std::fflush(stdout);
}

// Finds and opens the device, checks the channels and every buffer size the
// command will use: all before anything starts.
bool openChecked(const ProbeOptions &options, DeviceSession &session,
                 QString *error) {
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
        verdict = graver(
            verdict,
            Verdict::couldNotMeasure(
                QString("at %1 frames: %2")
                    .arg(b.requestedFrames)
                    .arg(run.failure.isEmpty()
                             ? QString(measure::toString(run.result.status))
                             : run.failure)));
      } else if (options.maxExtraFrames &&
                 run.extraFrames > *options.maxExtraFrames) {
        verdict = graver(
            verdict, Verdict::failed(QString("extra latency %1 frames at "
                                             "%2 frames exceeds "
                                             "--max-extra %3")
                                         .arg(signedFixed(run.extraFrames, 3))
                                         .arg(b.requestedFrames)
                                         .arg(*options.maxExtraFrames)));
      }
    }
  return verdict;
}

}  // namespace

Verdict runList(const ProbeOptions &options) {
  std::vector<DeviceFacts> devices;
  QString remark;
  for (const DeviceSummary &summary : listDevices(&remark))
    devices.push_back(readDevice(summary));
  if (!remark.isEmpty())
    std::fprintf(stderr, "quorvel-probe: %s\n", qPrintable(remark));
  print(options.format == OutputFormat::json ? listJson(devices)
                                             : listText(devices));
  return {};
}

Verdict runLatency(const ProbeOptions &options) {
  QElapsedTimer timer;
  timer.start();
  DeviceSession session(options.verbose);
  QString error;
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
        progress.show(QString("quorvel-probe: %1 frames (%2 of %3)")
                          .arg(sizes[i])
                          .arg(i + 1)
                          .arg(sizes.size()));
      report.buffers.push_back(runner.measure(sizes[i], options.repeat));
    }
  }
  report.seconds = double(timer.nsecsElapsed()) / 1e9;
  report.verdict = latencyVerdict(report, options);
  if (!options.plotPath.isEmpty() &&
      !saveSweepPlot(report, options.plotPath, &error))
    report.verdict = graver(report.verdict, Verdict::couldNotMeasure(error));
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
  QString error;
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
          QString("no signal: the tone never came back on input %1")
              .arg(options.input));
    else if (options.maxDropouts &&
             report.dropouts() > std::uint64_t(*options.maxDropouts))
      report.verdict =
          Verdict::failed(QString("%1 dropouts exceed --max-dropouts %2")
                              .arg(report.dropouts())
                              .arg(*options.maxDropouts));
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
