/*
 * Reads a stream's refused-byte count through a table lease, which holds off its destruction.
 */
#include "StreamDiagnostics.h"

#include "Library.h"

namespace quorvel::bass {

std::optional<std::uint64_t> droppedBytes(HSTREAM handle) noexcept {
  const StreamTable::Lease stream = library().streams.find(handle);
  if (!stream) return std::nullopt;
  return stream->droppedBytes();
}

}  // namespace quorvel::bass
