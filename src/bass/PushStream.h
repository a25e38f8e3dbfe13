// One push stream: a producer appends whole frames, a consumer takes whole
// frames, through a queue sized when the stream is created.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Realtime.h"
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

  // Producer only. Appends the whole frames of `data` that fit. When the
  // queue is full the newest data gives way: the frames that do not fit,
  // and a trailing partial frame, are dropped and counted, so memory and
  // latency stay bounded and the channels never get out of step. Returns
  // the bytes queued afterwards. Does not allocate.
  std::size_t put(const void* data,
                  std::size_t length) noexcept QUORVEL_NONBLOCKING;

  // Consumer only. Moves up to `length` bytes, whole frames only, into
  // `out`; returns their number (0 when nothing is queued). Does not
  // allocate.
  std::size_t get(void* out, std::size_t length) noexcept QUORVEL_NONBLOCKING;

  // Any thread. Bytes dropped by put since the stream was created. Does not
  // allocate.
  std::uint64_t droppedBytes() const noexcept {
    return droppedBytes_.load(std::memory_order_relaxed);
  }

 private:
  const StreamFormat format_;
  const std::size_t frameBytes_;
  std::atomic<std::uint64_t> droppedBytes_{0};
  SpscByteQueue queue_;
};

}  // namespace quorvel::bass
