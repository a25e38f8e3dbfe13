/*
 * Finds the plot module from the running program's own path, loads it and looks up its entry
 * function. The outcome, good or bad, is kept in a static, so later calls neither retry nor load
 * again.
 */
#include "PlotModuleLoader.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

namespace quorvel::probe {

namespace {

// The folder the running program lies in, links resolved.
std::string programFolder() {
  char resolved[PATH_MAX];
  if (::realpath("/proc/self/exe", resolved) == nullptr) return ".";
  std::string path(resolved);
  const std::size_t slash = path.rfind('/');
  // A program directly under the root gives an empty folder here, and load() still builds an
  // absolute path from it by adding the slash.
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

struct Loaded {
  EncodePlotEntry entry = nullptr;
  std::string failure;
};

// RTLD_NOW makes an unresolved symbol fail here, with a reason, and not later during a plot.
Loaded load() {
  const std::string path = programFolder() + "/" + QUORVEL_PLOT_MODULE_PATH;
  // Never closed: Qt stays until the process ends.
  void *module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr)
    return {nullptr,
            "could not load the plot module " + path + ": " + ::dlerror()};
  void *entry = ::dlsym(module, kEncodePlotEntryName);
  if (entry == nullptr)
    return {nullptr, "the plot module " + path + " is not this probe's: no " +
                         kEncodePlotEntryName};
  return {reinterpret_cast<EncodePlotEntry>(entry), {}};
}

}  // namespace

EncodePlotEntry plotModule(std::string *error) {
  static const Loaded loaded = load();
  if (loaded.entry == nullptr) *error = loaded.failure;
  return loaded.entry;
}

}  // namespace quorvel::probe
