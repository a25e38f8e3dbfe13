// Loads the system's font configuration on a thread of its own while the
// program goes on starting up. The first font Qt resolves needs it, and
// reading it (every configuration file parsed, the caches mapped) takes
// milliseconds that would otherwise fall on the main thread just before
// the window is built. Qt asks for the same configuration later and finds
// it loaded. Without fontconfig (Windows) it does nothing.
#pragma once

#include <thread>

class FontConfigurationLoad {
 public:
  FontConfigurationLoad();
  ~FontConfigurationLoad() { wait(); }
  FontConfigurationLoad(const FontConfigurationLoad &) = delete;
  FontConfigurationLoad &operator=(const FontConfigurationLoad &) = delete;

  // Until the configuration is loaded; at once if it is, or if no thread
  // could be started (Qt then loads it itself).
  void wait();

 private:
  std::thread thread_;
};
