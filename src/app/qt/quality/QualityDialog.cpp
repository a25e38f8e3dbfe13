#include "QualityDialog.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPalette>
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
#include "WholeFile.h"

using quorvel::probe::QualityReport;
using quorvel::probe::QualityRow;

namespace {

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
  painter.drawRect(0, 0, 11, 11);
  return QIcon(pixmap);
}

// A figure with a limit passed or failed it; one without was measured.
void showVerdict(QTableWidgetItem *item, const QualityRow &row) {
  if (row.result == "FAIL") {
    item->setIcon(lampIcon(clRed));
    item->setForeground(clRed);
  } else {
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

QualityDialog::QualityDialog(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("QualityDialog"));
  setWindowTitle(QStringLiteral("Quality"));
  plotChoice_ = new QComboBox(this);
  plotChoice_->setObjectName(QStringLiteral("plotChoice"));
  plotChoice_->addItems({QStringLiteral("Frequency response"),
                         QStringLiteral("Spectrum of the 997 Hz tone")});
  connect(plotChoice_, &QComboBox::currentIndexChanged, this, [this](int i) {
    showPlot(i == 1 ? PlotKind::spectrum : PlotKind::response);
  });
  picture_ = new QLabel(this);
  picture_->setObjectName(QStringLiteral("picture"));
  picture_->setAlignment(Qt::AlignCenter);
  picture_->setMinimumSize(480, 300);
  picture_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("progress"));
  progress_->setRange(0, 100);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("status"));
  table_ = new QTableWidget(0, kColumnCount, this);
  table_->setObjectName(QStringLiteral("table"));
  table_->setHorizontalHeaderLabels(
      {QStringLiteral("Figure"), QStringLiteral("Value"),
       QStringLiteral("Unit"), QStringLiteral("Band / weighting"),
       QStringLiteral("Limit"), QStringLiteral("Result")});
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->setMinimumHeight(200);

  savePngButton_ = new QPushButton(QStringLiteral("Save PNG"), this);
  savePngButton_->setObjectName(QStringLiteral("btnSavePng"));
  saveCsvButton_ = new QPushButton(QStringLiteral("Save CSV"), this);
  saveCsvButton_->setObjectName(QStringLiteral("btnSaveCsv"));
  auto *closeButton = new QPushButton(QStringLiteral("Close"), this);
  closeButton->setObjectName(QStringLiteral("btnClose"));
  for (QPushButton *b : {savePngButton_, saveCsvButton_, closeButton})
    b->setAutoDefault(false);
  connect(savePngButton_, &QPushButton::clicked, this, [this] {
    askAndSave(QStringLiteral("PNG image (*.png)"), QStringLiteral(".png"),
               &QualityDialog::savePng);
  });
  connect(saveCsvButton_, &QPushButton::clicked, this, [this] {
    askAndSave(QStringLiteral("CSV table (*.csv)"), QStringLiteral(".csv"),
               &QualityDialog::saveCsv);
  });
  connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);

  auto *progressLine = new QHBoxLayout;
  progressLine->addWidget(progress_, 1);
  progressLine->addWidget(status_, 2);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(savePngButton_);
  buttons->addWidget(saveCsvButton_);
  buttons->addStretch();
  buttons->addWidget(closeButton);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(progressLine);
  layout->addWidget(plotChoice_);
  layout->addWidget(picture_, 3);
  layout->addWidget(table_, 2);
  layout->addLayout(buttons);
  resize(840, 760);
  begin({});
}

void QualityDialog::begin(const QString &status) {
  report_.reset();
  table_->setRowCount(0);
  plot_ = {};
  picture_->clear();
  savePngButton_->setEnabled(false);
  saveCsvButton_->setEnabled(false);
  showStatus(status, 0);
}

void QualityDialog::showStatus(const QString &status, int percent,
                               bool failure) {
  progress_->setValue(percent);
  QPalette palette = status_->palette();
  palette.setColor(QPalette::WindowText, failure ? clRed : clWindowText);
  status_->setPalette(palette);
  status_->setText(status);
}

