// How the host serves driver cycles: groups, interleaving, order, silence,
// and that nothing is called once Stop or Free has returned.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "ScriptedHost.h"

namespace quorvel::bassasio::testing {
namespace {

// What one callback saw. Fixed storage: the callback runs where nothing may
// allocate (the RealtimeSanitizer build checks that).
struct Call {
  // True when the host called for an input group, false when it asked for output.
  bool input = false;
  DWORD channel = 0;
  // Sixteen floats hold two channels of the 4-frame buffers used here twice over; only the first
  // sampleCount of them are valid.
  std::array<float, 16> samples{};
  size_t sampleCount = 0;
  std::vector<float> seen() const {
    // Copies just the valid samples. The vector allocates, so this is for the test body once the
    // cycle is over, not for the callback.
    return {samples.begin(), samples.begin() + long(sampleCount)};
  }
};

// Records every call; output calls supply `outputSamples` (as many as fit,
// and no more than `supplyLimit` bytes).
struct Recorder {
  std::array<Call, 16> calls;
  size_t callCount = 0;
  std::vector<float> outputSamples;
  // The largest DWORD sets no limit of its own, because the smallest of three byte counts is what
  // gets supplied.
  DWORD supplyLimit = 0xFFFFFFFF;

  // Static, so that it fits the host's plain function pointer; the Recorder travels in the user
  // argument and must outlive the started device.
  static DWORD proc(BOOL input, DWORD channel, void *buffer, DWORD length,
                    void *user) {
    auto &self = *static_cast<Recorder *>(user);
    // A full record is left as it is: the call is not noted, and an output call then supplies
    // nothing.
    if (self.callCount == self.calls.size()) return 0;
    Call &call = self.calls[self.callCount++];
    call.input = input != 0;
    call.channel = channel;
    if (input) {
      // The length is in bytes. A joined pair at 4 frames gives 4 * 2 * 4 = 32 bytes, so 8
      // samples; anything past 16 is dropped rather than written beyond the array.
      call.sampleCount =
          std::min<size_t>(length / sizeof(float), call.samples.size());
      std::memcpy(call.samples.data(), buffer,
                  call.sampleCount * sizeof(float));
      return 0;
    }
    // Takes the smallest of the room offered, the limit and what the test has ready: with 32 bytes
    // of room, a limit of 28 and 8 samples ready, 28 bytes are supplied.
    const DWORD bytes =
        std::min<DWORD>({length, self.supplyLimit,
                         DWORD(self.outputSamples.size() * sizeof(float))});
    // With no samples set the vector's data pointer may be null, which memcpy must not be given
    // even for zero bytes.
    if (bytes > 0) std::memcpy(buffer, self.outputSamples.data(), bytes);
    return bytes;
  }
};

class HostDispatch : public ScriptedHost {
 protected:
  void SetUp() override {
    // Inherited by every test of the fixture: three named channels each way, opened but neither
    // enabled nor started, so a test can still set up its own groups.
    script = useOneDevice();
    script->inputs = {"In 1", "In 2", "In 3"};
    script->outputs = {"Out 1", "Out 2", "Out 3"};
    // Minimum, maximum, preferred size and granularity, in that order; the tests start with the
    // minimum of 4 frames to keep the expected buffers short.
    script->sizes = {4, 64, 4, 0};
    // Gives each sample a value that tells its channel and frame: channel 1, frame 2 is (1 + 1) *
    // 100 + 2 = 202.
    script->signal = [](int c, long f) { return float((c + 1) * 100 + f); };
    ASSERT_TRUE(BASS_ASIO_Init(0, BASS_ASIO_THREAD));
  }
  void TearDown() override {
    // The device goes while the recorder still exists, so no cycle can reach a destroyed one.
    BASS_ASIO_Free();
    ScriptedHost::TearDown();
  }

