// What the settings panel's tests share: a settings file of the test's
// own, a device with one setting of each kind, and a way to work a modal
// dialog without blocking the test.
#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <functional>
#include <vector>

#include "Driver.h"

class QDialog;

namespace gui_test {

// Points the application's QSettings at a fresh folder of its own for as
// long as it lives, under the names the application uses.
class IsolatedSettings {
 public:
  IsolatedSettings();
  ~IsolatedSettings();
  // The stored value of `key` ("group/id"), or an invalid variant.
  QVariant stored(const QString &key) const;
  void store(const QString &key, const QString &value);

 private:
  QTemporaryDir folder_;
};

// clock (choice), gain (number), client-name (text), xruns (figure), in
// that order.
std::vector<quorvel::bassasio::Setting> oneSettingOfEachKind();

// Runs `trigger`, and if it opens a modal dialog, hands that dialog to
// `inspect` from inside its event loop and then closes it. Returns whether
// a modal dialog opened.
bool whileModal(const std::function<void()> &trigger,
                const std::function<void(QDialog &)> &inspect);

}  // namespace gui_test
