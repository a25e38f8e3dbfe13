/*
 * Replaces the message handlers of alsa-lib and libjack with functions that do nothing. Both
 * settings are process-wide, and call_once keeps each from being made twice, also when threads
 * race.
 */
#include "AlsaQuiet.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include <mutex>

namespace quorvel::bassasio::alsa {

namespace {

void ignoreAlsaMessage(const char *, int, const char *, int, const char *,
                       ...) {}
void ignoreJackMessage(const char *) {}

using JackMessageSetter = void (*)(void (*)(const char *));

}  // namespace

void silenceAlsaMessages() {
  static std::once_flag once;
  std::call_once(once, [] { snd_lib_error_set_handler(ignoreAlsaMessage); });
}

void silencePluginMessages() {
  silenceAlsaMessages();
  // A flag of its own, because silenceAlsaMessages may have run earlier without touching libjack.
  static std::once_flag once;
  std::call_once(once, [] {
    // Kept loaded for the life of the process, as the plug-in's own
    // reference would keep it.
    void *jack = dlopen("libjack.so.0", RTLD_NOW | RTLD_GLOBAL);
    if (jack == nullptr) return;
    for (const char *setter :
         {"jack_set_error_function", "jack_set_info_function"}) {
      // Looked up by name, so an absent setter is skipped.
      auto set = reinterpret_cast<JackMessageSetter>(dlsym(jack, setter));
      if (set != nullptr) set(ignoreJackMessage);
    }
  });
}

}  // namespace quorvel::bassasio::alsa
