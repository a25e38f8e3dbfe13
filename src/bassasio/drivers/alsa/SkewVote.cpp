/*
 * Counts how often each kept snapshot occurs and accepts the first value frequent enough.
 */
#include "SkewVote.h"

#include <algorithm>

namespace quorvel::bassasio::alsa {

void SkewVote::add(long skew) noexcept {
  if (total_ < kCapacity) snapshots_[total_] = skew;
  ++total_;
}

bool SkewVote::decided(std::size_t minimum, long &skew) const noexcept {
  if (total_ == 0 || total_ < minimum) return false;
  const auto kept = snapshots_.begin() + long(std::min(total_, kCapacity));
  // Snapshots beyond the 64 kept still raise the bar: with 72 added, 60 kept ones must match.
  for (auto s = snapshots_.begin(); s != kept; ++s)
    if (6 * std::size_t(std::count(snapshots_.begin(), kept, *s)) >=
        5 * total_) {
      skew = *s;
      return true;
    }
  return false;
}

}  // namespace quorvel::bassasio::alsa
