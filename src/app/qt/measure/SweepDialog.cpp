#include "SweepDialog.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "Colours.h"
#include "LatencyWriters.h"
#include "NumberFormat.h"
#include "QtPlotPainter.h"
#include "ReturnPresses.h"
#include "RoundTripText.h"
#include "SaveNames.h"
#include "ScreenFit.h"
#include "SweepPlot.h"
#include "WholeFile.h"

using quorvel::probe::BufferMeasurement;
using quorvel::probe::LatencyReport;

namespace {

enum Column {
  kBuffer,
  kReportedFrames,
  kReportedMs,
  kMeasuredFrames,
  kMeasuredMs,
  kExtraFrames,
  kNote,
  kColumnCount
};

QTableWidgetItem *cell(const QString &text) {
  auto *item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return item;
}

}  // namespace

SweepDialog::SweepDialog(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("SweepDialog"));
  setWindowTitle(QStringLiteral("Round trip sweep"));
  picture_ = new QLabel(this);
  picture_->setObjectName(QStringLiteral("picture"));
  picture_->setAlignment(Qt::AlignCenter);
  // Small enough minimums that the dialog, buttons included, fits a small
  // screen; the plot scales to whatever room there is.
  picture_->setMinimumSize(240, 150);
  picture_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("status"));
  table_ = new QTableWidget(0, kColumnCount, this);
  table_->setObjectName(QStringLiteral("table"));
  table_->setHorizontalHeaderLabels(
      // On two lines: the figures' columns as narrow as their numbers, so
      // the reason has the room.
      {QStringLiteral("Buffer\n(frames)"), QStringLiteral("Reported\n(frames)"),
       QStringLiteral("Reported\n(ms)"), QStringLiteral("Measured\n(frames)"),
       QStringLiteral("Measured\n(ms)"), QStringLiteral("Extra\n(frames)"),
       QStringLiteral("Polarity or reason")});
  table_->verticalHeader()->hide();
  // The figures as wide as they are; the reason takes the rest and wraps,
  // so it is read whole without scrolling sideways.
  QHeaderView *header = table_->horizontalHeader();
  header->setSectionResizeMode(QHeaderView::ResizeToContents);
  header->setSectionResizeMode(kNote, QHeaderView::Stretch);
  table_->setWordWrap(true);
  table_->setTextElideMode(Qt::ElideNone);
  connect(header, &QHeaderView::sectionResized, table_, [this](int column) {
    if (column == kNote) table_->resizeRowsToContents();
  });
  table_->setMinimumHeight(90);

  savePngButton_ = new QPushButton(QStringLiteral("Save PNG"), this);
  savePngButton_->setObjectName(QStringLiteral("btnSavePng"));
  saveCsvButton_ = new QPushButton(QStringLiteral("Save CSV"), this);
  saveCsvButton_->setObjectName(QStringLiteral("btnSaveCsv"));
  auto *closeButton = new QPushButton(QStringLiteral("Close"), this);
  closeButton->setObjectName(QStringLiteral("btnClose"));
  for (QPushButton *b : {savePngButton_, saveCsvButton_, closeButton}) {
    b->setAutoDefault(false);
    pressOnReturn(b);
  }
  connect(savePngButton_, &QPushButton::clicked, this, [this] {
    askAndSave(QStringLiteral("PNG image (*.png)"), QStringLiteral(".png"),
               &SweepDialog::savePng);
  });
  connect(saveCsvButton_, &QPushButton::clicked, this, [this] {
    askAndSave(QStringLiteral("CSV table (*.csv)"), QStringLiteral(".csv"),
               &SweepDialog::saveCsv);
  });
  connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);

  auto *buttons = new QHBoxLayout;
  buttons->addWidget(savePngButton_);
  buttons->addWidget(saveCsvButton_);
  buttons->addStretch();
  buttons->addWidget(closeButton);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(picture_, 3);
  layout->addWidget(status_);
  layout->addWidget(table_, 2);
  layout->addLayout(buttons);
  resizeWithinScreen(*this, {840, 700});
  begin({});
}

void SweepDialog::begin(const QString &status) {
  report_ = {};
  table_->setRowCount(0);
  plot_ = {};
  picture_->clear();
  savePngButton_->setEnabled(false);
  saveCsvButton_->setEnabled(false);
  showStatus(status);
}

