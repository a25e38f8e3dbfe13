// One quality measurement at a time, off the window's thread, through the
// session quorvel-probe's quality command runs, telling the view's thread
// what it is doing and how much of the program has played.
#pragma once

#include <functional>
#include <string>

#include "BackgroundRun.h"
#include "QualityRunner.h"

namespace quorvel::window {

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
  QualityJob(WindowView &view, Events events)
      : events_(std::move(events)), run_(view) {}

  bool running() const { return run_.running(); }
  // Not while running().
  void start(probe::QualityRequest request);
  // Cancels the run, waits for its thread and calls finished before it
  // returns. Nothing when none runs.
  void finishNow() { run_.finishNow(); }

 private:
  Events events_;
  // Last: it goes first, waiting for the thread that tells the events.
  BackgroundRun<probe::QualityOutcome> run_;
};

}  // namespace quorvel::window
