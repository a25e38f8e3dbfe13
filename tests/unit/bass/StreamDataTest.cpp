// Queuing and reading bytes through the C API, and the error code each call
// leaves on its own thread.
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "BASS.h"
#include "StreamApiFixture.h"
#include "StreamDiagnostics.h"

namespace quorvel::bass::test {
namespace {

// Adds one empty 48000 Hz stereo float stream to the initialised library, so a frame is 8 bytes in
// these tests. TearDown's BASS_Free disposes of the stream.
class StreamData : public InitialisedLibrary {
 protected:
  void SetUp() override {
    // Must come first, as no stream can be made before BASS_Init. A failed ASSERT inside it
    // returns only from the base method, so the handle is checked here as well.
    InitialisedLibrary::SetUp();
    stream = createStereo();
    ASSERT_NE(stream, 0u);
  }
  HSTREAM stream = 0;
};

TEST_F(StreamData, EmptyStreamGivesNothing) {
  // The 9.0 is a marker: it must survive the read, which shows that an empty stream leaves the
  // caller's buffer alone.
  float out[64] = {9.0f};
  EXPECT_EQ(BASS_ChannelGetData(stream, out, sizeof out), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_OK);
  EXPECT_EQ(out[0], 9.0f);
}

// Put answers the total now queued, not what it added: 16 bytes, then 16 + 8 = 24. Get answers
// what it moved: asked for 12 it gives one frame of 8, which leaves 16 for the last read.
TEST_F(StreamData, PutAnswersTheBytesQueuedAndGetMovesThemOut) {
  const std::vector<float> first = {0.1f, 0.2f, 0.3f, 0.4f};
  const std::vector<float> second = {0.5f, 0.6f};
  EXPECT_EQ(BASS_StreamPutData(stream, first.data(), 16), 16u);
  EXPECT_EQ(BASS_StreamPutData(stream, second.data(), 8), 24u);

  float out[8] = {};
  EXPECT_EQ(BASS_ChannelGetData(stream, out, 12), 8u);  // whole frames only
  EXPECT_EQ(out[0], 0.1f);
  EXPECT_EQ(out[1], 0.2f);
  EXPECT_EQ(BASS_ChannelGetData(stream, out, 7), 0u);  // less than a frame
  EXPECT_EQ(BASS_ChannelGetData(stream, out, sizeof out), 16u);
  EXPECT_EQ(out[0], 0.3f);
  // The last read crosses from the first put into the second: it yields 0.3, 0.4, 0.5 and 0.6.
  EXPECT_EQ(out[3], 0.6f);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_OK);
  EXPECT_EQ(BASS_StreamPutData(stream, nullptr, 0), 0u) << "now empty";
}

TEST_F(StreamData, ZeroLengthCallsAreHarmlessEvenWithoutABuffer) {
  EXPECT_EQ(BASS_StreamPutData(stream, nullptr, 0), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_OK);
  EXPECT_EQ(BASS_ChannelGetData(stream, nullptr, 0), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_OK);
}

// A null buffer is refused only together with a length; the zero-length calls above accept it.
TEST_F(StreamData, NullBufferWithALengthIsRefused) {
  EXPECT_EQ(BASS_StreamPutData(stream, nullptr, 8), kFailedCount);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
  EXPECT_EQ(BASS_ChannelGetData(stream, nullptr, 8), kFailedCount);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
  EXPECT_EQ(BASS_ChannelGetInfo(stream, nullptr), BASS_FALSE);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
}

// Fills streams of several formats until they take no more: each held at
// least half a second of its audio, in whole frames, and counted the rest as
// dropped. Three channels make a frame that does not divide the queue.
TEST_F(StreamData, HoldsAtLeastHalfASecondThenDropsTheExcess) {
  const struct {
    DWORD freq;
    DWORD chans;
    DWORD flags;
  } formats[] = {
      {48000, 2, kFloatDecode},
      {44100, 1, kFloatDecode},
      {96000, 2, BASS_STREAM_DECODE},
      {44100, 3, kFloatDecode},
  };
  // 65536 bytes are not a whole number of 12-byte frames: a put can queue at most 65532 of them,
  // and the 4 left over must be counted as dropped too.
  const std::vector<std::uint8_t> block(64 * 1024);
  for (const auto& f : formats) {
    SCOPED_TRACE(testing::Message() << f.freq << " Hz x " << f.chans);
    const HSTREAM filled =
        BASS_StreamCreate(f.freq, f.chans, f.flags, STREAMPROC_PUSH, nullptr);
    ASSERT_NE(filled, 0u);
    const DWORD frameBytes = f.chans * ((f.flags & BASS_SAMPLE_FLOAT) ? 4 : 2);
    DWORD offered = 0;
    DWORD queued = 0;
    // Nothing reads meanwhile, so the level can only rise until a put leaves it unchanged. That
    // last block is added to offered before the loop ends, because its bytes were dropped as well.
    for (;;) {
      const DWORD now = BASS_StreamPutData(filled, block.data(), block.size());
      ASSERT_NE(now, kFailedCount);
      offered += block.size();
      if (now == queued) break;
      queued = now;
    }
    // For 48000 Hz stereo float this is 48000 * 8 / 2 = 192000 bytes.
    EXPECT_GE(queued, f.freq * frameBytes / 2);
    EXPECT_EQ(queued % frameBytes, 0u);
    EXPECT_EQ(droppedBytes(filled), offered - queued);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_OK);
    EXPECT_EQ(BASS_StreamFree(filled), BASS_TRUE);
  }
}

