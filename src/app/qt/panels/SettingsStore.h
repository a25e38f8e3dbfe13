// The settings values the user chose, kept between runs in the
// application's QSettings: a group per driver type (the host's device
// info names it), a key per setting id, the value as the host's text.
#pragma once

#include <QByteArray>

void rememberSetting(const QByteArray &driverType, const QByteArray &id,
                     const QByteArray &value);

// Hands every stored value to the ASIO host, which applies them to the
// devices it lists; call before the first device is listed. Returns how
// many it handed over.
int handStoredSettingsToHost();
