// Quorvel's window relaying the virtual device in real time: the meters
// show the tone levels, the outputs carry the input sample for sample, and
// the device's loopback returns them after exactly the latency it reports.
#include <QCheckBox>
#include <QLabel>
#include <QtTest>
#include <memory>

#include "AsioRelay.h"
#include "BassASIO.h"
#include "Colours.h"
#include "DriverRegistry.h"
#include "EventLog.h"
#include "Lamp.h"
#include "ListBox.h"
#include "TappedDriver.h"
#include "VirtualDevice.h"
#include "fmMain.h"

using quorvel::bassasio::testing::TappedDriver;

namespace {

constexpr int kToneLeft = 0, kToneRight = 1, kLoopLeft = 4, kLoopRight = 5;
constexpr size_t kKeptFrames = 48000 * 4;

QStringList logLines(const TForm1 &form) {
  return form.reLog->toPlainText().split(QLatin1Char('\n'));
}

}  // namespace

class VirtualRelayTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    tap_ = nullptr;
    quorvel::bassasio::setDriverDiscovery([this] {
      auto tapped = std::make_unique<TappedDriver>(
          quorvel::bassasio::makeVirtualDevice(
              quorvel::bassasio::VirtualPacing::realTime),
          std::vector<int>{kToneLeft, kToneRight, kLoopLeft, kLoopRight},
          std::vector<int>{0, 1}, kKeptFrames);
      tap_ = tapped.get();
      quorvel::bassasio::DriverList list;
      list.push_back(std::move(tapped));
      return list;
    });
  }

  void cleanup() { quorvel::bassasio::setDriverDiscovery(nullptr); }

  void relaysTheToneSampleForSample_data() {
    QTest::addColumn<bool>("mono");
    QTest::addColumn<QString>("right");
    QTest::newRow("stereo") << false << QStringLiteral("-12.0 dB");
    // In mono the left tone goes to both outputs; the right meter stays.
    QTest::newRow("mono") << true << QStringLiteral("-100.0 dB");
  }

  void relaysTheToneSampleForSample() {
    QFETCH(bool, mono);
    QFETCH(QString, right);
    TForm1 form;
    QCOMPARE(form.lstAsioDevices->count(), 1);
    QCOMPARE(form.lstAsioDevices->item(0)->text(),
             QStringLiteral("Quorvel Virtual Device"));
    form.cbInputAsMono->setChecked(mono);
    RmsRight.store(0.f);

    form.btnStartClick();
    QCOMPARE(form.shBassAsioStarted->colour(), clLime);
    QCOMPARE(form.lblLatencyTotal->text(), QStringLiteral("16.000 ms"));
    const DWORD roundTrip = BASS_ASIO_GetLatency(BASS_ASIO_TRUE) +
                            BASS_ASIO_GetLatency(BASS_ASIO_FALSE);
    QCOMPARE(roundTrip, DWORD(768));

    QTRY_COMPARE_WITH_TIMEOUT(form.lblLevelLeft->text(),
                              QStringLiteral("-20.0 dB"), 1000);
    QTRY_COMPARE_WITH_TIMEOUT(form.lblLevelRight->text(), right, 1000);
    QTRY_VERIFY_WITH_TIMEOUT(tap_->framesKept() >= 48000, 5000);

    const size_t frames = tap_->framesKept();
    const auto &toneLeft = tap_->input(0), &toneRight = tap_->input(1);
    const auto &loopLeft = tap_->input(2), &loopRight = tap_->input(3);
    const auto &outLeft = tap_->output(0), &outRight = tap_->output(1);
    const auto &expectedRight = mono ? toneLeft : toneRight;
    for (size_t f = 0; f < frames; ++f) {
      QCOMPARE(outLeft[f], toneLeft[f]);
      QCOMPARE(outRight[f], expectedRight[f]);
    }
    // Silence until the first output comes back, then the outputs exactly:
    // the tone repeats every 64 frames, so the silence pins the delay.
    for (size_t f = 0; f < roundTrip; ++f) {
      QCOMPARE(loopLeft[f], 0.f);
      QCOMPARE(loopRight[f], 0.f);
    }
    for (size_t f = 0; f + roundTrip < frames; ++f) {
      QCOMPARE(loopLeft[f + roundTrip], outLeft[f]);
      QCOMPARE(loopRight[f + roundTrip], outRight[f]);
    }
    QVERIFY(toneLeft[1] != 0.f);

    form.btnStopClick();
    const QStringList lines = logLines(form);
    QCOMPARE(lines.mid(lines.size() - 3),
             (QStringList{QStringLiteral("Closing BASS and ASIO device..."),
                          QStringLiteral(". ASIO device closed."),
                          QStringLiteral(". BASS closed.")}));
    QCOMPARE(StreamHandle.load(), HSTREAM(0));
    QCOMPARE(form.shBass->colour(), clSilver);
    QCOMPARE(form.shBassAsio->colour(), clSilver);
    QCOMPARE(form.shBassAsioStarted->colour(), clSilver);
    // Everything released: no device is current and the stream library is
    // free to start again.
    QVERIFY(!BASS_ASIO_Stop());
    QCOMPARE(BASS_ASIO_ErrorGetCode(), DWORD(BASS_ASIO_ERROR_INIT));
    QVERIFY(BASS_Init(0, 44100, 0, nullptr, nullptr));
    BASS_Free();
  }

 private:
  TappedDriver *tap_ = nullptr;
};

QTEST_MAIN(VirtualRelayTest)
#include "VirtualRelayTest.moc"
