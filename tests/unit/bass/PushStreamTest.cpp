// A push stream fed faster than it is read: memory and latency stay bounded,
// the newest frames give way, and frames are never split.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "BlockLimits.h"
#include "PushStream.h"
#include "StreamFormat.h"

namespace quorvel::bass {
namespace {

constexpr DWORD kDecodeFloat = BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT;

TEST(QueueCapacity, HoldsHalfASecondInAPowerOfTwo) {
  const StreamFormat formats[] = {
      {44100, 2, kDecodeFloat},
      {48000, 1, kDecodeFloat},
      {96000, 2, BASS_STREAM_DECODE},
      {44100, 3, kDecodeFloat},
      {192000, 8, kDecodeFloat},
      {kMaxSampleRate, kMaxChannels, kDecodeFloat},
      {8000, 1, BASS_STREAM_DECODE},
      {1, 1, BASS_STREAM_DECODE},
  };
  for (const StreamFormat& format : formats) {
    SCOPED_TRACE(testing::Message() << format.freq << " Hz x " << format.chans
                                    << ", flags " << format.flags);
    const std::size_t capacity = queueCapacityFor(format);
    const std::size_t halfSecond =
        std::size_t{format.freq} * format.frameBytes() / 2;
    const std::size_t twoBlocks =
        2 * std::size_t{kMaxBlockFrames} * format.frameBytes();
    EXPECT_TRUE(std::has_single_bit(capacity));
    EXPECT_GE(capacity, halfSecond);
    EXPECT_GE(capacity, twoBlocks) << "two of the longest device cycles";
    // Rounding up to a power of two at most doubles the bound.
    EXPECT_LT(capacity, 2 * std::max(halfSecond, twoBlocks));
  }
}

TEST(StreamFormat, SampleSizeFollowsTheFloatFlag) {
  EXPECT_EQ((StreamFormat{48000, 2, kDecodeFloat}.frameBytes()), 8u);
  EXPECT_EQ((StreamFormat{48000, 2, BASS_STREAM_DECODE}.frameBytes()), 4u);
}

// Three float channels: a frame of 12 bytes never divides the power-of-two
// ring, so whole-frame rounding is exercised at the ring's end too.
class OverfedStream : public testing::Test {
 protected:
  static constexpr std::size_t kChannels = 3;
  static constexpr std::size_t kFrameBytes = kChannels * sizeof(float);

  // Each sample names its frame and channel, so a split frame or channels
  // out of step show in the values.
  static std::vector<float> frames(std::size_t first, std::size_t count) {
    std::vector<float> samples;
    for (std::size_t frame = first; frame < first + count; ++frame) {
      for (std::size_t channel = 0; channel < kChannels; ++channel) {
        samples.push_back(static_cast<float>(frame * 4 + channel));
      }
    }
    return samples;
  }

  std::size_t put(const std::vector<float>& samples) {
    return stream.put(samples.data(), samples.size() * sizeof(float)).value();
  }

  std::vector<float> drain() {
    std::vector<float> all;
    std::vector<float> chunk(7 * kChannels);
    while (std::size_t got =
               stream.get(chunk.data(), chunk.size() * sizeof(float)).value()) {
      EXPECT_EQ(got % kFrameBytes, 0u);
      all.insert(all.end(), chunk.begin(), chunk.begin() + got / sizeof(float));
    }
    return all;
  }

  PushStream stream{StreamFormat{100, kChannels, kDecodeFloat}};
  const std::size_t capacityFrames =
      queueCapacityFor(stream.format()) / kFrameBytes;
};

TEST_F(OverfedStream, DropsTheNewFramesThatDoNotFitAndCountsThem) {
  EXPECT_EQ(put(frames(0, capacityFrames + 50)), capacityFrames * kFrameBytes);
  EXPECT_EQ(stream.droppedBytes(), 50 * kFrameBytes);

  // Full: a further put changes nothing but the count.
  EXPECT_EQ(put(frames(capacityFrames + 50, 10)), capacityFrames * kFrameBytes);
  EXPECT_EQ(stream.droppedBytes(), 60 * kFrameBytes);

  // What stayed is the oldest data, whole frames in order.
  EXPECT_EQ(drain(), frames(0, capacityFrames));
}

TEST_F(OverfedStream, TakesNewDataAgainOnceDrained) {
  put(frames(0, capacityFrames + 5));
  drain();
  EXPECT_EQ(put(frames(1000, 20)), 20 * kFrameBytes);
  EXPECT_EQ(drain(), frames(1000, 20));
}

TEST_F(OverfedStream, KeepsChannelsInStepWhenNearlyFull) {
  put(frames(0, capacityFrames - 2));
  EXPECT_EQ(put(frames(capacityFrames - 2, 5)), capacityFrames * kFrameBytes);
  EXPECT_EQ(stream.droppedBytes(), 3 * kFrameBytes);
  EXPECT_EQ(drain(), frames(0, capacityFrames));
}

TEST_F(OverfedStream, DropsATrailingPartialFrame) {
  const auto samples = frames(0, 2);
  EXPECT_EQ(stream.put(samples.data(), 2 * kFrameBytes - 5), kFrameBytes);
  EXPECT_EQ(stream.droppedBytes(), kFrameBytes - 5);
  EXPECT_EQ(drain(), frames(0, 1));
}

TEST_F(OverfedStream, HandsOutWholeFramesOnly) {
  const auto samples = frames(0, 3);
  put(samples);
  std::vector<float> out(3 * kChannels);
  EXPECT_EQ(stream.get(out.data(), kFrameBytes - 1), 0u);
  EXPECT_EQ(stream.get(out.data(), 2 * kFrameBytes + 7), 2 * kFrameBytes);
  EXPECT_EQ(stream.get(out.data() + 2 * kChannels, 5 * kFrameBytes),
            kFrameBytes);
  EXPECT_EQ(out, samples);
}

}  // namespace
}  // namespace quorvel::bass

namespace quorvel::bass {
namespace {

TEST(SideClaim, TurnsAwayASecondEntrantUntilTheFirstLeaves) {
  SideClaim side;
  ASSERT_TRUE(side.tryEnter());
  EXPECT_FALSE(side.tryEnter());
  side.leave();
  EXPECT_TRUE(side.tryEnter());
}

}  // namespace
}  // namespace quorvel::bass
