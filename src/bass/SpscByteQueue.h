// A bounded ring of bytes between exactly one producer thread and exactly one
// consumer thread, without locks. The ring is allocated once, when the queue
// is made; writing and reading only copy bytes and publish an index.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

#include "CacheLine.h"
#include "PageAliasSafeCopy.h"
#include "Realtime.h"

namespace quorvel::bass {

// Aligned to a cache line so that nothing placed after the queue shares the
// consumer's line.
class alignas(kCacheLineBytes) SpscByteQueue {
 public:
  // Allocates the ring. Throws std::invalid_argument unless `capacity` is a
  // power of two.
  explicit SpscByteQueue(std::size_t capacity);

  SpscByteQueue(const SpscByteQueue&) = delete;
  SpscByteQueue& operator=(const SpscByteQueue&) = delete;

  // Does not allocate.
  std::size_t capacity() const noexcept { return mask_ + 1; }

  // Producer only. Copies the largest multiple of `unit` bytes that is at
  // most `length` and fits; returns that count. Does not allocate.
  std::size_t write(const void* data, std::size_t length,
                    std::size_t unit = 1) noexcept QUORVEL_NONBLOCKING {
    const std::size_t writeIndex = writeIndex_.load(std::memory_order_relaxed);
    if (freeSpace(writeIndex) < length) {
      cachedReadIndex_ = readIndex_.load(std::memory_order_acquire);
    }
    const std::size_t count =
        wholeUnits(std::min(length, freeSpace(writeIndex)), unit);
    if (count == 0) return 0;
    copyIntoRing(writeIndex & mask_, static_cast<const std::byte*>(data),
                 count);
    writeIndex_.store(writeIndex + count, std::memory_order_release);
    return count;
  }

  // Producer only. The bytes queued right now, read afresh from the
  // consumer's index. Does not allocate.
  std::size_t queuedBytesForProducer() noexcept QUORVEL_NONBLOCKING {
    cachedReadIndex_ = readIndex_.load(std::memory_order_acquire);
    return writeIndex_.load(std::memory_order_relaxed) - cachedReadIndex_;
  }

  // Consumer only. Moves the largest multiple of `unit` bytes that is at
  // most `length` and queued into `out`; returns that count. Does not
  // allocate.
  std::size_t read(void* out, std::size_t length,
                   std::size_t unit = 1) noexcept QUORVEL_NONBLOCKING {
    const std::size_t readIndex = readIndex_.load(std::memory_order_relaxed);
    if (cachedWriteIndex_ - readIndex < length) {
      cachedWriteIndex_ = writeIndex_.load(std::memory_order_acquire);
    }
    const std::size_t count =
        wholeUnits(std::min(length, cachedWriteIndex_ - readIndex), unit);
    if (count == 0) return 0;
    copyOutOfRing(readIndex & mask_, static_cast<std::byte*>(out), count);
    readIndex_.store(readIndex + count, std::memory_order_release);
    return count;
  }

 private:
  // Indices count every byte ever written or read; 64 bits never wrap in
  // practice, and only their difference and their low bits are used.
  std::size_t freeSpace(std::size_t writeIndex) const noexcept {
    return capacity() - (writeIndex - cachedReadIndex_);
  }

  static std::size_t wholeUnits(std::size_t bytes, std::size_t unit) noexcept {
    return bytes - bytes % unit;
  }

  // At most two copies: up to the end of the ring, then from its start.
  void copyIntoRing(std::size_t position, const std::byte* data,
                    std::size_t count) noexcept QUORVEL_NONBLOCKING {
    const std::size_t first = std::min(count, capacity() - position);
    pageAliasSafeCopy(ring_.get() + position, data, first);
    if (count > first)
      pageAliasSafeCopy(ring_.get(), data + first, count - first);
  }

  void copyOutOfRing(std::size_t position, std::byte* out,
                     std::size_t count) const noexcept QUORVEL_NONBLOCKING {
    const std::size_t first = std::min(count, capacity() - position);
    pageAliasSafeCopy(out, ring_.get() + position, first);
    if (count > first)
      pageAliasSafeCopy(out + first, ring_.get(), count - first);
  }

  // The ring starts on a page, so where its positions lie against a
  // caller's buffer modulo a page follows from the caller's placement alone.
  static constexpr std::align_val_t kRingAlignment{4096};
  struct FreeRing {
    void operator()(std::byte* ring) const noexcept {
      ::operator delete[](ring, kRingAlignment);
    }
  };
  const std::unique_ptr<std::byte[], FreeRing> ring_;
  const std::size_t mask_;

  // Each side's own index and its copy of the other side's index share a
  // cache line that only that side writes.
  alignas(kCacheLineBytes) std::atomic<std::size_t> writeIndex_{0};
  std::size_t cachedReadIndex_ = 0;

  alignas(kCacheLineBytes) std::atomic<std::size_t> readIndex_{0};
  std::size_t cachedWriteIndex_ = 0;
};

}  // namespace quorvel::bass
