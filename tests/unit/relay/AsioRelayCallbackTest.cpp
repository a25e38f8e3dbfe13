// What one call of the relay callback returns, leaves in the buffer and
// publishes as levels.
#include <optional>
#include <vector>

#include "RelayFixture.h"

namespace relay_test {
namespace {

struct CallbackCase {
  const char *name;
  DWORD streamChannels;  // 0: a stream that has been freed
  bool monoInput;
  bool input;
  std::vector<float> queued;  // in the stream before the call
  std::vector<float> buffer;  // as the host hands it over
  DWORD length;
  DWORD expectedResult;
  std::vector<float> expectedBuffer;  // after an output call; empty: as given
  std::optional<float> left;          // nullopt: not published
  std::optional<float> right;
};

std::vector<float> slowlyGrowingRun() {
  // A float sum drops each 1e-8 square against 1.0; a double sum would not.
  std::vector<float> samples(1001, 1e-4f);
  samples[0] = 1.0f;
  return samples;
}

const CallbackCase kCases[] = {
    {"StereoFrameGivesEachChannelItsLevel",
     2,
     false,
     true,
     {},
     {0.5f, -0.25f},
     8,
     0,
     {},
     0.5f,
     0.25f},
    {"MonoMeasuresEverySampleIntoLeftOnly",
     1,
     true,
     true,
     {},
     {3.0f, 4.0f, 0.0f},
     12,
     0,
     {},
     0x1.718112p+1f,
     std::nullopt},
    {"BufferShorterThanAFramePublishesNothing",
     2,
     false,
     true,
     {},
     {0.5f, -0.25f},
     6,
     0,
     {},
     std::nullopt,
     std::nullopt},
    {"OutputShorterThanAFrameStillReturnsWhatTheStreamGave",
     2,
     false,
     false,
     {0.5f, -0.25f},
     {9.0f, 9.0f},
     6,
     6,
     {0.5f, 9.0f},
     std::nullopt,
     std::nullopt},
    {"OutputShortOfDataReturnsLessAndMeasuresTheWholeBuffer",
     2,
     false,
     false,
     {0.5f, -0.5f},
     {0, 0, 0, 0, 0, 0, 0, 0},
     32,
     8,
     {0.5f, -0.5f, 0, 0, 0, 0, 0, 0},
     0.25f,
     0.25f},
    {"OutputFromFreedStreamReturnsZeroAndStillMeasures",
     0,
     false,
     false,
     {},
     {0.5f, -0.25f},
     8,
     0,
     {0.5f, -0.25f},
     0.5f,
     0.25f},
    {"InputToFreedStreamReturnsZeroAndStillMeasures",
     0,
     false,
     true,
     {},
     {0.5f, -0.25f},
     8,
     0,
     {},
     0.5f,
     0.25f},
    {"MonoStreamFeedsBothChannelsMeasuredAsOneRun",
     1,
     true,
     false,
     {3.0f, 4.0f},
     {9, 9, 9, 9},
     16,
     16,
     {3, 3, 4, 4},
     0x1.c48c6p+1f,
     std::nullopt},
    {"MonoStreamMeasuredPerChannelWhenBoxCleared",
     1,
     false,
     false,
     {3.0f, 4.0f},
     {9, 9, 9, 9},
     16,
     16,
     {3, 3, 4, 4},
     0x1.c48c6p+1f,
     0x1.c48c6p+1f},
    {"MonoStreamShortOfDataSilencesTheUnfilledFrames",
     1,
     false,
     false,
     {2.0f},
     {9, 9, 9, 9, 9, 9},
     24,
     8,
     {2, 2, 0, 0, 0, 0},
     0x1.279a74p+0f,
     0x1.279a74p+0f},
    {"MonoStreamFillsWholeFramesOnly",
     1,
     false,
     false,
     {3.0f, 4.0f},
     {9, 9, 9},
     12,
     8,
     {3, 3, 9},
     3.0f,
     3.0f},
    {"EmptyMonoStreamGivesSilence",
     1,
     false,
     false,
     {},
     {9, 9, 9, 9},
     16,
     0,
     {0, 0, 0, 0},
     0.0f,
     0.0f},
    {"StereoStreamMeasuredAsOneRunWhenBoxChecked",
     2,
     true,
     false,
     {3.0f, 4.0f},
     {9, 9},
     8,
     8,
     {3, 4},
     0x1.c48c6p+1f,
     std::nullopt},
    {"SumIsAFloatAccumulatedInDouble",
     2,
     true,
     true,
     {},
     slowlyGrowingRun(),
     1001 * 4,
     0,
     {},
     0x1.02eca2p-5f,
     std::nullopt},
};

class RelayCallback : public RelayFixture,
                      public ::testing::WithParamInterface<CallbackCase> {};

TEST_P(RelayCallback, ReturnsFillsAndMeasuresAsDescribed) {
  const CallbackCase &c = GetParam();
  if (c.streamChannels == 0)
    openStaleStream();
  else
    openStream(c.streamChannels);
  queue(c.queued);
  MonoInput = c.monoInput;
  std::vector<float> buffer = c.buffer;

  const DWORD result = AsioRelayProc(c.input ? BASS_TRUE : BASS_FALSE, 0,
                                     buffer.data(), c.length, nullptr);

  EXPECT_EQ(result, c.expectedResult);
  EXPECT_EQ(buffer, c.expectedBuffer.empty() ? c.buffer : c.expectedBuffer);
  EXPECT_EQ(RmsLeft.load(), c.left.value_or(kUntouched));
  EXPECT_EQ(RmsRight.load(), c.right.value_or(kUntouched));
  if (c.input && c.streamChannels != 0) {
    const auto *bytes =
        reinterpret_cast<const unsigned char *>(c.buffer.data());
    EXPECT_EQ(drain(), std::vector<unsigned char>(bytes, bytes + c.length))
        << "an input call queues exactly its buffer";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RelayCallback, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return info.param.name; });

}  // namespace
}  // namespace relay_test
