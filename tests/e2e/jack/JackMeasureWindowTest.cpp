// The window measuring the round trip on a real jackd, through a loop client
// of the test's own that is a card of its own (physical ports, chosen
// latencies): the figure is the loop's delay and the period JACK adds to
// close the cycle, beside what the loop's ports report; jack_iodelay reads
// the same loop in the same run. A loop that inverts is named so, one that
// clips is a red line with the probe's reason, and a server that dies
// mid-measurement is a red line and the lists say the device is gone.
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <memory>
#include <optional>

#include "BASS.h"
#include "Colours.h"
#include "DriverRegistry.h"
#include "EventLog.h"
#include "FormHarness.h"
#include "JackLoopClient.h"
#include "JackServerProcess.h"
#include "JackTestClients.h"
#include "ListBox.h"
#include "PeerFigure.h"
#include "fmMain.h"

using quorvel::testing::eventually;
using quorvel::testing::JackLoopClient;
using quorvel::testing::JackServerProcess;

namespace {

constexpr int kPeriod = 256;
constexpr std::size_t kLoopDelay = 37;
constexpr int kCapture = 100, kPlayback = 200;
constexpr int kMeasureMs = 15000;

// The row of `list` whose channel is named `name` ("N : name").
int rowOf(const ListBox *list, const QString &name) {
  for (int row = 0; row < list->count(); ++row)
    if (list->item(row)->text().endsWith(QStringLiteral(" : ") + name))
      return row;
  return -1;
}

// jack_iodelay's steady figure through the loop's ports.
std::optional<double> iodelayFigure(JackLoopClient &loop) {
  return quorvel::testing::peerFigure(
      QStringLiteral("jack_iodelay"), {},
      QRegularExpression(QStringLiteral(
          "([0-9]+\\.[0-9]+) frames +[0-9.]+ ms total roundtrip latency")),
      [&] {
        // Its ports appear before it is active, when jackd still refuses
        // to connect them.
        return eventually([&] {
                 return loop.connect("jack_delay:out", loop.input());
               }) &&
               eventually([&] {
                 return loop.connect(loop.output(), "jack_delay:in");
               });
      });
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
    const std::optional<double> reference = iodelayFigure(*loop_);
    QVERIFY2(reference.has_value(), "jack_iodelay gave no figure");
    QVERIFY2(std::abs(*reference - frames) < 0.01,
             qPrintable(QString::number(*reference)));
    qInfo("jack_iodelay %.3f frames, the window %.3f frames", *reference,
          frames);
  }

  void aServerThatDiesMidMeasurementIsARedLine() {
    // No client of the test's own may be open in this process when the
    // server dies: libjack's link is one per process. The server's own
    // ports carry the measurement here.
    hot_.reset();
    flipped_.reset();
    loop_.reset();
    form_->lstAsioOutputs->selectIndex(0);
    form_->lstAsioInputs->selectIndex(0);
    QTest::mouseClick(form_->btnMeasure, Qt::LeftButton);
    const auto started = [] {
      BASS_ASIO_STATUS status;
      return BASS_ASIO_GetStatus(&status) && status.started;
    };
    QTRY_VERIFY_WITH_TIMEOUT(started(), 5000);
    quorvel::testing::letNotificationsSettle();

    server_->kill();
    QTRY_COMPARE_WITH_TIMEOUT(form_->btnMeasure->text(),
                              QStringLiteral("Measure"), kMeasureMs);

    const gui_test::LogLine result = gui_test::shownLines(*form_->reLog).last();
    QCOMPARE(result.colour, clRed);
    QVERIFY2(result.text.startsWith(QStringLiteral(
                 ". Round trip at 256 frames not measured : the device was "
                 "lost")),
             qPrintable(result.text));
    // The device cannot be opened again: the lists say so, as discovery
    // does, and the lamps never lit.
    QVERIFY(!form_->lstAsioInputs->isEnabled());
    QCOMPARE(gui_test::lampCode(*form_), QStringLiteral("sss"));
  }

 private:
  std::unique_ptr<JackServerProcess> server_;
  std::unique_ptr<JackLoopClient> loop_, flipped_, hot_;
  std::unique_ptr<TForm1> form_;
};

QTEST_MAIN(JackMeasureWindowTest)
#include "JackMeasureWindowTest.moc"
