/*
 * Redirects QSettings to a temporary folder, supplies sample driver settings and drives modal
 * dialogs from a timer. Settings are reached through a new QSettings object on each call, because
 * setPath does not affect objects that already exist.
 */
#include "PanelHarness.h"

#include <QApplication>
#include <QDialog>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

namespace gui_test {

IsolatedSettings::IsolatedSettings() {
  QCoreApplication::setOrganizationName(QStringLiteral("Quorvel"));
  QCoreApplication::setApplicationName(QStringLiteral("Quorvel"));
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                     folder_.path());
}

IsolatedSettings::~IsolatedSettings() {
  // Back to Qt's test location, never the user's own.
  QStandardPaths::setTestModeEnabled(true);
  QSettings::setPath(
      QSettings::NativeFormat, QSettings::UserScope,
      QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

QVariant IsolatedSettings::stored(const QString &key) const {
  return QSettings().value(key);
}

void IsolatedSettings::store(const QString &key, const QString &value) {
  QSettings().setValue(key, value);
}

std::vector<quorvel::bassasio::Setting> oneSettingOfEachKind() {
  using Kind = quorvel::bassasio::Setting::Kind;
  return {
      {"clock",
       "Clock <b>source</b>",
       Kind::choice,
       "Internal",
       {"Internal", "External <i>word</i>", "ADAT"},
       0,
       0,
       0},
      {"gain", "Input gain", Kind::number, "-3.5", {}, -12, 12, 0.5},
      {"client-name", "Client name", Kind::text, "quorvel", {}, 0, 0, 0},
      {"xruns", "Xruns since Start", Kind::figure, "0", {}, 0, 0, 0},
  };
}

// The timer must run before the trigger, which blocks while a dialog executes its own event loop.
// Each tick looks for an active modal QDialog. The first one found is inspected and rejected, so
// that its loop ends and the trigger returns. Polling has stopped by then, so a second dialog
// would stay open.
bool whileModal(const std::function<void()> &trigger,
                const std::function<void(QDialog &)> &inspect) {
  bool opened = false;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    if (!dialog) return;
    poll.stop();
    opened = true;
    inspect(*dialog);
    dialog->reject();
  });
  poll.start();
  trigger();
  return opened;
}

}  // namespace gui_test
