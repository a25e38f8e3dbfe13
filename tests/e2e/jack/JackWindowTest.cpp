// The whole program over a real jackd: the window relays what a feeder plays
// into its input ports, sample for sample and in the same cycle, shows the
// level, and survives the server's death (the suite every backend runs);
// its latency labels show what the server reports.
#include <jack/jack.h>

#include <QLabel>
#include <QTest>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "DriverRegistry.h"
#include "FormHarness.h"
#include "JackServerProcess.h"
#include "JackTestClients.h"
#include "ListBox.h"
#include "WindowRelaySuite.h"
#include "fmMain.h"

using quorvel::testing::JackServerProcess;
using quorvel::testing::Recorder;
using quorvel::testing::SignalFeeder;
using quorvel::testing::WindowRelayRig;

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

// A jackd of the test's own; the feeder plays into Quorvel's inputs, the
// recorder takes Quorvel's outputs and, directly from the feeder, the
// reference.
class JackWindowRig final : public WindowRelayRig {
 public:
  QString failure() const override {
    return server_.ready() ? QString() : QStringLiteral("jackd did not start");
  }

  // The JACK device with its first input and output pair, as a user would
  // start it, with the feeder and the recorder connected and recording.
  void startRelay(TForm1 &form) override {
    QCOMPARE(form.lstAsioDevices->item(0)->text(),
             QStringLiteral("JACK (") + QString::fromStdString(server_.name()) +
                 QStringLiteral(")"));
    QCOMPARE(form.lstAsioDevices->selectedIndex(), 0);
    QVERIFY(gui_test::startOnFirstChannels(form));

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

  // Within the cycle: a frame of delay would differ in about half of all
  // frames; only a cycle the loaded machine missed (an xrun) may.
  void checkRelaysSampleForSample(TForm1 &form) override {
    QVERIFY(recorder_->waitUntilFull());
    for (int k = 0; k < 2; ++k) {
      const long mismatches = mismatchesFromFirstSound(
          recorder_->samples(k), recorder_->samples(k + 2));
      QVERIFY2(mismatches >= 0, "the relay stayed silent");
      // However many xruns, most frames must match.
      QVERIFY(mismatches < long(recorder_->samples(k).size() / 8));
      QVERIFY2(mismatches <= recorder_->xruns() * kFrames,
               qPrintable(QStringLiteral("%1 frames differ on channel %2, "
                                         "%3 xruns")
                              .arg(mismatches)
                              .arg(k + 1)
                              .arg(recorder_->xruns())));
    }
    QTRY_COMPARE(form.lblLevelLeft->text(), QStringLiteral("-6.0 dB"));
    QTRY_COMPARE(form.lblLevelRight->text(), QStringLiteral("-20.0 dB"));
  }

  void waitUntilRelaying(TForm1 &form) override {
    QTRY_COMPARE(form.lblLevelLeft->text(), QStringLiteral("-6.0 dB"));
  }

  Death death() const override {
    return {QStringLiteral(". ASIO device stopped : server gone"), 1000};
  }
  void killServer() override { server_.kill(); }

  // libjack keeps one link to a server per process: the test's own clients
  // of the dead server go first, leaving Quorvel's alone as it is in real
  // use.
  void dropClientsBeforeStop() override { dropClients(); }
  void dropClients() override {
    recorder_.reset();
    feeder_.reset();
  }

 private:
  JackServerProcess server_;
  std::unique_ptr<SignalFeeder> feeder_;
  std::unique_ptr<Recorder> recorder_;
};

}  // namespace

class JackWindowTest : public quorvel::testing::WindowRelaySuite {
  Q_OBJECT

 public:
  JackWindowTest()
      : WindowRelaySuite([] { return std::make_unique<JackWindowRig>(); }) {}

 private slots:
  void latencyLabelsShowWhatTheServerReports() {
    rig().startRelay(form());
    if (QTest::currentTestFailed()) return;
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
    QCOMPARE(form().lblLatencyInput->text(), ms(inputMs));
    QCOMPARE(form().lblLatencyOutput->text(), ms(outputMs));
    QCOMPARE(form().lblLatencyTotal->text(), ms(inputMs + outputMs));
    QCOMPARE(form().lblBufSize->text(), QString::number(bufferSize));
  }
};

QTEST_MAIN(JackWindowTest)
#include "JackWindowTest.moc"
