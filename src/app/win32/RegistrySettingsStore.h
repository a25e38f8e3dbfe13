// The driver settings the user applied, per user in the registry:
// HKCU\Software\Quorvel\Settings\<driver type>, a string value per setting.
#pragma once

#include <windows.h>

#include <string>

#include "SettingsStore.h"

namespace quorvel::win32 {

class RegistrySettingsStore final : public window::SettingsStore {
 public:
  // `key` below HKEY_CURRENT_USER; tests name one of their own.
  explicit RegistrySettingsStore(
      std::wstring key = L"Software\\Quorvel\\Settings");

  std::vector<window::StoredSetting> load() const override;
  // A value the registry refuses is kept by the driver for this run only.
  void save(const window::StoredSetting &setting) override;

 private:
  std::wstring key_;
};

}  // namespace quorvel::win32
