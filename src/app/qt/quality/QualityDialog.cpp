/*
 * Builds the window for one quality measurement and keeps the last report, from which the table,
 * the plot and both saved files are made. begin empties the window for a new run, showStatus moves
 * the bar, and showReport stores the result before it fills the table and draws. The plot itself
 * is not kept: drawing and saving each derive it again from report_ and kind_, so the PNG follows
 * the current selection.
 */
#include "QualityDialog.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "Colours.h"
#include "QtPlotPainter.h"
#include "QualityPlots.h"
#include "QualityTable.h"
#include "RoundTripText.h"

using quorvel::probe::QualityReport;
using quorvel::probe::QualityRow;

namespace {

// The order is that of the headings the constructor passes to makeTable; a column moved or added
// here has to change there too.
enum Column { kFigure, kValue, kUnit, kBand, kLimit, kResult, kColumnCount };

QTableWidgetItem *cell(const std::string &text, Qt::Alignment alignment) {
  auto *item = new QTableWidgetItem(fromSession(text));
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  item->setTextAlignment(alignment | Qt::AlignVCenter);
  return item;
}

// The row's lamp, as the main form's lamps draw theirs: a small filled
// rectangle with a dark edge.
QIcon lampIcon(const QColor &colour) {
  QPixmap pixmap(12, 12);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setPen(clWindowText);
  painter.setBrush(colour);
  // The outline reaches one pixel past the given width and height, so 11 covers pixels 0 to 11 of
  // the 12.
  painter.drawRect(0, 0, 11, 11);
  return QIcon(pixmap);
}

// A figure with a limit passed or failed it; one without was measured.
void showVerdict(QTableWidgetItem *item, const QualityRow &row) {
  if (row.result == "FAIL") {
    item->setIcon(lampIcon(clRed));
    item->setForeground(clRed);
  } else {
    // Every result other than the exact text FAIL gets the green lamp, and only an empty one has
    // its text replaced.
    item->setIcon(lampIcon(clLime));
    if (row.result.empty()) item->setText(QStringLiteral("measured"));
  }
}

std::optional<quorvel::plot::Plot> plotOf(const QualityReport &report,
                                          QualityDialog::PlotKind kind) {
  return kind == QualityDialog::PlotKind::response
             ? quorvel::probe::responsePlot(report)
             : quorvel::probe::spectrumPlot(report);
}

}  // namespace

QualityDialog::QualityDialog(QWidget *parent)
    : MeasurementDialog(QStringLiteral("QualityDialog"),
                        QStringLiteral("Quality"), parent) {
  plotChoice_ = new QComboBox(this);
  plotChoice_->setObjectName(QStringLiteral("plotChoice"));
  plotChoice_->addItems({QStringLiteral("Frequency response"),
                         QStringLiteral("Spectrum of the 997 Hz tone")});
  // Connected after addItems, because the first item added moves the index from -1 to 0 and would
  // call showPlot before the picture and the buttons are made.
  connect(plotChoice_, &QComboBox::currentIndexChanged, this, [this](int i) {
    showPlot(i == 1 ? PlotKind::spectrum : PlotKind::response);
  });
  QLabel *picture = makePicture({480, 300});
  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("progress"));
  progress_->setRange(0, 100);
  QLabel *status = makeStatus();
  QTableWidget *table =
      makeTable({QStringLiteral("Figure"), QStringLiteral("Value"),
                 QStringLiteral("Unit"), QStringLiteral("Band / weighting"),
                 QStringLiteral("Limit"), QStringLiteral("Result")});
  table->horizontalHeader()->setStretchLastSection(true);
  table->setMinimumHeight(200);

  QHBoxLayout *buttonRow = makeButtons();
  auto *progressLine = new QHBoxLayout;
  progressLine->addWidget(progress_, 1);
  progressLine->addWidget(status, 2);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(progressLine);
  layout->addWidget(plotChoice_);
  layout->addWidget(picture, 3);
  layout->addWidget(table, 2);
  layout->addLayout(buttonRow);
  resize(840, 760);
  // Last, since it writes to the bar and the status made above.
  begin({});
}

