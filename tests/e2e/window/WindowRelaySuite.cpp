/*
 * Runs the relay tests through a window and a server rig that are built anew for each test, so a
 * server killed in one cannot affect the next. A slot drives the window by its buttons, leaves
 * backend work to the rig, and reads the outcome from the lamps and the log. The rig must exist
 * before the window and outlive it.
 */
#include "WindowRelaySuite.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <utility>

#include "BASS.h"
#include "BassASIO.h"
#include "Colours.h"
#include "DriverRegistry.h"
#include "EventLog.h"
#include "FormHarness.h"
#include "fmMain.h"

namespace quorvel::testing {
namespace {

// Counts by colour, not by text, so an unexpected error line shows up in the count too.
long redLines(const TForm1 &form) {
  const auto lines = gui_test::shownLines(*form.reLog);
  return long(std::count_if(lines.begin(), lines.end(), [](const auto &line) {
    return line.colour == clRed;
  }));
}

}  // namespace

WindowRelaySuite::WindowRelaySuite(RigMaker makeRig)
    : makeRig_(std::move(makeRig)) {}

WindowRelaySuite::~WindowRelaySuite() = default;

void WindowRelaySuite::init() {
  rig_ = makeRig_();
  QVERIFY2(rig_->failure().isEmpty(), qPrintable(rig_->failure()));
  quorvel::bassasio::setDriverDiscovery({});  // lists the devices afresh
  form_ = std::make_unique<TForm1>();
  form_->show();
  QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
}

void WindowRelaySuite::cleanup() {
  // Teardown runs from the clients inwards: the window still needs the server while it closes the
  // device, so the rig goes last.
  if (rig_) rig_->dropClients();
  form_.reset();  // its Stop sequence closes the device
  BASS_Free();
  rig_.reset();
}

void WindowRelaySuite::relaysSampleForSample() {
  rig_->startRelay(*form_);
  // A failed QVERIFY in the rig returns only from the rig's own method, so the slot has to stop
  // itself.
  if (QTest::currentTestFailed()) return;
  rig_->checkRelaysSampleForSample(*form_);
}

void WindowRelaySuite::serverKilledMidRelayThenStopAndStart() {
  rig_->startRelay(*form_);
  if (QTest::currentTestFailed()) return;
  rig_->waitUntilRelaying(*form_);
  if (QTest::currentTestFailed()) return;
  const WindowRelayRig::Death death = rig_->death();

  QElapsedTimer sinceKill;
  rig_->killServer();
  // Starts once the kill has returned, so the time spent killing is not counted.
  sinceKill.start();
  // The window tells by itself, in time, and once.
  QTRY_COMPARE_WITH_TIMEOUT(gui_test::lampCode(*form_), QStringLiteral("llr"),
                            death.withinMs);
  QVERIFY(sinceKill.elapsed() < death.withinMs);
  QVERIFY(gui_test::logHas(*form_, death.stoppedLine, clRed));
  // Leaves time for a repeated report to arrive before the red lines are counted.
  QTest::qWait(300);
  QCOMPARE(redLines(*form_), 1);

  rig_->dropClientsBeforeStop();
  QTest::mouseClick(form_->btnStop, Qt::LeftButton);
  QVERIFY(gui_test::logHas(*form_, QStringLiteral(". BASS closed."), clLime));
  QCOMPARE(gui_test::lampCode(*form_), QStringLiteral("sss"));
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

}  // namespace quorvel::testing