TEST_F(StreamData, SuccessResetsTheErrorCode) {
  float frame[2] = {};
  ASSERT_EQ(BASS_StreamPutData(0, frame, sizeof frame), kFailedCount);
  ASSERT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
  EXPECT_EQ(BASS_StreamPutData(stream, frame, sizeof frame), sizeof frame);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_OK);

  // The fixture has already initialised the library, so this call fails and leaves an error code
  // for ChannelGetInfo to clear.
  ASSERT_EQ(BASS_Init(0, 44100, 0, nullptr, nullptr), BASS_FALSE);
  BASS_CHANNELINFO info;
  EXPECT_EQ(BASS_ChannelGetInfo(stream, &info), BASS_TRUE);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_OK);
}

// Sets an error on this thread, then lets a second thread fail and succeed. Neither thread may see
// the other's code.
TEST_F(StreamData, EachThreadReadsItsOwnErrorCode) {
  ASSERT_EQ(BASS_StreamFree(0), BASS_FALSE);
  ASSERT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);

  // The start value matches none of the expected codes, so a result that was never stored fails
  // the test.
  int codeBeforeAnyCall = -100;
  int codeAfterOwnFailure = -100;
  int codeAfterOwnSuccess = -100;
  std::thread other([&] {
    // Must stay the thread's first library call, since it checks the code a new thread starts
    // with.
    codeBeforeAnyCall = BASS_ErrorGetCode();
    BASS_StreamCreate(0, 2, kFloatDecode, STREAMPROC_PUSH, nullptr);
    codeAfterOwnFailure = BASS_ErrorGetCode();
    float out[2];
    // Reading an empty stream gives 0 bytes but counts as success, so it clears the thread's
    // earlier error.
    BASS_ChannelGetData(stream, out, sizeof out);
    codeAfterOwnSuccess = BASS_ErrorGetCode();
  });
  // The codes are plain ints; the join makes the other thread's writes visible before they are
  // compared.
  other.join();

  EXPECT_EQ(codeBeforeAnyCall, BASS_OK);
  EXPECT_EQ(codeAfterOwnFailure, BASS_ERROR_FREQ);
  EXPECT_EQ(codeAfterOwnSuccess, BASS_OK);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE) << "untouched by others";
}

}  // namespace
}  // namespace quorvel::bass::test
