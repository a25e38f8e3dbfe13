// The skew between two streams that were started one after the other, from
// snapshots of both positions taken over a few periods. A device whose two
// directions are served one after the other (the jack plug-in: two clients
// of one server cycle) shows, for a moment each cycle, one stream already a
// step on and the other not yet; a snapshot in that moment is a step off.
// On a loaded machine that moment grows, and a bare majority may be the
// wrong value: only one that five in six snapshots agree on is taken.
// Fixed storage: used on the cycle thread.
#pragma once

#include <array>
#include <cstddef>

namespace quorvel::bassasio::alsa {

class SkewVote {
 public:
  void add(long skew) noexcept;
  // The value at least five in six snapshots agree on, given `minimum` or
  // more; false if there were fewer or they were split.
  bool decided(std::size_t minimum, long &skew) const noexcept;
  std::size_t count() const noexcept { return total_; }

 private:
  static constexpr std::size_t kCapacity = 64;  // more: counted, not kept
  std::array<long, kCapacity> snapshots_{};
  std::size_t total_ = 0;
};

}  // namespace quorvel::bassasio::alsa
