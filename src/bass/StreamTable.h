// The live streams, reached by handle. A handle names a slot and the
// generation of the stream in it, so a handle of a freed stream, or one never
// handed out, finds nothing even after its slot is reused.
//
// Lookups run on audio threads and take no lock: a lookup announces itself in
// the slot's count of calls in flight, and removing a stream withdraws its
// handle first and then waits until no call is in flight, so a stream is never
// destroyed under a caller.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "BASS.h"
#include "PushStream.h"
#include "Realtime.h"
#include "SpscByteQueue.h"

namespace quorvel::bass {

class StreamTable {
  struct Slot;

 public:
  static constexpr unsigned kSlotBits = 6;
  static constexpr std::size_t kSlotCount = std::size_t{1} << kSlotBits;

  // Access to one stream for the duration of a call. Empty when the handle
  // was stale.
  class Lease {
   public:
    Lease() noexcept = default;
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease() QUORVEL_NONBLOCKING {
      if (slot_ != nullptr) {
        slot_->callsInFlight.fetch_sub(1, std::memory_order_release);
      }
    }

    explicit operator bool() const noexcept { return slot_ != nullptr; }
    PushStream* operator->() const noexcept { return slot_->stream.get(); }

   private:
    friend class StreamTable;
    explicit Lease(Slot* slot) noexcept : slot_(slot) {}
    Slot* slot_ = nullptr;
  };

  constexpr StreamTable() = default;
  StreamTable(const StreamTable&) = delete;
  StreamTable& operator=(const StreamTable&) = delete;

  // Any thread, lock-free. Does not allocate.
  Lease find(HSTREAM handle) noexcept QUORVEL_NONBLOCKING;

  // The mutating calls below must be serialised by the caller.
  // Takes ownership and returns the new handle, or 0 when every slot is taken.
  HSTREAM insert(std::unique_ptr<PushStream> stream) noexcept;
  // False when the handle was stale. Waits for calls in flight on the stream.
  bool remove(HSTREAM handle) noexcept;
  void removeAll() noexcept;

 private:
  struct alignas(kCacheLineBytes) Slot {
    // The live stream's handle, 0 while the slot is empty. Storing it
    // publishes `stream` to the threads that look it up.
    std::atomic<HSTREAM> handle{0};
    std::atomic<std::uint32_t> callsInFlight{0};
    // Written only by the serialised mutating calls, and only while no
    // lookup can reach it.
    std::unique_ptr<PushStream> stream;
    std::uint32_t generation = 0;
  };

  static std::size_t slotIndexOf(HSTREAM handle) noexcept {
    return handle & (kSlotCount - 1);
  }
  void empty(Slot& slot) noexcept;

  std::array<Slot, kSlotCount> slots_{};
};

}  // namespace quorvel::bass
