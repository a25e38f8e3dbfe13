// Quorvel's window relaying the virtual device in real time: the meters
// show the tone levels, the outputs carry the input sample for sample, and
// the device's loopback returns them after exactly the latency it reports.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <memory>

#include "AsioRelay.h"
#include "BassASIO.h"
#include "Colours.h"
#include "DriverRegistry.h"
#include "EventLog.h"
#include "FormHarness.h"
#include "Lamp.h"
#include "ListBox.h"
#include "PanelHarness.h"
#include "SettingsDialog.h"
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

// Opens "ASIO panel control" as a user does and steps the list of setting
// `id` with the arrow keys to `value` (each step is applied, as a user's
// would be); returns the note beside it then, or "<not opened>".
QString chooseInPanel(TForm1 &form, const char *id, const QString &value) {
  QString note = QStringLiteral("<not opened>");
  gui_test::whileModal(
      [&] { QTest::mouseClick(form.btnAsioPanel, Qt::LeftButton); },
      [&](QDialog &dialog) {
        auto *box = dialog.findChild<QComboBox *>(QStringLiteral("setting-") +
                                                  QLatin1String(id));
        auto *label = dialog.findChild<QLabel *>(QStringLiteral("note-") +
                                                 QLatin1String(id));
        if (!box || !label) return;
        const int wanted = box->findText(value);
        if (wanted < 0) return;
        while (box->currentIndex() != wanted)
          QTest::keyClick(
              box, box->currentIndex() < wanted ? Qt::Key_Down : Qt::Key_Up);
        note = label->text();
      });
  return note;
}

// Lets the device's news of a change reach the window.
void settle() { QTest::qWait(300); }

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

  void cleanup() {
    quorvel::bassasio::setDriverDiscovery(nullptr);
    quorvel::bassasio::forgetDriverDefaults();
  }

  // A preferred size chosen in the panel while relaying: nothing is logged
  // (the device runs on as it was), and the next Start runs at that size,
  // with every figure shown the one it runs with.
  void aBufferSizeChosenWhileRunningIsTheNextStarts_data() {
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("chosen");
    QTest::newRow("256 to 64") << 256 << 64;
    QTest::newRow("32 to 256") << 32 << 256;
    QTest::newRow("64 to 512") << 64 << 512;
    QTest::newRow("512 to 32") << 512 << 32;
  }
  void aBufferSizeChosenWhileRunningIsTheNextStarts() {
    QFETCH(int, before);
    QFETCH(int, chosen);
    const gui_test::IsolatedSettings config;
    TForm1 form;
    QCOMPARE(BASS_ASIO_SettingSet("preferred-buffer",
                                  QByteArray::number(before).constData()),
             DWORD(BASS_ASIO_APPLIED_NOW));
    form.btnStartClick();
    QCOMPARE(form.lblBufSize->text(), QString::number(before));
    const qsizetype linesBefore = logLines(form).size();

    QCOMPARE(chooseInPanel(form, "preferred-buffer", QString::number(chosen)),
             SettingsDialog::nextStartNote());
    settle();
    QCOMPARE(logLines(form).size(), linesBefore);
    QCOMPARE(form.lblBufSize->text(), QString::number(before));

    form.btnStopClick();
    form.btnStartClick();

    BASS_ASIO_STATUS status{};
    QVERIFY(BASS_ASIO_GetStatus(&status));
    QCOMPARE(int(status.frames), chosen);
    // One buffer of input latency and two of output at 48 kHz.
    const double bufferMs = chosen / 48.0;
    const auto ms = [](double value) {
      return QString::number(value, 'f', 3) + QStringLiteral(" ms");
    };
    QCOMPARE(form.lblLatencyInput->text(), ms(bufferMs));
    QCOMPARE(form.lblLatencyOutput->text(), ms(2 * bufferMs));
    QCOMPARE(form.lblLatencyTotal->text(), ms(3 * bufferMs));
    QCOMPARE(form.lblBufSize->text(), QString::number(chosen));
    const QStringList lines = logLines(form);
    QVERIFY(lines.last().contains(QStringLiteral("| Pref: ") +
                                  QString::number(chosen) +
                                  QStringLiteral(" |")));
    settle();
    QCOMPARE(logLines(form).size(), lines.size());
    form.btnStopClick();
  }

  // The tones are a 64th of the rate: a rate chosen while relaying renames
  // them once the device stopped, and one chosen while stopped at once.
  void channelNamesFollowTheRate() {
    const gui_test::IsolatedSettings config;
    TForm1 form;
    form.btnStartClick();
    QCOMPARE(chooseInPanel(form, "sample-rate", QStringLiteral("44100")),
             SettingsDialog::nextStartNote());
    QCOMPARE(form.lstAsioInputs->item(0)->text(),
             QStringLiteral("0 : Tone 750 Hz -20 dBFS"));

    form.btnStopClick();
    QCOMPARE(form.lstAsioInputs->item(0)->text(),
             QStringLiteral("0 : Tone 689.0625 Hz -20 dBFS"));
    QCOMPARE(form.lstAsioInputs->item(1)->text(),
             QStringLiteral("1 : Tone 689.0625 Hz -12 dBFS"));
    QCOMPARE(form.lstAsioInputs->selectedIndex(), 0);
    form.btnStartClick();
    QVERIFY(logLines(form).contains(
        QStringLiteral("Try open ASIO device \"Quorvel Virtual Device\" "
                       "with In = \"0 : Tone 689.0625 Hz -20 dBFS\" and "
                       "Out = \"0 : Out 1\"...")));
    form.btnStopClick();

    gui_test::clickItem(form.lstAsioDevices, 0);
    form.lstAsioInputs->selectIndex(1);
    QCOMPARE(chooseInPanel(form, "sample-rate", QStringLiteral("96000")),
             QString());
    QCOMPARE(form.lstAsioInputs->item(1)->text(),
             QStringLiteral("1 : Tone 1500 Hz -12 dBFS"));
    QCOMPARE(form.lstAsioInputs->selectedIndex(), 1);
  }

  // Stereo input 0 and 1 into the device's last output: the output is one
  // channel, measured as such, so the right meter keeps the right input's.
  void aLoneOutputLeavesTheRightMeterToTheRightInput() {
    TForm1 form;
    form.lstAsioOutputs->selectIndex(3);
    form.btnStartClick();
    QCOMPARE(form.shBassAsioStarted->colour(), clLime);
    QCOMPARE(int(OutputChannels.load()), 1);
    QTRY_COMPARE_WITH_TIMEOUT(form.lblLevelRight->text(),
                              QStringLiteral("-12.0 dB"), 1000);
    for (int tick = 0; tick < 10; ++tick) {
      QTest::qWait(100);
      QCOMPARE(form.lblLevelLeft->text(), QStringLiteral("-20.0 dB"));
      QCOMPARE(form.lblLevelRight->text(), QStringLiteral("-12.0 dB"));
    }
    form.btnStopClick();
  }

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
