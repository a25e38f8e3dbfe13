// One round-trip measurement at a time, off the window's thread, through the
// session quorvel-probe runs, telling the view's thread as each buffer size
// starts and is measured.
#pragma once

#include <cstddef>
#include <functional>

#include "BackgroundRun.h"
#include "RoundTripSession.h"

namespace quorvel::window {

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
  MeasurementJob(WindowView &view, Events events)
      : events_(std::move(events)), run_(view) {}

  bool running() const { return run_.running(); }
  // Not while running().
  void start(probe::RoundTripRequest request);
  // Cancels the run, waits for its thread (a poll and the device's stop) and
  // calls finished before it returns. Nothing when none runs.
  void finishNow() { run_.finishNow(); }

 private:
  Events events_;
  // Last: it goes first, waiting for the thread that tells the events.
  BackgroundRun<probe::RoundTripOutcome> run_;
};

}  // namespace quorvel::window
