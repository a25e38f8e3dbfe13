// The C API used as the relay uses it: an input thread putting, an output
// thread getting, and the GUI thread freeing the stream under them.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "BASS.h"
#include "StreamApiFixture.h"
#include "StreamDiagnostics.h"
#include "StreamFormat.h"

namespace quorvel::bass::test {
namespace {

// Below 2^24, so every frame number is exact in a float.
constexpr int kFrames = 200000;
constexpr DWORD kFrameBytes = 2 * sizeof(float);
// A low rate gives a small queue, so the producer often finds it full.
constexpr DWORD kRate = 8000;
constexpr DWORD kHalfSecondBytes = kRate * kFrameBytes / 2;

// Stereo frames: left is the frame's number, right its negation.
void fillFrames(float* samples, int firstFrame, int frames) {
  for (int i = 0; i < frames; ++i) {
    samples[2 * i] = static_cast<float>(firstFrame + i);
    samples[2 * i + 1] = -static_cast<float>(firstFrame + i);
  }
}

// What the consumer saw.
struct Received {
  int frames = 0;
  bool inOrder = true;  // frame numbers strictly increasing
  bool inStep = true;   // every right sample mirrors its left one
  bool split = false;   // a read ended inside a frame
  bool failed = false;
  std::uint64_t weightedSum = 0;
};

// Whatever arrived came in whole frames, in order, channels in step.
void expectWholeFramesInOrder(const Received& seen) {
  EXPECT_FALSE(seen.failed);
  EXPECT_FALSE(seen.split);
  EXPECT_TRUE(seen.inOrder);
  EXPECT_TRUE(seen.inStep);
}

// Reads in odd sizes until the producer is done and the stream is empty.
Received consume(HSTREAM stream, const std::atomic<bool>& producerDone) {
  Received seen;
  float last = -1.0f;
  float block[2 * 47];
  for (DWORD ask = 3;; ask = (ask * 7 + 13) % sizeof block + 1) {
    const bool done = producerDone.load();
    const DWORD got = BASS_ChannelGetData(stream, block, ask);
    if (got == kFailedCount) {
      seen.failed = true;
      return seen;
    }
    seen.split |= got % kFrameBytes != 0;
    for (DWORD i = 0; i < got / kFrameBytes; ++i) {
      const float left = block[2 * i];
      seen.inOrder &= left > last;
      seen.inStep &= block[2 * i + 1] == -left;
      seen.weightedSum += static_cast<std::uint64_t>(left) * (seen.frames + 1);
      last = left;
      ++seen.frames;
    }
    // Empty only if even a whole frame was asked for.
    if (got == 0 && ask >= kFrameBytes) {
      if (done) return seen;
      std::this_thread::yield();
    }
  }
}

using StreamThreads = InitialisedLibrary;

// Every frame arrives once, in order, with a matching position-weighted
// checksum: proof of the ordering across threads (and, under the thread
// sanitizer, of the publication of the bytes).
TEST_F(StreamThreads, ProducerThatWaitsForRoomLosesNothing) {
  const HSTREAM stream = createStereo(kRate);
  ASSERT_NE(stream, 0u);
  std::atomic<bool> producerDone{false};
  std::uint64_t sentSum = 0;

  std::thread producer([&] {
    float block[2 * 61];
    for (int sent = 0; sent < kFrames;) {
      const int frames = std::min(61, kFrames - sent);
      const DWORD bytes = frames * kFrameBytes;
      // A zero-length put answers how much is queued right now.
      while (BASS_StreamPutData(stream, nullptr, 0) + bytes >
             kHalfSecondBytes) {
        std::this_thread::yield();
      }
      fillFrames(block, sent, frames);
      BASS_StreamPutData(stream, block, bytes);
      for (int i = 0; i < frames; ++i) {
        sentSum += static_cast<std::uint64_t>(sent + i) * (sent + i + 1);
      }
      sent += frames;
    }
    producerDone = true;
  });
  const Received seen = consume(stream, producerDone);
  producer.join();

  expectWholeFramesInOrder(seen);
  EXPECT_EQ(seen.frames, kFrames);
  EXPECT_EQ(seen.weightedSum, sentSum);
  EXPECT_EQ(droppedBytes(stream), 0u);
}

TEST_F(StreamThreads, OverrunningProducerLosesOnlyWholeFramesItIsToldOf) {
  const HSTREAM stream = createStereo(kRate);
  ASSERT_NE(stream, 0u);
  std::atomic<bool> producerDone{false};

  std::thread producer([&] {
    float block[2 * 61];
    for (int sent = 0; sent < kFrames; sent += 61) {
      const int frames = std::min(61, kFrames - sent);
      fillFrames(block, sent, frames);
      BASS_StreamPutData(stream, block, frames * kFrameBytes);
    }
    producerDone = true;
  });
  const Received seen = consume(stream, producerDone);
  producer.join();

  expectWholeFramesInOrder(seen);
  const auto dropped = droppedBytes(stream);
  ASSERT_TRUE(dropped.has_value());
  EXPECT_EQ(*dropped % kFrameBytes, 0u);
  EXPECT_EQ(seen.frames + *dropped / kFrameBytes, std::uint64_t{kFrames});
}

// The stream goes while an audio thread is inside its calls: that thread
// sees the handle go stale and never touches freed memory (the address
// sanitizer would report it).
struct FreeCase {
  const char* name;
  bool wholeLibrary;  // BASS_Free instead of BASS_StreamFree
};

class FreeUnderACaller : public InitialisedLibrary,
                         public ::testing::WithParamInterface<FreeCase> {};

TEST_P(FreeUnderACaller, LeavesItAStaleHandle) {
  for (int round = 0; round < 20; ++round) {
    if (round > 0 && GetParam().wholeLibrary) {
      ASSERT_EQ(BASS_Init(0, 44100, 0, nullptr, nullptr), BASS_TRUE);
    }
    const HSTREAM stream = createStereo(kRate);
    ASSERT_NE(stream, 0u);
    std::atomic<bool> called{false};
    int finalCode = BASS_OK;

    std::thread audio([&] {
      float frame[2] = {0.5f, -0.5f};
      BASS_CHANNELINFO info;
      for (;;) {
        if (BASS_StreamPutData(stream, frame, sizeof frame) == kFailedCount ||
            BASS_ChannelGetData(stream, frame, sizeof frame) == kFailedCount ||
            BASS_ChannelGetInfo(stream, &info) == BASS_FALSE) {
          finalCode = BASS_ErrorGetCode();
          return;
        }
        called = true;
      }
    });
    while (!called) std::this_thread::yield();
    EXPECT_EQ(GetParam().wholeLibrary ? BASS_Free() : BASS_StreamFree(stream),
              BASS_TRUE);
    audio.join();
    EXPECT_EQ(finalCode, BASS_ERROR_HANDLE) << "round " << round;
  }
}

INSTANTIATE_TEST_SUITE_P(, FreeUnderACaller,
                         ::testing::Values(FreeCase{"StreamFree", false},
                                           FreeCase{"LibraryFree", true}),
                         [](const auto& info) {
                           return std::string(info.param.name);
                         });

// Threads that break the one-producer/one-consumer rule: each call either
// is refused as busy, changing nothing, or does its work within the queue
// (the address sanitizer would report a copy past the ring, and counts
// beyond the ring show a corrupted index).
struct CrowdCase {
  const char* name;
  int producers;
  int consumers;
};

class CrowdedStream : public InitialisedLibrary,
                      public ::testing::WithParamInterface<CrowdCase> {};

// What one crowding thread saw.
struct CrowdReport {
  DWORD largestCount = 0;
  bool otherFailure = false;  // anything but a busy refusal
  bool splitOrOutOfStep = false;
};

TEST_P(CrowdedStream, RefusesTheSecondThreadOnASide) {
  const HSTREAM stream = createStereo(kRate);
  ASSERT_NE(stream, 0u);
  const DWORD ring = DWORD(queueCapacityFor({kRate, 2, kFloatDecode}));
  constexpr int kCalls = 20000;
  const int threads = GetParam().producers + GetParam().consumers;
  std::vector<CrowdReport> reports(static_cast<std::size_t>(threads));
  std::atomic<int> ready{0};
  std::vector<std::thread> crowd;
  for (int t = 0; t < threads; ++t) {
    const bool producer = t < GetParam().producers;
    crowd.emplace_back([&, t, producer] {
      CrowdReport& report = reports[std::size_t(t)];
      // Big blocks make each call long, so calls of two threads overlap.
      std::vector<float> block(2 * 4093);
      fillFrames(block.data(), 1, 4093);
      ready.fetch_add(1);
      while (ready.load() < threads) std::this_thread::yield();
      for (int call = 0; call < kCalls; ++call) {
        // Sizes that differ between threads and calls, so that two
        // threads on one side move their indices by different amounts.
        const DWORD bytes =
            DWORD((call * 7919 + t * 104729) % 4093 + 1) * kFrameBytes;
        const DWORD count =
            producer ? BASS_StreamPutData(stream, block.data(), bytes)
                     : BASS_ChannelGetData(stream, block.data(), bytes);
        if (count == kFailedCount) {
          report.otherFailure |= BASS_ErrorGetCode() != BASS_ERROR_BUSY;
          continue;
        }
        report.largestCount = std::max(report.largestCount, count);
        if (producer) continue;
        report.splitOrOutOfStep |= count % kFrameBytes != 0;
        for (DWORD i = 0; i < count / kFrameBytes; ++i)
          report.splitOrOutOfStep |= block[2 * i + 1] != -block[2 * i];
        fillFrames(block.data(), 1, 4093);
      }
    });
  }
  for (std::thread& thread : crowd) thread.join();
  for (const CrowdReport& report : reports) {
    EXPECT_FALSE(report.otherFailure);
    EXPECT_FALSE(report.splitOrOutOfStep);
    EXPECT_LE(report.largestCount, ring);
  }
  // Once alone again, a thread on either side is served as before.
  float frame[2] = {0.25f, -0.25f};
  EXPECT_NE(BASS_StreamPutData(stream, frame, sizeof frame), kFailedCount);
  EXPECT_NE(BASS_ChannelGetData(stream, frame, sizeof frame), kFailedCount);
}

INSTANTIATE_TEST_SUITE_P(
    , CrowdedStream,
    ::testing::Values(CrowdCase{"TwoProducers", 2, 1},
                      CrowdCase{"TwoConsumers", 1, 2},
                      CrowdCase{"TwoOfEach", 2, 2}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvel::bass::test
