// Quorvel's window measuring the virtual device's round trip on its real
// clock, through the session quorvel-probe runs: the figure with an
// unreported loopback delay (set in the stored settings, as the panel keeps
// it), polarity, the reasons when it cannot measure, cancel, the relay and
// the measurement never at once, the window closed mid-measurement, and the
// sweep dialog over all seven buffer sizes.
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "BassASIO.h"
#include "Colours.h"
#include "DriverRegistry.h"
#include "EventLog.h"
#include "FormHarness.h"
#include "LatencyWriters.h"
#include "ListBox.h"
#include "QtPlotPainter.h"
#include "QtSettingsStore.h"
#include "SweepDialog.h"
#include "SweepPlot.h"
#include "VirtualDevice.h"
#include "fmMain.h"

using namespace gui_test;

namespace {

constexpr int kOut1 = 0, kSilence = 3, kLoopOut1 = 4, kLoopOut2 = 5;
// A measurement takes about 1.5 s at 48 kHz.
constexpr int kMeasureMs = 6000;
constexpr qint64 kFigureWithinMs = 2000;

const QString kAnnounce = QStringLiteral(
    "Measure round trip on \"Quorvel Virtual Device\" from Out = \"0 : Out "
    "1\" to In = \"4 : Loopback Out 1\"...");
const QString kFigure = QStringLiteral(
    ". Round trip at 256 frames : 16.258 ms (780.370 frames), reported 16.000 "
    "ms (768 frames), extra +12.370 frames (+0.258 ms), polarity ");
const QString kCancelled =
    QStringLiteral(". Round trip at 256 frames not measured : cancelled");

FormUnderTest::DevicesFrom virtualDevice() {
  return FormUnderTest::DevicesFrom([] {
    quorvel::bassasio::DriverList list;
    list.push_back(quorvel::bassasio::makeVirtualDevice(
        quorvel::bassasio::VirtualPacing::realTime));
    return list;
  });
}

void choose(TForm1 &form, int output, int input) {
  form.lstAsioOutputs->selectIndex(output);
  form.lstAsioInputs->selectIndex(input);
}

// The last line of the log that starts with ". Round trip".
LogLine lastResult(const TForm1 &form) {
  const QList<LogLine> lines = shownLines(*form.reLog);
  for (auto line = lines.rbegin(); line != lines.rend(); ++line)
    if (line->text.startsWith(QStringLiteral(". Round trip"))) return *line;
  return {};
}

QStringList texts(const QList<LogRecorder::Entry> &entries) {
  QStringList list;
  for (const auto &entry : entries) list << entry.text;
  return list;
}

// The selected device is initialised again, as discovery leaves it.
bool deviceInitialised() {
  BASS_ASIO_INFO info;
  return BASS_ASIO_GetInfo(&info);
}

}  // namespace

class VirtualMeasureTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

  void init() {
    QSettings().clear();
    rememberSetting("virtual", "loopback-delay", "12.37");
  }
  void cleanup() {
    QSettings().clear();
    quorvel::bassasio::forgetDriverDefaults();
  }

  void measuresTheUnreportedDelay_data() {
    QTest::addColumn<QByteArray>("polarity");
    QTest::newRow("normal") << QByteArray("normal");
    QTest::newRow("inverted") << QByteArray("inverted");
  }
  void measuresTheUnreportedDelay() {
    QFETCH(QByteArray, polarity);
    rememberSetting("virtual", "loopback-polarity", polarity);
    FormUnderTest ui(virtualDevice());
    choose(ui.form(), kOut1, kLoopOut1);
    LogRecorder log(ui.form());

    // The click returns at once, the measurement still running: it runs
    // off the GUI thread, whose events (the result among them) go on.
    QElapsedTimer sinceClick;
    sinceClick.start();
    QTest::mouseClick(ui->btnMeasure, Qt::LeftButton);
    QCOMPARE(ui->btnMeasure->text(), QStringLiteral("Measuring..."));
    QVERIFY(!ui->btnSweep->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(ui->btnMeasure->text(), QStringLiteral("Measure"),
                              kMeasureMs);
    // The user waits about 2 s at most at 48 kHz for the figure.
    qInfo("the figure came %lld ms after the click", sinceClick.elapsed());
    QVERIFY2(sinceClick.elapsed() < kFigureWithinMs,
             qPrintable(QString::number(sinceClick.elapsed())));

    const QString figure = kFigure + QString::fromLatin1(polarity);
    QCOMPARE(texts(log.entries), (QStringList{kAnnounce, figure}));
    QCOMPARE(log.entries[0].colour, clSilver);
    QCOMPARE(log.entries[1].colour, clYellow);
    QCOMPARE(ui->lblMeasured->text(), QStringLiteral("16.258 ms @ 256"));
    QCOMPARE(lampCode(ui.form()), QStringLiteral("sss"));
    QVERIFY(ui->btnSweep->isEnabled());
    QVERIFY(deviceInitialised());
  }

  // The probe's reason, in red: nothing comes back where nothing is looped,
  // and it says where the signal did come back.
  void noLoopIsARedReason_data() {
    QTest::addColumn<int>("input");
    QTest::newRow("silence") << kSilence;
    QTest::newRow("the other loopback") << kLoopOut2;
  }
  void noLoopIsARedReason() {
    QFETCH(int, input);
    FormUnderTest ui(virtualDevice());
    choose(ui.form(), kOut1, input);
    ui->lblMeasured->setText(QStringLiteral("1.000 ms"));

    QTest::mouseClick(ui->btnMeasure, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(ui->btnMeasure->text(), QStringLiteral("Measure"),
                              kMeasureMs);

    const LogLine result = lastResult(ui.form());
    QCOMPARE(result.colour, clRed);
    const QString prefix =
        QStringLiteral(". Round trip at 256 frames not measured : ");
    QVERIFY2(result.text.startsWith(prefix), qPrintable(result.text));
    QVERIFY2(result.text.contains(QStringLiteral("no signal")),
             qPrintable(result.text));
    QVERIFY2(result.text.contains(QStringLiteral("input %1").arg(input)),
             qPrintable(result.text));
    QVERIFY2(
        result.text.endsWith(
            QStringLiteral("no signal on input %1; it came back on input %2")
                .arg(input)
                .arg(kLoopOut1)),
        qPrintable(result.text));
    // The label keeps the last figure there was.
    QCOMPARE(ui->lblMeasured->text(), QStringLiteral("1.000 ms"));
    QVERIFY(deviceInitialised());
  }

  void pressedAgainItCancels() {
    FormUnderTest ui(virtualDevice());
    choose(ui.form(), kOut1, kLoopOut1);
    LogRecorder log(ui.form());

    QTest::mouseClick(ui->btnMeasure, Qt::LeftButton);
    QTest::qWait(50);  // a figure takes longer: it is still running
    QTest::mouseClick(ui->btnMeasure, Qt::LeftButton);

    QCOMPARE(ui->btnMeasure->text(), QStringLiteral("Measure"));
    QCOMPARE(texts(log.entries), (QStringList{kAnnounce, kCancelled}));
    QCOMPARE(log.entries[1].colour, clRed);
    QCOMPARE(ui->lblMeasured->text(), QStringLiteral("0 ms"));
    QVERIFY(deviceInitialised());
    // Nothing of the cancelled run comes later.
    QTest::qWait(2500);
    QCOMPARE(log.entries.size(), 2);
  }

  // Measure or Sweep... while relaying: the relay's Stop sequence first,
  // then the measurement, with the lamps silver as Stop leaves them.
  void measureWhileRelayingStopsTheRelayFirst_data() {
    QTest::addColumn<bool>("sweep");
    QTest::newRow("Measure") << false;
    QTest::newRow("Sweep...") << true;
  }
  void measureWhileRelayingStopsTheRelayFirst() {
    QFETCH(bool, sweep);
    FormUnderTest ui(virtualDevice());
    QVERIFY(startOnFirstChannels(ui.form()));
    QCOMPARE(lampCode(ui.form()), QStringLiteral("lll"));
    choose(ui.form(), kOut1, kLoopOut1);
    LogRecorder log(ui.form());

    QTest::mouseClick(sweep ? ui->btnSweep : ui->btnMeasure, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(ui->btnMeasure->text(), QStringLiteral("Measure"),
                              (sweep ? 7 : 1) * kMeasureMs);

    const QStringList stopSequence{
        QStringLiteral("Closing BASS and ASIO device..."),
        QStringLiteral(". ASIO device closed."),
        QStringLiteral(". BASS closed.")};
    if (!sweep) {
      const QStringList measured{kAnnounce, kFigure + QStringLiteral("normal")};
      QCOMPARE(texts(log.entries), stopSequence + measured);
    } else {
      const QStringList announced{QStringLiteral("Sweep") + kAnnounce.mid(7)};
      QCOMPARE(texts(log.entries).mid(0, 4), stopSequence + announced);
      QCOMPARE(log.entries.size(), 4 + 7);
      for (qsizetype line = 4; line < log.entries.size(); ++line)
        QCOMPARE(log.entries[line].colour, clYellow);
      QCOMPARE(ui->sweepDialog->status()->text(),
               QStringLiteral("7 of 7 buffer sizes measured"));
    }
    QCOMPARE(log.entries[3].lamps, QStringLiteral("sss"));
    QCOMPARE(lampCode(ui.form()), QStringLiteral("sss"));
  }

  // Start while measuring: the measurement is cancelled, then Start runs
  // its sequence as ever.
  void startWhileMeasuringCancelsTheMeasurement() {
    FormUnderTest ui(virtualDevice());
    choose(ui.form(), kOut1, kLoopOut1);
    LogRecorder log(ui.form());

    QTest::mouseClick(ui->btnMeasure, Qt::LeftButton);
    QTest::qWait(50);  // a figure takes longer: it is still running
    QTest::mouseClick(ui->btnStart, Qt::LeftButton);

    const QStringList lines = texts(log.entries);
    QCOMPARE(lines.mid(0, 3),
             (QStringList{kAnnounce, kCancelled,
                          QStringLiteral("Try open ASIO device \"Quorvel "
                                         "Virtual Device\" with In = \"4 : "
                                         "Loopback Out 1\" and Out = \"0 : "
                                         "Out 1\"...")}));
    QVERIFY(
        logHas(ui.form(), QStringLiteral(". BASS ASIO Started OK."), clLime));
    QCOMPARE(lampCode(ui.form()), QStringLiteral("lll"));
    QCOMPARE(ui->btnMeasure->text(), QStringLiteral("Measure"));
    const qsizetype count = log.entries.size();
    QTest::qWait(2500);
    QCOMPARE(log.entries.size(), count);
    QCOMPARE(lampCode(ui.form()), QStringLiteral("lll"));
  }

  // Closing the window mid-measurement ends it and releases the device
  // before the Stop sequence runs, as closing always does.
  void closedMidMeasurementReleasesTheDevice() {
    FormUnderTest ui(virtualDevice());
    choose(ui.form(), kOut1, kLoopOut1);
    LogRecorder log(ui.form());
    QTest::mouseClick(ui->btnMeasure, Qt::LeftButton);
    QTest::qWait(50);  // a figure takes longer: it is still running

    ui.destroy();

    QCOMPARE(texts(log.entries),
             (QStringList{kAnnounce, kCancelled,
                          QStringLiteral("Closing BASS and ASIO device..."),
                          QStringLiteral(". ASIO device closed."),
                          QStringLiteral(". BASS closed.")}));
    // Nothing is left initialised: the device opens afresh.
    QVERIFY(!deviceInitialised());
    QVERIFY(BASS_ASIO_Init(0, BASS_ASIO_THREAD));
    QVERIFY(BASS_ASIO_Free());
  }

  // The sweep dialog fills in size by size, all seven, each the reported
  // figure plus the unreported delay; the picture is the probe's --plot of
  // the same report, and Save PNG / Save CSV write the probe's files.
  void sweepDrawsEverySizeLive() {
    FormUnderTest ui(virtualDevice());
    choose(ui.form(), kOut1, kLoopOut1);

    QTest::mouseClick(ui->btnSweep, Qt::LeftButton);
    SweepDialog *dialog = ui->sweepDialog;
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    // Live: a plot with some of the sizes while the rest are measured.
    QTRY_VERIFY_WITH_TIMEOUT(dialog->table()->rowCount() >= 2, kMeasureMs);
    QVERIFY(!dialog->plot().isNull());
    QCOMPARE(ui->btnMeasure->text(), QStringLiteral("Measuring..."));
    QTRY_COMPARE_WITH_TIMEOUT(ui->btnMeasure->text(), QStringLiteral("Measure"),
                              7 * kMeasureMs);

    QCOMPARE(dialog->status()->text(),
             QStringLiteral("7 of 7 buffer sizes measured"));
    QTableWidget *table = dialog->table();
    QCOMPARE(table->rowCount(), 7);
    const auto &report = dialog->report();
    for (int row = 0; row < 7; ++row) {
      const int frames = 32 << row;
      const auto &buffer = report.buffers[std::size_t(row)];
      QCOMPARE(table->item(row, 0)->text(), QString::number(frames));
      QCOMPARE(table->item(row, 1)->text(), QString::number(3 * frames));
      QCOMPARE(table->item(row, 3)->text(),
               QString::number(3 * frames + 12.37, 'f', 3));
      QCOMPARE(table->item(row, 5)->text(), QStringLiteral("+12.370"));
      QCOMPARE(table->item(row, 6)->text(), QStringLiteral("normal"));
      QCOMPARE(buffer.frames, frames);
    }
    const QImage shown = dialog->plot();
    QCOMPARE(shown,
             quorvel::plot::plotImage(quorvel::probe::sweepPlot(report)));

    QTemporaryDir dir;
    QString error;
    const QString png = dir.filePath(QStringLiteral("sweep.png"));
    const QString csv = dir.filePath(QStringLiteral("sweep.csv"));
    QVERIFY2(dialog->savePng(png, &error), qPrintable(error));
    QVERIFY2(dialog->saveCsv(csv, &error), qPrintable(error));
    QCOMPARE(QImage(png).convertToFormat(shown.format()), shown);
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    QCOMPARE(written,
             QByteArray::fromStdString(quorvel::probe::latencyCsv(report)));
    QCOMPARE(written.count('\n'), 1 + 7);
    QVERIFY(!dialog->savePng(dir.filePath(QStringLiteral("no/such/x.png")),
                             &error));
    // A full disk is told in one line, by its own reason.
    const QString full = dir.filePath(QStringLiteral("full.png"));
    QVERIFY(QFile::link(QStringLiteral("/dev/full"), full));
    QVERIFY(!dialog->savePng(full, &error));
    QCOMPARE(error, QStringLiteral("could not write the plot to ") + full +
                        QStringLiteral(": No space left on device"));

    // One yellow line a size in the log; the label stays Measure's, at the
    // size Start runs.
    int yellow = 0;
    for (const LogLine &line : shownLines(*ui->reLog))
      if (line.colour == clYellow &&
          line.text.startsWith(QStringLiteral(". Round trip at ")))
        ++yellow;
    QCOMPARE(yellow, 7);
    QCOMPARE(ui->lblMeasured->text(), QStringLiteral("0 ms"));
    QVERIFY(deviceInitialised());
  }

  void closingTheSweepDialogCancelsTheSweep() {
    FormUnderTest ui(virtualDevice());
    choose(ui.form(), kOut1, kLoopOut1);
    QTest::mouseClick(ui->btnSweep, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(ui->sweepDialog->table()->rowCount() >= 1,
                             kMeasureMs);

    ui->sweepDialog->reject();

    QCOMPARE(ui->btnMeasure->text(), QStringLiteral("Measure"));
    QVERIFY(logHas(ui.form(),
                   QStringLiteral(". Round trip at 64 frames not "
                                  "measured : cancelled"),
                   clRed));
    QVERIFY(ui->sweepDialog->report().buffers.size() < 7);
    QVERIFY(deviceInitialised());
  }
};

QTEST_MAIN(VirtualMeasureTest)
#include "VirtualMeasureTest.moc"