void QualityDialog::begin(const QString &status) {
  report_.reset();
  clearMeasurement();
  showStatus(status, 0);
}

void QualityDialog::showStatus(const QString &status, int percent,
                               bool failure) {
  progress_->setValue(percent);
  setStatusText(status, failure);
}

void QualityDialog::showReport(const QualityReport &report) {
  // Stored first: fillTable and drawPlot both read report_, not the argument.
  report_ = report;
  fillTable();
  drawPlot();
  saveCsvButton()->setEnabled(true);
}

void QualityDialog::showPlot(PlotKind kind) {
  kind_ = kind;
  const int index = kind == PlotKind::spectrum ? 1 : 0;
  // When the box lags behind, setting its index emits the signal whose handler calls showPlot
  // again. With index 0, showPlot(spectrum) sets index 1, the nested call finds 1 == 1 and draws,
  // and the return keeps this outer call from drawing a second time.
  if (plotChoice_->currentIndex() != index) {
    plotChoice_->setCurrentIndex(index);  // comes back here
    return;
  }
  drawPlot();
}

void QualityDialog::drawPlot() {
  // No report and a report without this plot end alike: an empty picture and no PNG button.
  const auto plot = report_ ? plotOf(*report_, kind_) : std::nullopt;
  setPlot(plot ? quorvel::plot::plotImage(*plot) : QImage());
  savePngButton()->setEnabled(plot.has_value());
}

void QualityDialog::fillTable() {
  QTableWidget *table = this->table();
  // Needs a report in report_; showReport, the one caller, has just stored it.
  const std::vector<QualityRow> rows = quorvel::probe::qualityRows(*report_);
  table->setRowCount(int(rows.size()));
  for (int i = 0; i < table->rowCount(); ++i) {
    const QualityRow &row = rows[std::size_t(i)];
    table->setItem(i, kFigure, cell(row.figure, Qt::AlignLeft));
    table->setItem(i, kValue, cell(row.value, Qt::AlignRight));
    table->setItem(i, kUnit, cell(row.unit, Qt::AlignLeft));
    table->setItem(i, kBand, cell(row.band, Qt::AlignLeft));
    table->setItem(i, kLimit, cell(row.limit, Qt::AlignLeft));
    QTableWidgetItem *result = cell(row.result, Qt::AlignLeft);
    showVerdict(result, row);
    table->setItem(i, kResult, result);
  }
  table->resizeColumnsToContents();
}

bool QualityDialog::savePng(const QString &path, QString *error) const {
  const auto plot = report_ ? plotOf(*report_, kind_) : std::nullopt;
  return writePng(
      path, plot ? quorvel::plot::encodePlotImage(*plot, "png") : QByteArray(),
      plot ? "Qt writes no PNG image" : "nothing to plot", error);
}

bool QualityDialog::saveCsv(const QString &path, QString *error) const {
  // `error` must point to a string here, as it is written without a test.
  if (!report_) {
    *error = QStringLiteral("nothing measured to write to ") + path;
    return false;
  }
  return writeCsv(path, quorvel::probe::qualityCsv(*report_), error);
}

void QualityDialog::askAndSave(const QString &filter, const QString &suffix,
                               Save save) {
  QString path =
      QFileDialog::getSaveFileName(this, QString(), QString(), filter);
  // An empty path means the user cancelled, so the status stays as it was.
  if (path.isEmpty()) return;
  // With the suffix ".png", "a" becomes "a.png" while "a.PNG" stays.
  if (!path.endsWith(suffix, Qt::CaseInsensitive)) path += suffix;
  QString error;
  // The bar keeps its value either way; only the text beside it changes.
  if ((this->*save)(path, &error))
    showStatus(QStringLiteral("Saved ") + path, progress_->value());
  else
    showStatus(error, progress_->value(), true);
}
