/*
 * Opens one device session, settles the buffer sizes to run and measures them in turn with a
 * single LatencyRunner, which fills the report. Refusals all come before the first measurement and
 * leave the report unfilled, while a device failure during measuring ends the loop and keeps what
 * was gathered.
 */
#include "RoundTripSession.h"

#include "DeviceSession.h"

namespace quorvel::probe {

RoundTripOutcome measureRoundTrip(const RoundTripRequest &request,
                                  const RoundTripWatch &watch) {
  RoundTripOutcome outcome;
  DeviceSession session(request.verbose);
  if (!openChecked(session, request.device, request.settings, request.output,
                   request.input, &outcome.refused))
    return outcome;
  const int frames = request.bufferFrames > 0
                         ? request.bufferFrames
                         : session.facts().buffers.preferred;
  const std::vector<int> sizes = request.sweep
                                     ? session.facts().buffers.sweepSizes()
                                     : std::vector<int>{frames};
  // Checking all sizes first means a sweep of 64, 128 and 256 is refused whole if 256 fails,
  // before 64 is played.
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
  // The measurement that meets a device failure is still added and announced; the condition stops
  // only the sizes after it.
  for (std::size_t i = 0; i < sizes.size() && !runner.deviceFailure(); ++i) {
    if (watch.starting) watch.starting(sizes[i], i, sizes.size());
    report.buffers.push_back(runner.measure(sizes[i], request.repeat));
    if (watch.measured) watch.measured(report);
  }
  return outcome;
}

}  // namespace quorvel::probe
