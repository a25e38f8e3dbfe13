/*
 * Keeps settings as registry text, one subkey per driver type and one string value per setting id.
 * load walks the subkeys and has loadType collect each one's values; save writes a single value,
 * creating the keys it needs. A key that cannot be opened gives no settings, and a failed save is
 * silent.
 */
#include "RegistrySettingsStore.h"

#include "WideText.h"

namespace quorvel::win32 {

namespace {

// The values of one driver type's key, as text.
void loadType(HKEY types, const std::wstring &type,
              std::vector<window::StoredSetting> &settings) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(types, type.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return;
  for (DWORD index = 0;; ++index) {
    wchar_t name[256];
    // Both sizes are set anew each round, because the call overwrites them with the lengths it
    // found.
    DWORD nameSize = DWORD(std::size(name));
    wchar_t value[1024];
    // One character is held back, so up to 2046 bytes are read; a longer value fails the call and
    // is skipped below.
    DWORD valueSize = sizeof value - sizeof(wchar_t);
    DWORD kind = 0;
    const LONG status =
        RegEnumValueW(key, index, name, &nameSize, nullptr, &kind,
                      reinterpret_cast<BYTE *>(value), &valueSize);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS || kind != REG_SZ) continue;
    // The size counts any stored terminator: "48" saved here takes 6 bytes, giving three
    // characters, and the loop below drops the null.
    std::wstring text(value, valueSize / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    settings.push_back(
        {narrow(type), narrow(std::wstring(name, nameSize)), narrow(text)});
  }
  RegCloseKey(key);
}

}  // namespace

RegistrySettingsStore::RegistrySettingsStore(std::wstring key)
    : key_(std::move(key)) {}

std::vector<window::StoredSetting> RegistrySettingsStore::load() const {
  std::vector<window::StoredSetting> settings;
  HKEY types = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key_.c_str(), 0, KEY_READ, &types) !=
      ERROR_SUCCESS)
    return settings;
  for (DWORD index = 0;; ++index) {
    wchar_t type[256];
    DWORD size = DWORD(std::size(type));
    if (RegEnumKeyExW(types, index, type, &size, nullptr, nullptr, nullptr,
                      nullptr) != ERROR_SUCCESS)
      break;
    loadType(types, std::wstring(type, size), settings);
  }
  RegCloseKey(types);
  return settings;
}

void RegistrySettingsStore::save(const window::StoredSetting &setting) {
  // An empty id would address the key's default value, and an empty type names no subkey for load
  // to find.
  if (setting.driverType.empty() || setting.id.empty()) return;
  const std::wstring path = key_ + L"\\" + widen(setting.driverType);
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0,
                      KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return;
  const std::wstring value = widen(setting.value);
  // The size is in bytes and includes the terminator, as REG_SZ expects.
  RegSetValueExW(key, widen(setting.id).c_str(), 0, REG_SZ,
                 reinterpret_cast<const BYTE *>(value.c_str()),
                 DWORD((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

}  // namespace quorvel::win32
