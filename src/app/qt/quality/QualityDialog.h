// The quality figures as the user watches them measured: a progress bar
// with the stage, the table quorvel-probe's quality command prints with a
// lamp per row, one plot that shows either the response or the spectrum,
// and the two ways to keep them (the plot shown as PNG, the probe's CSV).
#pragma once

#include <QDialog>
#include <QImage>
#include <optional>

#include "QualityResults.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

class QualityDialog : public QDialog {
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

  // False, with the reason, when the file cannot be written.
  bool savePng(const QString &path, QString *error) const;
  bool saveCsv(const QString &path, QString *error) const;

  PlotKind plotKind() const { return kind_; }
  QImage plot() const { return plot_; }
  QTableWidget *table() const { return table_; }
  QLabel *status() const { return status_; }
  QProgressBar *progress() const { return progress_; }
  QComboBox *plotChoice() const { return plotChoice_; }
  QPushButton *savePngButton() const { return savePngButton_; }
  QPushButton *saveCsvButton() const { return saveCsvButton_; }

 protected:
  void resizeEvent(QResizeEvent *event) override;

 private:
  void fillTable();
  void drawPlot();
  void fitPlot();
  void askAndSave(const QString &filter, const QString &suffix,
                  bool (QualityDialog::*save)(const QString &, QString *)
                      const);

  std::optional<quorvel::probe::QualityReport> report_;
  PlotKind kind_ = PlotKind::response;
  QImage plot_;
  QLabel *picture_ = nullptr;
  QComboBox *plotChoice_ = nullptr;
  QProgressBar *progress_ = nullptr;
  QLabel *status_ = nullptr;
  QTableWidget *table_ = nullptr;
  QPushButton *savePngButton_ = nullptr;
  QPushButton *saveCsvButton_ = nullptr;
};
