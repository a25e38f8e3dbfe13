// The quality figures as the user watches them measured: a progress bar
// with the stage, the table quorvel-probe's quality command prints with a
// lamp per row, one plot that shows either the response or the spectrum,
// and the two ways to keep them (the plot shown as PNG, the probe's CSV).
#pragma once

#include <optional>

#include "MeasurementDialog.h"
#include "QualityResults.h"

class QComboBox;
class QProgressBar;

class QualityDialog : public MeasurementDialog {
  Q_OBJECT

 public:
  enum class PlotKind { response, spectrum };

  explicit QualityDialog(QWidget *parent = nullptr);

  // A new run: nothing measured yet, the bar empty, `status` beside it.
  void begin(const QString &status);
  // `percent` 0 to 100; a failure shows in red.
  void showStatus(const QString &status, int percent, bool failure = false);
  void showReport(const quorvel::probe::QualityReport &report);
  // Which plot shows; a report without it leaves the plot empty.
  void showPlot(PlotKind kind);

  // The plot shown as PNG.
  bool savePng(const QString &path, QString *error) const override;
  bool saveCsv(const QString &path, QString *error) const override;

  PlotKind plotKind() const { return kind_; }
  QProgressBar *progress() const { return progress_; }
  QComboBox *plotChoice() const { return plotChoice_; }

 protected:
  void askAndSave(const QString &filter, const QString &suffix,
                  Save save) override;

 private:
  void fillTable();
  void drawPlot();

  std::optional<quorvel::probe::QualityReport> report_;
  PlotKind kind_ = PlotKind::response;
  QComboBox *plotChoice_ = nullptr;
  QProgressBar *progress_ = nullptr;
};
