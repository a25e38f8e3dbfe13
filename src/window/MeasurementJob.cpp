/*
 * Runs the blocking round-trip session on the background run and turns its callbacks into calls on
 * the view's thread.
 */
#include "MeasurementJob.h"

using quorvel::probe::LatencyReport;
using quorvel::probe::RoundTripOutcome;
using quorvel::probe::RoundTripRequest;
using quorvel::probe::RoundTripWatch;

namespace quorvel::window {

void MeasurementJob::start(RoundTripRequest request) {
  run_.start(
      [this, request = std::move(request)](const auto &tell) {
        RoundTripWatch watch;
        watch.cancel = run_.cancelFlag();
        // `tell` may be held by reference, as the watch lives only within this call; the inner
        // closure runs later and copies its values.
        watch.starting = [this, &tell](int frames, std::size_t index,
                                       std::size_t count) {
          tell([this, frames, index, count] {
            if (events_.sizeStarting)
              events_.sizeStarting(frames, index, count);
          });
        };
        watch.measured = [this, &tell](const LatencyReport &report) {
          // Copies the report, since the session's reference may not outlast this callback.
          tell([this, report] {
            if (events_.sizeMeasured) events_.sizeMeasured(report);
          });
        };
        return measureRoundTrip(request, watch);
      },
      [this](const RoundTripOutcome &outcome) {
        if (events_.finished) events_.finished(outcome);
      });
}

}  // namespace quorvel::window
