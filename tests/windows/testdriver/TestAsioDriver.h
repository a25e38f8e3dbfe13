// The test ASIO driver object: channels of the types the configuration
// names, each output looped back to the input of the same number, delayed
// by the reported latencies plus the configured delay, paced by a thread of
// its own like a sound card's clock.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "AsioInterface.h"
#include "TestAsioConfig.h"

namespace quorvel::testasio {

using namespace quorvel::bassasio::asio;

// The class id the driver registers under.
// {6A3C2F51-9B7E-4C1D-8E2A-5F0D3B7C9A14}
inline constexpr CLSID kTestDriverClassId = {
    0x6a3c2f51,
    0x9b7e,
    0x4c1d,
    {0x8e, 0x2a, 0x5f, 0x0d, 0x3b, 0x7c, 0x9a, 0x14}};

// The configuration new driver objects take in init(), shared by the DLL.
Config &sharedConfig();
std::mutex &sharedConfigMutex();
// Counts across the process, for the tests: inits done, objects alive.
extern std::atomic<int> initCount;
extern std::atomic<int> objectCount;

class TestAsioDriver;
// The object that last initialised, for the tests' commands.
extern std::atomic<TestAsioDriver *> currentDriver;

class TestAsioDriver final : public IAsio {
 public:
  TestAsioDriver();
  ~TestAsioDriver();

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void **object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  AsioBool init(void *systemHandle) override;
  void getDriverName(char *name) override;
  long getDriverVersion() override { return 1; }
  void getErrorMessage(char *text) override;
  AsioError start() override;
  AsioError stop() override;
  AsioError getChannels(long *inputs, long *outputs) override;
  AsioError getLatencies(long *input, long *output) override;
  AsioError getBufferSize(long *minimum, long *maximum, long *preferred,
                          long *granularity) override;
  AsioError canSampleRate(AsioSampleRate rate) override;
  AsioError getSampleRate(AsioSampleRate *rate) override;
  AsioError setSampleRate(AsioSampleRate rate) override;
  AsioError getClockSources(AsioClockSource *clocks, long *count) override;
  AsioError setClockSource(long reference) override;
  AsioError getSamplePosition(AsioSamples *position,
                              AsioTimeStamp *stamp) override;
  AsioError getChannelInfo(AsioChannelInfo *info) override;
  AsioError createBuffers(AsioBufferInfo *infos, long channels, long bufferSize,
                          AsioCallbacks *callbacks) override;
  AsioError disposeBuffers() override;
  AsioError controlPanel() override;
  AsioError future(long, void *) override { return kAseInvalidParameter; }
  AsioError outputReady() override;

  // Sends `selector` to the host, as a driver thread would.
  long tell(long selector, long value);
  void setLatencies(long input, long output);

 private:
  long typeOf(int channel) const;
  std::size_t bytesOf(int channel) const;
  void pace();
  void runCycle(long index);
  // The latencies the loop really has, whatever getLatencies answers.
  void trueLatencies(long *input, long *output) const;
  // Waits `ms` (or until the buffers go) on the timer thread, then runs
  // `then`.
  void after(long ms, void (TestAsioDriver::*then)());
  void settle();
  void askForReset();

  std::atomic<ULONG> references_{1};
  Config config_;  // as it was at init: later changes need a new object
  std::atomic<long> inputLatency_{0}, outputLatency_{0};
  std::string error_;
  long frames_ = 0;
  AsioCallbacks *callbacks_ = nullptr;
  bool useTimeInfo_ = false;
  struct Buffers {
    bool input;
    int channel;
    std::vector<unsigned char> memory;  // both halves
  };
  std::vector<Buffers> buffers_;
  // Per output channel: what it played, by frame, for its input to hear.
  std::vector<std::vector<unsigned char>> loops_;
  std::size_t loopFrames_ = 0;
  unsigned long long position_ = 0;  // frames since start
  std::atomic<bool> running_{false};
  std::thread clock_;
  // Timers: settling after createBuffers, a reset after start. Cancelled
  // and joined when the buffers go.
  void cancelTimers();
  std::vector<std::thread> timers_;
  std::mutex timerMutex_;
  std::condition_variable timerWake_;
  bool timerCancelled_ = false;
  std::atomic<bool> settling_{false};
};

}  // namespace quorvel::testasio
