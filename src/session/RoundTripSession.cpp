#include "RoundTripSession.h"

#include "DeviceSession.h"
#include "ServerBufferSize.h"
#include "SineTable.h"
#include "Waiting.h"

namespace quorvel::probe {

namespace {

// A size the server would not take: a run that failed before it started.
BufferMeasurement refusedSize(int frames, std::string reason) {
  BufferMeasurement measurement;
  measurement.requestedFrames = frames;
  LatencyRun run;
  run.failure = std::move(reason);
  measurement.runs.push_back(std::move(run));
  return measurement;
}

bool cancelled(const RoundTripWatch &watch) {
  return watch.cancel && watch.cancel->load(std::memory_order_relaxed);
}

}  // namespace

RoundTripOutcome measureRoundTrip(const RoundTripRequest &request,
                                  const RoundTripWatch &watch) {
  // The measurement's sine table takes about a millisecond to fill: filled
  // before the device search, which waits for a server reached ahead.
  measure::SineTable::instance();
  RoundTripOutcome outcome;
  DeviceSession session(request.verbose);
  if (!openChecked(session, request.device, request.settings, request.output,
                   request.input, &outcome.refused))
    return outcome;
  // A device that runs at its server's size sweeps the sizes the server
  // takes; the server decides, size by size.
  ServerBufferSize server(session.facts());
  const bool serverSweep = request.sweep && server.available();
  const int frames = request.bufferFrames > 0
                         ? request.bufferFrames
                         : session.facts().buffers.preferred;
  const std::vector<int> sizes = serverSweep     ? server.sizes()
                                 : request.sweep ? session.facts().sweepSizes()
                                                 : std::vector<int>{frames};
  if (!serverSweep)
    for (int size : sizes)
      if (!session.checkBuffer(size, &outcome.refused)) return outcome;
  if (sizes.empty()) {
    outcome.refused = "the device offers no buffer size";
    return outcome;
  }

  LatencyReport &report = outcome.report;
  report.device = session.facts();
  report.output = request.output;
  report.input = request.input;
  LatencyRunner runner(session, request.output, request.input, request.timing,
                       watch.cancel);
  if (!request.sweep && request.bufferFrames <= 0) runner.followPreferredSize();
  for (std::size_t i = 0; i < sizes.size() && !runner.deviceFailure(); ++i) {
    if (watch.starting) watch.starting(sizes[i], i, sizes.size());
    std::string refusal;
    bool last = false;  // no further size is tried
    // Cancelled between sizes: the server is not set to one more.
    if (serverSweep && cancelled(watch)) {
      report.buffers.push_back(refusedSize(sizes[i], kCancelled));
      last = true;
    } else {
      // The server changes its size with no run of ours going on.
      if (serverSweep) runner.finish();
      if (serverSweep && !server.set(sizes[i], &refusal, &last))
        report.buffers.push_back(refusedSize(sizes[i], std::move(refusal)));
      else
        report.buffers.push_back(runner.measure(sizes[i], request.repeat));
    }
    if (watch.measured) watch.measured(report);
    if (last) break;
  }
  if (serverSweep) {
    runner.finish();
    report.serverSize = server.restore();
  }
  // A driver that lets the host choose may pass each size on to a server
  // of its own and keep the last: the sweep, however it ended, leaves it at
  // the size it preferred.
  const int preferred = session.facts().buffers.preferred;
  if (request.sweep && !serverSweep && !report.buffers.empty() &&
      report.buffers.back().requestedFrames != preferred) {
    runner.finish();
    ServerSizeChange change;
    change.before = preferred;
    change.restored =
        session.leaveAt(preferred, request.output, &change.failure);
    report.preferredSize = change;
  }
  if (watch.finished) watch.finished(report);
  return outcome;
}

}  // namespace quorvel::probe
