/*
 * Runs a measurement on its own thread and brings progress and outcome back as queued calls, each
 * tagged with its run's number. The future marks the job as running until complete() takes the
 * outcome, so a finished() handler may already start the next run.
 */
#include "RoundTripJob.h"

#include <QMetaObject>

using quorvel::probe::LatencyReport;
using quorvel::probe::RoundTripOutcome;
using quorvel::probe::RoundTripRequest;
using quorvel::probe::RoundTripWatch;

RoundTripJob::RoundTripJob(QObject *parent) : QObject(parent) {}

// The worker holds a pointer to cancel_, so the members must outlive it. No finished() is emitted
// here.
RoundTripJob::~RoundTripJob() {
  if (!running()) return;
  cancel_.store(true);
  result_.wait();
}

void RoundTripJob::start(RoundTripRequest request) {
  const quint64 run = ++run_;
  cancel_.store(false);
  // The queued calls name this object as their context: Qt drops them if it
  // is gone by the time they would run.
  const auto onGuiThread = [this, run](auto call) {
    QMetaObject::invokeMethod(
        this,
        [this, run, call = std::move(call)] {
          if (run == run_) call();
        },
        Qt::QueuedConnection);
  };
  result_ = std::async(
      std::launch::async, [this, onGuiThread, request = std::move(request)] {
        RoundTripWatch watch;
        watch.cancel = &cancel_;
        watch.starting = [this, onGuiThread](int frames, std::size_t index,
                                             std::size_t count) {
          onGuiThread([this, frames, index, count] {
            emit sizeStarting(frames, int(index), int(count));
          });
        };
        watch.measured = [this, onGuiThread](const LatencyReport &report) {
          onGuiThread([this, report] { emit sizeMeasured(report); });
        };
        RoundTripOutcome outcome = measureRoundTrip(request, watch);
        // Queued after the progress calls, so it arrives after them; get() waits if the worker has
        // not quite returned.
        onGuiThread([this] { complete(); });
        return outcome;
      });
}

void RoundTripJob::finishNow() {
  if (!running()) return;
  cancel_.store(true);
  complete();
}

void RoundTripJob::complete() {
  if (!running()) return;
  const RoundTripOutcome outcome = result_.get();
  // With run 1 done, run_ becomes 2 and the next start makes it 3, so late calls tagged 1 match
  // neither.
  ++run_;  // what this run still has queued is old news now
  emit finished(outcome, cancel_.load());
}
