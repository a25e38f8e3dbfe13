// The plot module, found beside the probe (PLOT_MODULE_PATH from the
// program's own folder, in the build tree as once installed) and loaded on
// first use.
#pragma once

#include <string>

#include "PlotModuleEntry.h"

namespace quorvel::probe {

// The module's entry; null, with the reason, when it cannot be loaded.
EncodePlotEntry plotModule(std::string *error);

}  // namespace quorvel::probe