void SweepDialog::showStatus(const QString &status, bool failure) {
  QPalette palette = status_->palette();
  palette.setColor(QPalette::WindowText, failure ? clRed : clWindowText);
  status_->setPalette(palette);
  status_->setText(status);
}

void SweepDialog::showReport(const LatencyReport &report) {
  report_ = report;
  plot_ = quorvel::plot::plotImage(quorvel::probe::sweepPlot(report_));
  showPlot();
  fillTable();
  savePngButton_->setEnabled(true);
  saveCsvButton_->setEnabled(true);
}

void SweepDialog::showPlot() {
  if (plot_.isNull()) return;
  picture_->setPixmap(QPixmap::fromImage(plot_.scaled(
      picture_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void SweepDialog::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  moveIntoScreen(*this);
}

void SweepDialog::resizeEvent(QResizeEvent *event) {
  QDialog::resizeEvent(event);
  showPlot();
}

void SweepDialog::fillTable() {
  table_->setRowCount(int(report_.buffers.size()));
  for (int row = 0; row < table_->rowCount(); ++row) {
    const BufferMeasurement &b = report_.buffers[std::size_t(row)];
    const double rate = b.sampleRate;
    table_->setItem(row, kBuffer, cell(formatCount(framesOf(b))));
    const bool started = b.started;
    table_->setItem(row, kReportedFrames,
                    cell(started ? formatCount(b.reportedTotal()) : QString()));
    table_->setItem(row, kReportedMs,
                    cell(started ? formatFixed(msOf(b.reportedTotal(), rate), 3)
                                 : QString()));
    const bool figure = !b.runs.empty() && b.runs.front().hasFigure();
    const quorvel::probe::LatencyRun *run =
        b.runs.empty() ? nullptr : &b.runs.front();
    table_->setItem(
        row, kMeasuredFrames,
        cell(figure ? formatFixed(run->result.frames, 3) : QString()));
    table_->setItem(row, kMeasuredMs,
                    cell(figure ? formatFixed(run->result.ms, 3) : QString()));
    table_->setItem(
        row, kExtraFrames,
        cell(figure ? formatSigned(run->extraFrames, 3) : QString()));
    QTableWidgetItem *note =
        cell(figure ? polarityWord(run->result.polarity)
             : run  ? whyNotMeasured(*run)
                    : QStringLiteral("the device did not start"));
    note->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    note->setToolTip(note->text());
    if (!figure) note->setForeground(clRed);
    table_->setItem(row, kNote, note);
  }
  table_->resizeRowsToContents();
}

bool SweepDialog::savePng(const QString &path, QString *error) const {
  // Encoded whole first, then written: a full disk is told by the write's
  // own reason, in one line, as the probe's --plot tells it.
  const QByteArray png =
      quorvel::plot::encodePlotImage(quorvel::probe::sweepPlot(report_), "png");
  std::string why = "Qt writes no PNG image";
  if (!png.isEmpty() &&
      quorvel::probe::writeWholeFile(path.toLocal8Bit().toStdString(),
                                     png.toStdString(), &why))
    return true;
  *error = QStringLiteral("could not write the plot to ") + path +
           QStringLiteral(": ") + fromSession(why);
  return false;
}

bool SweepDialog::saveCsv(const QString &path, QString *error) const {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
      file.write(QByteArray::fromStdString(
          quorvel::probe::latencyCsv(report_))) >= 0 &&
      file.flush())
    return true;
  *error = QStringLiteral("could not write the table to ") + path +
           QStringLiteral(": ") + file.errorString();
  return false;
}

void SweepDialog::askAndSave(const QString &filter, const QString &suffix,
                             bool (SweepDialog::*save)(const QString &,
                                                       QString *) const) {
  QFileDialog dialog(
      this, QString(),
      QDir(saveFolder())
          .filePath(proposedFileName(
              QString::fromLocal8Bit(report_.device.summary.name.c_str()),
              QStringLiteral("sweep"), QDateTime::currentDateTime(), suffix)),
      filter);
  dialog.setObjectName(QStringLiteral("saveDialog"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(suffix.mid(1));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return;
  QString path = dialog.selectedFiles().front();
  if (!path.endsWith(suffix, Qt::CaseInsensitive)) path += suffix;
  rememberSaveFolder(path);
  QString error;
  if ((this->*save)(path, &error))
    showStatus(QStringLiteral("Saved ") + path);
  else
    showStatus(error.simplified(), true);
}
