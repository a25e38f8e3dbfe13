#include "MeasurementJob.h"

#include "WindowView.h"

using quorvel::probe::LatencyReport;
using quorvel::probe::RoundTripOutcome;
using quorvel::probe::RoundTripRequest;
using quorvel::probe::RoundTripWatch;

namespace quorvel::window {

MeasurementJob::MeasurementJob(WindowView &view, Events events)
    : view_(view),
      events_(std::move(events)),
      self_(std::make_shared<MeasurementJob *>(this)) {}

MeasurementJob::~MeasurementJob() {
  *self_ = nullptr;
  if (!running()) return;
  cancel_.store(true);
  result_.wait();
}

void MeasurementJob::onViewThread(unsigned long long run,
                                  std::function<void()> call) {
  // The job may be gone, or on to another run, by the time this runs; the
  // shared slot is read on the view's thread only.
  view_.post([self = self_, run, call = std::move(call)] {
    if (*self && (*self)->run_ == run) call();
  });
}

void MeasurementJob::start(RoundTripRequest request) {
  const unsigned long long run = ++run_;
  cancel_.store(false);
  result_ =
      std::async(std::launch::async, [this, run, request = std::move(request)] {
        RoundTripWatch watch;
        watch.cancel = &cancel_;
        watch.starting = [this, run](int frames, std::size_t index,
                                     std::size_t count) {
          onViewThread(run, [this, frames, index, count] {
            if (events_.sizeStarting)
              events_.sizeStarting(frames, index, count);
          });
        };
        watch.measured = [this, run](const LatencyReport &report) {
          onViewThread(run, [this, report] {
            if (events_.sizeMeasured) events_.sizeMeasured(report);
          });
        };
        RoundTripOutcome outcome = measureRoundTrip(request, watch);
        onViewThread(run, [this] { complete(); });
        return outcome;
      });
}

void MeasurementJob::finishNow() {
  if (!running()) return;
  cancel_.store(true);
  complete();
}

void MeasurementJob::complete() {
  if (!running()) return;
  const RoundTripOutcome outcome = result_.get();
  ++run_;  // what this run still has posted is old news now
  if (events_.finished) events_.finished(outcome);
}

}  // namespace quorvel::window
