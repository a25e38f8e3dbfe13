// Figures under a German locale (run with LC_ALL=de_DE.UTF-8): a decimal
// comma, and no group separators.
#include <QLabel>
#include <QLocale>
#include <QTest>

#include "AppFonts.h"
#include "AsioRelay.h"
#include "FormHarness.h"
#include "NumberFormat.h"

using namespace gui_test;

class GermanLocaleTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // Skipping in initTestCase skips the whole class, so other locales do not report failures.
    if (QLocale().decimalPoint() != QStringLiteral(","))
      QSKIP("needs a locale with a decimal comma (LC_ALL=de_DE.UTF-8)");
    registerDesignFonts();
  }

  void figuresUseDecimalComma() {
    // -20.25 is exact in binary, so this is a true tie and shows rounding away from zero; rounding
    // to even would give -20,2.
    QCOMPARE(formatFixed(-20.25, 1), QStringLiteral("-20,3"));
    QCOMPARE(formatFixed(1234567.25, 2), QStringLiteral("1234567,25"));
    // Rounds to zero and must lose its minus sign.
    QCOMPARE(formatFixed(-0.04, 1), QStringLiteral("0,0"));
    QCOMPARE(formatCount(4096), QStringLiteral("4096"));
  }

  void levelsUseDecimalComma() {
    FormUnderTest ui({device()});
    // 20 * log10(0.1) is -20 dB, and 20 * log10(2) is about 6.02 dB, shown as 6,0.
    RmsLeft.store(0.1f);
    RmsRight.store(2.0f);

    // Calling the handler directly avoids waiting for the timer.
    ui->Timer1Timer();

    QCOMPARE(ui->lblLevelLeft->text(), QStringLiteral("-20,0 dB"));
    QCOMPARE(ui->lblLevelRight->text(), QStringLiteral("6,0 dB"));
  }

  void latenciesUseDecimalComma() {
    FormUnderTest ui({device()});
    LogRecorder log(ui.form());

    ui->btnStartClick();

    QVERIFY(log.entries.size() >= 2);
    // The latency line is the last but one that starting writes. Its total is the sum of both
    // parts: 5.333 + 10.667 = 16.000.
    QCOMPARE(log.entries[log.entries.size() - 2].text,
             QStringLiteral(". Input latency: 5,333 ms | Output latency: "
                            "10,667 ms | Total latency: 16,000 ms"));
    QCOMPARE(
        latencyCaptions(ui.form()),
        QStringList({QStringLiteral("5,333 ms"), QStringLiteral("10,667 ms"),
                     QStringLiteral("16,000 ms"), QStringLiteral("256")}));
  }
};

QTEST_MAIN(GermanLocaleTest)
#include "GermanLocaleTest.moc"
