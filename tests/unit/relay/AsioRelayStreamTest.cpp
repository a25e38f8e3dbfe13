// Audio relayed over many buffers: every sample reaches the output pair, in
// order, none dropped, whatever the check box does meanwhile.
#include <vector>

#include "RelayFixture.h"

namespace relay_test {
namespace {

struct RelayRun {
  const char *name;
  DWORD streamChannels;
  int inputFrames;
  int outputFrames;
  bool toggleMonoInput;  // flip the check box before every call
};

const RelayRun kRuns[] = {
    {"MonoEqualBuffers", 1, 64, 64, false},
    {"MonoInputBuffersSmaller", 1, 48, 64, false},
    {"MonoInputBuffersLarger", 1, 64, 48, false},
    {"MonoOddSizes", 1, 7, 3, false},
    {"MonoWhileBoxToggles", 1, 64, 64, true},
    {"StereoEqualBuffers", 2, 64, 64, false},
    {"StereoWhileBoxToggles", 2, 48, 64, true},
};

constexpr int kInputBuffers = 1000;

class RelayStream : public RelayFixture,
                    public ::testing::WithParamInterface<RelayRun> {
 protected:
  void call(bool input, std::vector<float> &buffer, DWORD &result) {
    if (GetParam().toggleMonoInput) MonoInput = !MonoInput;
    result = AsioRelayProc(input ? BASS_TRUE : BASS_FALSE, 0, buffer.data(),
                           DWORD(buffer.size() * sizeof(float)), nullptr);
  }
};

TEST_P(RelayStream, EverySampleReachesBothChannelsInOrder) {
  const RelayRun &run = GetParam();
  openStream(run.streamChannels);
  const int channels = int(run.streamChannels);
  // Distinct, exactly representable values make a drop or a repeat visible.
  float next = 1.0f;
  std::vector<float> played;  // output frames, interleaved pair
  std::vector<float> input(size_t(run.inputFrames * channels));
  std::vector<float> output(size_t(run.outputFrames * 2));
  const DWORD fullOutput = DWORD(output.size() * sizeof(float));

  for (int b = 0; b < kInputBuffers; ++b) {
    for (float &sample : input) sample = next++;
    DWORD result = 1;
    call(true, input, result);
    ASSERT_EQ(result, 0u);
    // Pull until the stream runs short, so nothing piles up in it.
    do {
      call(false, output, result);
      ASSERT_EQ(result % 8, 0u);
      ASSERT_LE(result, fullOutput);
      played.insert(played.end(), output.begin(),
                    output.begin() + result / sizeof(float));
    } while (result == fullOutput);
  }

  const size_t samplesSent = size_t(next - 1.0f);
  ASSERT_EQ(played.size(), samplesSent * 2 / size_t(channels));
  float expected = 1.0f;
  for (size_t frame = 0; frame < played.size() / 2; ++frame) {
    const float left = played[2 * frame], right = played[2 * frame + 1];
    ASSERT_EQ(left, expected) << "frame " << frame;
    if (channels == 2) ++expected;
    ASSERT_EQ(right, expected) << "frame " << frame;
    ++expected;
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, RelayStream, ::testing::ValuesIn(kRuns),
                         [](const auto &info) { return info.param.name; });

// The chosen output is the device's last channel, so no pair could be
// joined: the mono samples fill the lone channel one for one, at their own
// speed.
TEST_F(RelayFixture, MonoIntoALoneOutputKeepsEverySampleOnce) {
  openStream(1);
  OutputChannels = 1;
  float next = 1.0f;
  std::vector<float> played;
  std::vector<float> input(64), output(64);
  const DWORD bytes = DWORD(output.size() * sizeof(float));
  for (int b = 0; b < 100; ++b) {
    for (float &sample : input) sample = next++;
    ASSERT_EQ(AsioRelayProc(BASS_TRUE, 0, input.data(), bytes, nullptr), 0u);
    ASSERT_EQ(AsioRelayProc(BASS_FALSE, 0, output.data(), bytes, nullptr),
              bytes);
    played.insert(played.end(), output.begin(), output.end());
  }
  for (size_t i = 0; i < played.size(); ++i)
    ASSERT_EQ(played[i], float(i + 1)) << "sample " << i;
}

// A stereo stream (the check box clear) at a device end with one channel:
// the join of the partner failed at the device's last channel. Each cycle
// must play exactly the frames it captured, at one frame per frame, so the
// queue neither grows nor starves.
struct LoneEnd {
  const char *name;
  DWORD inputChannels;
  DWORD outputChannels;
  int frames;  // per cycle; above the adapters' chunk too
};

const LoneEnd kLoneEnds[] = {
    {"LoneInputIntoPair", 1, 2, 64},
    {"LoneInputIntoPairLongCycles", 1, 2, 700},
    {"PairIntoLoneOutput", 2, 1, 64},
    {"PairIntoLoneOutputLongCycles", 2, 1, 700},
    {"LoneInputIntoLoneOutput", 1, 1, 300},
};

class LoneEndRelay : public RelayFixture,
                     public ::testing::WithParamInterface<LoneEnd> {
 protected:
  void TearDown() override {
    InputChannels = 2;
    RelayFixture::TearDown();
  }
};

TEST_P(LoneEndRelay, EachCyclePlaysWhatItCapturedOneFramePerFrame) {
  const LoneEnd &end = GetParam();
  openStream(2);
  InputChannels = end.inputChannels;
  OutputChannels = end.outputChannels;
  const size_t frames = size_t(end.frames);
  std::vector<float> input(frames * end.inputChannels);
  std::vector<float> output(frames * end.outputChannels);
  const DWORD outputBytes = DWORD(output.size() * sizeof(float));
  float frameValue = 1.0f;
  for (int cycle = 0; cycle < 50; ++cycle) {
    SCOPED_TRACE(cycle);
    const float first = frameValue;
    // Frame f carries first + f on the left, its negation on the right.
    for (size_t f = 0; f < frames; ++f) {
      input[f * end.inputChannels] = frameValue;
      if (end.inputChannels == 2) input[f * 2 + 1] = -frameValue;
      ++frameValue;
    }
    AsioRelayProc(BASS_TRUE, 0, input.data(),
                  DWORD(input.size() * sizeof(float)), nullptr);
    ASSERT_EQ(AsioRelayProc(BASS_FALSE, 0, output.data(), outputBytes, nullptr),
              outputBytes);
    for (size_t f = 0; f < frames; ++f) {
      const float expected = first + float(f);
      ASSERT_EQ(output[f * end.outputChannels], expected) << "frame " << f;
      // A lone input plays on both channels; a pair keeps its right.
      if (end.outputChannels == 2)
        ASSERT_EQ(output[f * 2 + 1],
                  end.inputChannels == 1 ? expected : -expected)
            << "frame " << f;
    }
    ASSERT_TRUE(drain().empty()) << "nothing piles up in the queue";
  }
}

INSTANTIATE_TEST_SUITE_P(Ends, LoneEndRelay, ::testing::ValuesIn(kLoneEnds),
                         [](const auto &info) { return info.param.name; });

}  // namespace
}  // namespace relay_test
