// The settings panel in the window: the "ASIO panel control" button opens
// it for the initialised device only, and the values applied in one run
// reach the drivers of the next before any device is listed.
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include "AppFonts.h"
#include "BassASIO.h"
#include "DriverRegistry.h"
#include "EventLog.h"
#include "FormHarness.h"
#include "ForwardingDriver.h"
#include "ListBox.h"
#include "PanelHarness.h"
#include "SettingsDialog.h"

using namespace gui_test;
using quorvel::bassasio::SettingApplied;

namespace {

// A scripted device that writes down, in order, every call the host makes
// that matters here: values applied, the name read while listing, open.
class CallRecordingDriver final
    : public quorvel::bassasio::testing::ForwardingDriver {
 public:
  // A base class is initialised before the members, so scripted_ is not yet constructed when it is
  // passed here. The base may keep a reference to it but must not call through it until this
  // constructor has finished.
  CallRecordingDriver(std::shared_ptr<DriverScript> script,
                      std::shared_ptr<QStringList> calls)
      : ForwardingDriver(scripted_),
        scripted_(std::move(script)),
        calls_(std::move(calls)) {}

  // A const method can still append, because the constness of calls_ does not extend to the list
  // it points to.
  std::string name() const override {
    calls_->append(QStringLiteral("name"));
    return ForwardingDriver::name();
  }
  // Recorded before it is forwarded, so an open that fails shows up in the list too.
  bool open() override {
    calls_->append(QStringLiteral("open"));
    attachInner();
    return ForwardingDriver::open();
  }
  // Written down as "id=value", for example "clock=ADAT", before the script answers. A value the
  // script turns down is therefore recorded as well.
  quorvel::bassasio::SettingApplied applySetting(
      const std::string &id, const std::string &value) override {
    calls_->append(QString::fromStdString(id + "=" + value));
    return ForwardingDriver::applySetting(id, value);
  }

 private:
  quorvel::bassasio::testing::ScriptedDriver scripted_;
  // Shared with the test, which reads the list while the driver belongs to the host.
  std::shared_ptr<QStringList> calls_;
};

// Returns a discovery function that holds both shared pointers by value, so it can run long after
// this call. Each run builds a fresh driver on the same script and the same call list, so the
// calls of repeated listings add up in one list.
quorvel::bassasio::DriverDiscovery recordingDiscovery(
    std::shared_ptr<DriverScript> script, std::shared_ptr<QStringList> calls) {
  return [script, calls] {
    quorvel::bassasio::DriverList drivers;
    drivers.push_back(std::make_unique<CallRecordingDriver>(script, calls));
    return drivers;
  };
}

// Clicks the button the way a user does; whatever opens is closed again.
bool clickPanelButton(TForm1 &form,
                      const std::function<void(QDialog &)> &inspect) {
  // The result tells whether the click opened a dialog, and inspect runs while that dialog is up.
  // Tests that expect no panel check for false.
  return whileModal(
      [&] { QTest::mouseClick(form.btnAsioPanel, Qt::LeftButton); }, inspect);
}

// Finds an editor by its object name, for example "setting-gain" for the id "gain". The result is
// null when the name or the widget type does not match, and the callers pass it straight on to key
// events, so both have to be right.
template <typename Widget>
Widget *editor(const QDialog &dialog, const char *id) {
  return dialog.findChild<Widget *>(QStringLiteral("setting-") +
                                    QString::fromLatin1(id));
}

// Replaces the content as a user would. Without selectAll() the keys would land inside the old
// text; a spin box is not a QLineEdit, hence the two casts, of which one applies at most. Return
// then commits the edit, without which the panel might not yet take the value.
void typeOver(QWidget *widget, const QString &text) {
  if (auto *spin = qobject_cast<QAbstractSpinBox *>(widget)) spin->selectAll();
  if (auto *line = qobject_cast<QLineEdit *>(widget)) line->selectAll();
  QTest::keyClicks(widget, text);
  QTest::keyClick(widget, Qt::Key_Return);
}

}  // namespace

