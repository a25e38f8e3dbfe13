// Bringing the library up and down, and what that does to its streams.
#include <gtest/gtest.h>

#include "BASS.h"
#include "StreamApiFixture.h"

namespace quorvel::bass::test {
namespace {

struct DeviceCase {
  int device;
  BOOL result;
  int code;
};

// Plain TEST without the fixture: these cases need the library to be down when they start, so each
// must leave it down again.
TEST(StreamLibraryInit, AcceptsOnlyTheNoSoundDevice) {
  const DeviceCase cases[] = {
      {0, BASS_TRUE, BASS_OK},
      {-1, BASS_TRUE, BASS_OK},  // the default is the no-sound device
      {1, BASS_FALSE, BASS_ERROR_DEVICE},
      {-2, BASS_FALSE, BASS_ERROR_DEVICE},
      {1000, BASS_FALSE, BASS_ERROR_DEVICE},
  };
  for (const DeviceCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "device " << c.device);
    EXPECT_EQ(BASS_Init(c.device, 44100, 0, nullptr, nullptr), c.result);
    EXPECT_EQ(BASS_ErrorGetCode(), c.code);
    // Ends the session before the next row, whose BASS_Init would otherwise fail with
    // BASS_ERROR_ALREADY whatever its device.
    if (c.result == BASS_TRUE) {
      EXPECT_EQ(BASS_Free(), BASS_TRUE);
    }
  }
}

// Passes real pointers where the other tests pass null; BASS_Init must succeed all the same.
TEST(StreamLibraryInit, IgnoresTheWindowAndClassArguments) {
  int window = 0;
  const int classId[4] = {1, 2, 3, 4};
  EXPECT_EQ(BASS_Init(0, 48000, 0, &window, classId), BASS_TRUE);
  EXPECT_EQ(BASS_Free(), BASS_TRUE);
}

TEST(StreamLibraryInit, FreeWithoutInitFails) {
  EXPECT_EQ(BASS_Free(), BASS_FALSE);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
}

// The arguments are those of a valid stream, so only the missing BASS_Init can cause the refusal.
TEST(StreamLibraryInit, StreamCreateWithoutInitFails) {
  EXPECT_EQ(BASS_StreamCreate(48000, 2, kFloatDecode, STREAMPROC_PUSH, nullptr),
            0u);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
}

// Each round leaves its stream open, so BASS_Free must cope with live streams and still allow a
// new start.
TEST(StreamLibraryInit, CanBeInitialisedAgainAfterFree) {
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(BASS_Init(0, 44100, 0, nullptr, nullptr), BASS_TRUE);
    EXPECT_NE(
        BASS_StreamCreate(48000, 2, kFloatDecode, STREAMPROC_PUSH, nullptr),
        0u);
    ASSERT_EQ(BASS_Free(), BASS_TRUE);
  }
}

using InitialisedStreamLibrary = InitialisedLibrary;

TEST_F(InitialisedStreamLibrary, SecondInitFailsAndLeavesStreamsAlone) {
  const HSTREAM stream = createStereo();
  ASSERT_NE(stream, 0u);

  EXPECT_EQ(BASS_Init(0, 44100, 0, nullptr, nullptr), BASS_FALSE);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ALREADY);

  // The stream made before the refused BASS_Init must still take data: its queue was empty, so the
  // answer is this frame's 8 bytes.
  const float frame[2] = {0.5f, -0.5f};
  EXPECT_EQ(BASS_StreamPutData(stream, frame, sizeof frame), sizeof frame);
  EXPECT_NE(createStereo(), 0u);
}

TEST_F(InitialisedStreamLibrary, FreeMakesEveryStreamStale) {
  const HSTREAM first = createStereo();
  const HSTREAM second = createStereo(44100);
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);

  // Both streams are still open here; BASS_Free alone has to invalidate their handles.
  ASSERT_EQ(BASS_Free(), BASS_TRUE);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_OK);

  ASSERT_EQ(BASS_Init(0, 44100, 0, nullptr, nullptr), BASS_TRUE);
  // The streams of the new session may reuse slots; the old handles must
  // still find nothing.
  ASSERT_NE(createStereo(), 0u);
  // As many new streams as old ones, so that both old slots can be occupied again. A handle that
  // identified only its slot would then reach a new stream.
  ASSERT_NE(createStereo(), 0u);
  for (const HSTREAM stale : {first, second}) {
    float frame[2] = {};
    EXPECT_EQ(BASS_StreamPutData(stale, frame, sizeof frame), kFailedCount);
    // Checked after each call, because the next one overwrites the code.
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    EXPECT_EQ(BASS_StreamFree(stale), BASS_FALSE);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
  }
}

}  // namespace
}  // namespace quorvel::bass::test
