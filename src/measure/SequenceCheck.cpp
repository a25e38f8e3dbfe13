/*
 * Plays a repeating sequence of 16-bit states as samples and finds where the returning stream left
 * it. While locked, check only compares each sample with the expected state; after a mismatch it
 * searches for a run of kLockRun consecutive states, and resynchronised then compares the new
 * alignment with the old, appends an event and locks again. prepare must come first, since it
 * builds the table from state to place. Progress is kept in members, so a run may span several
 * blocks.
 */
#include "SequenceCheck.h"

#include <cmath>

namespace quorvel::measure {

void SequenceSignal::generate(float* out,
                              std::size_t frames) QUORVEL_NONBLOCKING {
  for (std::size_t i = 0; i < frames; ++i) {
    out[i] = sequenceSample(state_);
    state_ = nextSequenceState(state_);
  }
}

void SequenceCheck::prepare(std::size_t eventCapacity) {
  place_.assign(kSequenceLength + 1, 0);
  std::uint16_t state = 1;
  for (std::uint32_t place = 0; place < kSequenceLength; ++place) {
    place_[state] = std::uint16_t(place);
    state = nextSequenceState(state);
  }
  frame_ = 0;
  locked_ = false;
  run_ = 0;
  mismatched_ = false;
  mismatchCount_ = 0;
  events_.prepare(eventCapacity);
  lockedFlag_.store(false, std::memory_order_relaxed);
  matched_.store(0, std::memory_order_relaxed);
}

std::uint16_t SequenceCheck::stateOf(float sample) QUORVEL_NONBLOCKING {
  const float scaled = sample * 131072.0f;
  // Written as a negated range test so that NaN is refused too. Samples from -0.25 to just under
  // 0.25 pass, and -0.25 itself also ends up as 0, the value for no state.
  if (!(scaled >= -32768.0f && scaled < 32768.0f)) return 0;
  const float whole = std::floor(scaled);
  if (whole != scaled) return 0;
  // Silence carries 32768, a state like any other: the run length tells it
  // from the sequence.
  return std::uint16_t(int(whole) + 32768);
}

void SequenceCheck::check(const float* in,
                          std::size_t frames) QUORVEL_NONBLOCKING {
  if (place_.empty()) return;  // not prepared
  std::uint64_t matched = 0;
  for (std::size_t i = 0; i < frames; ++i, ++frame_) {
    const std::uint16_t state = stateOf(in[i]);
    if (locked_ && !mismatched_) {
      if (state == expected_) {
        expected_ = nextSequenceState(expected_);
        ++matched;
        continue;
      }
      mismatched_ = true;
      mismatchFrame_ = frame_;
      mismatchCount_ = 0;
      run_ = 0;
    }
    if (mismatched_) ++mismatchCount_;
    // Searching: count how long the samples follow the sequence from some
    // state on.
    if (state != 0 && run_ > 0 && state == runNext_) {
      ++run_;
    } else if (state != 0) {
      // A state that breaks the run may itself begin the next one, so counting restarts at 1.
      run_ = 1;
      runStart_ = frame_;
      runFirstState_ = state;
    } else {
      run_ = 0;
    }
    runNext_ = nextSequenceState(state);
    if (run_ == kLockRun) resynchronised();
  }
  // Added once per block to spare an atomic operation per sample; samples used up in searching are
  // not counted.
  matched_.fetch_add(matched, std::memory_order_relaxed);
}

void SequenceCheck::resynchronised() QUORVEL_NONBLOCKING {
  // Place minus frame stays constant while the stream is in step. Place 100 at frame 40 gives 60;
  // after 3 lost frames it is 63, a shift of +3.
  const std::int64_t base =
      std::int64_t(place_[runFirstState_]) - std::int64_t(runStart_);
  // The first lock has no earlier alignment to compare with, so it reports nothing.
  if (locked_) {
    // The shift, signed, in the sequence's period.
    std::int64_t shift = (base - base_) % std::int64_t(kSequenceLength);
    // The remainder takes the dividend's sign, so it is made non-negative first; then the upper
    // half turns negative, and kSequenceLength - 2 reads as -2, two frames added.
    if (shift < 0) shift += kSequenceLength;
    if (shift > std::int64_t(kSequenceLength / 2)) shift -= kSequenceLength;
    // Frames the run had taken before it was long enough were samples
    // that did not match.
    const std::int64_t unmatched =
        std::int64_t(runStart_) - std::int64_t(mismatchFrame_);
    if (shift > 0)
      events_.append(
          {DropoutKind::dropped, mismatchFrame_, shift, double(shift)});
    else if (shift < 0)
      events_.append(
          {DropoutKind::added, mismatchFrame_, -shift, double(shift)});
    else
      events_.append({DropoutKind::corrupted, mismatchFrame_, unmatched,
                      double(unmatched)});
  }
  locked_ = true;
  lockedFlag_.store(true, std::memory_order_relaxed);
  mismatched_ = false;
  base_ = base;
  // check has already moved runNext_ past the current sample, so comparing resumes with the very
  // next one.
  expected_ = runNext_;
  run_ = 0;
}

}  // namespace quorvel::measure
