// What the relay costs a JACK server, and what listing devices costs when no
// server runs. Starts its own jackd on the dummy backend (48 kHz, 256 frames)
// and compares, in the same run:
//   - the server's DSP load (jack_cpu_load) with Quorvel's relay running
//     (ASIO host, AsioRelayProc, push stream) against a plain pass-through
//     client on the same ports, alternating so drift hits both alike;
//   - listing devices without a server (discoverJackDevices, and the
//     program's BASS_ASIO_GetDeviceInfo loop) against a bare failed
//     jack_client_open, and with one against a bare open and close.
#include <jack/jack.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "AsioRelay.h"
#include "BASS.h"
#include "BassASIO.h"
#include "DriverRegistry.h"
#include "JackDriver.h"
#include "JackServerLink.h"
#include "JackServerProcess.h"
#include "JackTestClients.h"

namespace {

using Clock = std::chrono::steady_clock;
using quorvel::testing::JackServerLifeLock;
using quorvel::testing::JackServerProcess;
using quorvel::testing::TestClient;

constexpr auto kSettle = std::chrono::milliseconds(500);
constexpr auto kSampleTime = std::chrono::seconds(3);
constexpr auto kSampleInterval = std::chrono::milliseconds(50);
constexpr int kRounds = 3;
constexpr int kListings = 20;

// Copies two inputs to two outputs: the least a relay can do.
class PassThrough final : public TestClient {
 public:
  PassThrough() : TestClient("passthrough") {
    for (int c = 0; c < 2; ++c) {
      inputs_[c] = addPort("in_" + std::to_string(c + 1), JackPortIsInput);
      outputs_[c] = addPort("out_" + std::to_string(c + 1), JackPortIsOutput);
    }
  }
  ~PassThrough() override { deactivate(); }

  bool run() {
    if (!activate()) return false;
    for (int c = 0; c < 2; ++c) {
      const std::string n = std::to_string(c + 1);
      if (!connect("system:capture_" + n, jack_port_name(inputs_[c])) ||
          !connect(jack_port_name(outputs_[c]), "system:playback_" + n))
        return false;
    }
    return true;
  }

 private:
  void processCycle(jack_nframes_t frames) override {
    for (int c = 0; c < 2; ++c)
      std::memcpy(jack_port_get_buffer(outputs_[c], frames),
                  jack_port_get_buffer(inputs_[c], frames),
                  frames * sizeof(float));
  }