  std::shared_ptr<DriverScript> script;
  Recorder recorder;
};

TEST_F(HostDispatch, JoinedInputPairArrivesInterleavedInJoinOrder) {
  ASSERT_TRUE(BASS_ASIO_ChannelEnable(-1, 1, Recorder::proc, &recorder));
  // Channel 2 joins the group led by channel 1 and has no callback of its own; its samples come
  // through channel 1's call.
  ASSERT_TRUE(BASS_ASIO_ChannelJoin(-1, 2, 1));
  ASSERT_TRUE(BASS_ASIO_Start(4, 0));
  // The joined channel is active in the driver as well, although only channel 1 was enabled.
  EXPECT_EQ(script->activeInputs, (std::vector<bool>{false, true, true}));
  EXPECT_EQ(script->activeOutputs, (std::vector<bool>{false, false, false}));
  driver().runCycle();

  ASSERT_EQ(recorder.callCount, 1u);
  EXPECT_TRUE(recorder.calls[0].input);
  EXPECT_EQ(recorder.calls[0].channel, 1u);
  // Channel 1 carries 200 + frame and channel 2 carries 300 + frame, so each neighbouring pair is
  // one frame.
  EXPECT_EQ(recorder.calls[0].seen(),
            (std::vector<float>{200, 300, 201, 301, 202, 302, 203, 303}));
}

TEST_F(HostDispatch, ShortOutputIsFilledWithSilence) {
  ASSERT_TRUE(BASS_ASIO_ChannelEnable(0, 0, Recorder::proc, &recorder));
  ASSERT_TRUE(BASS_ASIO_ChannelJoin(0, 1, 0));
  // Interleaved frames: the positive values belong to channel 0, the negative ones to channel 1.
  recorder.outputSamples = {1, -1, 2, -2, 3, -3, 4, -4};
  recorder.supplyLimit = 3 * 2 * sizeof(float) + 4;  // 3 frames and a half
  ASSERT_TRUE(BASS_ASIO_Start(4, 0));
  driver().runCycle();

  // The 28 bytes hold seven samples, and the seventh, a 4, is half a frame. Channel 0 shows 0 in
  // its last place, so the incomplete frame is silenced as a whole.
  EXPECT_EQ(driver().outputBuffer(0), (std::vector<float>{1, 2, 3, 0}));
  EXPECT_EQ(driver().outputBuffer(1), (std::vector<float>{-1, -2, -3, 0}));
  // Not enabled, so not asked for: the driver keeps its own contents.
  EXPECT_EQ(script->activeOutputs, (std::vector<bool>{true, true, false}));
}

TEST_F(HostDispatch, OutputThatSuppliesNothingIsSilent) {
  // The recorder has no output samples here, so its callback returns 0 bytes.
  ASSERT_TRUE(BASS_ASIO_ChannelEnable(0, 2, Recorder::proc, &recorder));
  ASSERT_TRUE(BASS_ASIO_Start(4, 0));
  driver().runCycle();
  EXPECT_EQ(driver().outputBuffer(2), (std::vector<float>{0, 0, 0, 0}));
}

TEST_F(HostDispatch, OutputCallbackStartsFromSilenceNotTheInput) {
  // The input group leaves its samples in the host's scratch buffer; the
  // output call after it must not find them there.
  static float firstSeen = -1.f;
  // Captures nothing, since only such a lambda converts to a function pointer; that is why
  // firstSeen is static.
  auto peek = [](BOOL input, DWORD, void *buffer, DWORD, void *) -> DWORD {
    if (!input) std::memcpy(&firstSeen, buffer, sizeof firstSeen);
    return 0;
  };
  ASSERT_TRUE(BASS_ASIO_ChannelEnable(-1, 0, peek, nullptr));
  ASSERT_TRUE(BASS_ASIO_ChannelEnable(0, 0, peek, nullptr));
  ASSERT_TRUE(BASS_ASIO_Start(4, 0));
  driver().runCycle();
  // Input 0 begins with 100, so leftover input would show as 100, and -1 would mean that the
  // output was never called.
  EXPECT_EQ(firstSeen, 0.f);
  EXPECT_EQ(driver().outputBuffer(0), (std::vector<float>{0, 0, 0, 0}));
}

TEST_F(HostDispatch, InputsAreServedBeforeOutputsInEveryCycle) {
  // Enabled outputs first, so the order cannot come from set-up order.
  ASSERT_TRUE(BASS_ASIO_ChannelEnable(0, 0, Recorder::proc, &recorder));
  ASSERT_TRUE(BASS_ASIO_ChannelEnable(-1, 2, Recorder::proc, &recorder));
  ASSERT_TRUE(BASS_ASIO_ChannelEnable(0, 1, Recorder::proc, &recorder));
  ASSERT_TRUE(BASS_ASIO_ChannelEnable(-1, 0, Recorder::proc, &recorder));
  ASSERT_TRUE(BASS_ASIO_Start(4, 0));
  driver().runCycle();
  driver().runCycle();

  std::vector<std::pair<bool, DWORD>> order;
  for (size_t i = 0; i < recorder.callCount; ++i)
    order.emplace_back(recorder.calls[i].input, recorder.calls[i].channel);
  // Within each direction the channels come in ascending order too: input 2 was enabled before
  // input 0 but is served after it.
  const std::vector<std::pair<bool, DWORD>> oneCycle = {
      {true, 0}, {true, 2}, {false, 0}, {false, 1}};
  std::vector<std::pair<bool, DWORD>> twoCycles = oneCycle;
  twoCycles.insert(twoCycles.end(), oneCycle.begin(), oneCycle.end());
  EXPECT_EQ(order, twoCycles);
}

TEST_F(HostDispatch, SixteenBitGroupsAreConvertedBothWays) {
  // Frame 0 is half of full scale and the other frames are negative full scale, the values
  // expected below as 16-bit samples.
  script->signal = [](int, long f) { return f == 0 ? 0.5f : -1.0f; };
  ASSERT_TRUE(BASS_ASIO_ChannelSetFormat(-1, 0, BASS_ASIO_FORMAT_16BIT));
  ASSERT_TRUE(BASS_ASIO_ChannelSetFormat(0, 0, BASS_ASIO_FORMAT_16BIT));
  static std::array<int16_t, 4> seen;
  auto proc = [](BOOL input, DWORD, void *buffer, DWORD length,
                 void *) -> DWORD {
    if (input) {
      // Four mono 16-bit frames are 8 bytes, exactly the size of the array; a longer buffer would
      // be cut.
      std::memcpy(seen.data(), buffer, std::min<size_t>(length, sizeof seen));
      return 0;
    }
    const int16_t out[] = {16384, -32768, 32767, 0};
    std::memcpy(buffer, out, sizeof out);
    return sizeof out;
  };
  ASSERT_TRUE(BASS_ASIO_ChannelEnable(-1, 0, proc, nullptr));
  ASSERT_TRUE(BASS_ASIO_ChannelEnable(0, 0, proc, nullptr));
  ASSERT_TRUE(BASS_ASIO_Start(4, 0));
  driver().runCycle();
  // 0.5 * 32768 is 16384 and -1.0 * 32768 is -32768, so negative full scale fits without clipping.
  EXPECT_EQ(seen, (std::array<int16_t, 4>{16384, -32768, -32768, -32768}));
  // The way back divides by 32768, so the largest positive sample, 32767, ends just below 1.
  EXPECT_EQ(driver().outputBuffer(0),
            (std::vector<float>{0.5f, -1.0f, 32767.f / 32768.f, 0.f}));
}

class HostStopping : public ScriptedHost {
 protected:
  static DWORD countingProc(BOOL, DWORD, void *, DWORD length, void *user) {
    auto &self = *static_cast<HostStopping *>(user);
    // The flag is up for the length of the call, so a call still in progress when Stop returns can
    // be told from one that has finished.
    self.inside.store(true);
    self.calls.fetch_add(1);
    self.inside.store(false);
    return length;
  }
  void prepare() {
    script = useOneDevice();
    script->freeRunning = true;  // cycles back to back, at full speed
    script->sizes = {4, 64, 4, 0};
    ASSERT_TRUE(BASS_ASIO_Init(0, BASS_ASIO_THREAD));
    ASSERT_TRUE(BASS_ASIO_ChannelEnable(-1, 0, countingProc, this));
    ASSERT_TRUE(BASS_ASIO_ChannelEnable(0, 0, countingProc, this));
  }
  void waitForCalls() {
    // Counts from the value at entry, so later rounds wait for ten new calls too and Stop meets a
    // device that is really cycling.
    const long before = calls.load();
    while (calls.load() < before + 10) std::this_thread::yield();
  }
  // After Stop or Free has returned, no call may start or still be running.
  void expectSilenceAfterwards() {
    EXPECT_FALSE(inside.load());
    const long after = calls.load();
    // Leaves a free-running driver time for many more cycles, so a late call would raise the
    // count.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(calls.load(), after);
  }

