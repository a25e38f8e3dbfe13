// One run at a time of a session that blocks its thread for the whole run
// (a round trip, a quality program), off the window's thread. What the run
// tells on the way reaches the view's thread through its post(); the
// outcome comes back through a future; only the cancel flag is shared
// between the two threads. Calls posted by a run that has finished, or by
// a BackgroundRun that is gone, are dropped.
#pragma once

#include <atomic>
#include <functional>
#include <future>
#include <memory>

#include "WindowView.h"

namespace quorvel::window {

template <typename Outcome>
class BackgroundRun {
 public:
  // Calls its argument on the view's thread, while the run is current.
  using Tell = std::function<void(std::function<void()>)>;

  explicit BackgroundRun(WindowView &view)
      : view_(view), self_(std::make_shared<BackgroundRun *>(this)) {}
  // Cancels a run still going and waits for its thread.
  ~BackgroundRun() {
    *self_ = nullptr;
    if (!running()) return;
    cancel_.store(true);
    result_.wait();
  }
  BackgroundRun(const BackgroundRun &) = delete;
  BackgroundRun &operator=(const BackgroundRun &) = delete;

  bool running() const { return result_.valid(); }
  // Set once a run is to end; the work polls it.
  const std::atomic<bool> *cancelFlag() const { return &cancel_; }

  // Runs `work` on a thread of its own; `finished` gets its outcome on the
  // view's thread, once. Not while running().
  void start(std::function<Outcome(const Tell &tell)> work,
             std::function<void(const Outcome &)> finished) {
    const unsigned long long run = ++run_;
    cancel_.store(false);
    finished_ = std::move(finished);
    const Tell tell = [this, run](std::function<void()> call) {
      onViewThread(run, std::move(call));
    };
    result_ = std::async(std::launch::async,
                         [this, run, tell, work = std::move(work)] {
                           Outcome outcome = work(tell);
                           onViewThread(run, [this] { complete(); });
                           return outcome;
                         });
  }

  // Cancels the run, waits for its thread and calls `finished` before it
  // returns. Nothing when none runs.
  void finishNow() {
    if (!running()) return;
    cancel_.store(true);
    complete();
  }

 private:
  void onViewThread(unsigned long long run, std::function<void()> call) {
    // The slot is read on the view's thread only.
    view_.post([self = self_, run, call = std::move(call)] {
      if (*self && (*self)->run_ == run) call();
    });
  }

  void complete() {
    if (!running()) return;
    const Outcome outcome = result_.get();
    ++run_;  // what this run still has posted is old news now
    if (finished_) finished_(outcome);
  }

  WindowView &view_;
  std::atomic<bool> cancel_{false};
  std::future<Outcome> result_;
  std::function<void(const Outcome &)> finished_;
  // Which run the posted calls belong to; the view's thread only.
  unsigned long long run_ = 0;
  std::shared_ptr<BackgroundRun *> self_;
};

}  // namespace quorvel::window
