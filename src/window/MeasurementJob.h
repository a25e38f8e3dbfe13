// One round-trip measurement at a time, off the window's thread, through the
// session quorvel-probe runs. The session blocks its thread for the whole
// run; it tells the window's thread through the view's post() as each
// buffer size starts and is measured, and the outcome comes back through a
// future, so nothing but the cancel flag is shared between the two threads.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <future>
#include <memory>

#include "RoundTripSession.h"

namespace quorvel::window {

class WindowView;

class MeasurementJob {
 public:
  struct Events {
    std::function<void(int frames, std::size_t index, std::size_t count)>
        sizeStarting;
    // Every size measured so far, after each one.
    std::function<void(const probe::LatencyReport &report)> sizeMeasured;
    // Once per start(); nothing of the run comes after it.
    std::function<void(const probe::RoundTripOutcome &outcome)> finished;
  };

  // Events are called on the view's thread.
  MeasurementJob(WindowView &view, Events events);
  // Cancels a run still going and waits for its thread.
  ~MeasurementJob();
  MeasurementJob(const MeasurementJob &) = delete;
  MeasurementJob &operator=(const MeasurementJob &) = delete;

  bool running() const { return result_.valid(); }
  // Not while running().
  void start(probe::RoundTripRequest request);
  // Cancels the run, waits for its thread (a poll and the device's stop) and
  // calls finished before it returns. Nothing when none runs.
  void finishNow();

 private:
  void complete();
  void onViewThread(unsigned long long run, std::function<void()> call);

  WindowView &view_;
  Events events_;
  std::atomic<bool> cancel_{false};
  std::future<probe::RoundTripOutcome> result_;
  // Which run the posted calls belong to; the view's thread only. Calls of
  // a run that has finished are dropped.
  unsigned long long run_ = 0;
  // Posted calls hold this, not the job: once the job is gone they find it
  // empty and do nothing.
  std::shared_ptr<MeasurementJob *> self_;
};

}  // namespace quorvel::window
