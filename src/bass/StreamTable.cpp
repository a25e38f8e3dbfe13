#include "StreamTable.h"

#include <thread>

namespace quorvel::bass {
namespace {

constexpr std::uint32_t kGenerationLimit = std::uint32_t{1}
                                           << (32 - StreamTable::kSlotBits);

}  // namespace

StreamTable::Lease StreamTable::find(HSTREAM handle) noexcept
    QUORVEL_NONBLOCKING {
  if (handle == 0) return Lease{};
  Slot& slot = slots_[slotIndexOf(handle)];
  // Announce the call before checking the handle; remove() withdraws the
  // handle before checking for calls. Sequentially consistent on both sides,
  // so at least one of the two sees the other.
  slot.callsInFlight.fetch_add(1, std::memory_order_seq_cst);
  if (slot.handle.load(std::memory_order_seq_cst) != handle) {
    slot.callsInFlight.fetch_sub(1, std::memory_order_release);
    return Lease{};
  }
  return Lease{&slot};
}

HSTREAM StreamTable::insert(std::unique_ptr<PushStream> stream) noexcept {
  for (std::size_t index = 0; index < kSlotCount; ++index) {
    Slot& slot = slots_[index];
    if (slot.stream) continue;
    // Generations start at 1 so that no handle is 0.
    slot.generation =
        slot.generation + 1 < kGenerationLimit ? slot.generation + 1 : 1;
    slot.stream = std::move(stream);
    const auto handle =
        static_cast<HSTREAM>((slot.generation << kSlotBits) | index);
    slot.handle.store(handle, std::memory_order_seq_cst);
    return handle;
  }
  return 0;
}

bool StreamTable::remove(HSTREAM handle) noexcept {
  if (handle == 0) return false;
  Slot& slot = slots_[slotIndexOf(handle)];
  if (slot.handle.load(std::memory_order_relaxed) != handle) return false;
  empty(slot);
  return true;
}

void StreamTable::removeAll() noexcept {
  for (Slot& slot : slots_) {
    if (slot.stream) empty(slot);
  }
}

void StreamTable::empty(Slot& slot) noexcept {
  slot.handle.store(0, std::memory_order_seq_cst);
  // A call that got in before the handle went lasts one queue copy.
  while (slot.callsInFlight.load(std::memory_order_seq_cst) != 0) {
    std::this_thread::yield();
  }
  slot.stream.reset();
}

}  // namespace quorvel::bass
