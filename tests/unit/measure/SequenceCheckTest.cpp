// The bit-exact check on a digital loop that drops, repeats, inserts and
// corrupts frames at known places.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "SequenceCheck.h"

namespace measure_test {
namespace {

using quorvel::measure::DropoutEvent;
using quorvel::measure::DropoutKind;
using quorvel::measure::SequenceCheck;
using quorvel::measure::SequenceSignal;

// Plays a generated sequence through a simulated digital loop, feeds what comes back to
// SequenceCheck and compares the events it reports with the edits made. DigitalLoop holds the
// played samples and a read position that the edits move; run() applies a list of edits at their
// frames and hands the received stream over block by block. SequenceCheck has to be prepared
// before it is fed, and it reports events only once it has locked to the sequence. The remaining
// tests feed it directly to cover inserted silence, 24-bit rounding, a missing prepare() and input
// that is not the sequence.
constexpr std::size_t kDelay = 137;  // silence before the loop delivers

// What the loop delivers: the played sequence after kDelay frames of
// silence, edited at known frames of the received stream.
class DigitalLoop {
 public:
  explicit DigitalLoop(std::size_t frames) {
    SequenceSignal signal;
    signal.prepare();
    // The spare 100000 frames cover drops, which move the read position ahead of the received
    // count, and the last block, which may run past the requested frames.
    played_.resize(frames + 100000);
    signal.generate(played_.data(), played_.size());
  }

  void drop(std::size_t frames) { source_ += frames; }
  // The position is unsigned, so no more frames may be repeated than have been delivered, or it
  // wraps.
  void repeat(std::size_t frames) { source_ -= frames; }
  void insertSilence(std::size_t frames) { silence_ += frames; }
  void corruptNext() { corrupt_ = true; }

  float next() {
    if (received_++ < kDelay) return 0.0f;
    if (silence_ > 0) {
      // source_ stays put meanwhile, so the sequence resumes later with nothing lost.
      --silence_;
      return 0.0f;
    }
    float sample = played_[source_++];
    // The altered frame still uses up its place in the sequence, so the frames after it stay in
    // step.
    if (corrupt_) sample += 1.0f / 65536.0f, corrupt_ = false;
    return sample;
  }

 private:
  std::vector<float> played_;
  std::size_t source_ = 0, received_ = 0, silence_ = 0;
  bool corrupt_ = false;
};

struct Edit {
  std::uint64_t frame;
  DropoutKind kind;
  std::int64_t frames;
};

// Edits must be sorted by frame, one to a frame: only the next one is compared, so an edit whose
// frame has passed would block those behind it. The caller keeps the check and can query its state
// afterwards.
std::vector<DropoutEvent> run(const std::vector<Edit>& edits,
                              std::uint64_t frames, SequenceCheck& check,
                              std::size_t block = 256) {
  check.prepare();
  DigitalLoop loop(frames);
  std::vector<float> in(block);
  std::size_t next = 0;
  // Whole blocks only: 60000 frames in blocks of 2048 become 30 blocks, 61440 frames.
  for (std::uint64_t frame = 0; frame < frames;) {
    for (float& sample : in) {
      if (next < edits.size() && edits[next].frame == frame) {
        const Edit& edit = edits[next++];
        if (edit.kind == DropoutKind::dropped) loop.drop(edit.frames);
        if (edit.kind == DropoutKind::added) loop.repeat(edit.frames);
        if (edit.kind == DropoutKind::corrupted) loop.corruptNext();
      }
      sample = loop.next();
      ++frame;
    }
    check.check(in.data(), in.size());
  }
  return check.events().events();
}

TEST(SequenceCheck, ReportsEachLostAddedAndCorruptedSpanOnItsFrame) {
  const std::vector<Edit> edits = {{10000, DropoutKind::dropped, 1},
                                   {20000, DropoutKind::added, 7},
                                   {30001, DropoutKind::dropped, 256},
                                   {40000, DropoutKind::corrupted, 1},
                                   {50003, DropoutKind::added, 256}};
  // With blocks of 32, frame 20000 opens a block while 30001 falls 17 frames into one, and a span
  // of 256 outlasts several blocks.
  for (std::size_t block : {std::size_t(32), std::size_t(2048)}) {
    SequenceCheck check;
    const auto events = run(edits, 60000, check, block);
    ASSERT_EQ(events.size(), edits.size());
    for (std::size_t i = 0; i < edits.size(); ++i) {
      EXPECT_EQ(events[i].kind, edits[i].kind) << i;
      EXPECT_EQ(events[i].frame, edits[i].frame) << i;
      EXPECT_EQ(events[i].frames, edits[i].frames) << i;
    }
    EXPECT_TRUE(check.locked());
  }
}

TEST(SequenceCheck, InsertedSilenceIsAddedFrames) {
  SequenceCheck check;
  check.prepare();
  DigitalLoop loop(20000);
  std::vector<float> in(20000);
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (i == 9000) loop.insertSilence(100);
    in[i] = loop.next();
  }
  check.check(in.data(), in.size());
  ASSERT_EQ(check.events().size(), 1u);
  EXPECT_EQ(check.events()[0].kind, DropoutKind::added);
  EXPECT_EQ(check.events()[0].frame, 9000u);
  EXPECT_EQ(check.events()[0].frames, 100);
}

TEST(SequenceCheck, CleanMinuteThroughA24BitPathMatchesEveryFrame) {
  SequenceCheck check;
  check.prepare();
  SequenceSignal signal;
  signal.prepare();
  std::vector<float> block(512);
  const std::uint64_t frames = 60 * 48000;
  for (std::uint64_t done = 0; done < frames; done += block.size()) {
    signal.generate(block.data(), block.size());
    for (float& sample : block)  // through 24-bit integers and back
      sample = float(std::lround(double(sample) * 8388608.0)) / 8388608.0f;
    check.check(block.data(), block.size());
  }
  EXPECT_EQ(check.events().size(), 0u);
  // The first kLockRun frames go into finding the lock and are not counted as matched.
  EXPECT_EQ(check.framesMatched(), frames - SequenceCheck::kLockRun);
}

TEST(SequenceCheck, UnpreparedIgnoresInput) {
  SequenceCheck check;
  std::vector<float> in(1024);
  SequenceSignal signal;
  signal.prepare();
  // A genuine sequence, so only the missing prepare() can keep the check from locking.
  signal.generate(in.data(), in.size());
  check.check(in.data(), in.size());
  EXPECT_FALSE(check.locked());
  EXPECT_EQ(check.framesMatched(), 0u);
}

TEST(SequenceCheck, SilenceAndNoiseNeverLock) {
  SequenceCheck check;
  check.prepare();
  std::vector<float> in(48000, 0.0f);
  check.check(in.data(), in.size());
  for (std::size_t i = 0; i < in.size(); ++i)
    in[i] = float(std::sin(0.01 * double(i))) * 0.25f;
  check.check(in.data(), in.size());
  EXPECT_FALSE(check.locked());
  EXPECT_EQ(check.framesMatched(), 0u);
  EXPECT_EQ(check.events().size(), 0u);
}

}  // namespace
}  // namespace measure_test
