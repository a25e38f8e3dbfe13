// What a stream reveals to tests and benchmarks beyond the public API.
#pragma once

#include <cstdint>
#include <optional>

#include "BASS.h"

namespace quorvel::bass {

// Bytes the stream's queue has refused since it was created; nothing for a
// stale handle. Lock-free.
std::optional<std::uint64_t> droppedBytes(HSTREAM handle) noexcept;

}  // namespace quorvel::bass
