/*
 * Stores applied values in QSettings and hands stored ones to the host as driver defaults.
 * rememberSetting writes one value under its driver type and id; handStoredSettingsToHost walks
 * those groups and counts the values the host took.
 */
#include "SettingsStore.h"

#include <QSettings>
#include <QString>

#include "BassASIO.h"

void rememberSetting(const QByteArray &driverType, const QByteArray &id,
                     const QByteArray &value) {
  QSettings settings;
  settings.beginGroup(QString::fromLatin1(driverType));
  settings.setValue(QString::fromLatin1(id), QString::fromLocal8Bit(value));
  settings.endGroup();
}

int handStoredSettingsToHost() {
  QSettings settings;
  int handedOver = 0;
  for (const QString &type : settings.childGroups()) {
    settings.beginGroup(type);
    for (const QString &id : settings.childKeys()) {
      const QByteArray value = settings.value(id).toString().toLocal8Bit();
      // A value the host turns down is merely not counted; it stays stored and the walk goes on.
      if (BASS_ASIO_SetDriverDefault(type.toLatin1().constData(),
                                     id.toLatin1().constData(),
                                     value.constData()))
        ++handedOver;
    }
    settings.endGroup();
  }
  return handedOver;
}
