// One cycle of a sine in 65,536 steps. Every tone the meters use advances a
// whole number of steps per frame, so its phase is an integer that wraps
// exactly and the reference stays exact over any length of run.
#pragma once

#include <cstdint>

namespace quorvel::measure {

inline constexpr std::uint32_t kPhaseSteps = 65536;
inline constexpr std::uint32_t kPhaseMask = kPhaseSteps - 1;

class SineTable {
 public:
  // Filled once, before any audio thread runs.
  static const SineTable& instance();

  double sine(std::uint32_t phase) const { return table_[phase & kPhaseMask]; }
  double cosine(std::uint32_t phase) const {
    return table_[(phase + kPhaseSteps / 4) & kPhaseMask];
  }

 private:
  SineTable();
  double table_[kPhaseSteps];
};

}  // namespace quorvel::measure
