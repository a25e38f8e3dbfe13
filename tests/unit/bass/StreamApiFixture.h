// The stream library initialised around each test, and the usual relay
// stream format.
#pragma once

#include <gtest/gtest.h>

#include "BASS.h"

namespace quorvel::bass::test {

inline constexpr DWORD kFloatDecode = BASS_SAMPLE_FLOAT | BASS_STREAM_DECODE;
inline constexpr DWORD kFailedCount = 0xFFFFFFFF;

class InitialisedLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(BASS_Init(0, 44100, 0, nullptr, nullptr), BASS_TRUE);
  }
  // Some tests free the library themselves; a second free is harmless.
  void TearDown() override { BASS_Free(); }

  static HSTREAM createStereo(DWORD freq = 48000) {
    return BASS_StreamCreate(freq, 2, kFloatDecode, STREAMPROC_PUSH, nullptr);
  }
};

}  // namespace quorvel::bass::test
