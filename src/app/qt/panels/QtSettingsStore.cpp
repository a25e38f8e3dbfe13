/*
 * Converts between the byte strings of StoredSetting and the QStrings that QSettings holds. load
 * walks the top-level groups and their direct keys, save writes one entry, and rememberSetting
 * feeds save from QByteArrays. Each call opens its own QSettings, so the object itself carries no
 * state.
 */
#include "QtSettingsStore.h"

#include <QSettings>
#include <QString>

using quorvel::window::StoredSetting;

std::vector<StoredSetting> QtSettingsStore::load() const {
  QSettings settings;
  std::vector<StoredSetting> stored;
  for (const QString &type : settings.childGroups()) {
    settings.beginGroup(type);
    for (const QString &id : settings.childKeys())
      stored.push_back(
          {type.toLatin1().toStdString(), id.toLatin1().toStdString(),
           settings.value(id).toString().toLocal8Bit().toStdString()});
    // childKeys and value work relative to the open group; left open, it would make the next
    // beginGroup nest inside it.
    settings.endGroup();
  }
  return stored;
}

void QtSettingsStore::save(const StoredSetting &setting) {
  QSettings settings;
  settings.beginGroup(QString::fromStdString(setting.driverType));
  settings.setValue(QString::fromStdString(setting.id),
                    QString::fromLocal8Bit(setting.value.data(),
                                           qsizetype(setting.value.size())));
  settings.endGroup();
}

void rememberSetting(const QByteArray &driverType, const QByteArray &id,
                     const QByteArray &value) {
  QtSettingsStore().save(
      {driverType.toStdString(), id.toStdString(), value.toStdString()});
}
