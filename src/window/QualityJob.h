// One quality measurement at a time, off the window's thread, through the
// session quorvel-probe's quality command runs. Like MeasurementJob: the
// session blocks its own thread, tells the window's thread through the
// view's post() what it is doing and how much of the program has played,
// and the outcome comes back through a future; only the cancel flag is
// shared between the threads.
#pragma once

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "QualityRunner.h"

namespace quorvel::window {

class WindowView;

class QualityJob {
 public:
  struct Events {
    // A new stage ("round trip, output 0 to input 4", "playing the
    // program").
    std::function<void(const std::string &stage)> stage;
    // The share of the program played, in whole percent, as it grows.
    std::function<void(int percent)> played;
    // Once per start(); nothing of the run comes after it.
    std::function<void(const probe::QualityOutcome &outcome)> finished;
  };

  // Events are called on the view's thread.
  QualityJob(WindowView &view, Events events);
  // Cancels a run still going and waits for its thread.
  ~QualityJob();
  QualityJob(const QualityJob &) = delete;
  QualityJob &operator=(const QualityJob &) = delete;

  bool running() const { return result_.valid(); }
  // Not while running().
  void start(probe::QualityRequest request);
  // Cancels the run, waits for its thread and calls finished before it
  // returns. Nothing when none runs.
  void finishNow();

 private:
  void complete();
  void onViewThread(unsigned long long run, std::function<void()> call);

  WindowView &view_;
  Events events_;
  std::atomic<bool> cancel_{false};
  std::future<probe::QualityOutcome> result_;
  // Which run the posted calls belong to; the view's thread only.
  unsigned long long run_ = 0;
  // Posted calls hold this, not the job: once the job is gone they find it
  // empty and do nothing.
  std::shared_ptr<QualityJob *> self_;
};

}  // namespace quorvel::window
