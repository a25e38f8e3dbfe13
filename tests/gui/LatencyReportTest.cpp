// The latency report of the current device: its log lines and figures.
#include <QTest>
#include <cmath>
#include <limits>

#include "AppFonts.h"
#include "Colours.h"
#include "EventLog.h"
#include "FormHarness.h"

using namespace gui_test;

// Lets BufferSizes serve as a test column: addColumn and QFETCH both look the type up through Qt's
// metatype system.
Q_DECLARE_METATYPE(quorvel::bassasio::BufferSizes)

class LatencyReportTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { registerDesignFonts(); }

  // Qt Test calls report once for each row added here, so each row gets a fresh device and window.
  void report_data() {
    QTest::addColumn<double>("rate");
    QTest::addColumn<int>("inputFrames");
    QTest::addColumn<int>("outputFrames");
    QTest::addColumn<quorvel::bassasio::BufferSizes>("sizes");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("lines");  // silver, then yellow, yellow
    // -1 where the figure must stay unwritten.
    QTest::addColumn<QList<double>>("figures");
    QTest::addColumn<int>("bufferPref");

    // The values run in the order of the printed line: minimum, maximum, preferred, granularity.
    const quorvel::bassasio::BufferSizes sizes{64, 2048, 256, -1};
    // Frames / rate * 1000 gives milliseconds: 256 / 48000 s is 5.333 ms, 512 / 48000 s is 10.667
    // ms, and 768 frames together make exactly 16 ms.
    QTest::newRow("48 kHz, 256 and 512 frames")
        << 48000.0 << 256 << 512 << sizes << true
        << QStringList{QStringLiteral("Get ASIO Infos..."),
                       QStringLiteral(". Input latency: 5.333 ms | Output "
                                      "latency: 10.667 ms | Total latency: "
                                      "16.000 ms"),
                       QStringLiteral(". Buffer : Min: 64 | Max: 2048 | Pref: "
                                      "256 | Gran: -1")}
        << QList<double>{256.0 / 48.0, 512.0 / 48.0, 16.0} << 256;
    // At 16 kHz one frame lasts 0.0625 ms, which binary holds exactly, so the third decimal is a
    // true tie: 0.0625 becomes 0.063, where half-to-even would give 0.062. The total comes from
    // the unrounded figures, 0.250 and not 0.063 + 0.188 = 0.251.
    QTest::newRow("ties round away from zero")
        << 16000.0 << 1 << 3 << quorvel::bassasio::BufferSizes{128, 128, 128, 0}
        << true
        << QStringList{QStringLiteral("Get ASIO Infos..."),
                       QStringLiteral(". Input latency: 0.063 ms | Output "
                                      "latency: 0.188 ms | Total latency: "
                                      "0.250 ms"),
                       QStringLiteral(". Buffer : Min: 128 | Max: 128 | Pref: "
                                      "128 | Gran: 0")}
        << QList<double>{0.0625, 0.1875, 0.25} << 128;
    // A NaN rate still counts as a report: the call returns true and the buffer line and
    // preference come out as usual.
    QTest::newRow("rate not a number")
        << std::numeric_limits<double>::quiet_NaN() << 256 << 512 << sizes
        << true
        << QStringList{QStringLiteral("Get ASIO Infos..."),
                       QStringLiteral(". Input latency: NAN ms | Output "
                                      "latency: NAN ms | Total latency: NAN "
                                      "ms"),
                       QStringLiteral(". Buffer : Min: 64 | Max: 2048 | Pref: "
                                      "256 | Gran: -1")}
        << QList<double>{qQNaN(), qQNaN(), qQNaN()} << 256;
    // A rate of zero or below is refused before anything is logged or written, so the four outputs
    // keep the -1 they were given.
    QTest::newRow("rate 0") << 0.0 << 256 << 512 << sizes << false
                            << QStringList() << QList<double>{-1, -1, -1} << -1;
    QTest::newRow("negative rate")
        << -48000.0 << 256 << 512 << sizes << false << QStringList()
        << QList<double>{-1, -1, -1} << -1;
  }
  void report() {
    QFETCH(double, rate);
    QFETCH(int, inputFrames);
    QFETCH(int, outputFrames);
    QFETCH(quorvel::bassasio::BufferSizes, sizes);
    QFETCH(bool, result);
    QFETCH(QStringList, lines);
    QFETCH(QList<double>, figures);
    QFETCH(int, bufferPref);
    auto script = device();
    script->rate = rate;
    script->inputLatency = inputFrames;
    script->outputLatency = outputFrames;
    script->sizes = sizes;
    FormUnderTest ui({script});
    // Attached once the window is built, so the entries hold just what the report logs.
    LogRecorder log(ui.form());
    double inputMs = -1, outputMs = -1, totalMs = -1;
    int pref = -1;

    QCOMPARE(ui->ReportAsioLatency(inputMs, outputMs, totalMs, pref), result);

    QStringList texts;
    for (const LogRecorder::Entry &entry : log.entries) texts << entry.text;
    // This check also bounds the colour loop below: no row expects more than three lines, and
    // there are three colours.
    QCOMPARE(texts, lines);
    const QColor colours[] = {clSilver, clYellow, clYellow};
    for (qsizetype i = 0; i < log.entries.size(); ++i)
      QCOMPARE(log.entries[i].colour, colours[i]);
    const double actual[] = {inputMs, outputMs, totalMs};
    for (int i = 0; i < 3; ++i) {
      // NaN is unequal even to itself under ==, so it is tested by kind. The other figures go
      // through QCOMPARE, whose fuzzy comparison of doubles tolerates a last-bit difference
      // between 256.0 / 48.0 and the computed value.
      if (std::isnan(figures[i]))
        QVERIFY(std::isnan(actual[i]));
      else
        QCOMPARE(actual[i], figures[i]);
    }
    QCOMPARE(pref, bufferPref);
  }
};

QTEST_MAIN(LatencyReportTest)
#include "LatencyReportTest.moc"
