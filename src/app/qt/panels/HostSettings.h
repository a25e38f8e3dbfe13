// The current device's settings as the ASIO host describes them, read into
// Qt types. Ids, values and choices stay the host's 8-bit text, so a value
// goes back to the driver byte for byte.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

struct HostSetting {
  enum class Kind { choice, number, text, figure };
  QByteArray id;
  QString label;
  Kind kind = Kind::figure;
  QByteArray value;
  QList<QByteArray> choices;
  double minimum = 0, maximum = 0, step = 0;
};

// Setting `index` of the current device (its choices only when asked for:
// the refresh of live figures needs none); nothing past the last one or
// without a device.
std::optional<HostSetting> readSetting(int index, bool withChoices = false);
// Every setting of the current device, with its choices.
QList<HostSetting> readSettings();

enum class SettingOutcome { refused, now, nextStart, nextLaunch };
SettingOutcome applySetting(const QByteArray &id, const QByteArray &value);