void QualityDialog::showReport(const QualityReport &report) {
  report_ = report;
  fillTable();
  drawPlot();
  saveCsvButton_->setEnabled(true);
}

void QualityDialog::showPlot(PlotKind kind) {
  kind_ = kind;
  const int index = kind == PlotKind::spectrum ? 1 : 0;
  if (plotChoice_->currentIndex() != index) {
    plotChoice_->setCurrentIndex(index);  // comes back here
    return;
  }
  drawPlot();
}

void QualityDialog::drawPlot() {
  const auto plot = report_ ? plotOf(*report_, kind_) : std::nullopt;
  plot_ = plot ? quorvel::plot::plotImage(*plot) : QImage();
  savePngButton_->setEnabled(plot.has_value());
  picture_->clear();
  fitPlot();
}

void QualityDialog::fitPlot() {
  if (plot_.isNull()) return;
  picture_->setPixmap(QPixmap::fromImage(plot_.scaled(
      picture_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void QualityDialog::resizeEvent(QResizeEvent *event) {
  QDialog::resizeEvent(event);
  fitPlot();
}

void QualityDialog::fillTable() {
  const std::vector<QualityRow> rows = quorvel::probe::qualityRows(*report_);
  table_->setRowCount(int(rows.size()));
  for (int i = 0; i < table_->rowCount(); ++i) {
    const QualityRow &row = rows[std::size_t(i)];
    table_->setItem(i, kFigure, cell(row.figure, Qt::AlignLeft));
    table_->setItem(i, kValue, cell(row.value, Qt::AlignRight));
    table_->setItem(i, kUnit, cell(row.unit, Qt::AlignLeft));
    table_->setItem(i, kBand, cell(row.band, Qt::AlignLeft));
    table_->setItem(i, kLimit, cell(row.limit, Qt::AlignLeft));
    QTableWidgetItem *result = cell(row.result, Qt::AlignLeft);
    showVerdict(result, row);
    table_->setItem(i, kResult, result);
  }
  table_->resizeColumnsToContents();
}

bool QualityDialog::savePng(const QString &path, QString *error) const {
  // Encoded whole first, then written: a full disk is told by the write's
  // own reason, in one line, as the probe's --plot tells it.
  const auto plot = report_ ? plotOf(*report_, kind_) : std::nullopt;
  const QByteArray png =
      plot ? quorvel::plot::encodePlotImage(*plot, "png") : QByteArray();
  std::string why = plot ? "Qt writes no PNG image" : "nothing to plot";
  if (!png.isEmpty() &&
      quorvel::probe::writeWholeFile(path.toLocal8Bit().toStdString(),
                                     png.toStdString(), &why))
    return true;
  *error = QStringLiteral("could not write the plot to ") + path +
           QStringLiteral(": ") + fromSession(why);
  return false;
}

bool QualityDialog::saveCsv(const QString &path, QString *error) const {
  if (!report_) {
    *error = QStringLiteral("nothing measured to write to ") + path;
    return false;
  }
  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
      file.write(QByteArray::fromStdString(
          quorvel::probe::qualityCsv(*report_))) >= 0 &&
      file.flush())
    return true;
  *error = QStringLiteral("could not write the table to ") + path +
           QStringLiteral(": ") + file.errorString();
  return false;
}

void QualityDialog::askAndSave(const QString &filter, const QString &suffix,
                               bool (QualityDialog::*save)(const QString &,
                                                           QString *) const) {
  QString path =
      QFileDialog::getSaveFileName(this, QString(), QString(), filter);
  if (path.isEmpty()) return;
  if (!path.endsWith(suffix, Qt::CaseInsensitive)) path += suffix;
  QString error;
  if ((this->*save)(path, &error))
    showStatus(QStringLiteral("Saved ") + path, progress_->value());
  else
    showStatus(error, progress_->value(), true);
}
