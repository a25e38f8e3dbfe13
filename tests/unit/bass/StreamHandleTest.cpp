// Handles that no longer, or never did, name a stream: every call answers
// with BASS_ERROR_HANDLE and the library keeps working.
#include <gtest/gtest.h>

#include <vector>

#include "BASS.h"
#include "StreamApiFixture.h"
#include "StreamDiagnostics.h"
#include "StreamTable.h"

namespace quorvel::bass::test {
namespace {

class StaleHandle : public InitialisedLibrary {
 protected:
  // Every call that takes a handle; each must fail on a stale one.
  static void expectEveryCallRefuses(HSTREAM handle) {
    SCOPED_TRACE(testing::Message() << "handle " << handle);
    float buffer[2] = {};
    BASS_CHANNELINFO info{};

    EXPECT_EQ(BASS_StreamPutData(handle, buffer, sizeof buffer), kFailedCount);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    EXPECT_EQ(BASS_ChannelGetData(handle, buffer, sizeof buffer), kFailedCount);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    EXPECT_EQ(BASS_ChannelGetInfo(handle, &info), BASS_FALSE);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    EXPECT_EQ(BASS_StreamFree(handle), BASS_FALSE);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    EXPECT_FALSE(droppedBytes(handle).has_value());
  }
};

TEST_F(StaleHandle, ZeroAndMadeUpHandlesNameNothing) {
  const HSTREAM live = createStereo();
  ASSERT_NE(live, 0u);
  const HSTREAM madeUp[] = {
      0u,
      1u,
      63u,
      0x12345678u,
      0xFFFFFFFFu,
      // The live stream's slot, another generation.
      static_cast<HSTREAM>(live + StreamTable::kSlotCount),
  };
  for (const HSTREAM handle : madeUp) expectEveryCallRefuses(handle);

  // The live stream was not disturbed by calls on its neighbours.
  BASS_CHANNELINFO info{};
  EXPECT_EQ(BASS_ChannelGetInfo(live, &info), BASS_TRUE);
}

TEST_F(StaleHandle, FreedStreamNamesNothing) {
  const HSTREAM stream = createStereo();
  ASSERT_NE(stream, 0u);
  ASSERT_EQ(BASS_StreamFree(stream), BASS_TRUE);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_OK);
  expectEveryCallRefuses(stream);
}

TEST_F(StaleHandle, FreedStreamStaysStaleWhenItsSlotIsReused) {
  const HSTREAM freed = createStereo();
  ASSERT_NE(freed, 0u);
  ASSERT_EQ(BASS_StreamFree(freed), BASS_TRUE);
  // The freed slot is the first empty one, so the next stream takes it.
  const HSTREAM reused = createStereo(44100);
  ASSERT_NE(reused, 0u);
  EXPECT_NE(reused, freed);

  expectEveryCallRefuses(freed);
  BASS_CHANNELINFO info{};
  ASSERT_EQ(BASS_ChannelGetInfo(reused, &info), BASS_TRUE);
  EXPECT_EQ(info.freq, 44100u);
}

TEST_F(StaleHandle, HandlesOfManyReusesNeverRepeat) {
  std::vector<HSTREAM> seen;
  for (int round = 0; round < 500; ++round) {
    const HSTREAM stream = createStereo();
    ASSERT_NE(stream, 0u);
    for (const HSTREAM old : seen) ASSERT_NE(stream, old) << "round " << round;
    seen.push_back(stream);
    ASSERT_EQ(BASS_StreamFree(stream), BASS_TRUE);
  }
}

using FullStreamTable = InitialisedLibrary;

TEST_F(FullStreamTable, RefusesAnotherStreamUntilOneIsFreed) {
  std::vector<HSTREAM> streams;
  HSTREAM stream;
  while ((stream = createStereo(8000)) != 0) {
    streams.push_back(stream);
    ASSERT_LE(streams.size(), 1024u) << "no limit on streams";
  }
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_MEM);
  ASSERT_FALSE(streams.empty());

  ASSERT_EQ(BASS_StreamFree(streams[streams.size() / 2]), BASS_TRUE);
  EXPECT_NE(createStereo(8000), 0u);
  EXPECT_EQ(createStereo(8000), 0u);
}

}  // namespace
}  // namespace quorvel::bass::test
