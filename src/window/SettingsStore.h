// The one state Quorvel keeps between runs: the driver settings the user
// applied, a value per driver type and setting id, as the host's text. Qt's
// QSettings keeps them on Linux; the registry or an ini file on Windows.
#pragma once

#include <string>
#include <vector>

namespace quorvel::window {

struct StoredSetting {
  std::string driverType;  // "virtual", "jack", ...
  std::string id;
  std::string value;
};

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  virtual std::vector<StoredSetting> load() const = 0;
  virtual void save(const StoredSetting &setting) = 0;
};

// Hands every stored value to the ASIO host, which applies them to the
// devices it lists; call before the first device is listed. Returns how
// many the host took.
int handStoredSettingsToHost(const SettingsStore &store);

}  // namespace quorvel::window
