// The settings panel over a real jackd: the "ASIO panel control" button
// shows the server's settings, and a buffer size chosen there reaches the
// server and is kept for the next run.
#include <jack/jack.h>

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <memory>
#include <vector>

#include "BASS.h"
#include "BassASIO.h"
#include "DriverRegistry.h"
#include "FormHarness.h"
#include "JackServerProcess.h"
#include "JackTestClients.h"
#include "ListBox.h"
#include "PanelHarness.h"
#include "fmMain.h"

using quorvel::testing::countingSignal;
using quorvel::testing::JackServerProcess;
using quorvel::testing::Recorder;
using quorvel::testing::SignalFeeder;

namespace {

// The row of the first device the JACK driver serves, or -1.
int firstJackDevice() {
  BASS_ASIO_DEVICEINFO info;
  for (DWORD device = 0; BASS_ASIO_GetDeviceInfo(device, &info); ++device)
    if (info.driver && QByteArray(info.driver) == "jack") return int(device);
  return -1;
}

template <typename Widget>
Widget *editor(const QDialog &dialog, const char *id) {
  return dialog.findChild<Widget *>(QStringLiteral("setting-") +
                                    QString::fromLatin1(id));
}

}  // namespace

class JackPanelTest : public QObject {
  Q_OBJECT

 private slots:
  // The window reads the user's settings at start: never the real ones.
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

  void init() {
    quorvel::bassasio::forgetDriverDefaults();
    server_ = std::make_unique<JackServerProcess>();
    QVERIFY(server_->ready());
    quorvel::bassasio::setDriverDiscovery({});  // lists the devices afresh
    form_ = std::make_unique<TForm1>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
  }

  void cleanup() {
    form_.reset();  // its Stop sequence closes the device
    BASS_Free();
    server_.reset();
    quorvel::bassasio::forgetDriverDefaults();
  }

  void bufferSizeChosenInThePanelReachesTheServer() {
    gui_test::IsolatedSettings config;
    const int row = firstJackDevice();
    QVERIFY(row >= 0);
    gui_test::clickItem(form_->lstAsioDevices, row);
    const QString deviceName = form_->lstAsioDevices->item(row)->text();
    const quorvel::testing::TestClient probe("panel-probe");

    QString title, rate, sizeBefore;
    const bool opened = gui_test::whileModal(
        [&] { QTest::mouseClick(form_->btnAsioPanel, Qt::LeftButton); },
        [&](QDialog &dialog) {
          title = dialog.windowHandle()->title();
          if (auto *label = editor<QLabel>(dialog, "rate"))
            rate = label->text();
          auto *size = editor<QComboBox>(dialog, "buffer-size");
          QVERIFY(size);
          sizeBefore = size->currentText();
          // 256 -> 512, as the down arrow picks the next choice.
          QTest::keyClick(size, Qt::Key_Down);
          QTRY_COMPARE(jack_get_buffer_size(probe.handle()), 512u);
        });

    QVERIFY(opened);
    QCOMPARE(title, deviceName);
    QCOMPARE(rate, QStringLiteral("48000"));
    QCOMPARE(sizeBefore, QStringLiteral("256"));
    QCOMPARE(jack_get_buffer_size(probe.handle()), 512u);
    QCOMPARE(config.stored(QStringLiteral("jack/buffer-size")).toString(),
             QStringLiteral("512"));
  }

  // The panel resizes the server under a running relay: the relay goes on
  // at the new size, losing at most the cycle of the change, and the window
  // shows the new figures.
  void bufferSizeChangedInThePanelKeepsTheRelayGoing() {
    gui_test::IsolatedSettings config;
    QCOMPARE(firstJackDevice(), 0);
    QTest::mouseClick(form_->btnStart, Qt::LeftButton);
    QCOMPARE(gui_test::lampCode(*form_), QStringLiteral("lll"));
    SignalFeeder feeder(2, countingSignal);
    Recorder recorder(2, 48000);  // relayed left, reference
    QVERIFY(feeder.activate());
    QVERIFY(recorder.activate());
    QVERIFY(feeder.connect(feeder.output(0), "Quorvel:in_1"));
    QVERIFY(feeder.connect(feeder.output(1), "Quorvel:in_2"));
    QVERIFY(feeder.connect("Quorvel:out_1", recorder.input(0)));
    QVERIFY(feeder.connect(feeder.output(0), recorder.input(1)));
    recorder.record();
    QTRY_VERIFY(recorder.cyclesSeen() > 20);

    const bool opened = gui_test::whileModal(
        [&] { QTest::mouseClick(form_->btnAsioPanel, Qt::LeftButton); },
        [&](QDialog &dialog) {
          auto *size = editor<QComboBox>(dialog, "buffer-size");
          QVERIFY(size);
          QTest::keyClick(size, Qt::Key_Down);  // 256 -> 512
          QTRY_COMPARE(recorder.lastCycleFrames(), 512u);
        });
    QVERIFY(opened);
    QVERIFY(recorder.waitUntilFull());

    const std::vector<float> &relayed = recorder.samples(0);
    const std::vector<float> &reference = recorder.samples(1);
    const auto first = std::find_if(relayed.begin(), relayed.end(),
                                    [](float v) { return v != 0.f; });
    const auto start = std::size_t(first - relayed.begin());
    QVERIFY2(start < relayed.size() / 2, "the relay stayed silent");
    long mismatches = 0;
    for (std::size_t i = start; i < relayed.size(); ++i)
      mismatches += relayed[i] != reference[i];
    QVERIFY2(mismatches <= 512 * (1 + recorder.xruns()),
             qPrintable(QString::number(mismatches) + " frames differ"));
    QCOMPARE(gui_test::lampCode(*form_), QStringLiteral("lll"));
    QTRY_COMPARE(form_->lblBufSize->text(), QStringLiteral("512"));
  }

 private:
  std::unique_ptr<JackServerProcess> server_;
  std::unique_ptr<TForm1> form_;
};

QTEST_MAIN(JackPanelTest)
#include "JackPanelTest.moc"
