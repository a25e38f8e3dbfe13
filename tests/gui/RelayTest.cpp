// Start and Stop: every log line with its colour, the lamps at each line, the
// value labels, and what the libraries are left holding.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "AppFonts.h"
#include "AsioRelay.h"
#include "BASS.h"
#include "BassASIO.h"
#include "Colours.h"
#include "EventLog.h"
#include "FormHarness.h"
#include "ListBox.h"

using namespace gui_test;

namespace {

// A line as it must appear, with the lamps (as lampCode) at that moment.
struct ExpectedLine {
  QColor colour;
  QString text;
  // One letter each for the stream library, the ASIO init and the ASIO start, in that order: s
  // before the step has run, l after success, r after failure.
  QString lamps;
};
using ExpectedLines = QList<ExpectedLine>;

// Conditions for a press on Start. Those about missing devices or channels are built by devicesFor
// before the window exists; the next three are applied by prepare once discovery has run;
// workingDevice needs neither.
enum class Arrangement {
  noDevice,
  deviceWithoutInputs,
  deviceWithoutOutputs,
  streamLibraryAlreadyInitialised,
  deviceStopsOpening,
  deviceRefusesToStart,
  workingDevice,
};

// Input latency, output latency, total latency and preferred buffer size, as they stand before a
// start has written them. The last one loses its unit once written, as in "256".
const QStringList kDesignCaptions = {
    QStringLiteral("0 ms"), QStringLiteral("0 ms"), QStringLiteral("0 ms"),
    QStringLiteral("0 ms")};

ExpectedLine line(const QColor &colour, const QString &text,
                  const char *lamps) {
  return {colour, text, QString::fromLatin1(lamps)};
}
ExpectedLine line(const QColor &colour, const char *text, const char *lamps) {
  return line(colour, QString::fromUtf8(text), lamps);
}
// An error line: the text followed by the library's code.
QString withCode(const char *text, long long code) {
  return QString::fromUtf8(text) + QString::number(code);
}

// Rows for starts that break off early pick from this list by index, so the order matters: 0 the
// attempt, 1 the device, 2 the input, 3 the output.
const ExpectedLines kSelectionLines = {
    line(clSilver,
         "Try open ASIO device \"Scripted\" with In = \"0 : In 1\" and Out = "
         "\"0 : Out 1\"...",
         "sss"),
    line(clLime, ". ASIO device selected = Scripted (index = 0).", "sss"),
    line(clLime, ". ASIO input selected = 0 : In 1 (index = 0).", "sss"),
    line(clLime, ". ASIO output selected = 0 : Out 1 (index = 0).", "sss"),
};

// A function despite its name. All three lines carry the same lamps, because the lamps are reset
// after the last line has been logged; tests check for "sss" separately.
const ExpectedLines kStopLines(const char *lampsBefore) {
  return {line(clSilver, "Closing BASS and ASIO device...", lampsBefore),
          line(clLime, ". ASIO device closed.", lampsBefore),
          line(clLime, ". BASS closed.", lampsBefore)};
}

// Each lamp changes between a step's OK line and the next headline: ". BASS Init OK." is still
// logged at "sss", and "BASS ASIO Init..." at "lss". Must stay below kSelectionLines, since
// objects in one source file are initialised in the order of their definitions.
const ExpectedLines kSuccessfulStart =
    kSelectionLines +
    ExpectedLines{
        line(clSilver, "BASS Init...", "sss"),
        line(clLime, ". BASS Init OK.", "sss"),
        line(clSilver, "BASS ASIO Init...", "lss"),
        line(clLime, ". BASS ASIO Init OK.", "lss"),
        line(clSilver, "BASS ASIO Start...", "lls"),
        line(clLime, ". BASS ASIO Started OK.", "lls"),
        line(clSilver, "Get ASIO Infos...", "lll"),
        line(clYellow,
             ". Input latency: 5.333 ms | Output latency: 10.667 ms | Total "
             "latency: 16.000 ms",
             "lll"),
        line(clYellow, ". Buffer : Min: 64 | Max: 2048 | Pref: 256 | Gran: -1",
             "lll"),
    };

// Compares the lines both lists have before comparing the counts, so a failure names the first
// line that differs and not merely a wrong total. A failed check returns from this helper alone:
// the calling test is marked as failed but runs on.
void compareLines(const QList<LogRecorder::Entry> &actual,
                  const ExpectedLines &expected) {
  for (qsizetype i = 0; i < qMin(actual.size(), expected.size()); ++i) {
    QCOMPARE(actual[i].text, expected[i].text);
    QCOMPARE(actual[i].colour, expected[i].colour);
    QVERIFY2(actual[i].lamps == expected[i].lamps,
             qPrintable(actual[i].text + QStringLiteral(": lamps ") +
                        actual[i].lamps));
  }
  QCOMPARE(actual.size(), expected.size());
}

// Builds the devices the window will discover. The list is empty for noDevice, so scripts[0]
// exists just in the other arrangements.
Scripts devicesFor(Arrangement arrangement) {
  auto script = device();
  switch (arrangement) {
    case Arrangement::noDevice:
      return {};
    case Arrangement::deviceWithoutInputs:
      script->inputs = {};
      break;
    case Arrangement::deviceWithoutOutputs:
      script->outputs = {};
      break;
    default:
      break;
  }
  return {script};
}

// What happens between start-up and the press on Start.
void prepare(Arrangement arrangement, const Scripts &scripts) {
  // Runs after the window is built, so discovery has already seen a healthy device and the fault
  // first shows on Start. The cases that use scripts[0] all have a device.
  switch (arrangement) {
    case Arrangement::streamLibraryAlreadyInitialised:
      // Takes the library before the window can, so its own BASS_Init fails with
      // BASS_ERROR_ALREADY. Device 0 is BASS's "no sound" device, which needs no audio hardware.
      QVERIFY(BASS_Init(0, 44100, 0, nullptr, nullptr));
      break;
    case Arrangement::deviceStopsOpening:
      scripts[0]->opens = false;
      break;
    case Arrangement::deviceRefusesToStart:
      scripts[0]->starts = false;
      break;
    default:
      break;
  }
}

// Finds out by trying: a failed init is read as "already initialised". If the init succeeds, the
// library was down, and it is freed again so that the question leaves the state as it was.
bool streamLibraryInitialised() {
  if (!BASS_Init(0, 44100, 0, nullptr, nullptr)) return true;
  BASS_Free();
  return false;
}

}  // namespace

