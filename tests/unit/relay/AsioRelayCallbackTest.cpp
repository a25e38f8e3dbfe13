// What one call of the relay callback returns, leaves in the buffer and
// publishes as levels.
#include <optional>
#include <ostream>
#include <vector>

#include "RelayFixture.h"

namespace relay_test {
namespace {

// The relay stream the call finds.
enum class Stream { freed, mono, stereo };

struct CallbackCase {
  const char *name = "";
  Stream stream = Stream::stereo;
  bool monoInput = false;
  bool input = false;
  DWORD endChannels = 2;           // of the device end called: 1 when lone
  std::vector<float> queued = {};  // in the stream before the call
  std::vector<float> buffer = {};  // as the host hands it over
  DWORD length = 0;
  DWORD result = 0;
  std::vector<float> bufferAfter = {};  // of an output call; empty: as given
  std::optional<float> left = {};       // nullopt: not published
  std::optional<float> right = {};
};

std::vector<float> slowlyGrowingRun() {
  // A float sum drops each 1e-8 square against 1.0; a double sum would not.
  std::vector<float> samples(1001, 1e-4f);
  samples[0] = 1.0f;
  return samples;
}

// sqrt(25/3), sqrt(25/2) and sqrt(4/3) as the float meter computes them.
constexpr float kRms3And4And0 = 0x1.718112p+1f;
constexpr float kRms3And4 = 0x1.c48c6p+1f;
constexpr float kRms2And0And0 = 0x1.279a74p+0f;

const CallbackCase kCases[] = {
    {.name = "StereoFrameGivesEachChannelItsLevel",
     .input = true,
     .buffer = {0.5f, -0.25f},
     .length = 8,
     .left = 0.5f,
     .right = 0.25f},
    {.name = "MonoMeasuresEverySampleIntoLeftOnly",
     .stream = Stream::mono,
     .monoInput = true,
     .input = true,
     .buffer = {3, 4, 0},
     .length = 12,
     .left = kRms3And4And0},
    {.name = "BufferShorterThanAFramePublishesNothing",
     .input = true,
     .buffer = {0.5f, -0.25f},
     .length = 6},
    // The stream hands out whole frames only, so it gives nothing here.
    {.name = "OutputShorterThanAFrameReturnsWhatTheStreamGave",
     .queued = {0.5f, -0.25f},
     .buffer = {9, 9},
     .length = 6,
     .result = 0},
    {.name = "OutputShortOfDataReturnsLessAndMeasuresTheWholeBuffer",
     .queued = {0.5f, -0.5f},
     .buffer = {0, 0, 0, 0, 0, 0, 0, 0},
     .length = 32,
     .result = 8,
     .bufferAfter = {0.5f, -0.5f, 0, 0, 0, 0, 0, 0},
     .left = 0.25f,
     .right = 0.25f},
    {.name = "OutputFromFreedStreamReturnsZeroAndStillMeasures",
     .stream = Stream::freed,
     .buffer = {0.5f, -0.25f},
     .length = 8,
     .left = 0.5f,
     .right = 0.25f},
    {.name = "InputToFreedStreamReturnsZeroAndStillMeasures",
     .stream = Stream::freed,
     .input = true,
     .buffer = {0.5f, -0.25f},
     .length = 8,
     .left = 0.5f,
     .right = 0.25f},
    {.name = "StereoStreamMeasuredAsOneRunWhenBoxChecked",
     .monoInput = true,
     .queued = {3, 4},
     .buffer = {9, 9},
     .length = 8,
     .result = 8,
     .bufferAfter = {3, 4},
     .left = kRms3And4},
    {.name = "MonoStreamFeedsBothChannelsMeasuredAsOneRun",
     .stream = Stream::mono,
     .monoInput = true,
     .queued = {3, 4},
     .buffer = {9, 9, 9, 9},
     .length = 16,
     .result = 16,
     .bufferAfter = {3, 3, 4, 4},
     .left = kRms3And4},
    {.name = "MonoStreamMeasuredPerChannelWhenBoxCleared",
     .stream = Stream::mono,
     .queued = {3, 4},
     .buffer = {9, 9, 9, 9},
     .length = 16,
     .result = 16,
     .bufferAfter = {3, 3, 4, 4},
     .left = kRms3And4,
     .right = kRms3And4},
    {.name = "MonoStreamShortOfDataSilencesTheUnfilledFrames",
     .stream = Stream::mono,
     .queued = {2},
     .buffer = {9, 9, 9, 9, 9, 9},
     .length = 24,
     .result = 8,
     .bufferAfter = {2, 2, 0, 0, 0, 0},
     .left = kRms2And0And0,
     .right = kRms2And0And0},
    {.name = "MonoStreamFillsWholeFramesOnly",
     .stream = Stream::mono,
     .queued = {3, 4},
     .buffer = {9, 9, 9},
     .length = 12,
     .result = 8,
     .bufferAfter = {3, 3, 9},
     .left = 3.0f,
     .right = 3.0f},
    {.name = "EmptyMonoStreamGivesSilence",
     .stream = Stream::mono,
     .buffer = {9, 9, 9, 9},
     .length = 16,
     .result = 0,
     .bufferAfter = {0, 0, 0, 0},
     .left = 0.0f,
     .right = 0.0f},
    // Left of each queued frame into the device's last output: the buffer
    // holds that one channel, which the right meter must not show.
    {.name = "LoneOutputMeasuredAsOneChannelIntoLeftOnly",
     .endChannels = 1,
     .queued = {3, 1, 4, 1},
     .buffer = {9, 9},
     .length = 8,
     .result = 8,
     .bufferAfter = {3, 4},
     .left = kRms3And4},
    {.name = "LoneInputMeasuredAsOneChannelIntoLeftOnly",
     .input = true,
     .endChannels = 1,
     .buffer = {3, 4},
     .length = 8,
     .left = kRms3And4},
    {.name = "SumIsAFloatAccumulatedInDouble",
     .stream = Stream::mono,
     .monoInput = true,
     .input = true,
     .buffer = slowlyGrowingRun(),
     .length = 1001 * 4,
     .left = 0x1.02eca2p-5f},
    // A quotient rounded to float first would give 0x1.171742p-1.
    {.name = "MeanAndRootAreTakenInDouble",
     .stream = Stream::mono,
     .monoInput = true,
     .input = true,
     .buffer = {0.03f, 0.84f, 0.43f},
     .length = 12,
     .left = 0x1.171744p-1f},
};

void PrintTo(const CallbackCase &c, std::ostream *out) { *out << c.name; }

class RelayCallback : public RelayFixture,
                      public ::testing::WithParamInterface<CallbackCase> {};

TEST_P(RelayCallback, ReturnsFillsAndMeasuresAsDescribed) {
  const CallbackCase &c = GetParam();
  if (c.stream == Stream::freed)
    openStaleStream();
  else
    openStream(c.stream == Stream::mono ? 1 : 2);
  queue(c.queued);
  MonoInput = c.monoInput;
  (c.input ? InputChannels : OutputChannels) = c.endChannels;
  std::vector<float> buffer = c.buffer;

  const DWORD result = AsioRelayProc(c.input ? BASS_TRUE : BASS_FALSE, 0,
                                     buffer.data(), c.length, nullptr);

  EXPECT_EQ(result, c.result);
  EXPECT_EQ(buffer, c.bufferAfter.empty() ? c.buffer : c.bufferAfter);
  EXPECT_EQ(RmsLeft.load(), c.left.value_or(kUntouched));
  EXPECT_EQ(RmsRight.load(), c.right.value_or(kUntouched));
  // A trailing partial frame is the stream's to drop.
  const DWORD frameBytes =
      (c.stream == Stream::mono ? 1 : 2) * DWORD(sizeof(float));
  if (c.input && c.endChannels == 2 && c.stream != Stream::freed &&
      c.length % frameBytes == 0) {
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
