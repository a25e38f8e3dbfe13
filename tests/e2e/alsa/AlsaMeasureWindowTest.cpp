// The window measuring the round trip of a real ALSA PCM: the rig's PCM over
// alsa-lib's jack plug-in, looped back by the rig's client 37 frames late.
// The figure is what the driver reports and the loop beside it (a start
// skewed by whole server periods, as the plug-in starts capture and
// playback one after the other, adds them), and alsa_delay reads the same
// PCM in the same run.
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>

#include "AlsaRig.h"
#include "BASS.h"
#include "Colours.h"
#include "DriverRegistry.h"
#include "EventLog.h"
#include "FormHarness.h"
#include "ListBox.h"
#include "PeerFigure.h"
#include "ProcessEnvironment.h"
#include "fmMain.h"

using namespace quorvel::testing;

namespace {

constexpr const char *kLoopDevice = "ALSA: Quorvel rig: loop pair 1-2";
constexpr int kMeasureMs = 15000;

int rowOf(ListBox *list, const QString &text) {
  for (int row = 0; row < list->count(); ++row)
    if (list->item(row)->text() == text) return row;
  return -1;
}

// Whole server periods off: 0 for a start that was not skewed.
double periodsOff(double extra) { return (extra - kLoopDelay) / kRigPeriod; }

// alsa_delay's figure for the PCM at `frames` × `periods`, input and output
// 1 (channel 0).
std::optional<double> alsaDelayFigure(int frames, int periods) {
  return peerFigure(
      QStringLiteral("alsa_delay"),
      {QStringLiteral("rig_hw"), QStringLiteral("rig_hw"),
       QString::number(kRigRate), QString::number(frames),
       QString::number(periods), QStringLiteral("1"), QStringLiteral("1")},
      QRegularExpression(QStringLiteral("([0-9]+\\.[0-9]+) frames")));
}

}  // namespace

class AlsaMeasureWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    rig_ = std::make_unique<AlsaRig>();
    QVERIFY(rig_->ready());
    quorvel::testing::setEnvironment("QUORVEL_ALSA_PCMS", "rig_hw");
    quorvel::bassasio::setDriverDiscovery({});  // lists the devices afresh
    form_ = std::make_unique<TForm1>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
  }

  void cleanup() {
    form_.reset();
    BASS_Free();
    rig_.reset();
    quorvel::testing::clearEnvironment("QUORVEL_ALSA_PCMS");
  }

  void measuresTheLoopBesideTheReportedLatency() {
    const int row =
        rowOf(form_->lstAsioDevices, QString::fromUtf8(kLoopDevice));
    QVERIFY(row >= 0);
    gui_test::clickItem(form_->lstAsioDevices, row);
    form_->lstAsioInputs->selectIndex(0);
    form_->lstAsioOutputs->selectIndex(0);

    QTest::mouseClick(form_->btnMeasure, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(form_->btnMeasure->text(),
                              QStringLiteral("Measure"), kMeasureMs);

    const gui_test::LogLine result = gui_test::shownLines(*form_->reLog).last();
    QCOMPARE(result.colour, clYellow);
    const QRegularExpression shape(QStringLiteral(
        "^\\. Round trip at (\\d+) frames : ([0-9.]+) ms \\(([0-9.]+) "
        "frames\\), reported ([0-9.]+) ms \\((\\d+) frames\\), extra "
        "([-+0-9.]+) frames \\(([-+0-9.]+) ms\\), polarity normal$"));
    const QRegularExpressionMatch match = shape.match(result.text);
    QVERIFY2(match.hasMatch(), qPrintable(result.text));
    QCOMPARE(match.captured(1).toInt(), kRigPeriod);
    const double measured = match.captured(3).toDouble();
    const int reported = match.captured(5).toInt();
    const double extra = match.captured(6).toDouble();
    QVERIFY(std::abs(extra - (measured - reported)) < 0.0015);
    // What the driver cannot know of: the loop's 37 frames, and whole
    // periods where the plug-in's start was skewed.
    const double periods = periodsOff(extra);
    QVERIFY2(std::abs(periods - std::round(periods)) * kRigPeriod < 0.002,
             qPrintable(result.text));
    qInfo("the window: %.3f frames, reported %d", measured, reported);

    // The peer on the same PCM, with the window's device released.
    const std::optional<double> peer = alsaDelayFigure(kRigPeriod, 2);
    QVERIFY2(peer.has_value(), "alsa_delay gave no figure");
    qInfo("alsa_delay: %.3f frames", *peer);
    const double peerPeriods = (*peer - measured) / kRigPeriod;
    QVERIFY2(
        std::abs(peerPeriods - std::round(peerPeriods)) * kRigPeriod < 0.01,
        qPrintable(QString::number(*peer)));
  }

 private:
  std::unique_ptr<AlsaRig> rig_;
  std::unique_ptr<TForm1> form_;
};

QTEST_MAIN(AlsaMeasureWindowTest)
#include "AlsaMeasureWindowTest.moc"
