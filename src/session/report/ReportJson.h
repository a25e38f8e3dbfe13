// What every measuring command's JSON opens with: the device, and the
// output and input channel it measured between.
#pragma once

#include "DeviceCatalog.h"
#include "JsonText.h"

namespace quorvel::probe {

Json measuredPathJson(const DeviceFacts &device, int output, int input);

}  // namespace quorvel::probe
