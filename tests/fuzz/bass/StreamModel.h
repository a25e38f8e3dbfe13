// What the fuzzer knows of one stream it created: its format, whether it
// is still alive, and, while only the fuzzer's own thread puts and gets,
// exactly which frames are queued.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>

#include "BASS.h"
#include "StreamFormat.h"
#include "TaggedFrames.h"

namespace quorvel::fuzz {

class StreamModel {
 public:
  StreamModel(HSTREAM handle, DWORD freq, DWORD chans, DWORD flags)
      : handle_(handle),
        info_{freq, chans, flags},
        frames_(bass::StreamFormat{freq, chans, flags}.frameBytes()),
        capacity_(bass::queueCapacityFor({freq, chans, flags})) {}

  HSTREAM handle() const { return handle_; }
  const BASS_CHANNELINFO &info() const { return info_; }
  const TaggedFrames &frames() const { return frames_; }
  std::size_t frameBytes() const { return frames_.frameBytes(); }
  std::size_t capacity() const { return capacity_; }
  std::size_t queuedBytes() const { return queuedBytes_; }
  std::uint32_t nextFrame() const { return nextFrame_; }

  bool live = true;
  // Two threads of the fuzzer put and get: the queue is not known exactly.
  bool shared = false;

  // A put of `length` bytes holding frames from nextFrame(): the whole
  // frames that fit are queued, the rest dropped. Returns the bytes queued.
  std::size_t put(std::size_t length) {
    const std::size_t whole = std::min(length, capacity_ - queuedBytes_) /
                              frameBytes() * frameBytes();
    if (whole > 0)
      runs_.push_back({nextFrame_, std::uint32_t(whole / frameBytes())});
    queuedBytes_ += whole;
    nextFrame_ += std::uint32_t((length + frameBytes() - 1) / frameBytes());
    return whole;
  }

  // The bytes a get of `length` bytes moves.
  std::size_t gettable(std::size_t length) const {
    return std::min(length, queuedBytes_) / frameBytes() * frameBytes();
  }
  // Takes the oldest queued frame; returns its number.
  std::uint32_t takeFrame() {
    Run &run = runs_.front();
    const std::uint32_t frame = run.first++;
    if (--run.count == 0) runs_.pop_front();
    queuedBytes_ -= frameBytes();
    return frame;
  }

  // The queue is empty again and the next put starts at `frame`.
  void restart(std::uint32_t frame) {
    runs_.clear();
    queuedBytes_ = 0;
    nextFrame_ = frame;
    shared = false;
  }

 private:
  struct Run {
    std::uint32_t first, count;
  };
  HSTREAM handle_;
  BASS_CHANNELINFO info_;
  TaggedFrames frames_;
  std::size_t capacity_;
  std::deque<Run> runs_;
  std::size_t queuedBytes_ = 0;
  std::uint32_t nextFrame_ = 0;
};

}  // namespace quorvel::fuzz
