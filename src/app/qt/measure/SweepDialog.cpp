/*
 * Shows a sweep as a plot above a table with one row for each buffer size, and saves either to a
 * file. report_ is the single source: showReport replaces it whole and redraws both views, and the
 * save functions produce their files from it, not from the widgets. begin() empties it and
 * disables saving until the next report. Saving runs from a button through askAndSave, which picks
 * the path and then calls the save member it was given.
 */
#include "SweepDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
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

using quorvel::probe::BufferMeasurement;
using quorvel::probe::LatencyReport;

namespace {

// The values are column positions in the header list the constructor passes to makeTable, so the
// two have to change together.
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
  // Without the editable flag a double click cannot alter a figure. The table takes ownership of
  // the item once it is set.
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return item;
}

}  // namespace

SweepDialog::SweepDialog(QWidget *parent)
    : MeasurementDialog(QStringLiteral("SweepDialog"),
                        QStringLiteral("Round trip sweep"), parent) {
  // Small enough minimums that the dialog, buttons included, fits a small
  // screen; the plot scales to whatever room there is.
  QLabel *picture = makePicture({240, 150});
  QLabel *status = makeStatus();
  QTableWidget *table = makeTable(
      // On two lines: the figures' columns as narrow as their numbers, so
      // the reason has the room.
      {QStringLiteral("Buffer\n(frames)"), QStringLiteral("Reported\n(frames)"),
       QStringLiteral("Reported\n(ms)"), QStringLiteral("Measured\n(frames)"),
       QStringLiteral("Measured\n(ms)"), QStringLiteral("Extra\n(frames)"),
       QStringLiteral("Polarity or reason")});
  // The figures as wide as they are; the reason takes the rest and wraps,
  // so it is read whole without scrolling sideways.
  QHeaderView *header = table->horizontalHeader();
  // This call sets the mode of all the columns, so the exception for kNote has to follow it.
  header->setSectionResizeMode(QHeaderView::ResizeToContents);
  header->setSectionResizeMode(kNote, QHeaderView::Stretch);
  table->setWordWrap(true);
  table->setTextElideMode(Qt::ElideNone);
  // The wrapped reason needs more or fewer lines as its column changes width, and rows do not
  // follow by themselves. The other columns do not wrap their figures, so their changes are
  // ignored.
  connect(header, &QHeaderView::sectionResized, table, [table](int column) {
    if (column == kNote) table->resizeRowsToContents();
  });
  table->setMinimumHeight(90);

  QHBoxLayout *buttonRow = makeButtons();
  for (QPushButton *b : buttons()) pressOnReturn(b);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(picture, 3);
  layout->addWidget(status);
  layout->addWidget(table, 2);
  layout->addLayout(buttonRow);
  resizeWithinScreen(*this, {840, 700});
  // Last, because clearing touches the picture, the table, the status line and the buttons made
  // above.
  begin({});
}

void SweepDialog::begin(const QString &status) {
  report_ = {};
  clearMeasurement();
  showStatus(status);
}

void SweepDialog::showStatus(const QString &status, bool failure) {
  setStatusText(status, failure);
}

// Can be called again as a sweep grows: each report replaces the one before, and the table is
// filled from the first row again, not appended to.
void SweepDialog::showReport(const LatencyReport &report) {
  report_ = report;
  setPlot(quorvel::plot::plotImage(quorvel::probe::sweepPlot(report_)));
  fillTable();
  savePngButton()->setEnabled(true);
  saveCsvButton()->setEnabled(true);
}

void SweepDialog::showEvent(QShowEvent *event) {
  MeasurementDialog::showEvent(event);
  moveIntoScreen(*this);
}

void SweepDialog::fillTable() {
  QTableWidget *table = this->table();
  table->setRowCount(int(report_.buffers.size()));
  for (int row = 0; row < table->rowCount(); ++row) {
    const BufferMeasurement &b = report_.buffers[std::size_t(row)];
    const double rate = b.sampleRate;
    table->setItem(row, kBuffer, cell(formatCount(framesOf(b))));
    // A size whose device did not start leaves its reported cells empty, so that they are not
    // taken for a latency of zero.
    const bool started = b.started;
    table->setItem(row, kReportedFrames,
                   cell(started ? formatCount(b.reportedTotal()) : QString()));
    table->setItem(row, kReportedMs,
                   cell(started ? formatFixed(msOf(b.reportedTotal(), rate), 3)
                                : QString()));
    // The table shows the first run of each size. `figure` implies that there is a run, so the
    // cells below may use `run` whenever `figure` is true.
    const bool figure = !b.runs.empty() && b.runs.front().hasFigure();
    const quorvel::probe::LatencyRun *run =
        b.runs.empty() ? nullptr : &b.runs.front();
    table->setItem(
        row, kMeasuredFrames,
        cell(figure ? formatFixed(run->result.frames, 3) : QString()));
    table->setItem(row, kMeasuredMs,
                   cell(figure ? formatFixed(run->result.ms, 3) : QString()));
    table->setItem(
        row, kExtraFrames,
        cell(figure ? formatSigned(run->extraFrames, 3) : QString()));
    // Three cases: a figure gives its polarity, a run without one gives the reason, and no run at
    // all means the device did not start. The last two are shown in red.
    QTableWidgetItem *note =
        cell(figure ? polarityWord(run->result.polarity)
             : run  ? whyNotMeasured(*run)
                    : QStringLiteral("the device did not start"));
    note->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    note->setToolTip(note->text());
    if (!figure) note->setForeground(clRed);
    table->setItem(row, kNote, note);
  }
  // Needed here as well as in the header's signal: new text can need another height while the
  // column keeps its width.
  table->resizeRowsToContents();
}

// The plot is drawn anew from report_, so the file does not depend on the dialog's size. The text
// passed is the reason given if encoding yields no bytes.
bool SweepDialog::savePng(const QString &path, QString *error) const {
  return writePng(
      path,
      quorvel::plot::encodePlotImage(quorvel::probe::sweepPlot(report_), "png"),
      "Qt writes no PNG image", error);
}

bool SweepDialog::saveCsv(const QString &path, QString *error) const {
  return writeCsv(path, quorvel::probe::latencyCsv(report_), error);
}

void SweepDialog::askAndSave(const QString &filter, const QString &suffix,
                             Save save) {
  QFileDialog dialog(
      this, QString(),
      QDir(saveFolder())
          .filePath(proposedFileName(
              QString::fromLocal8Bit(report_.device.summary.name.c_str()),
              QStringLiteral("sweep"), QDateTime::currentDateTime(), suffix)),
      filter);
  dialog.setObjectName(QStringLiteral("saveDialog"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // Qt wants the suffix without its dot: ".png" is passed as "png".
  dialog.setDefaultSuffix(suffix.mid(1));
  // Cancelling leaves the status line and the remembered folder as they were.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return;
  QString path = dialog.selectedFiles().front();
  // The default suffix is for names that have none, so "sweep.v2" comes back unchanged and becomes
  // "sweep.v2.png" here; "sweep.PNG" is kept as it is.
  if (!path.endsWith(suffix, Qt::CaseInsensitive)) path += suffix;
  rememberSaveFolder(path);
  QString error;
  // The folder is remembered by now, so a failed write still has the next dialog open there.
  // simplified() folds line breaks in the error into spaces for the status line.
  if ((this->*save)(path, &error))
    showStatus(QStringLiteral("Saved ") + path);
  else
    showStatus(error.simplified(), true);
}
