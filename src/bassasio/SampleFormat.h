// Conversion between the drivers' float samples and the sample formats a
// channel group can ask for. The converter is picked once, when the device
// starts, never per sample.
#pragma once

#include <cstddef>
#include <optional>

#include "BassASIO.h"
#include "SampleConverters.h"

namespace quorvel::bassasio {

// The drivers' converter at a format's width, or none if the host does
// not take that format.
std::optional<SampleConverter> codecFor(DWORD format) noexcept;

}  // namespace quorvel::bassasio
