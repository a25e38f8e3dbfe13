// One round-trip measurement at a time, off the GUI thread, through the same
// session quorvel-probe runs. The session blocks its thread for the whole
// run; it tells the GUI thread by queued calls as each buffer size starts and
// is measured, and the outcome comes back through a future, so nothing but
// the cancel flag is shared between the two threads.
#pragma once

#include <QObject>
#include <atomic>
#include <future>

#include "RoundTripSession.h"

class RoundTripJob : public QObject {
  Q_OBJECT

 public:
  explicit RoundTripJob(QObject *parent = nullptr);
  // Cancels a run still going and waits for its thread.
  ~RoundTripJob() override;

  bool running() const { return result_.valid(); }
  // Not while running().
  void start(quorvel::probe::RoundTripRequest request);
  // Cancels the run, waits for its thread (a poll and the device's stop) and
  // emits finished() before it returns. Nothing when none runs.
  void finishNow();

 signals:
  void sizeStarting(int frames, int index, int count);
  // Every size measured so far, after each one.
  void sizeMeasured(const quorvel::probe::LatencyReport &report);
  // Once per start(), on the GUI thread; nothing of the run comes after it.
  void finished(const quorvel::probe::RoundTripOutcome &outcome,
                bool cancelled);

 private:
  void complete();

  std::atomic<bool> cancel_{false};
  std::future<quorvel::probe::RoundTripOutcome> result_;
  // Which run the queued calls belong to; GUI thread only. Calls of a run
  // that has finished are dropped.
  quint64 run_ = 0;
};
