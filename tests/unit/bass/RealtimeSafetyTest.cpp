// Proves that the calls an audio thread makes (put, get, info, also on stale
// handles) allocate nothing, lock nothing and make no system call: counted
// with the probe's replacements of glibc's allocation functions and
// pthread_mutex_lock, and run in a child process whose every system call
// but exit_group is trapped.
#include <gtest/gtest.h>

#include "AudioThreadProbe.h"
#include "BASS.h"
#include "SyscallTrap.h"

namespace {

constexpr DWORD kFailedCount = 0xFFFFFFFF;

// What the audio thread does in one cycle, on a live and on a freed stream.
// Returns false if any call answered other than a working stream should.
bool audioCycles(HSTREAM live, HSTREAM freed, int cycles) {
  float block[2 * 64] = {};
  BASS_CHANNELINFO info;
  bool answered = true;
  for (int cycle = 0; cycle < cycles; ++cycle) {
    answered &= BASS_StreamPutData(live, block, sizeof block) != kFailedCount;
    answered &= BASS_ChannelGetInfo(live, &info) == BASS_TRUE;
    answered &= BASS_ChannelGetData(live, block, sizeof block) == sizeof block;
    answered &= BASS_StreamPutData(freed, block, sizeof block) == kFailedCount;
    answered &= BASS_ChannelGetData(freed, block, sizeof block) == kFailedCount;
    answered &= BASS_ErrorGetCode() == BASS_ERROR_HANDLE;
  }
  return answered;
}

class AudioPath : public testing::Test {
 protected:
  void SetUp() override {
    BASS_Free();
    ASSERT_EQ(BASS_Init(0, 44100, 0, nullptr, nullptr), BASS_TRUE);
    live = BASS_StreamCreate(48000, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT,
                             STREAMPROC_PUSH, nullptr);
    freed = BASS_StreamCreate(48000, 2, BASS_STREAM_DECODE, STREAMPROC_PUSH,
                              nullptr);
    ASSERT_NE(live, 0u);
    ASSERT_EQ(BASS_StreamFree(freed), BASS_TRUE);
    // Binds every lazily resolved symbol before anything is counted.
    ASSERT_TRUE(audioCycles(live, freed, 1));
  }
  void TearDown() override { BASS_Free(); }

  HSTREAM live = 0;
  HSTREAM freed = 0;
};

TEST_F(AudioPath, NeitherAllocatesNorLocks) {
  bool answered = false;
  const rt_probe::Counts counts =
      rt_probe::countDuring([&] { answered = audioCycles(live, freed, 1000); });
  EXPECT_TRUE(answered);
  EXPECT_EQ(counts.heapCalls, 0);
  EXPECT_EQ(counts.mutexLocks, 0);
}

TEST_F(AudioPath, MakesNoSystemCall) {
  const rt_probe::SyscallVerdict verdict = rt_probe::runWithoutSystemCalls(
      [&] { return audioCycles(live, freed, 1000); });
  EXPECT_TRUE(verdict.clean()) << verdict.detail;
}

}  // namespace
