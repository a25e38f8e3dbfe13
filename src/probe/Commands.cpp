#include "Commands.h"

#include <QElapsedTimer>
#include <cstdio>

#include "DeviceSession.h"
#include "DropoutOutput.h"
#include "DropoutRunner.h"
#include "LatencyOutput.h"
#include "ListOutput.h"
#include "NumberText.h"
#include "Progress.h"
#include "RoundTripSession.h"
#include "SweepPlot.h"

namespace quorvel::probe {

namespace {

void print(const QByteArray &text) {
  std::fwrite(text.constData(), 1, std::size_t(text.size()), stdout);
  std::fflush(stdout);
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
  for (const DeviceSummary &summary : listDevices())
    devices.push_back(readDevice(summary));
  print(options.format == OutputFormat::json ? listJson(devices)
                                             : listText(devices));
  return {};
}

Verdict runLatency(const ProbeOptions &options) {
  QElapsedTimer timer;
  timer.start();
  RoundTripRequest request;
  request.device = options.device;
  request.settings = options.settings;
  request.output = options.output;
  request.input = options.input;
  request.bufferFrames = options.bufferFrames;
  request.sweep = options.sweep;
  request.repeat = options.repeat;
  request.timing = {options.warmupSeconds, options.timeoutSeconds};
  request.verbose = options.verbose;
  RoundTripOutcome outcome;
  {
    ProgressLine progress;
    RoundTripWatch watch;
    if (options.sweep)
      watch.starting = [&](int frames, std::size_t index, std::size_t count) {
        progress.show(QString("quorvel-probe: %1 frames (%2 of %3)")
                          .arg(frames)
                          .arg(index + 1)
                          .arg(count));
      };
    outcome = measureRoundTrip(request, watch);
  }
  if (!outcome.refused.isEmpty())
    return Verdict::couldNotMeasure(outcome.refused);
  LatencyReport &report = outcome.report;
  QString error;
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
  if (!openChecked(session, options.device, options.settings, options.output,
                   options.input, &error))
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
