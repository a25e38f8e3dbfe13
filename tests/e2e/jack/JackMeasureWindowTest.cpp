// The window measuring the round trip on a real jackd, through a loop client
// of the test's own that is a card of its own (physical ports, chosen
// latencies): the figure is the loop's delay and the period JACK adds to
// close the cycle, beside what the loop's ports report; jack_iodelay reads
// the same loop in the same run. A loop that inverts is named so, one that
// clips is a red line with the probe's reason, and a server that dies or
// freezes mid-measurement is a red line, the lists say the device is gone
// and the window answers throughout.
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <optional>

#include "BASS.h"
#include "Colours.h"
#include "DriverRegistry.h"
#include "EventLog.h"
#include "FormHarness.h"
#include "JackLoopClient.h"
#include "JackPeerFigures.h"
#include "JackServerProcess.h"
#include "JackTestClients.h"
#include "ListBox.h"
#include "RoundTripText.h"
#include "SweepDialog.h"
#include "fmMain.h"

using quorvel::testing::eventually;
using quorvel::testing::jackIodelayFigure;
using quorvel::testing::JackLoopClient;
using quorvel::testing::JackServerProcess;

namespace {

constexpr int kPeriod = 256;
constexpr std::size_t kLoopDelay = 37;
constexpr int kCapture = 100, kPlayback = 200;
constexpr int kMeasureMs = 15000;
// The watchdog's half second, the stop's deadline and the window's reopen.
constexpr qint64 kFaultAnswerMs = 4000;
// Paints and clicks stay prompt: the measurement waits on its own thread,
// and the window's one call after it (reopening the device) fails fast on
// a server that is gone or stopped.
constexpr qint64 kLongestTickGapMs = 500;

// Ticks of a timer on the GUI thread, and the longest wait between two.
class TickGaps {
 public:
  TickGaps() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      longest_ = std::max(longest_, sinceLast_.restart());
      ++count_;
    });
    sinceLast_.start();
    timer_.start(20);
  }
  int count() const { return count_; }
  qint64 longestGap() const { return std::max(longest_, sinceLast_.elapsed()); }

 private:
  QTimer timer_;
  QElapsedTimer sinceLast_;
  qint64 longest_ = 0;
  int count_ = 0;
};

// The row of `list` whose channel is named `name` ("N : name").
int rowOf(const ListBox *list, const QString &name) {
  for (int row = 0; row < list->count(); ++row)
    if (list->item(row)->text().endsWith(QStringLiteral(" : ") + name))
      return row;
  return -1;
}

// Whether the log shows the line in the colour.
bool logShows(const TForm1 &form, const QString &text, const QColor &colour) {
  for (const gui_test::LogLine &line : gui_test::shownLines(*form.reLog))
    if (line.text == text && line.colour == colour) return true;
  return false;
}

// A log line (". Server ...") as the end of the dialog's sentence.
QString asClause(const QString &line) {
  QString clause = line.mid(2);
  clause[0] = clause[0].toLower();
  return clause;
}

}  // namespace

class JackMeasureWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    server_ = std::make_unique<JackServerProcess>(
        quorvel::testing::JackServerOptions{.rate = 48000, .period = kPeriod});
    QVERIFY(server_->ready());
    loop_ = std::make_unique<JackLoopClient>(
        "loop", quorvel::testing::LoopShape{.delayFrames = kLoopDelay,
                                            .physical = true,
                                            .captureLatency = kCapture,
                                            .playbackLatency = kPlayback});
    QVERIFY(loop_->activate());
    // Two more cards of their own: one that turns the signal upside down,
    // one whose gain makes it clip.
    flipped_ = std::make_unique<JackLoopClient>(
        "flipped",
        quorvel::testing::LoopShape{
            .delayFrames = kLoopDelay, .gain = -1.0, .physical = true});
    hot_ = std::make_unique<JackLoopClient>(
        "hot", quorvel::testing::LoopShape{
                   .delayFrames = kLoopDelay, .gain = 4.0, .physical = true});
    QVERIFY(flipped_->activate());
    QVERIFY(hot_->activate());
    quorvel::bassasio::setDriverDiscovery({});  // lists the devices afresh
    form_ = std::make_unique<TForm1>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    QVERIFY(chooseLoop(QStringLiteral("loop")));
  }

  // Selects the channels of the loop client named `loop`.
  bool chooseLoop(const QString &loop) {
    const int output =
        rowOf(form_->lstAsioOutputs, loop + QStringLiteral(":playback_loop"));
    const int input =
        rowOf(form_->lstAsioInputs, loop + QStringLiteral(":capture_loop"));
    if (output < 0 || input < 0) return false;
    form_->lstAsioOutputs->selectIndex(output);
    form_->lstAsioInputs->selectIndex(input);
    return true;
  }

  void cleanup() {
    if (server_) server_->thaw();
    form_.reset();
    BASS_Free();
    hot_.reset();
    flipped_.reset();
    loop_.reset();
    server_.reset();
  }

  void anInvertedOrClippingLoopIsSaidSo_data() {
    QTest::addColumn<QString>("loop");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("says");
    QTest::newRow("inverted") << QStringLiteral("flipped") << clYellow
                              << QStringLiteral(", polarity inverted");
    QTest::newRow("clipping")
        << QStringLiteral("hot") << clRed
        << QStringLiteral(" not measured : the input peaked above -3 dBFS");
  }
  void anInvertedOrClippingLoopIsSaidSo() {
    QFETCH(QString, loop);
    QFETCH(QColor, colour);
    QFETCH(QString, says);
    QVERIFY(chooseLoop(loop));

    QTest::mouseClick(form_->btnMeasure, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(form_->btnMeasure->text(),
                              QStringLiteral("Measure"), kMeasureMs);

    const gui_test::LogLine result = gui_test::shownLines(*form_->reLog).last();
    QCOMPARE(result.colour, colour);
    QVERIFY2(
        result.text.startsWith(QStringLiteral(". Round trip at 256 frames")) &&
            result.text.contains(says),
        qPrintable(result.text));
  }

  void measuresTheLoopAsJackIodelayDoes() {
    QTest::mouseClick(form_->btnMeasure, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(form_->btnMeasure->text(),
                              QStringLiteral("Measure"), kMeasureMs);

    const QList<gui_test::LogLine> lines = gui_test::shownLines(*form_->reLog);
    const gui_test::LogLine &result = lines.last();
    QCOMPARE(result.colour, clYellow);
    // The loop's delay and the period that closes the cycle; the reported
    // figure is that of the loop's own ports. The figure holds to a
    // thousandth of a frame, so its last digit may go either way.
    const int measured = int(kLoopDelay) + kPeriod;
    const QRegularExpression shape(
        QStringLiteral(
            "^\\. Round trip at 256 frames : ([0-9.]+) ms \\(([0-9.]+) "
            "frames\\), reported %1 ms \\(%2 frames\\), extra "
            "([-+0-9.]+) frames \\(([-+0-9.]+) ms\\), polarity "
            "normal$")
            .arg((kCapture + kPlayback) / 48.0, 0, 'f', 3)
            .arg(kCapture + kPlayback));
    const QRegularExpressionMatch match = shape.match(result.text);
    QVERIFY2(match.hasMatch(), qPrintable(result.text));
    const double frames = match.captured(2).toDouble();
    QVERIFY2(std::abs(frames - measured) <= 0.0015, qPrintable(result.text));
    QVERIFY(std::abs(match.captured(1).toDouble() - frames / 48.0) < 0.001);
    QVERIFY(std::abs(match.captured(3).toDouble() -
                     (frames - kCapture - kPlayback)) < 0.001);
    QVERIFY(std::abs(match.captured(4).toDouble() -
                     (frames - kCapture - kPlayback) / 48.0) < 0.001);

    // The peer, on the same loop, once the window's ports are gone.
    const std::optional<double> reference = jackIodelayFigure(*loop_);
    QVERIFY2(reference.has_value(), "jack_iodelay gave no figure");
    QVERIFY2(std::abs(*reference - frames) < 0.01,
             qPrintable(QString::number(*reference)));
    qInfo("jack_iodelay %.3f frames, the window %.3f frames", *reference,
          frames);
  }

  // A server that dies (SIGKILL) or stops answering (SIGSTOP) while the
  // round trip is measured: one red line with the cause, within the
  // watchdog's limit and the deadline of the device's stop, the window's
  // own events running all the while.
  void aServerThatDiesOrFreezesMidMeasurementIsARedLine_data() {
    QTest::addColumn<bool>("freeze");
    QTest::addColumn<QString>("cause");
    QTest::newRow("killed") << false << QStringLiteral("the device was lost");
    QTest::newRow("frozen")
        << true << QStringLiteral("the device was lost: server not responding");
  }
  void aServerThatDiesOrFreezesMidMeasurementIsARedLine() {
    QFETCH(bool, freeze);
    QFETCH(QString, cause);
    QVERIFY(measureOnTheServersOwnPorts());

    QElapsedTimer sinceFault;
    sinceFault.start();
    if (freeze)
      server_->freeze();
    else
      server_->kill();  // returns once the process is gone
    // The GUI thread's own timer: a call that held it up would show as a
    // gap between its ticks.
    TickGaps ticks;
    QTRY_COMPARE_WITH_TIMEOUT(form_->btnMeasure->text(),
                              QStringLiteral("Measure"), kMeasureMs);
    const qint64 answeredAfter = sinceFault.elapsed();
    qInfo("answered %lld ms after the fault, longest tick gap %lld ms",
          answeredAfter, ticks.longestGap());
    QVERIFY2(answeredAfter < kFaultAnswerMs,
             qPrintable(QString::number(answeredAfter)));
    QVERIFY(ticks.count() > 0);
    QVERIFY2(ticks.longestGap() < kLongestTickGapMs,
             qPrintable(QString::number(ticks.longestGap())));

    const gui_test::LogLine result = gui_test::shownLines(*form_->reLog).last();
    QCOMPARE(result.colour, clRed);
    QVERIFY2(result.text.startsWith(
                 QStringLiteral(". Round trip at 256 frames not measured : ") +
                 cause),
             qPrintable(result.text));
    // The device cannot be opened again: the lists say so, as discovery
    // does, and the lamps never lit.
    QVERIFY(!form_->lstAsioInputs->isEnabled());
    QCOMPARE(gui_test::lampCode(*form_), QStringLiteral("sss"));
    QVERIFY(form_->btnSweep->isEnabled());

    if (!freeze) return;
    // Running again, the server is the window's to measure on once more.
    server_->thaw();
    // The device's stop that missed its deadline, and its close, end once
    // the server runs; until then an open is refused at once, and the user
    // clicks the device again.
    const auto reopened = [this] {
      gui_test::clickItem(form_->lstAsioDevices, 0);
      return form_->lstAsioInputs->isEnabled();
    };
    QTRY_VERIFY_WITH_TIMEOUT(reopened(), kFaultAnswerMs);
    form_->lstAsioOutputs->selectIndex(0);
    form_->lstAsioInputs->selectIndex(0);
    QTest::mouseClick(form_->btnMeasure, Qt::LeftButton);
    QCOMPARE(form_->btnMeasure->text(), QStringLiteral("Measuring..."));
    QTRY_COMPARE_WITH_TIMEOUT(form_->btnMeasure->text(),
                              QStringLiteral("Measure"), kMeasureMs);
    // The dummy backend loops nothing back.
    const gui_test::LogLine again = gui_test::shownLines(*form_->reLog).last();
    QVERIFY2(again.text.startsWith(QStringLiteral(
                 ". Round trip at 256 frames not measured : no signal")),
             qPrintable(again.text));
  }

  // Closing the window while a stopped server holds the measurement: the
  // measurement ends and the Stop sequence runs within the stop's deadline,
  // not for as long as the server stays stopped.
  void closedWhileTheServerIsFrozenEndsWithinTheDeadline() {
    QVERIFY(measureOnTheServersOwnPorts());
    gui_test::LogRecorder log(*form_);

    server_->freeze();
    QElapsedTimer closing;
    closing.start();
    form_.reset();
    const qint64 closedAfter = closing.elapsed();
    qInfo("closed %lld ms after the freeze", closedAfter);
    QVERIFY2(closedAfter < kFaultAnswerMs,
             qPrintable(QString::number(closedAfter)));

    const QStringList closingLines{
        QStringLiteral(". Round trip at 256 frames not measured : cancelled"),
        QStringLiteral("Closing BASS and ASIO device..."),
        QStringLiteral(". ASIO device closed."),
        QStringLiteral(". BASS closed.")};
    const QList<QColor> colours{clRed, clSilver, clLime, clLime};
    QCOMPARE(log.entries.size(), closingLines.size());
    for (qsizetype i = 0; i < closingLines.size(); ++i) {
      QCOMPARE(log.entries[i].text, closingLines[i]);
      QCOMPARE(log.entries[i].colour, colours[i]);
    }
    // Nothing is left open on the stopped server.
    BASS_ASIO_INFO info;
    QVERIFY(!BASS_ASIO_GetInfo(&info));
  }

  // The sweep on JACK goes through the sizes the server takes, setting the
  // server to each in turn, and sets it back to the size it had: the log and
  // the dialog say so. Each figure is the loop's delay and that size's
  // period, the delay as jack_iodelay reads it in the same run. At the
  // smallest sizes a loaded machine may miss cycles: such a size is a failed
  // run that says so, and the sweep goes on.
  void sweepGoesThroughTheServersSizesAndSetsItsOwnBack() {
    const std::optional<double> reference = jackIodelayFigure(*loop_);
    QVERIFY2(reference.has_value(), "jack_iodelay gave no figure");
    const double loopDelay = *reference - kPeriod;

    QTest::mouseClick(form_->btnSweep, Qt::LeftButton);
    SweepDialog *dialog = form_->sweepDialog;
    QVERIFY(dialog);
    QTRY_COMPARE_WITH_TIMEOUT(form_->btnMeasure->text(),
                              QStringLiteral("Measure"), 9 * kMeasureMs);
    QCOMPARE(jack_get_buffer_size(loop_->handle()), jack_nframes_t(kPeriod));

    const quorvel::probe::LatencyReport &report = dialog->report();
    QCOMPARE(report.buffers.size(), std::size_t(9));
    QCOMPARE(dialog->table()->rowCount(), 9);
    int measured = 0;
    for (int i = 0; i < 9; ++i) {
      const int frames = 16 << i;
      const quorvel::probe::BufferMeasurement &buffer =
          report.buffers[std::size_t(i)];
      QCOMPARE(buffer.requestedFrames, frames);
      if (buffer.measured.count == 0) {
        const QString why = whyNotMeasured(buffer.runs.front());
        QVERIFY2(
            frames <= 64 && why.contains(QStringLiteral("xruns")),
            qPrintable(QString::number(frames) + QStringLiteral(": ") + why));
        continue;
      }
      ++measured;
      QCOMPARE(buffer.frames, frames);
      QVERIFY2(std::abs(buffer.measured.mean - (loopDelay + frames)) < 0.01,
               qPrintable(QString::number(buffer.measured.mean)));
      qInfo("%4d frames: the window %.4f, jack_iodelay's delay + size %.3f",
            frames, buffer.measured.mean, loopDelay + frames);
    }
    const QString setBack =
        QStringLiteral(". Server buffer size set back to 256 frames");
    QCOMPARE(dialog->status()->text(),
             QStringLiteral("%1 of 9 buffer sizes measured; ").arg(measured) +
                 asClause(setBack));
    QVERIFY(logShows(*form_, setBack, clSilver));
  }

  // Closing the dialog mid-sweep cancels it; the server is set back all the
  // same.
  void aSweepClosedMidwaySetsTheServersSizeBack() {
    QTest::mouseClick(form_->btnSweep, Qt::LeftButton);
    SweepDialog *dialog = form_->sweepDialog;
    QVERIFY(dialog);
    QTRY_VERIFY_WITH_TIMEOUT(dialog->table()->rowCount() >= 2, 2 * kMeasureMs);
    // At the third size or still at the second: 64 or 32 frames.
    QVERIFY(jack_get_buffer_size(loop_->handle()) != jack_nframes_t(kPeriod));

    dialog->close();
    QTRY_COMPARE_WITH_TIMEOUT(form_->btnMeasure->text(),
                              QStringLiteral("Measure"), kMeasureMs);
    QCOMPARE(jack_get_buffer_size(loop_->handle()), jack_nframes_t(kPeriod));
    QVERIFY(logShows(
        *form_, QStringLiteral(". Server buffer size set back to 256 frames"),
        clSilver));
  }

 private:
  // Measures on the server's own ports, the test's clients closed first: no
  // client of the test's own may be open in this process when the server
  // dies, libjack's link being one per process. True once the device runs.
  bool measureOnTheServersOwnPorts() {
    hot_.reset();
    flipped_.reset();
    loop_.reset();
    form_->lstAsioOutputs->selectIndex(0);
    form_->lstAsioInputs->selectIndex(0);
    QTest::mouseClick(form_->btnMeasure, Qt::LeftButton);
    const bool started = QTest::qWaitFor(
        [] {
          BASS_ASIO_STATUS status;
          return BASS_ASIO_GetStatus(&status) && status.started;
        },
        5000);
    quorvel::testing::letNotificationsSettle();
    return started;
  }

  std::unique_ptr<JackServerProcess> server_;
  std::unique_ptr<JackLoopClient> loop_, flipped_, hot_;
  std::unique_ptr<TForm1> form_;
};

QTEST_MAIN(JackMeasureWindowTest)
#include "JackMeasureWindowTest.moc"
