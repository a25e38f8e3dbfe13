/*
 * Offers each loaded setting to the host in the store's order; a refused one goes uncounted and
 * the rest still follow.
 */
#include "SettingsStore.h"

#include "BassASIO.h"

namespace quorvel::window {

int handStoredSettingsToHost(const SettingsStore &store) {
  int handedOver = 0;
  for (const StoredSetting &setting : store.load())
    if (BASS_ASIO_SetDriverDefault(setting.driverType.c_str(),
                                   setting.id.c_str(), setting.value.c_str()))
      ++handedOver;
  return handedOver;
}

}  // namespace quorvel::window
