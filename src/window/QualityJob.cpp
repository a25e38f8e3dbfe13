#include "QualityJob.h"

#include "WindowView.h"

using quorvel::probe::QualityOutcome;
using quorvel::probe::QualityRequest;
using quorvel::probe::QualityWatch;

namespace quorvel::window {

QualityJob::QualityJob(WindowView &view, Events events)
    : view_(view),
      events_(std::move(events)),
      self_(std::make_shared<QualityJob *>(this)) {}

QualityJob::~QualityJob() {
  *self_ = nullptr;
  if (!running()) return;
  cancel_.store(true);
  result_.wait();
}

void QualityJob::onViewThread(unsigned long long run,
                              std::function<void()> call) {
  view_.post([self = self_, run, call = std::move(call)] {
    if (*self && (*self)->run_ == run) call();
  });
}

void QualityJob::start(QualityRequest request) {
  const unsigned long long run = ++run_;
  cancel_.store(false);
  result_ =
      std::async(std::launch::async, [this, run, request = std::move(request)] {
        QualityWatch watch;
        watch.cancel = &cancel_;
        watch.stage = [this, run](const std::string &stage) {
          onViewThread(run, [this, stage] {
            if (events_.stage) events_.stage(stage);
          });
        };
        // The poll calls this every few milliseconds: only a new whole
        // percent is worth a call on the window's thread.
        int shown = -1;
        watch.played = [this, run, &shown](double fraction) {
          const int percent = int(fraction * 100.0);
          if (percent == shown) return;
          shown = percent;
          onViewThread(run, [this, percent] {
            if (events_.played) events_.played(percent);
          });
        };
        QualityOutcome outcome = measureQuality(request, watch);
        onViewThread(run, [this] { complete(); });
        return outcome;
      });
}

void QualityJob::finishNow() {
  if (!running()) return;
  cancel_.store(true);
  complete();
}

void QualityJob::complete() {
  if (!running()) return;
  const QualityOutcome outcome = result_.get();
  ++run_;  // what this run still has posted is old news now
  if (events_.finished) events_.finished(outcome);
}

}  // namespace quorvel::window
