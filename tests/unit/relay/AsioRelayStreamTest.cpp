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

}  // namespace
}  // namespace relay_test
