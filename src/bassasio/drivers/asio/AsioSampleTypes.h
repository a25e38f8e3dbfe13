// ASIO's sample types as the shared converters' layouts.
#pragma once

#include <optional>

#include "AsioInterface.h"
#include "SampleConverters.h"

namespace quorvel::bassasio::asio {

// Null for a type no converter takes (DSD and the like).
std::optional<SampleLayout> layoutOf(AsioSampleType type);
const char *sampleTypeName(AsioSampleType type);

}  // namespace quorvel::bassasio::asio