  std::shared_ptr<DriverScript> script;
  std::atomic<long> calls{0};
  std::atomic<bool> inside{false};
};

TEST_F(HostStopping, NoCallbackRunsAfterStopReturns) {
  prepare();
  // Repeated because a late callback is a matter of timing; the channels enabled in prepare stay
  // enabled from one Stop to the next Start.
  for (int round = 0; round < 50; ++round) {
    ASSERT_TRUE(BASS_ASIO_Start(0, 0));
    waitForCalls();
    ASSERT_TRUE(BASS_ASIO_Stop());
    expectSilenceAfterwards();
  }
}

TEST_F(HostStopping, CallsFromInsideACallbackAreRefused) {
  // Stop from the audio thread would wait for the cycle it runs in.
  static std::atomic<bool> asked{false};
  static std::atomic<DWORD> stopError{0};
  // -1 is neither of the results Stop can give here, so it marks that the callback has not
  // answered yet.
  static std::atomic<BOOL> stopResult{-1};
  auto stopper = [](BOOL, DWORD, void *, DWORD length, void *) -> DWORD {
    // The exchange lets just the first call ask for Stop; later cycles only return.
    if (!asked.exchange(true)) {
      const BOOL result = BASS_ASIO_Stop();
      stopError = BASS_ASIO_ErrorGetCode();
      // Stored after the error code, because the test's wait ends on this value and then reads
      // both.
      stopResult = result;
    }
    return length;
  };
  script = useOneDevice();
  script->freeRunning = true;
  ASSERT_TRUE(BASS_ASIO_Init(0, BASS_ASIO_THREAD));
  ASSERT_TRUE(BASS_ASIO_ChannelEnable(0, 0, stopper, nullptr));
  ASSERT_TRUE(BASS_ASIO_Start(0, 0));
  while (!asked.load() || stopResult.load() == -1) std::this_thread::yield();
  EXPECT_EQ(stopResult.load(), 0);
  EXPECT_EQ(stopError.load(), DWORD(BASS_ASIO_ERROR_START));
  // The refused Stop changed nothing; the same call from the test's own thread succeeds next.
  EXPECT_TRUE(script->running);
  EXPECT_TRUE(BASS_ASIO_Stop());
  EXPECT_FALSE(script->running);
}

TEST_F(HostStopping, ProcessMayEndWithTheDeviceRunning) {
  // The host stops the device before its own parts go; the address
  // sanitizer build turns a cycle on freed memory into a failed exit.
  EXPECT_EXIT(
      {
        prepare();
        BASS_ASIO_Start(0, 0);
        waitForCalls();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(HostStopping, FreeWhileStartedStopsAndReleasesTheDevice) {
  prepare();
  ASSERT_TRUE(BASS_ASIO_Start(0, 0));
  waitForCalls();
  ASSERT_TRUE(BASS_ASIO_Free());
  expectSilenceAfterwards();
  EXPECT_FALSE(script->running);
  // Free stopped the driver first and then closed it, just once.
  EXPECT_EQ(script->closed, 1);
  // With no device left the error is INIT, where a stopped but initialised device would give
  // START.
  EXPECT_FALSE(BASS_ASIO_Stop());
  EXPECT_EQ(BASS_ASIO_ErrorGetCode(), DWORD(BASS_ASIO_ERROR_INIT));
  // A fresh Init starts from a clean set-up: nothing enabled.
  ASSERT_TRUE(BASS_ASIO_Init(0, BASS_ASIO_THREAD));
  EXPECT_FALSE(BASS_ASIO_Start(0, 0));
  EXPECT_EQ(BASS_ASIO_ErrorGetCode(), DWORD(BASS_ASIO_ERROR_NOCHAN));
  BASS_ASIO_Free();
}

}  // namespace
}  // namespace quorvel::bassasio::testing