// Both types are used as test columns, which need metatypes.
Q_DECLARE_METATYPE(Arrangement)
Q_DECLARE_METATYPE(ExpectedLines)

class RelayTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { registerDesignFonts(); }

  // The lamps after the press are a column of their own because the last lamp change follows the
  // last line: a failed stream library logs its red line at "sss" and ends at "rss".
  void startPaths_data() {
    QTest::addColumn<Arrangement>("arrangement");
    QTest::addColumn<ExpectedLines>("lines");
    QTest::addColumn<QString>("lampsAfter");
    QTest::addColumn<bool>("streamAllocated");
    QTest::addColumn<bool>("streamLibraryLeftUp");
    QTest::addColumn<QStringList>("captionsAfter");

    QTest::newRow("no device")
        << Arrangement::noDevice
        << ExpectedLines{line(clSilver,
                              "Try open ASIO device \"<none>\" with In = "
                              "\"<none>\" and Out = \"<none>\"...",
                              "sss"),
                         line(clRed,
                              ". No ASIO device selected (actual device index "
                              "= -1) !",
                              "sss")}
        << QStringLiteral("sss") << false << false << kDesignCaptions;
    // Start checks device, input and output in that order and stops at the first one missing. Here
    // the device line still appears, but nothing about the output, and neither library is started.
    QTest::newRow("no input")
        << Arrangement::deviceWithoutInputs
        << ExpectedLines{line(clSilver,
                              "Try open ASIO device \"Scripted\" with In = "
                              "\"<none>\" "
                              "and Out = \"0 : Out 1\"...",
                              "sss"),
                         kSelectionLines[1],
                         line(clRed,
                              ". No ASIO input selected (actual device input "
                              "index = "
                              "-1) !",
                              "sss")}
        << QStringLiteral("sss") << false << false << kDesignCaptions;
    QTest::newRow("no output")
        << Arrangement::deviceWithoutOutputs
        << ExpectedLines{line(clSilver,
                              "Try open ASIO device \"Scripted\" with In = \"0 "
                              ": In 1\" "
                              "and Out = \"<none>\"...",
                              "sss"),
                         kSelectionLines[1], kSelectionLines[2],
                         line(clRed,
                              ". No ASIO output selected (actual device output "
                              "index = "
                              "-1) !",
                              "sss")}
        << QStringLiteral("sss") << false << false << kDesignCaptions;
    // The library is left up because prepare initialised it; a Start that failed to initialise it
    // does not free it either.
    QTest::newRow("stream library fails")
        << Arrangement::streamLibraryAlreadyInitialised
        << kSelectionLines +
               ExpectedLines{
                   line(clSilver, "BASS Init...", "sss"),
                   line(clRed,
                        withCode(". BASS Init Error : .", BASS_ERROR_ALREADY),
                        "sss")}
        << QStringLiteral("rss") << false << true << kDesignCaptions;
    // The stream library did come up here, so its lamp stays l, but it is freed again when the
    // ASIO init fails: the last flag is false.
    QTest::newRow("device fails")
        << Arrangement::deviceStopsOpening
        << kSelectionLines +
               ExpectedLines{line(clSilver, "BASS Init...", "sss"),
                             line(clLime, ". BASS Init OK.", "sss"),
                             line(clSilver, "BASS ASIO Init...", "lss"),
                             line(clRed,
                                  withCode(". BASS ASIO Init Error : .",
                                           BASS_ASIO_ERROR_DRIVER),
                                  "lss")}
        << QStringLiteral("lrs") << false << false << kDesignCaptions;
    // A failed start runs the whole stop sequence. The red lamp is therefore seen in the stop
    // lines, at "llr", while the lamps end at "sss" and both libraries are released.
    QTest::newRow("device start fails")
        << Arrangement::deviceRefusesToStart
        << kSelectionLines +
               ExpectedLines{line(clSilver, "BASS Init...", "sss"),
                             line(clLime, ". BASS Init OK.", "sss"),
                             line(clSilver, "BASS ASIO Init...", "lss"),
                             line(clLime, ". BASS ASIO Init OK.", "lss"),
                             line(clSilver, "BASS ASIO Start...", "lls"),
                             line(clRed,
                                  withCode(". BASS ASIO Start error : ",
                                           BASS_ASIO_ERROR_DRIVER),
                                  "lls")} +
               kStopLines("llr")
        << QStringLiteral("sss") << false << false << kDesignCaptions;
    QTest::newRow("success")
        << Arrangement::workingDevice << kSuccessfulStart
        << QStringLiteral("lll") << true << true
        << QStringList{QStringLiteral("5.333 ms"), QStringLiteral("10.667 ms"),
                       QStringLiteral("16.000 ms"), QStringLiteral("256")};
  }
  void startPaths() {
    QFETCH(Arrangement, arrangement);
    QFETCH(ExpectedLines, lines);
    QFETCH(QString, lampsAfter);
    QFETCH(bool, streamAllocated);
    QFETCH(bool, streamLibraryLeftUp);
    QFETCH(QStringList, captionsAfter);
    // The order counts: devices first, then the window, which discovers them, then the fault, and
    // last the recorder, so that it sees just the lines of this press.
    const Scripts scripts = devicesFor(arrangement);
    FormUnderTest ui(scripts);
    prepare(arrangement, scripts);
    LogRecorder log(ui.form());

    QTest::mouseClick(ui->btnStart, Qt::LeftButton);

    compareLines(log.entries, lines);
    // The labels must still hold their design captions at every line, even in the successful row:
    // the figures reach them after the last line is logged.
    for (const LogRecorder::Entry &entry : log.entries)
      QCOMPARE(entry.latencyCaptions, kDesignCaptions);
    QCOMPARE(lampCode(ui.form()), lampsAfter);
    QCOMPARE(StreamHandle.load() != 0, streamAllocated);
    QCOMPARE(streamLibraryInitialised(), streamLibraryLeftUp);
    QCOMPARE(latencyCaptions(ui.form()), captionsAfter);
  }

  // The stream library comes first in Start, so its failure leaves the ASIO device alone: still
  // the one opening from discovery and no close. The rate of 48000 can be read because that device
  // is still initialised.
  void failedStreamLibraryLeavesDiscoveredDeviceInitialised() {
    const Scripts scripts = devicesFor(Arrangement::workingDevice);
    FormUnderTest ui(scripts);
    prepare(Arrangement::streamLibraryAlreadyInitialised, scripts);

    ui->btnStartClick();

    QCOMPARE(scripts[0]->opened.load(), 1);
    QCOMPARE(scripts[0]->closed.load(), 0);
    QCOMPARE(BASS_ASIO_GetRate(), 48000.0);
  }

  // The active lists have one flag per device channel, and the chosen channel and any partner must
  // be the ones switched on. Stream channels follow the mono box, output channels follow whether
  // the chosen output has a neighbour.
  void startSetsUpChannelsAndStream_data() {
    QTest::addColumn<bool>("mono");
    QTest::addColumn<int>("input");
    QTest::addColumn<int>("output");
    QTest::addColumn<double>("deviceRate");
    QTest::addColumn<QList<bool>>("activeInputs");
    QTest::addColumn<QList<bool>>("activeOutputs");
    QTest::addColumn<int>("streamChannels");
    QTest::addColumn<int>("streamRate");
    QTest::addColumn<int>("outputChannels");
    // Stereo joins each chosen channel with the next: input 2 brings in 3, and output 0 brings in
    // 1.
    QTest::newRow("stereo, input 2, output 0")
        << false << 2 << 0 << 48000.0 << QList<bool>{false, false, true, true}
        << QList<bool>{true, true, false, false} << 2 << 48000 << 2;
    // Mono concerns the input alone: just input 3 is active and the stream has one channel, yet
    // outputs 2 and 3 still form a pair.
    QTest::newRow("mono, input 3, output 2")
        << true << 3 << 2 << 44100.0 << QList<bool>{false, false, false, true}
        << QList<bool>{false, false, true, true} << 1 << 44100 << 2;
    // Output 3 is the last of four, so it has no next channel to join and the output stays at one
    // channel.
    QTest::newRow("mono, last output: no pair to join")
        << true << 0 << 3 << 48000.0 << QList<bool>{true, false, false, false}
        << QList<bool>{false, false, false, true} << 1 << 48000 << 1;
    // The stream takes a whole rate, with ties going to the even neighbour: 44100.5 becomes 44100
    // and 44101.5 becomes 44102. This differs from the displayed latencies, where ties go away
    // from zero.
    QTest::newRow("rate tie rounds down to even")
        << false << 0 << 0 << 44100.5 << QList<bool>{true, true, false, false}
        << QList<bool>{true, true, false, false} << 2 << 44100 << 2;
    QTest::newRow("rate tie rounds up to even")
        << false << 0 << 0 << 44101.5 << QList<bool>{true, true, false, false}
        << QList<bool>{true, true, false, false} << 2 << 44102 << 2;
    QTest::newRow("rate below a half rounds down")
        << false << 0 << 0 << 47999.4 << QList<bool>{true, true, false, false}
        << QList<bool>{true, true, false, false} << 2 << 47999 << 2;
  }
  void startSetsUpChannelsAndStream() {
    QFETCH(bool, mono);
    QFETCH(int, input);
    QFETCH(int, output);
    QFETCH(double, deviceRate);
    QFETCH(QList<bool>, activeInputs);
    QFETCH(QList<bool>, activeOutputs);
    QFETCH(int, streamChannels);
    QFETCH(int, streamRate);
    QFETCH(int, outputChannels);
    auto script = device();
    script->inputs = {"A", "B", "C", "D"};
    script->outputs = {"W", "X", "Y", "Z"};
    script->rate = deviceRate;
    FormUnderTest ui({script});
    // These choices are made after construction and before Start, which reads them when it sets up
    // the channels.
    ui->cbInputAsMono->setChecked(mono);
    ui->lstAsioInputs->selectIndex(input);
    ui->lstAsioOutputs->selectIndex(output);

    ui->btnStartClick();

    QCOMPARE(lampCode(ui.form()), QStringLiteral("lll"));
    // Copied into QList so that both sides of QCOMPARE have the same type.
    QCOMPARE(
        QList<bool>(script->activeInputs.begin(), script->activeInputs.end()),
        activeInputs);
    QCOMPARE(
        QList<bool>(script->activeOutputs.begin(), script->activeOutputs.end()),
        activeOutputs);
    BASS_CHANNELINFO info{};
    QVERIFY(BASS_ChannelGetInfo(StreamHandle.load(), &info));
    QCOMPARE(int(info.chans), streamChannels);
    QCOMPARE(int(info.freq), streamRate);
    // A decoding stream is not played by BASS itself; its samples are fetched by the program. The
    // mask leaves other flags out of the comparison.
    QCOMPARE(info.flags & (BASS_SAMPLE_FLOAT | BASS_STREAM_DECODE),
             DWORD(BASS_SAMPLE_FLOAT | BASS_STREAM_DECODE));
    QCOMPARE(int(OutputChannels.load()), outputChannels);

    // The stream keeps the channel count of its start.
    ui->cbInputAsMono->setChecked(!mono);
    QVERIFY(BASS_ChannelGetInfo(StreamHandle.load(), &info));
    QCOMPARE(int(info.chans), streamChannels);
  }

  // At rate 0 the latency report returns false and logs nothing, so the last line is that of the
  // successful start. The labels are written all the same, as zeros with the usual format, and all
  // three lamps count as successful.
  void unreadableRateShowsZeroFigures() {
    auto script = device();
    script->rate = 0;
    FormUnderTest ui({script});
    LogRecorder log(ui.form());

    ui->btnStartClick();

    QCOMPARE(lampCode(ui.form()), QStringLiteral("lll"));
    QCOMPARE(log.entries.last().text,
             QStringLiteral(". BASS ASIO Started OK."));
    QCOMPARE(
        latencyCaptions(ui.form()),
        QStringList({QStringLiteral("0.000 ms"), QStringLiteral("0.000 ms"),
                     QStringLiteral("0.000 ms"), QStringLiteral("0")}));
    // No stream can run at rate 0; the relay goes on without one.
    QCOMPARE(StreamHandle.load(), HSTREAM(0));
  }

  // Discovery leaves the device open, so Stop has something to release even without a Start. It
  // logs the same three lines, closes the device once and does not reopen it; the rate then reads
  // 0 because no device is initialised.
  void stopWithoutStartReleasesDiscoveredDevice() {
    auto script = device();
    FormUnderTest ui({script});
    LogRecorder log(ui.form());

    QTest::mouseClick(ui->btnStop, Qt::LeftButton);

    compareLines(log.entries, kStopLines("sss"));
    QCOMPARE(lampCode(ui.form()), QStringLiteral("sss"));
    QCOMPARE(script->closed.load(), 1);
    QCOMPARE(script->opened.load(), 1);
    QCOMPARE(BASS_ASIO_GetRate(), 0.0);
  }

  void stopAfterStartReleasesEverything() {
    auto script = device();
    FormUnderTest ui({script});
    ui->btnStartClick();
    // Confirms that the relay really ran; otherwise the check after Stop would pass without
    // proving anything.
    QVERIFY(script->running.load());
    LogRecorder log(ui.form());

    ui->btnStopClick();

    compareLines(log.entries, kStopLines("lll"));
    QCOMPARE(lampCode(ui.form()), QStringLiteral("sss"));
    QVERIFY(!script->running.load());
    QCOMPARE(StreamHandle.load(), HSTREAM(0));
    QVERIFY(!streamLibraryInitialised());
    // The figures of the last start stay.
    QCOMPARE(ui->lblLatencyTotal->text(), QStringLiteral("16.000 ms"));
  }

  // The second start must give exactly the lines of a first one, beginning at "sss", so Stop has
  // to reset the lamps and free both libraries.
  void startAfterStopStartsAgain() {
    auto script = device();
    FormUnderTest ui({script});
    ui->btnStartClick();
    ui->btnStopClick();
    LogRecorder log(ui.form());

    ui->btnStartClick();

    compareLines(log.entries, kSuccessfulStart);
    QVERIFY(script->running.load());
    QVERIFY(StreamHandle.load() != 0);
  }

  // A second Start gets through the selection and fails at BASS_Init, before it reaches the ASIO
  // device. Just the first lamp turns red, and the running relay keeps its stream handle.
  void startWhileRunningStopsAtStreamLibrary() {
    auto script = device();
    FormUnderTest ui({script});
    ui->btnStartClick();
    const HSTREAM stream = StreamHandle.load();
    LogRecorder log(ui.form());

    ui->btnStartClick();

    ExpectedLines expected = kSelectionLines;
    // The texts are those of a first start, but the lamps are still lit from the one before.
    for (ExpectedLine &l : expected) l.lamps = QStringLiteral("lll");
    expected +=
        {line(clSilver, "BASS Init...", "lll"),
         line(clRed, withCode(". BASS Init Error : .", BASS_ERROR_ALREADY),
              "lll")};
    compareLines(log.entries, expected);
    QCOMPARE(lampCode(ui.form()), QStringLiteral("rll"));
    QVERIFY(script->running.load());
    QCOMPARE(StreamHandle.load(), stream);
  }

  // Choosing another device ends the first card's relay but is no full Stop: lamps, stream and
  // stream library stay as they were, and no line is logged.
  void selectingDeviceWhileRunningStopsRelayOnly() {
    auto first = device("Card A");
    auto second = device("Card B");
    FormUnderTest ui({first, second});
    ui->btnStartClick();
    QVERIFY(first->running.load());
    LogRecorder log(ui.form());

    clickItem(ui->lstAsioDevices, 1);

    QVERIFY(!first->running.load());
    QCOMPARE(first->closed.load(), 2);  // after discovery and after Start
    QCOMPARE(second->opened.load(), 1);
    QCOMPARE(lampCode(ui.form()), QStringLiteral("lll"));
    QVERIFY(StreamHandle.load() != 0);
    QVERIFY(streamLibraryInitialised());
    QVERIFY(log.entries.isEmpty());
  }

  void closingWindowWritesStopLines_data() {
    QTest::addColumn<bool>("started");
    // Held as QByteArray because kStopLines takes a const char pointer; the fetched copy keeps the
    // characters alive during the call.
    QTest::addColumn<QByteArray>("lampsBefore");
    QTest::newRow("after a start") << true << QByteArray("lll");
    QTest::newRow("never started") << false << QByteArray("sss");
  }
  // Closing the window must release as much as Stop does, started or not. Comparing closes with
  // opens covers both rows, since a start opens the device again and so changes the counts.
  void closingWindowWritesStopLines() {
    QFETCH(bool, started);
    QFETCH(QByteArray, lampsBefore);
    auto script = device();
    FormUnderTest ui({script});
    if (started) ui->btnStartClick();
    // Outlives the window and its log.
    LogRecorder log(ui.form());

    ui.destroy();

    compareLines(log.entries, kStopLines(lampsBefore.constData()));
    QVERIFY(!script->running.load());
    QCOMPARE(script->closed.load(), script->opened.load());
    QCOMPARE(StreamHandle.load(), HSTREAM(0));
    QVERIFY(!streamLibraryInitialised());
  }
};

// Supplies main with a QApplication, which the windows and simulated clicks need.
QTEST_MAIN(RelayTest)
#include "RelayTest.moc"
