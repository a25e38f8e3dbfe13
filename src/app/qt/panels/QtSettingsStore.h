// The settings values the user chose, kept between runs in the
// application's QSettings: a group per driver type (the host's device
// info names it), a key per setting id, the value as the host's text.
#pragma once

#include <QByteArray>

#include "SettingsStore.h"

class QtSettingsStore : public quorvel::window::SettingsStore {
 public:
  std::vector<quorvel::window::StoredSetting> load() const override;
  void save(const quorvel::window::StoredSetting &setting) override;
};

// Keeps one value the user applied in the panel.
void rememberSetting(const QByteArray &driverType, const QByteArray &id,
                     const QByteArray &value);
