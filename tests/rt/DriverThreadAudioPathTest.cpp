// The real drivers' own audio threads, counted where they run: from the end
// of one handler call to the start of the next, everything the thread does
// (the driver's code and the libraries it calls) is counted. The JACK
// process callback on a dummy-backend jackd; the ALSA period (conversion
// and hand-over around the handler, the waits and transfers between) on
// the rig's PCM. System calls are the ALSA period's nature (its waits and
// transfers) and libjack's between callbacks, so only heap calls and locks
// are counted here; the handler's own path is proven elsewhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "AlsaDeviceFixture.h"
#include "AudioThreadProbe.h"
#include "JackDriver.h"
#include "JackServerProcess.h"
#include "JackTestClients.h"

namespace rt_test {
namespace {

using namespace std::chrono_literals;
using quorvel::bassasio::CycleHandler;
using quorvel::bassasio::Direction;
using quorvel::bassasio::Driver;

constexpr long kCountedCycles = 400;

// Arms the probe as a cycle leaves the handler and reads it as the next
// one enters: the counts are the driver thread's own, between the two.
class BetweenCycles final : public CycleHandler {
 public:
  void processCycle(int frames, const float *const *,
                    float *const *outputs) noexcept override {
    if (armed_) {
      const rt_probe::Counts counts = rt_probe::disarm();
      heapCalls_.fetch_add(counts.heapCalls);
      mutexLocks_.fetch_add(counts.mutexLocks);
      armed_ = false;
      counted_.fetch_add(1);
    }
    for (int c = 0; c < outputChannels_; ++c)
      if (outputs[c]) std::fill_n(outputs[c], frames, 0.0f);
    // The first cycles touch what a start prepared; count from the tenth.
    if (++cycles_ > 10 && counted_.load() < kCountedCycles) {
      armed_ = true;
      rt_probe::arm();
    }
  }
  void setOutputs(int channels) { outputChannels_ = channels; }
  long counted() const { return counted_.load(); }
  long heapCalls() const { return heapCalls_.load(); }
  long mutexLocks() const { return mutexLocks_.load(); }

 private:
  int outputChannels_ = 0;
  long cycles_ = 0;
  bool armed_ = false;
  std::atomic<long> counted_{0};
  std::atomic<long> heapCalls_{0};
  std::atomic<long> mutexLocks_{0};
};

// Every channel on, as a relay of everything would start.
struct EveryChannel {
  explicit EveryChannel(const Driver &driver)
      : inputs(std::size_t(driver.channelCount(Direction::input))),
        outputs(std::size_t(driver.channelCount(Direction::output))),
        inputFlags(new bool[inputs + 1]),
        outputFlags(new bool[outputs + 1]) {
    std::fill_n(inputFlags.get(), inputs, true);
    std::fill_n(outputFlags.get(), outputs, true);
  }
  quorvel::bassasio::StreamRequest request(int frames) const {
    return {frames, {inputFlags.get(), inputs}, {outputFlags.get(), outputs}};
  }
  std::size_t inputs, outputs;
  std::unique_ptr<bool[]> inputFlags, outputFlags;
};

bool countedInTime(const BetweenCycles &handler) {
  const auto end = std::chrono::steady_clock::now() + 20s;
  while (handler.counted() < kCountedCycles) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

TEST(DriverThreadAudioPath, JackProcessCallbackNeitherAllocatesNorLocks) {
  quorvel::testing::JackServerProcess server;
  ASSERT_TRUE(server.ready());
  quorvel::bassasio::DriverList devices =
      quorvel::bassasio::discoverJackDevices();
  ASSERT_EQ(devices.size(), 1u);
  Driver &device = *devices.front();
  ASSERT_TRUE(device.open());
  BetweenCycles handler;
  handler.setOutputs(device.channelCount(Direction::output));
  const EveryChannel channels(device);
  ASSERT_TRUE(
      device.start(channels.request(device.bufferSizes().preferred), handler));
  const bool counted = countedInTime(handler);
  device.stop();
  device.close();
  devices.clear();
  quorvel::testing::letNotificationsSettle();
  ASSERT_TRUE(counted);
  EXPECT_EQ(handler.heapCalls(), 0);
  EXPECT_EQ(handler.mutexLocks(), 0);
}

TEST(DriverThreadAudioPath, AlsaPeriodNeitherAllocatesNorLocks) {
  // alsa-lib guards each PCM call with a mutex of its own unless told not
  // to (about eleven uncontended locks a period here). The driver calls its
  // PCMs from one thread at a time, so what is counted is the driver's and
  // the plug-in's own path. Read at the first PCM opened.
  setenv("LIBASOUND_THREAD_SAFE", "0", 1);
  quorvel::testing::AlsaRig rig;
  ASSERT_TRUE(rig.ready());
  auto device = quorvel::testing::alsaDevice("rig_hw");
  ASSERT_NE(device, nullptr);
  ASSERT_TRUE(device->open());
  BetweenCycles handler;
  handler.setOutputs(device->channelCount(Direction::output));
  const EveryChannel channels(*device);
  ASSERT_TRUE(
      device->start(channels.request(quorvel::testing::kRigPeriod), handler));
  const bool counted = countedInTime(handler);
  device->stop();
  device->close();
  ASSERT_TRUE(counted);
  EXPECT_EQ(handler.heapCalls(), 0);
  EXPECT_EQ(handler.mutexLocks(), 0);
}

}  // namespace
}  // namespace rt_test
