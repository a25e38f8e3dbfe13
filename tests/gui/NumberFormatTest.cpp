// Figures as shown: rounding, signs and separators.
#include <QTest>
#include <cmath>
#include <limits>

#include "NumberFormat.h"

class NumberFormatTest : public QObject {
  Q_OBJECT

 private slots:
  void fixed_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("shown");
    // -20.25 and 0.125 are exact in binary and so real ties; half-to-even would give -20.2 and
    // 0.12 instead.
    QTest::newRow("tie away from zero, negative") << -20.25 << 1 << "-20.3";
    QTest::newRow("tie away from zero, positive") << 0.125 << 2 << "0.13";
    // Non-ties round by the exact binary value: 0.15 is 0.1499999...
    QTest::newRow("just below a tie") << 0.15 << 1 << "0.1";
    // The nearest double to 2.675 lies slightly below it, so this is no tie and rounds down.
    QTest::newRow("binary just below") << 2.675 << 2 << "2.67";
    // The sign depends on the rounded figure: -0.04 becomes 0.0 without a minus, while -0.06
    // becomes -0.1 and keeps it.
    QTest::newRow("negative rounding to zero") << -0.04 << 1 << "0.0";
    QTest::newRow("negative zero") << -0.0 << 3 << "0.000";
    QTest::newRow("negative rounding away from zero") << -0.06 << 1 << "-0.1";
    QTest::newRow("no group separator") << 1234567.5 << 1 << "1234567.5";
    QTest::newRow("padded") << 16.0 << 3 << "16.000";
    QTest::newRow("infinite")
        << std::numeric_limits<double>::infinity() << 1 << "INF";
    QTest::newRow("minus infinite")
        << -std::numeric_limits<double>::infinity() << 1 << "-INF";
    // Infinities and NaN come out as bare words, whatever number of decimals is asked for.
    QTest::newRow("not a number")
        << std::numeric_limits<double>::quiet_NaN() << 3 << "NAN";
  }
  void fixed() {
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, shown);
    QCOMPARE(formatFixed(value, decimals), shown);
  }

  void count_data() {
    QTest::addColumn<long long>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("minus one") << -1LL << "-1";
    // This is 2^32 - 1, which does not fit a signed 32-bit int, so the value must stay 64 bits
    // wide throughout.
    QTest::newRow("no group separator") << 4294967295LL << "4294967295";
    QTest::newRow("zero") << 0LL << "0";
  }
  void count() {
    QFETCH(long long, value);
    QFETCH(QString, shown);
    QCOMPARE(formatCount(value), shown);
  }
};

// Formatting needs no widgets, so a QCoreApplication without a display is enough.
QTEST_GUILESS_MAIN(NumberFormatTest)
#include "NumberFormatTest.moc"
