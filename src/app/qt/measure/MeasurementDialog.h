// What the sweep and quality dialogs share: the plot scaled into whatever
// room it has, a status line that turns red on a failure, the table of
// figures, and the row of Save PNG, Save CSV and Close. Each dialog builds
// its own layout from these, in its own order (the order is the tab order),
// and keeps its report, its columns and how it asks where to save.
#pragma once

#include <QDialog>
#include <QImage>
#include <QList>
#include <QStringList>
#include <string>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QTableWidget;

class MeasurementDialog : public QDialog {
  Q_OBJECT

 public:
  // False, with the reason, when the file cannot be written.
  virtual bool savePng(const QString &path, QString *error) const = 0;
  virtual bool saveCsv(const QString &path, QString *error) const = 0;

  QImage plot() const { return plot_; }
  QTableWidget *table() const { return table_; }
  QLabel *status() const { return status_; }
  QPushButton *savePngButton() const { return savePngButton_; }
  QPushButton *saveCsvButton() const { return saveCsvButton_; }

 protected:
  using Save = bool (MeasurementDialog::*)(const QString &, QString *) const;

  MeasurementDialog(const QString &objectName, const QString &title,
                    QWidget *parent);

  // The parts, made in the order the dialog calls for them.
  QLabel *makePicture(QSize minimum);
  QLabel *makeStatus();
  QTableWidget *makeTable(const QStringList &headers);
  // Save PNG and Save CSV on the left, Close on the right: none of them a
  // default button that Return would press from anywhere in the dialog.
  QHBoxLayout *makeButtons();
  QList<QPushButton *> buttons() const {
    return {savePngButton_, saveCsvButton_, closeButton_};
  }

  // Asks where to write (the file dialog showing `filter`, the file's name
  // ending in `suffix`) and writes there with `save`.
  virtual void askAndSave(const QString &filter, const QString &suffix,
                          Save save) = 0;

  // Nothing measured: no rows, no plot, nothing to save.
  void clearMeasurement();
  void setStatusText(const QString &status, bool failure);
  // Shown scaled to the picture; a null image empties it.
  void setPlot(const QImage &plot);

  // Encoded whole first, then written: a full disk is told by the write's
  // own reason, in one line, as the probe's --plot tells it. `why` is the
  // reason when `png` is empty.
  static bool writePng(const QString &path, const QByteArray &png,
                       std::string why, QString *error);
  static bool writeCsv(const QString &path, const std::string &csv,
                       QString *error);

  void resizeEvent(QResizeEvent *event) override;

 private:
  void fitPlot();

  QImage plot_;
  QLabel *picture_ = nullptr;
  QLabel *status_ = nullptr;
  QTableWidget *table_ = nullptr;
  QPushButton *savePngButton_ = nullptr;
  QPushButton *saveCsvButton_ = nullptr;
  QPushButton *closeButton_ = nullptr;
};
