// A real stream library with one relay stream, and the callback's shared
// state reset around every test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "AsioRelay.h"

namespace relay_test {

// Levels are never negative, so this marks "not published".
constexpr float kUntouched = -1.0f;

class RelayFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(BASS_Init(0, 44100, 0, nullptr, nullptr), BASS_FALSE);
    RmsLeft = kUntouched;
    RmsRight = kUntouched;
    MonoInput = false;
    InputChannels = 2;
    OutputChannels = 2;
  }
  void TearDown() override {
    OutputChannels = 2;
    StreamHandle = 0;
    MonoInput = false;
    BASS_Free();
  }

  // A relay stream as Start creates it, installed as StreamHandle.
  void openStream(DWORD channels) {
    StreamHandle = BASS_StreamCreate(48000, channels,
                                     BASS_SAMPLE_FLOAT | BASS_STREAM_DECODE,
                                     STREAMPROC_PUSH, nullptr);
    ASSERT_NE(StreamHandle.load(), 0u);
  }
  // A handle that was valid once: the callback must survive it.
  void openStaleStream() {
    openStream(2);
    const HSTREAM stream = StreamHandle;
    ASSERT_NE(BASS_StreamFree(stream), BASS_FALSE);
    StreamHandle = stream;
  }

  static void queue(const std::vector<float> &samples) {
    if (samples.empty()) return;
    const DWORD bytes = DWORD(samples.size() * sizeof(float));
    ASSERT_NE(BASS_StreamPutData(StreamHandle, samples.data(), bytes),
              0xFFFFFFFFu);
  }
  // Everything the stream holds, as raw bytes.
  static std::vector<unsigned char> drain() {
    std::vector<unsigned char> bytes;
    unsigned char chunk[256];
    DWORD got;
    while ((got = BASS_ChannelGetData(StreamHandle, chunk, sizeof chunk)) !=
               0xFFFFFFFFu &&
           got > 0)
      bytes.insert(bytes.end(), chunk, chunk + got);
    return bytes;
  }
};

}  // namespace relay_test
