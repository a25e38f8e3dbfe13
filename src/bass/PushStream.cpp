/*
 * Each side of the queue has its own claim, so put and get can overlap while two calls on one side
 * cannot.
 */
#include "PushStream.h"

namespace quorvel::bass {

PushStream::PushStream(const StreamFormat& format)
    : format_(format),
      frameBytes_(format.frameBytes()),
      queue_(queueCapacityFor(format)) {}

std::optional<std::size_t> PushStream::put(
    const void* data, std::size_t length) noexcept QUORVEL_NONBLOCKING {
  // Once claimed, the side must be left on every path, or later calls would be refused for good.
  if (!producer_.tryEnter()) return std::nullopt;
  const std::size_t queued = queue_.write(data, length, frameBytes_);
  if (queued < length) {
    // Only the producer writes the count, so no read-modify-write is needed.
    droppedBytes_.store(droppedBytes() + (length - queued),
                        std::memory_order_relaxed);
  }
  // Read before leaving, because this also refreshes the cached read index that the next producer
  // takes over.
  const std::size_t queuedNow = queue_.queuedBytesForProducer();
  producer_.leave();
  return queuedNow;
}

std::optional<std::size_t> PushStream::get(
    void* out, std::size_t length) noexcept QUORVEL_NONBLOCKING {
  if (!consumer_.tryEnter()) return std::nullopt;
  const std::size_t moved = queue_.read(out, length, frameBytes_);
  consumer_.leave();
  return moved;
}

}  // namespace quorvel::bass