  jack_port_t *inputs_[2] = {};
  jack_port_t *outputs_[2] = {};
};

// Quorvel's relay on device 0 (the JACK device), channels 0 and 1 both ways,
// set up as the Start button does.
class Relay {
 public:
  bool start() {
    if (!BASS_Init(0, 44100, 0, nullptr, nullptr)) return false;
    if (!BASS_ASIO_Init(0, BASS_ASIO_THREAD)) return false;
    StreamHandle.store(BASS_StreamCreate(DWORD(BASS_ASIO_GetRate() + 0.5), 2,
                                         BASS_SAMPLE_FLOAT | BASS_STREAM_DECODE,
                                         STREAMPROC_PUSH, nullptr));
    for (BOOL input : {BASS_ASIO_TRUE, BASS_ASIO_FALSE}) {
      BASS_ASIO_ChannelEnable(input, 0, AsioRelayProc, nullptr);
      BASS_ASIO_ChannelJoin(input, 1, 0);
      BASS_ASIO_ChannelSetFormat(input, 0, BASS_ASIO_FORMAT_FLOAT);
    }
    return BASS_ASIO_Start(0, 0);
  }
  ~Relay() {
    BASS_ASIO_Stop();
    BASS_ASIO_Free();
    if (const HSTREAM stream = StreamHandle.exchange(0))
      BASS_StreamFree(stream);
    BASS_Free();
  }
};

// The server's DSP load in percent, averaged over kSampleTime.
double sampleLoad(jack_client_t *observer) {
  std::this_thread::sleep_for(kSettle);
  double sum = 0;
  int samples = 0;
  for (const auto end = Clock::now() + kSampleTime; Clock::now() < end;
       ++samples) {
    sum += jack_cpu_load(observer);
    std::this_thread::sleep_for(kSampleInterval);
  }
  return samples ? sum / samples : 0;
}

template <typename Action>
double millisecondsPerCall(Action action) {
  std::vector<double> times;
  for (int i = 0; i < kListings; ++i) {
    const auto start = Clock::now();
    action();
    times.push_back(
        std::chrono::duration<double, std::milli>(Clock::now() - start)
            .count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];  // the median: one slow call says little
}

int listDevicesAsTheProgramDoes() {
  quorvel::bassasio::setDriverDiscovery(
      {});  // the host lists once; make it list again
  BASS_ASIO_DEVICEINFO info;
  int count = 0;
  while (BASS_ASIO_GetDeviceInfo(DWORD(count), &info)) ++count;
  return count;
}

void benchListingWithoutServer() {
  const std::string none = "quorvel-bench-none-" + std::to_string(getpid());
  setenv("JACK_DEFAULT_SERVER", none.c_str(), 1);
  // No test's server starts or stops meanwhile.
  JackServerLifeLock quiet;
  const double bareOpen = millisecondsPerCall([&] {
    jack_status_t status{};
    if (jack_client_t *c = jack_client_open(
            "bench", jack_options_t(JackNoStartServer | JackServerName),
            &status, none.c_str()))
      jack_client_close(c);
  });
  const double discovery = millisecondsPerCall(
      [] { (void)quorvel::bassasio::discoverJackDevices(); });
  const double programListing =
      millisecondsPerCall([] { (void)listDevicesAsTheProgramDoes(); });
  unsetenv("JACK_DEFAULT_SERVER");

  std::printf("Listing devices with no JACK server (median of %d):\n",
              kListings);
  std::printf("  bare failed jack_client_open     %7.3f ms  (baseline)\n",
              bareOpen);
  std::printf("  discoverJackDevices              %7.3f ms  %5.2fx\n",
              discovery, discovery / bareOpen);
  std::printf("  BASS_ASIO_GetDeviceInfo loop     %7.3f ms  %5.2fx\n",
              programListing, programListing / bareOpen);
}

bool benchServerLoad() {
  JackServerProcess server;
  if (!server.ready()) {
    std::fprintf(stderr, "jackd did not start\n");
    return false;
  }
  const double bareOpen = millisecondsPerCall([&] {
    TestClient bare("bench");  // opens and closes a client
  });
  const double discovery = millisecondsPerCall(
      [] { (void)quorvel::bassasio::discoverJackDevices(); });
  std::printf("Listing devices with a JACK server (median of %d):\n",
              kListings);
  std::printf("  bare jack_client_open and close  %7.3f ms  (baseline)\n",
              bareOpen);
  std::printf("  discoverJackDevices              %7.3f ms  %5.2fx\n",
              discovery, discovery / bareOpen);

  TestClient observer("load-observer");
  if (!observer.activate()) return false;
  double idle = 0, passThrough = 0, relay = 0;
  for (int round = 0; round < kRounds; ++round) {
    idle += sampleLoad(observer.handle());
    {
      PassThrough client;
      if (!client.run()) return false;
      passThrough += sampleLoad(observer.handle());
    }
    {
      quorvel::bassasio::setDriverDiscovery({});
      Relay quorvel;
      if (!quorvel.start()) {
        std::fprintf(stderr, "the relay did not start (error %u)\n",
                     unsigned(BASS_ASIO_ErrorGetCode()));
        return false;
      }
      relay += sampleLoad(observer.handle());
    }
  }
  idle /= kRounds;
  passThrough /= kRounds;
  relay /= kRounds;
  std::printf(
      "JACK DSP load, jackd --no-realtime -d dummy -r 48000 -p 256, "
      "mean of %d rounds of %lld s:\n",
      kRounds, static_cast<long long>(kSampleTime.count()));
  std::printf("  no client but the observer       %6.2f %%\n", idle);
  std::printf("  pass-through client (2 in/out)   %6.2f %%  (baseline)\n",
              passThrough);
  std::printf("  Quorvel relay (host + stream)    %6.2f %%  %5.2fx\n", relay,
              relay / passThrough);
  return true;
}

}  // namespace

int main() {
  // As the driver does; the bare baseline must not pay for printing either.
  quorvel::bassasio::jack::silenceJackMessages();
  benchListingWithoutServer();
  return benchServerLoad() ? 0 : 1;
}
