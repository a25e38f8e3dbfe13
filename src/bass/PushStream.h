// One push stream: a producer appends whole frames, a consumer takes whole
// frames, through a queue sized when the stream is created. The queue serves
// one producer and one consumer at a time; a second thread calling the same
// side while the first is inside is turned away instead of corrupting it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "Realtime.h"
#include "SideClaim.h"
#include "SpscByteQueue.h"
#include "StreamFormat.h"

namespace quorvel::bass {

class PushStream {
 public:
  // Allocates the queue (queueCapacityFor(format) bytes).
  explicit PushStream(const StreamFormat& format);

  PushStream(const PushStream&) = delete;
  PushStream& operator=(const PushStream&) = delete;

  const StreamFormat& format() const noexcept { return format_; }

  // The producer's side. Appends the whole frames of `data` that fit. When
  // the queue is full the newest data gives way: the frames that do not
  // fit, and a trailing partial frame, are dropped and counted, so memory
  // and latency stay bounded and the channels never get out of step.
  // Returns the bytes queued afterwards, or nothing (and queues nothing)
  // while another thread is inside put(). Does not allocate or wait.
  std::optional<std::size_t> put(const void* data,
                                 std::size_t length) noexcept
      QUORVEL_NONBLOCKING;

  // The consumer's side. Moves up to `length` bytes, whole frames only,
  // into `out`; returns their number (0 when nothing is queued), or nothing
  // while another thread is inside get(). Does not allocate or wait.
  std::optional<std::size_t> get(void* out, std::size_t length) noexcept
      QUORVEL_NONBLOCKING;

  // Any thread. Bytes dropped by put since the stream was created. Does not
  // allocate.
  std::uint64_t droppedBytes() const noexcept {
    return droppedBytes_.load(std::memory_order_relaxed);
  }

 private:
  const StreamFormat format_;
  const std::size_t frameBytes_;
  SideClaim producer_, consumer_;
  std::atomic<std::uint64_t> droppedBytes_{0};
  SpscByteQueue queue_;
};

}  // namespace quorvel::bass
