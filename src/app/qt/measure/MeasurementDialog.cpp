/*
 * Builds the widgets that measurement dialogs share and writes their results to disk. The make
 * functions store what they create, and clearMeasurement, setStatusText and setPlot use those
 * pointers unchecked, so a dialog makes its parts before it calls them. The unscaled plot stays in
 * plot_ and is fitted into the label again at each resize. A click on a save button goes through
 * askAndSave with a pointer to the matching save member.
 */
#include "MeasurementDialog.h"

#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>

#include "Colours.h"
#include "RoundTripText.h"
#include "WholeFile.h"

MeasurementDialog::MeasurementDialog(const QString &objectName,
                                     const QString &title, QWidget *parent)
    : QDialog(parent) {
  setObjectName(objectName);
  setWindowTitle(title);
}

QLabel *MeasurementDialog::makePicture(QSize minimum) {
  picture_ = new QLabel(this);
  picture_->setObjectName(QStringLiteral("picture"));
  picture_->setAlignment(Qt::AlignCenter);
  picture_->setMinimumSize(minimum);
  // Ignored, so that the label's size hint, which follows its pixmap, has no say in the layout:
  // otherwise a plot once scaled up would keep the dialog from shrinking again.
  picture_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  return picture_;
}

QLabel *MeasurementDialog::makeStatus() {
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("status"));
  return status_;
}

QTableWidget *MeasurementDialog::makeTable(const QStringList &headers) {
  table_ = new QTableWidget(0, int(headers.size()), this);
  table_->setObjectName(QStringLiteral("table"));
  table_->setHorizontalHeaderLabels(headers);
  table_->verticalHeader()->hide();
  return table_;
}

QHBoxLayout *MeasurementDialog::makeButtons() {
  savePngButton_ = new QPushButton(QStringLiteral("Save PNG"), this);
  savePngButton_->setObjectName(QStringLiteral("btnSavePng"));
  saveCsvButton_ = new QPushButton(QStringLiteral("Save CSV"), this);
  saveCsvButton_->setObjectName(QStringLiteral("btnSaveCsv"));
  closeButton_ = new QPushButton(QStringLiteral("Close"), this);
  closeButton_->setObjectName(QStringLiteral("btnClose"));
  // buttons() reads the three members, so the loop has to follow the last of them. A push button
  // inside a dialog is auto-default unless told otherwise.
  for (QPushButton *b : buttons()) b->setAutoDefault(false);
  // A pointer to a virtual member still dispatches on the object, so the call made through it
  // reaches the derived dialog's savePng.
  connect(savePngButton_, &QPushButton::clicked, this, [this] {
    askAndSave(QStringLiteral("PNG image (*.png)"), QStringLiteral(".png"),
               &MeasurementDialog::savePng);
  });
  connect(saveCsvButton_, &QPushButton::clicked, this, [this] {
    askAndSave(QStringLiteral("CSV table (*.csv)"), QStringLiteral(".csv"),
               &MeasurementDialog::saveCsv);
  });
  connect(closeButton_, &QPushButton::clicked, this, &QDialog::reject);
  auto *row = new QHBoxLayout;
  row->addWidget(savePngButton_);
  row->addWidget(saveCsvButton_);
  row->addStretch();
  row->addWidget(closeButton_);
  return row;
}

void MeasurementDialog::clearMeasurement() {
  table_->setRowCount(0);
  setPlot({});
  savePngButton_->setEnabled(false);
  saveCsvButton_->setEnabled(false);
}

void MeasurementDialog::setStatusText(const QString &status, bool failure) {
  // The colour is set in both cases, so a status after a failure loses the red.
  QPalette palette = status_->palette();
  palette.setColor(QPalette::WindowText, failure ? clRed : clWindowText);
  status_->setPalette(palette);
  status_->setText(status);
}

void MeasurementDialog::setPlot(const QImage &plot) {
  plot_ = plot;
  // fitPlot leaves the label alone when the image is null, so the old picture has to go here.
  picture_->clear();
  fitPlot();
}

// Scales from plot_ and not from the pixmap on show, so repeated resizing does not add up losses.
// An 800x400 plot in a 240x150 label becomes 240x120. The null check also covers a resize before
// picture_ exists.
void MeasurementDialog::fitPlot() {
  if (plot_.isNull()) return;
  picture_->setPixmap(QPixmap::fromImage(plot_.scaled(
      picture_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void MeasurementDialog::resizeEvent(QResizeEvent *event) {
  QDialog::resizeEvent(event);
  fitPlot();
}

bool MeasurementDialog::writePng(const QString &path, const QByteArray &png,
                                 std::string why, QString *error) {
  // An empty `png` skips the write, which leaves the caller's `why` in place for the message; a
  // write that fails gets `why` to fill in.
  if (!png.isEmpty() &&
      quorvel::probe::writeWholeFile(path.toLocal8Bit().toStdString(),
                                     png.toStdString(), &why))
    return true;
  *error = QStringLiteral("could not write the plot to ") + path +
           QStringLiteral(": ") + fromSession(why);
  return false;
}

bool MeasurementDialog::writeCsv(const QString &path, const std::string &csv,
                                 QString *error) {
  // QFile buffers, so write() can succeed with the bytes still in memory; flush() makes a failure
  // to hand them over show up before true is returned. An empty table writes 0 bytes and counts as
  // success.
  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
      file.write(QByteArray::fromStdString(csv)) >= 0 && file.flush())
    return true;
  *error = QStringLiteral("could not write the table to ") + path +
           QStringLiteral(": ") + file.errorString();
  return false;
}
