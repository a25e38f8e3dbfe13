// The ALSA panel in the window, on the rig's FLOAT_LE-only PCM: a period
// chosen while relaying says it waits for the next Start and logs nothing
// until then; a format the device does not take is refused, not quietly
// replaced at the Start.
#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "AlsaRig.h"
#include "BASS.h"
#include "BassASIO.h"
#include "DriverRegistry.h"
#include "EventLog.h"
#include "FormHarness.h"
#include "ListBox.h"
#include "PanelHarness.h"
#include "ProcessEnvironment.h"
#include "SettingsDialog.h"
#include "fmMain.h"

using namespace quorvel::testing;

namespace {

// Must equal the list's text exactly: "ALSA: " followed by the hint description that the rig's
// configuration gives rig_hw.
constexpr const char *kFloatOnlyDevice = "ALSA: Quorvel rig: loop pair 1-2";

// Notes are found by object name, "note-" plus the setting's id. A missing label gives a text that
// no real note equals, so the caller's comparison fails readably instead of dereferencing null.
QString noteOf(const QDialog &dialog, const char *id) {
  auto *label =
      dialog.findChild<QLabel *>(QStringLiteral("note-") + QLatin1String(id));
  return label ? label->text() : QStringLiteral("<no note>");
}

int logLineCount(const TForm1 &form) {
  return int(gui_test::shownLines(*form.reLog).size());
}

}  // namespace

class AlsaPanelTest : public QObject {
  Q_OBJECT

 private slots:
  // The order matters: the server and its loop run before anything opens the PCM, the variable is
  // set before discovery reads it, and the settings are isolated before the form is built.
  void init() {
    rig_ = std::make_unique<AlsaRig>();
    QVERIFY(rig_->ready());
    quorvel::testing::setEnvironment("QUORVEL_ALSA_PCMS", "rig_hw");
    quorvel::bassasio::setDriverDiscovery({});  // lists the devices afresh
    config_ = std::make_unique<gui_test::IsolatedSettings>();
    form_ = std::make_unique<TForm1>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    int row = -1;
    for (int r = 0; r < form_->lstAsioDevices->count(); ++r)
      if (form_->lstAsioDevices->item(r)->text() ==
          QLatin1String(kFloatOnlyDevice))
        row = r;
    QVERIFY(row >= 0);
    gui_test::clickItem(form_->lstAsioDevices, row);
  }

  // The form goes first because its device still needs the running server and the isolated
  // settings.
  void cleanup() {
    form_.reset();  // its Stop sequence closes the device
    BASS_Free();
    config_.reset();
    rig_.reset();
    quorvel::testing::clearEnvironment("QUORVEL_ALSA_PCMS");
    // The panel keeps what a driver accepted, so a period of 512 left here could reach the next
    // test, which counts on 256.
    quorvel::bassasio::forgetDriverDefaults();
  }

  void aPeriodChosenWhileRelayingWaitsForTheNextStart() {
    QVERIFY(gui_test::startOnFirstChannels(*form_));
    QCOMPARE(form_->lblBufSize->text(), QStringLiteral("256"));
    const int linesBefore = logLineCount(*form_);

    QString note;
    // The click opens the dialog and the second function works inside it. Its early returns leave
    // `note` empty, so a missing widget shows up as a failed comparison below.
    QVERIFY(gui_test::whileModal(
        [&] { QTest::mouseClick(form_->btnAsioPanel, Qt::LeftButton); },
        [&](QDialog &dialog) {
          auto *period = dialog.findChild<QDoubleSpinBox *>(
              QStringLiteral("setting-period"));
          if (!period) return;
          // Typing then replaces the old value; without the selection the digits would be inserted
          // beside it.
          period->selectAll();
          QTest::keyClicks(period, QStringLiteral("512"));
          QTest::keyClick(period, Qt::Key_Return);
          note = noteOf(dialog, "period");
        }));
    QCOMPARE(note, SettingsDialog::nextStartNote());
    // Without this wait the line count would be compared before a late log line could appear, and
    // would prove nothing.
    QTest::qWait(300);  // news of the change reaches the window
    QCOMPARE(logLineCount(*form_), linesBefore);
    QCOMPARE(form_->lblBufSize->text(), QStringLiteral("256"));

    QTest::mouseClick(form_->btnStop, Qt::LeftButton);
    QVERIFY(gui_test::startOnFirstChannels(*form_));
    QCOMPARE(form_->lblBufSize->text(), QStringLiteral("512"));
    BASS_ASIO_STATUS status{};
    // Asks the host too, so the label alone does not vouch for the new period.
    QVERIFY(BASS_ASIO_GetStatus(&status));
    QCOMPARE(status.frames, DWORD(512));
  }

  void aFormatTheDeviceDoesNotTakeIsRefused() {
    QString note, shown;
    QVERIFY(gui_test::whileModal(
        [&] { QTest::mouseClick(form_->btnAsioPanel, Qt::LeftButton); },
        [&](QDialog &dialog) {
          auto *format =
              dialog.findChild<QComboBox *>(QStringLiteral("setting-format"));
          if (!format) return;
          const int s16 = format->findText(QStringLiteral("S16_LE"));
          if (s16 < 0) return;
          // Picked from the open list, as with the mouse.
          format->showPopup();
          QAbstractItemView *list = format->view();
          const QModelIndex item = list->model()->index(s16, 0);
          // Item views take mouse events on their viewport, and visualRect is in its coordinates.
          QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                            list->visualRect(item).center());
          // On a timeout this leaves only the lambda; the comparisons below then fail on empty
          // strings.
          QTRY_VERIFY(!list->isVisible());
          note = noteOf(dialog, "format");
          shown = format->currentText();
        }));
    QCOMPARE(note, SettingsDialog::refusedNote());
    QCOMPARE(shown, QStringLiteral("auto"));
  }

 private:
  std::unique_ptr<AlsaRig> rig_;
  std::unique_ptr<gui_test::IsolatedSettings> config_;
  std::unique_ptr<TForm1> form_;
};

QTEST_MAIN(AlsaPanelTest)
#include "AlsaPanelTest.moc"
