// What Measure answers when there is nothing it can measure on: no device,
// no channel, a device that fails to open. One red line each, after the
// silver one, and the window carries on.
#include <QPushButton>
#include <QTest>

#include "Colours.h"
#include "EventLog.h"
#include "FormHarness.h"
#include "ListBox.h"

using namespace gui_test;

class MeasureFaultsTest : public QObject {
  Q_OBJECT

 private slots:
  void noDeviceIsARedLine() {
    FormUnderTest ui({});
    LogRecorder log(ui.form());

    QTest::mouseClick(ui->btnMeasure, Qt::LeftButton);

    QCOMPARE(log.entries.size(), 2);
    QCOMPARE(log.entries[0].text,
             QStringLiteral("Measure round trip on \"<none>\" from Out = "
                            "\"<none>\" to In = \"<none>\"..."));
    QCOMPARE(log.entries[1].text,
             QStringLiteral(". Round trip not measured : no device selected"));
    QCOMPARE(log.entries[1].colour, clRed);
    QCOMPARE(ui->btnMeasure->text(), QStringLiteral("Measure"));
  }

  void noChannelIsARedLine() {
    auto script = device();
    script->outputs.clear();
    FormUnderTest ui({script});
    LogRecorder log(ui.form());

    QTest::mouseClick(ui->btnMeasure, Qt::LeftButton);

    QCOMPARE(log.entries.size(), 2);
    QCOMPARE(log.entries[1].text,
             QStringLiteral(". Round trip not measured : no output selected"));
    QCOMPARE(log.entries[1].colour, clRed);
  }

  // Listed and opened by discovery, then it fails: the probe's reason, and
  // the lists say the device is not active as discovery would.
  void deviceThatFailsToOpenIsTheProbesReason() {
    auto script = device();
    FormUnderTest ui({script});
    script->opens = false;
    LogRecorder log(ui.form());

    QTest::mouseClick(ui->btnMeasure, Qt::LeftButton);
    QTRY_COMPARE(ui->btnMeasure->text(), QStringLiteral("Measure"));

    QCOMPARE(log.entries.size(), 2);
    QCOMPARE(log.entries[1].text,
             QStringLiteral(". Round trip not measured : could not open "
                            "Scripted: the driver could not be opened or "
                            "failed"));
    QCOMPARE(log.entries[1].colour, clRed);
    QVERIFY(!ui->lstAsioInputs->isEnabled());
    QCOMPARE(lampCode(ui.form()), QStringLiteral("sss"));
  }
};

QTEST_MAIN(MeasureFaultsTest)
#include "MeasureFaultsTest.moc"
