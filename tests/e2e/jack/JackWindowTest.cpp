// The whole program over a real jackd: the window relays what a feeder plays
// into its input ports, sample for sample and in the same cycle, shows the
// level, and survives the server's death.
#include <jack/jack.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "AsioRelay.h"
#include "BASS.h"
#include "Colours.h"
#include "DriverRegistry.h"
#include "EventLog.h"
#include "FormHarness.h"
#include "JackServerProcess.h"
#include "JackTestClients.h"
#include "ListBox.h"
#include "fmMain.h"

using quorvel::testing::JackServerProcess;
using quorvel::testing::Recorder;
using quorvel::testing::SignalFeeder;

namespace {

constexpr int kFrames = 256;  // the server's period

// Full-scale steps of a fixed level with a pseudo-random sign: every buffer
// has exactly that RMS level, and a frame that arrives late or on the other
// channel differs from the reference half the time.
float signedLevel(int channel, long frame) {
  std::uint64_t x = std::uint64_t(frame) * 2 + std::uint64_t(channel) + 1;
  x *= 0x9E3779B97F4A7C15ull;  // one multiplicative hash step
  x ^= x >> 29;
  const float level = channel == 0 ? 0.5f : 0.1f;  // -6.0 dB and -20.0 dB
  return (x & 1) ? level : -level;
}

// Frames of `relayed` that differ from `reference` from its first sound on;
// -1 if it never sounded in the first half.
long mismatchesFromFirstSound(const std::vector<float> &relayed,
                              const std::vector<float> &reference) {
  const auto first = std::find_if(relayed.begin(), relayed.end(),
                                  [](float s) { return s != 0.f; });
  const std::size_t start = std::size_t(first - relayed.begin());
  if (start >= relayed.size() / 2) return -1;
  long mismatches = 0;
  for (std::size_t i = start; i < relayed.size(); ++i)
    mismatches += relayed[i] != reference[i];
  return mismatches;
}

}  // namespace

class JackWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    server_ = std::make_unique<JackServerProcess>();
    QVERIFY(server_->ready());
    quorvel::bassasio::setDriverDiscovery({});  // lists the devices afresh
    form_ = std::make_unique<TForm1>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
  }

  void cleanup() {
    recorder_.reset();
    feeder_.reset();
    form_.reset();  // its Stop sequence closes the device
    BASS_Free();
    server_.reset();
  }

  void relaysSampleForSampleWithinTheCycleAndShowsTheLevel() {
    startRelayOnFirstChannels();
    QVERIFY(recorder_->waitUntilFull());
    for (int k = 0; k < 2; ++k) {
      const long mismatches = mismatchesFromFirstSound(
          recorder_->samples(k), recorder_->samples(k + 2));
      QVERIFY2(mismatches >= 0, "the relay stayed silent");
      // A frame of delay would differ in about half of all frames; only a
      // cycle the loaded machine missed (an xrun) may.
      // However many xruns, most frames must match.
      QVERIFY(mismatches < long(recorder_->samples(k).size() / 8));
      QVERIFY2(mismatches <= recorder_->xruns() * kFrames,
               qPrintable(QStringLiteral("%1 frames differ on channel %2, "
                                         "%3 xruns")
                              .arg(mismatches)
                              .arg(k + 1)
                              .arg(recorder_->xruns())));
    }
    QTRY_COMPARE(form_->lblLevelLeft->text(), QStringLiteral("-6.0 dB"));
    QTRY_COMPARE(form_->lblLevelRight->text(), QStringLiteral("-20.0 dB"));
  }

  void latencyLabelsShowWhatTheServerReports() {
    startRelayOnFirstChannels();
    const quorvel::testing::TestClient probe("latency-probe");
    const double rate = jack_get_sample_rate(probe.handle());
    const double inputMs =
        probe.physicalLatency(JackPortIsOutput, JackCaptureLatency) / rate *
        1000;
    const double outputMs =
        probe.physicalLatency(JackPortIsInput, JackPlaybackLatency) / rate *
        1000;
    const auto bufferSize = jack_get_buffer_size(probe.handle());
    QVERIFY(inputMs > 0 && outputMs > 0);
    const auto ms = [](double value) {
      return QString::number(value, 'f', 3) + QStringLiteral(" ms");
    };
    QCOMPARE(form_->lblLatencyInput->text(), ms(inputMs));
    QCOMPARE(form_->lblLatencyOutput->text(), ms(outputMs));
    QCOMPARE(form_->lblLatencyTotal->text(), ms(inputMs + outputMs));
    QCOMPARE(form_->lblBufSize->text(), QString::number(bufferSize));
  }

  // A server started after the window is listed once the user presses
  // Refresh: the search asks the host to list anew.
  void refreshListsAServerStartedAfterTheWindow() {
    form_.reset();
    server_->kill();
    quorvel::bassasio::setDriverDiscovery({});
    form_ = std::make_unique<TForm1>();
    form_->show();
    const QString jack = QStringLiteral("JACK (") +
                         QString::fromStdString(server_->name()) +
                         QLatin1Char(')');
    const auto listed = [&] {
      for (int row = 0; row < form_->lstAsioDevices->count(); ++row)
        if (form_->lstAsioDevices->item(row)->text() == jack) return true;
      return false;
    };
    QVERIFY(!listed());
    QVERIFY(server_->restart(JackServerProcess::Probe::fromAnotherProcess));

    QTest::mouseClick(form_->btnRefresh, Qt::LeftButton);

    QTRY_VERIFY_WITH_TIMEOUT(listed(), 10000);
    QVERIFY(gui_test::logHas(*form_, QStringLiteral("Search ASIO devices..."),
                             clSilver));
  }

  void serverKilledMidRelayThenStopAndStartReportTheInitError() {
    startRelayOnFirstChannels();
    QTRY_COMPARE(form_->lblLevelLeft->text(), QStringLiteral("-6.0 dB"));
    const QString stopped =
        QStringLiteral(". ASIO device stopped : server gone");

    QElapsedTimer sinceKill;
    server_->kill();
    sinceKill.start();
    // The window tells by itself, within a second, and once.
    QTRY_COMPARE_WITH_TIMEOUT(gui_test::lampCode(*form_), QStringLiteral("llr"),
                              1000);
    QVERIFY(sinceKill.elapsed() < 1000);
    QVERIFY(gui_test::logHas(*form_, stopped, clRed));
    QTest::qWait(300);
    const auto lines = gui_test::shownLines(*form_->reLog);
    QCOMPARE(
        std::count_if(lines.begin(), lines.end(),
                      [](const auto &line) { return line.colour == clRed; }),
        1);
    // libjack keeps one link to a server per process: the test's own
    // clients of the dead server go first, leaving Quorvel's alone as it is
    // in real use.
    recorder_.reset();
    feeder_.reset();
    QTest::mouseClick(form_->btnStop, Qt::LeftButton);
    QVERIFY(gui_test::logHas(*form_, QStringLiteral(". BASS closed."), clLime));
    QTest::mouseClick(form_->btnStart, Qt::LeftButton);
    QVERIFY(gui_test::logHas(*form_,
                             QStringLiteral(". BASS ASIO Init Error : .") +
                                 QString::number(BASS_ASIO_ERROR_DRIVER),
                             clRed));
    QCOMPARE(gui_test::lampCode(*form_), QStringLiteral("lrs"));

    // Still answering the user: Stop runs its sequence again.
    const auto linesBefore = gui_test::shownLines(*form_->reLog).size();
    QTest::mouseClick(form_->btnStop, Qt::LeftButton);
    QTRY_COMPARE(gui_test::shownLines(*form_->reLog).size(), linesBefore + 3);
    QCOMPARE(gui_test::lampCode(*form_), QStringLiteral("sss"));
  }

 private:
  // The JACK device with its first input and output pair, as a user would
  // start it; the feeder plays into Quorvel's inputs, the recorder takes
  // Quorvel's outputs and, directly from the feeder, the reference.
  void startRelayOnFirstChannels() {
    QCOMPARE(form_->lstAsioDevices->item(0)->text(),
             QStringLiteral("JACK (") +
                 QString::fromStdString(server_->name()) + QStringLiteral(")"));
    QCOMPARE(form_->lstAsioDevices->selectedIndex(), 0);
    QVERIFY(gui_test::startOnFirstChannels(*form_));

    feeder_ = std::make_unique<SignalFeeder>(2, signedLevel);
    recorder_ = std::make_unique<Recorder>(4, 48000);  // relayed, reference
    QVERIFY(feeder_->activate());
    QVERIFY(recorder_->activate());
    for (int k = 0; k < 2; ++k) {
      const std::string n = std::to_string(k + 1);
      QVERIFY(feeder_->connect(feeder_->output(k), "Quorvel:in_" + n));
      QVERIFY(feeder_->connect("Quorvel:out_" + n, recorder_->input(k)));
      QVERIFY(feeder_->connect(feeder_->output(k), recorder_->input(k + 2)));
    }
    recorder_->record();
  }

  std::unique_ptr<JackServerProcess> server_;
  std::unique_ptr<TForm1> form_;
  std::unique_ptr<SignalFeeder> feeder_;
  std::unique_ptr<Recorder> recorder_;
};

QTEST_MAIN(JackWindowTest)
#include "JackWindowTest.moc"
