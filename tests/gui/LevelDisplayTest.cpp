// The level display: RMS levels to dB labels and bar positions, tick by tick.
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <climits>
#include <cmath>
#include <limits>

#include "AppFonts.h"
#include "AsioRelay.h"
#include "FormHarness.h"
#include "LevelBar.h"

using namespace gui_test;

namespace {

// One channel's level and the widgets that show it. The widgets are pointers to members, so they
// are applied to whichever form the test has built, while the level is a reference to the shared
// atomic itself.
struct Side {
  std::atomic<float> &rms;
  QLabel *TForm1::*label;
  LevelBar *TForm1::*bar;
  const char *name;
};

}  // namespace

class LevelDisplayTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { registerDesignFonts(); }

  // The finite positions fit (dB + 60) * 100 / 60, rounded: -20 dB gives 66.7, so 67, and -60 dB
  // gives 0. They are raw positions, which may lie outside 0 to 100: 2.0 is 6.02 dB and gives 110.
  void levelToCaptionAndBar_data() {
    QTest::addColumn<float>("rms");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("position");
    const float threshold = 0.00001f;  // 9.99999975e-6, just below 0.00001
    QTest::newRow("full scale") << 1.0f << QStringLiteral("0.0 dB") << 100;
    // This level is about -0.00009 dB, which must round to 0.0 without a minus sign.
    QTest::newRow("just below full scale")
        << 0.99999f << QStringLiteral("0.0 dB") << 100;
    QTest::newRow("half") << 0.5f << QStringLiteral("-6.0 dB") << 90;
    QTest::newRow("0.1") << 0.1f << QStringLiteral("-20.0 dB") << 67;
    QTest::newRow("0.001") << 0.001f << QStringLiteral("-60.0 dB") << 0;
    // This row and the next take the floats on either side of 0.00001. Both must look alike, so no
    // jump shows at the threshold.
    QTest::newRow("float nearest 0.00001")
        << threshold << QStringLiteral("-100.0 dB") << -67;
    QTest::newRow("next float above it") << std::nextafter(threshold, 1.0f)
                                         << QStringLiteral("-100.0 dB") << -67;
    // The logarithm of 0 is minus infinity, so silence needs the -100 dB floor to get a finite
    // caption and position.
    QTest::newRow("silence") << 0.0f << QStringLiteral("-100.0 dB") << -67;
    QTest::newRow("above full scale")
        << 2.0f << QStringLiteral("6.0 dB") << 110;
    QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN()
                                  << QStringLiteral("-100.0 dB") << -67;
    // An infinite level has no int position, and converting it directly would be undefined
    // behaviour in C++; the expected result is the largest int.
    QTest::newRow("infinite") << std::numeric_limits<float>::infinity()
                              << QStringLiteral("INF dB") << INT_MAX;
  }
  void levelToCaptionAndBar() {
    QFETCH(float, rms);
    QFETCH(QString, caption);
    QFETCH(int, position);
    FormUnderTest ui({device()});
    const Side sides[] = {
        {RmsLeft, &TForm1::lblLevelLeft, &TForm1::pbLevelLeft, "left"},
        {RmsRight, &TForm1::lblLevelRight, &TForm1::pbLevelRight, "right"}};
    for (const Side &measured : sides) {
      // Both sides start from 0.1, and then the measured one is overwritten. The other side must
      // still read -20.0 dB and 67, which exposes swapped channels or widgets.
      for (const Side &side : sides) side.rms.store(0.1f);
      measured.rms.store(rms);

      // Called directly, so the result does not depend on timer delivery: no event loop runs
      // between the store and the checks.
      ui->Timer1Timer();

      for (const Side &side : sides) {
        // Both references point into the same array, so equal addresses mean the same side.
        const bool isMeasured = &side == &measured;
        const QString shown = (ui.form().*side.label)->text();
        const int raw = (ui.form().*side.bar)->position();
        QVERIFY2(shown == (isMeasured ? caption : QStringLiteral("-20.0 dB")),
                 qPrintable(QString::fromLatin1(side.name) + QLatin1Char(' ') +
                            shown));
        QVERIFY2(raw == (isMeasured ? position : 67),
                 qPrintable(QString::fromLatin1(side.name) + QLatin1Char(' ') +
                            QString::number(raw)));
      }
    }
  }

  // The bar's value() stays within its range, here 100, although the raw position is INT_MAX. The
  // second tick shows that nothing of the infinity carries over.
  void displayKeepsRunningAfterInfiniteLevel() {
    FormUnderTest ui({device()});
    RmsLeft.store(std::numeric_limits<float>::infinity());
    ui->Timer1Timer();
    QCOMPARE(ui->pbLevelLeft->value(), 100);

    RmsLeft.store(0.1f);
    ui->Timer1Timer();

    QCOMPARE(ui->lblLevelLeft->text(), QStringLiteral("-20.0 dB"));
    QCOMPARE(ui->pbLevelLeft->position(), 67);
  }

  void levelsFollowRelayedAudio() {
    auto script = device();
    script->freeRunning = true;
    // A constant signal has its own magnitude as RMS, so channel 0 settles at 0.5, or -6.0 dB, and
    // the other at 0.1, or -20.0 dB.
    script->signal = [](int channel, long) {
      return channel == 0 ? 0.5f : 0.1f;
    };
    FormUnderTest ui({script});

    ui->btnStartClick();

    // QTRY_COMPARE keeps the event loop turning while it waits, which lets the display's timer
    // tick.
    QTRY_COMPARE(ui->lblLevelLeft->text(), QStringLiteral("-6.0 dB"));
    QCOMPARE(ui->pbLevelLeft->position(), 90);  // written in the same tick
    QTRY_COMPARE(ui->lblLevelRight->text(), QStringLiteral("-20.0 dB"));
    ui->btnStopClick();
  }

  // Until the first tick the widgets show their design values. After it, silence has the raw
  // position -67 while value() stays at 0.
  void timerShowsSilenceFromFirstTick() {
    FormUnderTest ui({device()});
    QCOMPARE(ui->lblLevelLeft->text(), QStringLiteral("0"));
    QCOMPARE(ui->pbLevelLeft->value(), 0);

    QTRY_COMPARE(ui->lblLevelLeft->text(), QStringLiteral("-100.0 dB"));
    QCOMPARE(ui->lblLevelRight->text(), QStringLiteral("-100.0 dB"));
    QCOMPARE(ui->pbLevelLeft->position(), -67);
    QCOMPARE(ui->pbLevelLeft->value(), 0);
  }
};

QTEST_MAIN(LevelDisplayTest)
#include "LevelDisplayTest.moc"
