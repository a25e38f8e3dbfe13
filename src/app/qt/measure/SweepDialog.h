// The sweep as the user watches it: the plot quorvel-probe's --plot draws,
// redrawn as each buffer size is measured, the figures in a table under it,
// and the two ways to keep them (the same PNG and CSV as the probe's).
#pragma once

#include "LatencyResults.h"
#include "MeasurementDialog.h"

class SweepDialog : public MeasurementDialog {
  Q_OBJECT

 public:
  explicit SweepDialog(QWidget *parent = nullptr);

  // A new sweep: nothing measured yet, `status` below the plot.
  void begin(const QString &status);
  void showStatus(const QString &status, bool failure = false);
  // Every size measured so far.
  void showReport(const quorvel::probe::LatencyReport &report);

  bool savePng(const QString &path, QString *error) const override;
  bool saveCsv(const QString &path, QString *error) const override;

  const quorvel::probe::LatencyReport &report() const { return report_; }

 protected:
  // Centred on the window, a dialog can stick out of a small screen.
  void showEvent(QShowEvent *event) override;
  // In the folder last saved into, under a name of the device and the time.
  void askAndSave(const QString &filter, const QString &suffix,
                  Save save) override;

 private:
  void fillTable();

  quorvel::probe::LatencyReport report_;
};
