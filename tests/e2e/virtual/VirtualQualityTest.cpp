// Quorvel's window measuring the quality figures of the virtual device's
// loopback with a second-harmonic distortion of known answer (set in the
// stored settings, as the panel keeps it): the Quality... button opens the
// dialog, the bar fills, the table shows every figure with its lamp, the
// one plot switches between the response and the spectrum, and Save PNG /
// Save CSV write the probe's files. The free-running device plays the
// whole program in a fraction of a second.
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "Colours.h"
#include "DriverRegistry.h"
#include "EventLog.h"
#include "FormHarness.h"
#include "ListBox.h"
#include "QtPlotPainter.h"
#include "QtSettingsStore.h"
#include "QualityDialog.h"
#include "QualityPlots.h"
#include "QualityTable.h"
#include "VirtualDevice.h"
#include "fmMain.h"

using namespace gui_test;

namespace {

constexpr int kOut1 = 0, kLoopOut1 = 4;
constexpr int kRunMs = 20000;

FormUnderTest::DevicesFrom freeRunningVirtualDevice() {
  return FormUnderTest::DevicesFrom([] {
    quorvel::bassasio::DriverList list;
    list.push_back(quorvel::bassasio::makeVirtualDevice(
        quorvel::bassasio::VirtualPacing::freeRunning));
    return list;
  });
}

// The row whose figure and unit are these, or -1.
int rowOf(const QTableWidget &table, const QString &figure,
          const QString &unit) {
  for (int row = 0; row < table.rowCount(); ++row)
    if (table.item(row, 0)->text() == figure &&
        table.item(row, 2)->text() == unit)
      return row;
  return -1;
}

}  // namespace

class VirtualQualityTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
  void init() {
    QSettings().clear();
    rememberSetting("virtual", "loopback-distortion-a2", "0.001");
  }
  void cleanup() {
    QSettings().clear();
    quorvel::bassasio::forgetDriverDefaults();
  }

  void qualityDialogMeasuresPlotsAndSaves() {
    FormUnderTest ui(freeRunningVirtualDevice());
    ui->lstAsioOutputs->selectIndex(kOut1);
    ui->lstAsioInputs->selectIndex(kLoopOut1);
    QVERIFY(ui->btnQuality->isEnabled());

    QTest::mouseClick(ui->btnQuality, Qt::LeftButton);
    QualityDialog *dialog = ui->qualityDialog;
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(ui->btnMeasure->text(), QStringLiteral("Measure"),
                              kRunMs);
    QVERIFY(ui->btnQuality->isEnabled());
    QCOMPARE(dialog->progress()->value(), 100);
    QVERIFY2(
        dialog->status()->text().startsWith(QStringLiteral("Measured in ")),
        qPrintable(dialog->status()->text()));

    // The table: the probe's rows, each with its lamp; H2 of the known
    // distortion, -67.03 dB at -1 dB FS.
    QTableWidget *table = dialog->table();
    QVERIFY(table->rowCount() > 20);
    const int h2 = rowOf(*table, QStringLiteral("  H2"), QStringLiteral("dB"));
    QVERIFY(h2 >= 0);
    QVERIFY(std::abs(table->item(h2, 1)->text().toDouble() + 67.03) < 0.05);
    for (int row = 0; row < table->rowCount(); ++row) {
      QVERIFY(!table->item(row, 5)->icon().isNull());
      QCOMPARE(table->item(row, 5)->text(), QStringLiteral("measured"));
    }
    QVERIFY(rowOf(*table, QStringLiteral("THD+N"), QStringLiteral("dB")) >= 0);
    QVERIFY(rowOf(*table, QStringLiteral("noise"), QStringLiteral("dBFS(A)")) >=
            0);
    QVERIFY(rowOf(*table, QStringLiteral("response deviation"),
                  QStringLiteral("dB")) >= 0);

    // The log: the announcement in silver, the figures in yellow.
    QVERIFY(logHas(ui.form(),
                   QStringLiteral("Measure quality on \"Quorvel Virtual "
                                  "Device\" from Out = \"0 : Out 1\" to In = "
                                  "\"4 : Loopback Out 1\"..."),
                   clSilver));
    const QList<LogLine> lines = shownLines(*ui->reLog);
    QVERIFY(
        lines.last().text.startsWith(QStringLiteral(". Quality : THD -67")));
    QCOMPARE(lines.last().colour, clYellow);

    // One plot, the response first, then the spectrum: each the probe's.
    QCOMPARE(dialog->plotKind(), QualityDialog::PlotKind::response);
    const QImage response = dialog->plot();
    QVERIFY(!response.isNull());
    dialog->plotChoice()->setCurrentIndex(1);
    QCOMPARE(dialog->plotKind(), QualityDialog::PlotKind::spectrum);
    const QImage spectrum = dialog->plot();
    QVERIFY(!spectrum.isNull());
    QVERIFY(spectrum != response);

    QTemporaryDir dir;
    QString error;
    const QString png = dir.filePath(QStringLiteral("spectrum.png"));
    const QString csv = dir.filePath(QStringLiteral("quality.csv"));
    QVERIFY2(dialog->savePng(png, &error), qPrintable(error));
    QVERIFY2(dialog->saveCsv(csv, &error), qPrintable(error));
    QCOMPARE(QImage(png).convertToFormat(spectrum.format()), spectrum);
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    QVERIFY(written.startsWith("series,hz,db\nresponse,"));
    QVERIFY(written.contains("\nspectrum,"));
    // A full disk is told in one line, by its own reason.
    const QString full = dir.filePath(QStringLiteral("full.csv"));
    QVERIFY(QFile::link(QStringLiteral("/dev/full"), full));
    QVERIFY(!dialog->saveCsv(full, &error));
    QVERIFY2(!error.contains(QLatin1Char('\n')), qPrintable(error));
    QVERIFY2(error.startsWith(QStringLiteral("could not write the table to ") +
                              full + QStringLiteral(": ")),
             qPrintable(error));

    // Run again: the dialog starts empty and fills again.
    QTest::mouseClick(ui->btnQuality, Qt::LeftButton);
    QCOMPARE(table->rowCount(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(ui->btnMeasure->text(), QStringLiteral("Measure"),
                              kRunMs);
    QVERIFY(table->rowCount() > 20);
  }

  void closingTheDialogCancelsTheRun() {
    FormUnderTest ui(freeRunningVirtualDevice());
    ui->lstAsioOutputs->selectIndex(kOut1);
    ui->lstAsioInputs->selectIndex(kLoopOut1);
    QTest::mouseClick(ui->btnQuality, Qt::LeftButton);
    ui->qualityDialog->reject();
    QCOMPARE(ui->btnMeasure->text(), QStringLiteral("Measure"));
    const QList<LogLine> lines = shownLines(*ui->reLog);
    QVERIFY2(lines.last().text.startsWith(
                 QStringLiteral(". Quality not measured : ")),
             qPrintable(lines.last().text));
    QCOMPARE(lines.last().colour, clRed);
    QCOMPARE(ui->qualityDialog->table()->rowCount(), 0);
  }
};

QTEST_MAIN(VirtualQualityTest)
#include "VirtualQualityTest.moc"
