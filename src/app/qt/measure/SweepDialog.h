// The sweep as the user watches it: the plot quorvel-probe's --plot draws,
// redrawn as each buffer size is measured, the figures in a table under it,
// and the two ways to keep them (the same PNG and CSV as the probe's).
#pragma once

#include <QDialog>
#include <QImage>

#include "LatencyResults.h"

class QLabel;
class QPushButton;
class QTableWidget;

class SweepDialog : public QDialog {
  Q_OBJECT

 public:
  explicit SweepDialog(QWidget *parent = nullptr);

  // A new sweep: nothing measured yet, `status` below the plot.
  void begin(const QString &status);
  void showStatus(const QString &status, bool failure = false);
  // Every size measured so far.
  void showReport(const quorvel::probe::LatencyReport &report);

  // False, with the reason, when the file cannot be written.
  bool savePng(const QString &path, QString *error) const;
  bool saveCsv(const QString &path, QString *error) const;

  const quorvel::probe::LatencyReport &report() const { return report_; }
  QImage plot() const { return plot_; }
  QTableWidget *table() const { return table_; }
  QLabel *status() const { return status_; }
  QPushButton *savePngButton() const { return savePngButton_; }
  QPushButton *saveCsvButton() const { return saveCsvButton_; }

 protected:
  void resizeEvent(QResizeEvent *event) override;
  // Centred on the window, a dialog can stick out of a small screen.
  void showEvent(QShowEvent *event) override;

 private:
  void fillTable();
  void showPlot();
  void askAndSave(const QString &filter, const QString &suffix,
                  bool (SweepDialog::*save)(const QString &, QString *) const);

  quorvel::probe::LatencyReport report_;
  QImage plot_;
  QLabel *picture_ = nullptr;
  QLabel *status_ = nullptr;
  QTableWidget *table_ = nullptr;
  QPushButton *savePngButton_ = nullptr;
  QPushButton *saveCsvButton_ = nullptr;
};
