/*
 * Walks the subkeys of the ASIO registry key twice over, for two separate answers. One pass opens
 * each subkey and keeps those whose class id parses; the other compares bare key names between the
 * 64-bit and 32-bit views. Nothing is cached, so each call reads the registry afresh, and a
 * missing root key gives an empty list.
 */
#include "AsioRegistry.h"

namespace quorvel::bassasio::asio {

namespace {

// Empty when the value is missing, not REG_SZ, or longer than 255 bytes.
std::string stringValue(HKEY key, const char *name) {
  char buffer[256] = {};
  DWORD size = sizeof buffer - 1;
  DWORD type = 0;
  if (RegQueryValueExA(key, name, nullptr, &type,
                       reinterpret_cast<BYTE *>(buffer),
                       &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    return {};
  // Registry strings may be stored without a terminator; size is at most 255 here, so this stays
  // inside the buffer.
  buffer[size < sizeof buffer ? size : sizeof buffer - 1] = '\0';
  return buffer;
}

bool readClassId(const std::string &text, CLSID &id) {
  wchar_t wide[64] = {};
  if (text.empty() || text.size() >= 64) return false;
  // The zeroed array keeps a terminator after at most 63 characters.
  for (std::size_t i = 0; i < text.size(); ++i)
    wide[i] = static_cast<unsigned char>(text[i]);
  return CLSIDFromString(wide, &id) == S_OK;
}

// The subkey names of HKLM\SOFTWARE\ASIO in one view of the registry.
std::vector<std::string> driverKeys(REGSAM view) {
  std::vector<std::string> names;
  HKEY root = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\ASIO", 0, KEY_READ | view,
                    &root) != ERROR_SUCCESS)
    return names;
  for (DWORD index = 0;; ++index) {
    char name[256] = {};
    // Reset every round: the call overwrites it with the name's length, without the terminator.
    DWORD size = sizeof name;
    if (RegEnumKeyExA(root, index, name, &size, nullptr, nullptr, nullptr,
                      nullptr) != ERROR_SUCCESS)
      break;
    names.emplace_back(name, size);
  }
  RegCloseKey(root);
  return names;
}

}  // namespace

std::vector<std::string> asioDriversFor32BitOnly() {
  const std::vector<std::string> native = driverKeys(KEY_WOW64_64KEY);
  std::vector<std::string> only;
  for (std::string &name : driverKeys(KEY_WOW64_32KEY)) {
    // Key names ignore case in the registry, so "Foo" here matches "FOO" there.
    bool alsoNative = false;
    for (const std::string &other : native)
      alsoNative = alsoNative || lstrcmpiA(other.c_str(), name.c_str()) == 0;
    if (!alsoNative) only.push_back(std::move(name));
  }
  return only;
}

std::vector<InstalledDriver> installedAsioDrivers() {
  std::vector<InstalledDriver> drivers;
  HKEY root = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\ASIO", 0, KEY_READ, &root) !=
      ERROR_SUCCESS)
    return drivers;
  for (DWORD index = 0;; ++index) {
    char name[256] = {};
    DWORD size = sizeof name;
    if (RegEnumKeyExA(root, index, name, &size, nullptr, nullptr, nullptr,
                      nullptr) != ERROR_SUCCESS)
      break;
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, name, 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
    InstalledDriver driver;
    driver.name = name;
    driver.description = stringValue(key, "Description");
    // An empty or malformed class id drops the driver, while a missing description does not.
    if (readClassId(stringValue(key, "CLSID"), driver.classId))
      drivers.push_back(driver);
    RegCloseKey(key);
  }
  RegCloseKey(root);
  return drivers;
}

}  // namespace quorvel::bassasio::asio
