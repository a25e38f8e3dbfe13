#include "FontConfigurationLoad.h"

#include <system_error>

#ifdef QUORVEL_HAS_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

FontConfigurationLoad::FontConfigurationLoad() {
#ifdef QUORVEL_HAS_FONTCONFIG
  try {
    // fontconfig makes the loaded configuration current atomically: a
    // caller racing this one loads its own and one of the two is dropped.
    thread_ = std::thread([] { FcInit(); });
  } catch (const std::system_error &) {
  }
#endif
}

void FontConfigurationLoad::wait() {
  if (thread_.joinable()) thread_.join();
}
