// The skew of two unlinked streams over several measurements, each a vote
// of snapshots (SkewVote). Under load a client of the server may fall a
// cycle behind for a few tens of milliseconds and then catch up, or miss a
// cycle for good: either shifts the measured skew by a server period, and
// a shift that goes back again would misalign the whole run if taken. The
// skew is taken only once it held for kAgreeing measurements in a row; a
// measurement that could not decide starts the count again.
#pragma once

namespace quorvel::bassasio::alsa {

class SteadySkew {
 public:
  static constexpr int kAgreeing = 4;

  // One measurement's outcome; true once the skew has held long enough.
  bool add(bool decided, long skew) noexcept;
  long skew() const noexcept { return value_; }

 private:
  long value_ = 0;
  int held_ = 0;
};

}  // namespace quorvel::bassasio::alsa
