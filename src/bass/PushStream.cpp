#include "PushStream.h"

namespace quorvel::bass {

PushStream::PushStream(const StreamFormat& format)
    : format_(format),
      frameBytes_(format.frameBytes()),
      queue_(queueCapacityFor(format)) {}

std::size_t PushStream::put(const void* data,
                            std::size_t length) noexcept QUORVEL_NONBLOCKING {
  const std::size_t queued = queue_.write(data, length, frameBytes_);
  if (queued < length) {
    // Only the producer writes the count, so no read-modify-write is needed.
    droppedBytes_.store(droppedBytes() + (length - queued),
                        std::memory_order_relaxed);
  }
  return queue_.queuedBytesForProducer();
}

std::size_t PushStream::get(void* out,
                            std::size_t length) noexcept QUORVEL_NONBLOCKING {
  return queue_.read(out, length, frameBytes_);
}

}  // namespace quorvel::bass
