/*
 * Runs a producer and a consumer thread against one stream and checks every reply. The producer
 * puts frames tagged with rising numbers, and the consumer gets them and checks that the numbers
 * only move forward. Each thread advances its own frame counter, so join() must come before either
 * counter is read elsewhere.
 */
#include "StreamPair.h"

#include <algorithm>

#include "FuzzCheck.h"

namespace quorvel::fuzz {
namespace {

constexpr DWORD kFailed = 0xFFFFFFFF;

std::uint32_t longest(const std::vector<std::uint32_t> &lengths) {
  return lengths.empty() ? 0
                         : *std::max_element(lengths.begin(), lengths.end());
}

}  // namespace

bool followsInOrder(const TaggedFrames &frames, std::uint32_t last,
                    std::uint32_t frame) {
  // A narrower tag holds only part of the frame number, so order cannot be judged and any frame
  // passes.
  if (frames.tagMask() != 0xFFFFFFFFu) return true;
  // Unsigned subtraction survives wrap-around: last 0xFFFFFFFF and frame 0 give step 1. Gaps pass,
  // as a full queue drops frames; a repeat gives 0 and 5 then 4 gives 0xFFFFFFFF, and both fail.
  const std::uint32_t step = frame - last;
  return step != 0 && step < 0x80000000u;
}

StreamPair::StreamPair(HSTREAM handle, const TaggedFrames &frames,
                       std::size_t capacity, std::uint32_t firstFrame,
                       StreamPairPlan plan)
    : handle_(handle),
      frames_(frames),
      capacity_(capacity),
      plan_(std::move(plan)),
      nextFrame_(firstFrame),
      lastSeen_(firstFrame - 1) {
  producer_ = std::thread([this] { produce(); });
  consumer_ = std::thread([this] { consume(); });
}

void StreamPair::join() {
  if (producer_.joinable()) producer_.join();
  if (consumer_.joinable()) consumer_.join();
}

void StreamPair::produce() {
  std::vector<std::uint8_t> buffer(longest(plan_.putLengths));
  for (int round = 0; round < plan_.rounds && !plan_.putLengths.empty();
       ++round) {
    const std::uint32_t length =
        plan_.putLengths[size_t(round) % plan_.putLengths.size()];
    const std::uint32_t begun =
        frames_.write(buffer.data(), length, nextFrame_);
    const DWORD queued = BASS_StreamPutData(handle_, buffer.data(), length);
    // The main thread may free the stream while this runs, so a stale handle ends the loop
    // normally.
    if (queued == kFailed) {
      FUZZ_EXPECT(BASS_ErrorGetCode() == BASS_ERROR_HANDLE);
      break;
    }
    FUZZ_EXPECT(BASS_ErrorGetCode() == BASS_OK);
    FUZZ_EXPECT(queued <= capacity_ && queued % frames_.frameBytes() == 0);
    // Counts the frames written, not those queued, so dropped frames leave a gap and no number is
    // reused.
    nextFrame_ += begun;
    if (round % 4 == 3) std::this_thread::yield();
  }
  producerDone_.store(true, std::memory_order_release);
}

void StreamPair::consume() {
  std::vector<std::uint8_t> buffer(longest(plan_.getLengths));
  // Goes on a little past the producer, to see what it left.
  // Bounded, so tiny reads of a full queue end too; the main thread drains
  // what is left.
  int idleAfterDone = 0;
  const int maxRounds = 4 * plan_.rounds + 64;
  for (int round = 0;
       !plan_.getLengths.empty() && idleAfterDone < 4 && round < maxRounds;
       ++round) {
    // Read before the get, so an empty get counted as idle surely came after the last put.
    const bool done = producerDone_.load(std::memory_order_acquire);
    const std::uint32_t length =
        plan_.getLengths[size_t(round) % plan_.getLengths.size()];
    const DWORD got = BASS_ChannelGetData(handle_, buffer.data(), length);
    if (got == kFailed) {
      FUZZ_EXPECT(BASS_ErrorGetCode() == BASS_ERROR_HANDLE);
      return;
    }
    FUZZ_EXPECT(BASS_ErrorGetCode() == BASS_OK);
    FUZZ_EXPECT(got <= length && got % frames_.frameBytes() == 0);
    for (DWORD at = 0; at < got; at += DWORD(frames_.frameBytes())) {
      const auto frame = frames_.read(buffer.data() + at);
      FUZZ_EXPECT(frame.has_value());
      FUZZ_EXPECT(followsInOrder(frames_, lastSeen_, *frame));
      lastSeen_ = *frame;
    }
    if (done && got == 0) ++idleAfterDone;
    if (got == 0) std::this_thread::yield();
  }
}

}  // namespace quorvel::fuzz
