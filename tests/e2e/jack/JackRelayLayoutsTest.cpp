// The window relays every sample whatever the server's layout and size: a
// lone capture or playback port (the default selection sits on the
// device's last channel), a period far longer than half a second, and a
// buffer size the server changes while the relay runs.
#include <jack/jack.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <memory>
#include <vector>

#include "BASS.h"
#include "Colours.h"
#include "DriverRegistry.h"
#include "FormHarness.h"
#include "JackServerProcess.h"
#include "JackTestClients.h"
#include "ListBox.h"
#include "fmMain.h"

using quorvel::testing::countingSignal;
using quorvel::testing::JackServerOptions;
using quorvel::testing::JackServerProcess;
using quorvel::testing::Recorder;
using quorvel::testing::SignalFeeder;

namespace {

struct Layout {
  JackServerOptions server;
  // Which feeder channel each of Quorvel's outputs must carry.
  std::vector<int> expectedSources;
  int resizeTo = 0;  // a size the server switches to mid-recording, or 0
};

// The recording from the relay's first sound on must equal the reference
// frame for frame. Allowed to differ: cycles the loaded machine missed
// (xruns), and the one cycle in which the size changes.
void expectContinuous(const std::vector<float> &relayed,
                      const std::vector<float> &reference, long allowed) {
  const auto first = std::find_if(relayed.begin(), relayed.end(),
                                  [](float s) { return s != 0.f; });
  const auto start = std::size_t(first - relayed.begin());
  QVERIFY2(start < relayed.size() / 2, "the relay stayed silent");
  long mismatches = 0;
  std::size_t firstMismatch = 0;
  for (std::size_t i = start; i < relayed.size(); ++i)
    if (relayed[i] != reference[i] && mismatches++ == 0) firstMismatch = i;
  QVERIFY2(mismatches <= allowed,
           qPrintable(QStringLiteral("%1 frames differ (allowed %2), the "
                                     "first at %3: %4 instead of %5")
                          .arg(mismatches)
                          .arg(allowed)
                          .arg(firstMismatch)
                          .arg(relayed[firstMismatch])
                          .arg(reference[firstMismatch])));
}

}  // namespace

Q_DECLARE_METATYPE(Layout)

class JackRelayLayoutsTest : public QObject {
  Q_OBJECT

 private slots:
  void everyOutputCarriesTheInputContinuously_data() {
    QTest::addColumn<Layout>("layout");
    // Input and output 0 are selected, as the window selects them at first.
    QTest::newRow("one capture port: mono input on both outputs")
        << Layout{{48000, 256, 1, 2}, {0, 0}};
    QTest::newRow("one playback port: the left channel")
        << Layout{{48000, 256, 2, 1}, {0}};
    QTest::newRow("8000 Hz with 8192-frame periods")
        << Layout{{8000, 8192, 2, 2}, {0, 1}};
    QTest::newRow("buffer size shrinks while relaying")
        << Layout{{48000, 256, 2, 2}, {0, 1}, 128};
    QTest::newRow("buffer size grows while relaying")
        << Layout{{48000, 256, 2, 2}, {0, 1}, 1024};
  }

  void everyOutputCarriesTheInputContinuously() {
    QFETCH(Layout, layout);
    JackServerProcess server(layout.server);
    QVERIFY(server.ready());
    quorvel::bassasio::setDriverDiscovery({});  // lists this server afresh
    auto form = std::make_unique<TForm1>();
    // A long-period server takes longer to open than the window waits
    // for: the window answers meanwhile and fills its lists once it opens.
    QTRY_COMPARE_WITH_TIMEOUT(form->lstAsioInputs->selectedIndex(), 0, 10000);
    QCOMPARE(form->lstAsioOutputs->selectedIndex(), 0);
    QTest::mouseClick(form->btnStart, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(gui_test::lampCode(*form), QStringLiteral("lll"),
                              10000);

    const int inputs = layout.server.captures;
    const int outputs = int(layout.expectedSources.size());
    // Six periods at least, and at least a second.
    const std::size_t frames =
        std::size_t(std::max(6 * layout.server.period, layout.server.rate));
    SignalFeeder feeder(inputs, countingSignal);
    Recorder recorder(2 * outputs, frames);  // relayed, then reference
    QVERIFY(feeder.activate());
    QVERIFY(recorder.activate());
    for (int c = 0; c < inputs; ++c)
      QVERIFY(feeder.connect(feeder.output(c),
                             "Quorvel:in_" + std::to_string(c + 1)));
    for (int o = 0; o < outputs; ++o) {
      QVERIFY(feeder.connect("Quorvel:out_" + std::to_string(o + 1),
                             recorder.input(o)));
      QVERIFY(feeder.connect(feeder.output(layout.expectedSources[o]),
                             recorder.input(outputs + o)));
    }
    recorder.record();
    long allowed = 0;
    if (layout.resizeTo > 0) {
      QTRY_VERIFY(recorder.cyclesSeen() > 20);
      QCOMPARE(jack_set_buffer_size(recorder.handle(),
                                    jack_nframes_t(layout.resizeTo)),
               0);
      allowed = std::max(layout.resizeTo, layout.server.period);
    }
    QVERIFY(recorder.waitUntilFull());
    if (layout.resizeTo > 0)
      QCOMPARE(int(recorder.lastCycleFrames()), layout.resizeTo);
    allowed +=
        recorder.xruns() * std::max(layout.resizeTo, layout.server.period);
    for (int o = 0; o < outputs; ++o) {
      expectContinuous(recorder.samples(o), recorder.samples(outputs + o),
                       allowed);
      if (QTest::currentTestFailed()) return;
    }
    // The relay went on under lime lamps, and the labels show the size it
    // runs at now.
    QCOMPARE(gui_test::lampCode(*form), QStringLiteral("lll"));
    if (layout.resizeTo > 0)
      QTRY_COMPARE(form->lblBufSize->text(), QString::number(layout.resizeTo));
    form.reset();  // its Stop sequence closes the device
    BASS_Free();
  }
};

QTEST_MAIN(JackRelayLayoutsTest)
#include "JackRelayLayoutsTest.moc"
