// A producer and a consumer thread on one stream, as the relay uses it: one
// puts tagged frames in sizes of its own, the other gets in other sizes and
// checks that whole frames arrive in order. The stream may be freed under
// them; they stop at the first call that finds it gone.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "BASS.h"
#include "TaggedFrames.h"

namespace quorvel::fuzz {

struct StreamPairPlan {
  std::vector<std::uint32_t> putLengths;  // bytes, used in turn
  std::vector<std::uint32_t> getLengths;
  int rounds = 0;
};

class StreamPair {
 public:
  // The stream's queue is empty; the producer's first frame is `firstFrame`.
  StreamPair(HSTREAM handle, const TaggedFrames &frames, std::size_t capacity,
             std::uint32_t firstFrame, StreamPairPlan plan);
  ~StreamPair() { join(); }
  StreamPair(const StreamPair &) = delete;
  StreamPair &operator=(const StreamPair &) = delete;

  void join();
  HSTREAM handle() const { return handle_; }
  // After join(): the frame the next put would start with, and the number
  // of the last frame the consumer saw (firstFrame - 1 if none).
  std::uint32_t nextFrame() const { return nextFrame_; }
  std::uint32_t lastFrameSeen() const { return lastSeen_; }

 private:
  void produce();
  void consume();

  const HSTREAM handle_;
  const TaggedFrames frames_;
  const std::size_t capacity_;
  const StreamPairPlan plan_;
  std::uint32_t nextFrame_;
  std::uint32_t lastSeen_;
  std::atomic<bool> producerDone_{false};
  std::thread producer_, consumer_;
};

// True if `frame` may follow `last` from one producer: strictly later,
// allowing for frames it dropped. Frames of two bytes keep too few bits of
// their number to tell.
bool followsInOrder(const TaggedFrames &frames, std::uint32_t last,
                    std::uint32_t frame);

}  // namespace quorvel::fuzz