// QTest runs init() and cleanup() around each data row as well as around each plain test, so rows
// of one test do not see each other's driver defaults.
class SettingsPanelTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { registerDesignFonts(); }
  // Each test is a fresh process as far as the host's stored values go.
  void init() { quorvel::bassasio::forgetDriverDefaults(); }
  // Called after a failed test too, so a failure leaves no defaults behind for the next one.
  void cleanup() { quorvel::bassasio::forgetDriverDefaults(); }

  void buttonOpensTheDevicesSettings() {
    const IsolatedSettings config;
    // Each odd part of the name can get lost on the way to a title: the tags if it is read as rich
    // text, "&" if it is read as a shortcut mark, and "[*]" because Qt takes it as the place of
    // the modified mark and drops it unless it is escaped.
    const std::string name = "Card <b>A</b> [*] & Co";
    auto script = device(name);
    script->settings = oneSettingOfEachKind();
    // The device under test is the second one, so a panel that went by the first device instead of
    // the selected one would show the wrong title.
    FormUnderTest ui({device("Other"), script});
    clickItem(ui->lstAsioDevices, 1);
    // Counted after the selection, so that lines logged by selecting the device are not held
    // against the panel.
    const int linesBefore = shownLines(*ui->reLog).size();

    QString title;
    bool modal = false;
    int editors = 0;
    const bool opened = clickPanelButton(ui.form(), [&](QDialog &dialog) {
      // Read from the native window, because QWidget::windowTitle() returns the text as it was
      // set, with "[*]" handling not yet applied. The native title is what the user sees.
      title = dialog.windowHandle() ? dialog.windowHandle()->title()
                                    : QStringLiteral("<no window>");
      modal = dialog.isModal();
      // findChildren() searches the whole tree below the dialog, so the line edit inside the spin
      // box is found too: one combo box, one spin box and two line edits make 4.
      editors = dialog.findChildren<QComboBox *>().size() +
                dialog.findChildren<QDoubleSpinBox *>().size() +
                dialog.findChildren<QLineEdit *>().size();
    });

    QVERIFY(opened);
    QCOMPARE(title, QString::fromStdString(name));
    QVERIFY(modal);
    // clock, gain, client-name (the spin box's own line edit counts too).
    QCOMPARE(editors, 4);
    QCOMPARE(shownLines(*ui->reLog).size(), linesBefore);
    // Closed means gone, not hidden.
    QVERIFY(ui->findChildren<SettingsDialog *>().isEmpty());
  }

  void buttonOpensNothingWithoutSettingsToShow_data() {
    QTest::addColumn<QString>("situation");
    QTest::newRow("device closed by Stop") << QStringLiteral("stopped");
    QTest::newRow("device without settings") << QStringLiteral("none");
  }
  void buttonOpensNothingWithoutSettingsToShow() {
    QFETCH(QString, situation);
    const IsolatedSettings config;
    auto script = device();
    // The stopped device does have settings, so its row can pass only because the device is
    // closed. The other row keeps the device open and leaves the settings empty.
    if (situation != QStringLiteral("none"))
      script->settings = oneSettingOfEachKind();
    FormUnderTest ui({script});
    if (situation == QStringLiteral("stopped")) ui->btnStopClick();
    const int linesBefore = shownLines(*ui->reLog).size();

    const bool opened = clickPanelButton(ui.form(), [](QDialog &) {});

    QVERIFY(!opened);
    QCOMPARE(shownLines(*ui->reLog).size(), linesBefore);
    QVERIFY(ui->findChildren<SettingsDialog *>().isEmpty());
  }

  // However the panel was closed, the button opens it again.
  void buttonOpensThePanelAgainAfterEveryWayOfClosing_data() {
    // The text serves both as the name of the row and as the key the test branches on, so a
    // changed wording has to be changed in both places.
    QTest::addColumn<QString>("how");
    for (const char *how :
         {"Close button", "close box", "Escape in the focused panel",
          "Escape in the panel without focus", "Escape in the main window",
          "panel deactivated, then Escape"})
      QTest::newRow(how) << QString::fromLatin1(how);
  }
  void buttonOpensThePanelAgainAfterEveryWayOfClosing() {
    QFETCH(QString, how);
    const IsolatedSettings config;
    auto script = device();
    script->settings = oneSettingOfEachKind();
    FormUnderTest ui({script});

    // A check that fails inside the lambda returns from the lambda alone, not from the test. The
    // flag is set on the lambda's last line, so it stays false when an earlier step gave up.
    bool closedAsAsked = false;
    const bool opened = clickPanelButton(ui.form(), [&](QDialog &dialog) {
      QTRY_VERIFY(dialog.isVisible());
      if (how == QStringLiteral("Close button")) {
        auto *close = dialog.findChild<QDialogButtonBox *>()->button(
            QDialogButtonBox::Close);
        QTest::mouseClick(close, Qt::LeftButton);
      } else if (how == QStringLiteral("close box")) {
        // Closes the native window, the way a request from the window manager arrives, rather than
        // calling a method of the dialog.
        dialog.windowHandle()->close();
      } else if (how == QStringLiteral("Escape in the focused panel")) {
        QWidget *focus = dialog.focusWidget();
        // The key goes to the widget that has the focus, so an editor that swallowed Escape would
        // keep the panel open and fail this row. Without a focus widget the dialog gets the key
        // itself.
        QTest::keyClick(focus ? focus : &dialog, Qt::Key_Escape);
      } else if (how == QStringLiteral("Escape in the panel without focus")) {
        if (QWidget *focus = dialog.focusWidget()) focus->clearFocus();
        // Sent to the window and not to a widget, so Qt has to pick the receiver itself now that
        // no editor holds the focus.
        QTest::keyClick(dialog.windowHandle(), Qt::Key_Escape);
      } else if (how == QStringLiteral("Escape in the main window")) {
        QTest::keyClick(ui->windowHandle(), Qt::Key_Escape);
        // A blocked window's key does not reach the panel: closed after.
        QVERIFY(dialog.isVisible());
        // The panel is still up at this point and has to be closed here, or the click that opened
        // it would not return.
        dialog.reject();
      } else {
        ui->activateWindow();
        QTest::keyClick(dialog.windowHandle(), Qt::Key_Escape);
      }
      closedAsAsked = !dialog.isVisible();
    });
    QVERIFY(opened);
    QVERIFY(closedAsAsked);
    // Waits with the event loop running, so a dialog whose deletion was deferred has time to go.
    QTRY_VERIFY(ui->findChildren<SettingsDialog *>().isEmpty());

    QVERIFY2(clickPanelButton(ui.form(), [](QDialog &) {}),
             "the button opened nothing the second time");
    // And for another device as well.
    QVERIFY(ui->btnAsioPanel->isEnabled());
  }

  // A device can fail to open for a setting of its own (a list of PCMs
  // none of which exists): its panel still opens, so the user can mend it.
  void buttonOpensTheSettingsOfADeviceThatFailedToOpen() {
    const IsolatedSettings config;
    auto script = device("Broken");
    script->settings = oneSettingOfEachKind();
    // Set before the form is built, so that no attempt to open this device can succeed.
    script->opens = false;
    FormUnderTest ui({device("Other"), script});
    clickItem(ui->lstAsioDevices, 1);
    // The disabled input list shows that the device really failed to open; otherwise the rest
    // would merely repeat the case of a working device.
    QVERIFY(!ui->lstAsioInputs->isEnabled());
    const int linesBefore = shownLines(*ui->reLog).size();

    QString title;
    const bool opened = clickPanelButton(ui.form(), [&](QDialog &dialog) {
      title = dialog.windowTitle();
      typeOver(editor<QLineEdit>(dialog, "client-name"),
               QStringLiteral("mended"));
    });

    QVERIFY(opened);
    QCOMPARE(title, QStringLiteral("Broken"));
    // Must come before back(), which is undefined on an empty vector; a failed QVERIFY leaves the
    // test here.
    QVERIFY(!script->applied.empty());
    QCOMPARE(script->applied.back(),
             (std::pair<std::string, std::string>{"client-name", "mended"}));
    // The stored key is the driver type, a slash and the setting's id.
    QCOMPARE(config.stored(QStringLiteral("scripted/client-name")).toString(),
             QStringLiteral("mended"));
    QCOMPARE(shownLines(*ui->reLog).size(), linesBefore);
  }

  void storedValuesReachDriversBeforeTheyAreListed() {
    IsolatedSettings config;
    config.store(QStringLiteral("scripted/clock"), QStringLiteral("ADAT"));
    config.store(QStringLiteral("scripted/gain"), QStringLiteral("2.5"));
    config.store(QStringLiteral("jack/client-name"), QStringLiteral("rig"));
    auto script = device();
    script->settings = oneSettingOfEachKind();
    auto calls = std::make_shared<QStringList>();

    FormUnderTest ui(
        FormUnderTest::DevicesFrom(recordingDiscovery(script, calls)));

    QVERIFY(calls->size() >= 3);
    // The two stored values come first and the name is read after them. The device also has a
    // client-name setting, but nothing is stored for it under "scripted/", so no third value comes
    // before the name.
    QCOMPARE(calls->mid(0, 3),
             QStringList({QStringLiteral("clock=ADAT"),
                          QStringLiteral("gain=2.5"), QStringLiteral("name")}));
    // The type in the key decides who gets a value: this device has a setting with the same id,
    // yet the one stored under "jack/" must not reach it.
    QVERIFY(!calls->contains(QStringLiteral("client-name=rig")));
    // A driver type with no device listed keeps its values for later: a
    // device of that type listed afterwards takes them.
    auto later = device();
    later->type = "jack";
    // A list of its own, so that the calls of the first device cannot satisfy the check below.
    auto laterCalls = std::make_shared<QStringList>();
    quorvel::bassasio::setDriverDiscovery(
        recordingDiscovery(later, laterCalls));
    BASS_ASIO_DEVICEINFO info{};
    // Asking for device 0 makes the host list the devices with the new discovery, and that is when
    // the kept value is applied.
    QVERIFY(BASS_ASIO_GetDeviceInfo(0, &info));
    QVERIFY(laterCalls->contains(QStringLiteral("client-name=rig")));
  }

  void valuesChosenInOneRunReachTheNext() {
    const IsolatedSettings config;
    {
      // The block ends the first window and its driver before the next run starts, while config
      // outlives both and carries the values across.
      auto script = device();
      script->settings = oneSettingOfEachKind();
      FormUnderTest firstRun({script});
      const bool opened =
          clickPanelButton(firstRun.form(), [&](QDialog &dialog) {
            QTest::keyClick(editor<QComboBox>(dialog, "clock"), Qt::Key_Down);
            // The script's answer is switched between edits, so one panel goes through a value
            // that waits for the next start and then a value that is turned down.
            script->applies = SettingApplied::nextStart;
            typeOver(editor<QDoubleSpinBox>(dialog, "gain"),
                     QStringLiteral("4"));
            script->applies = SettingApplied::refused;
            typeOver(editor<QLineEdit>(dialog, "client-name"),
                     QStringLiteral("refused"));
          });
      QVERIFY(opened);
      // The clock and the gain are counted; the refused client name is not.
      QCOMPARE(script->applied.size(), size_t(2));
    }
    // The next run: a new process, a new driver for the same device.
    quorvel::bassasio::forgetDriverDefaults();
    auto script = device();
    script->settings = oneSettingOfEachKind();
    auto calls = std::make_shared<QStringList>();

    FormUnderTest nextRun(
        FormUnderTest::DevicesFrom(recordingDiscovery(script, calls)));

    QVERIFY(calls->size() >= 3);
    // The gain typed as "4" comes back as "4.0". The name follows directly after the two values,
    // so the refused client name was not stored.
    QCOMPARE(calls->mid(0, 3),
             QStringList({QStringLiteral("clock=External <i>word</i>"),
                          QStringLiteral("gain=4.0"), QStringLiteral("name")}));
    // indexOf() returns -1 for a missing entry, so this proves both that the device was opened and
    // that it happened after the values and the name.
    QVERIFY(calls->indexOf(QStringLiteral("open")) > 2);
  }
};

QTEST_MAIN(SettingsPanelTest)
#include "SettingsPanelTest.moc"
