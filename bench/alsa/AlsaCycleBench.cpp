// What the ALSA driver's cycle costs in CPU, against the least a program can
// do on the same PCM: a plain alsa-lib loop that reads a period, copies it
// and writes it back, with the same period and two periods per buffer.
// Both run on the jack plug-in over a jackd of the benchmark's own (the
// tests' rig), one after the other in the same run, and are timed by the
// process's CPU clock over the same number of cycles (the median of a few
// rounds): the plug-in's and the loop client's threads in this process cost
// both alike. Both cycle on a thread of their own while the main thread
// waits for the count in the same way, so the waiting costs both alike too.
#include <alsa/asoundlib.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AlsaDevice.h"
#include "AlsaDriver.h"
#include "AlsaRig.h"
#include "RatioReporter.h"

namespace {

using quorvel::bench::runName;
using quorvel::testing::AlsaRig;

constexpr int kChannels = 2;
constexpr long kCycles = 500;
// The median of a few rounds: a loaded machine disturbs one now and then.
constexpr int kRounds = 5;

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double processCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// A period the plug-in takes: any size needs align_psize false, and a server
// period no longer than it (the plug-in wakes once per server period).
const char *pcmFor(int frames) {
  return frames % 256 == 0 ? "rig_hw" : "rig_hw_noalign";
}
int serverPeriodFor(int frames) { return std::min(frames, 256); }

// What the main thread does while either side cycles: looks at the count
// now and then. Returns the cycles done by the time it stopped waiting.
long waitForCycles(const std::atomic<long> &cycles) {
  while (cycles.load() < kCycles)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return cycles.load();
}

// Copies inputs to outputs, as a relay does at the least.
class CopyHandler final : public quorvel::bassasio::CycleHandler {
 public:
  void processCycle(int frames, const float *const *inputs,
                    float *const *outputs) noexcept override {
    for (int c = 0; c < kChannels; ++c)
      std::copy(inputs[c], inputs[c] + frames, outputs[c]);
    cycles.fetch_add(1, std::memory_order_relaxed);
  }
  std::atomic<long> cycles{0};
};

void driverCycle(benchmark::State &state, int frames) {
  AlsaRig rig(serverPeriodFor(frames));
  if (!rig.ready()) return state.SkipWithError("no rig server");
  setenv("QUORVEL_ALSA_PCMS", pcmFor(frames), 1);
  quorvel::bassasio::DriverList devices =
      quorvel::bassasio::discoverAlsaDevices();
  unsetenv("QUORVEL_ALSA_PCMS");
  if (devices.size() != 1 || !devices[0]->open())
    return state.SkipWithError("the PCM did not open");
  quorvel::bassasio::Driver &device = *devices[0];
  const bool on[kChannels] = {true, true};
  double xruns = 0;
  for (auto _ : state) {
    std::vector<double> rounds;
    for (int round = 0; round < kRounds; ++round) {
      CopyHandler handler;
      if (!device.start({frames, on, on}, handler))
        return state.SkipWithError("no start");
      const double before = processCpuSeconds();
      const long cycles = waitForCycles(handler.cycles);
      const double cpu = processCpuSeconds() - before;
      for (const quorvel::bassasio::Setting &setting : device.settings())
        if (setting.id == "xruns") xruns += std::stod(setting.value);
      device.stop();
      rounds.push_back(cpu / double(cycles));
    }
    state.SetIterationTime(median(rounds));
  }
  state.counters["xruns"] = xruns;
  device.close();
}

// The baseline: blocking read, copy, write; nothing else.
void plainLoop(benchmark::State &state, int frames) {
  AlsaRig rig(serverPeriodFor(frames));
  if (!rig.ready()) return state.SkipWithError("no rig server");
  snd_pcm_t *capture = nullptr, *playback = nullptr;
  const char *pcm = pcmFor(frames);
  if (snd_pcm_open(&capture, pcm, SND_PCM_STREAM_CAPTURE, 0) < 0 ||
      snd_pcm_open(&playback, pcm, SND_PCM_STREAM_PLAYBACK, 0) < 0)
    return state.SkipWithError("the PCM did not open");
  for (snd_pcm_t *p : {capture, playback}) {
    snd_pcm_hw_params_t *hw = nullptr;
    snd_pcm_hw_params_malloc(&hw);
    snd_pcm_hw_params_any(p, hw);
    snd_pcm_hw_params_set_access(p, hw, SND_PCM_ACCESS_RW_INTERLEAVED);
    snd_pcm_hw_params_set_format(p, hw, SND_PCM_FORMAT_FLOAT_LE);
    snd_pcm_hw_params_set_channels(p, hw, kChannels);
    snd_pcm_hw_params_set_rate(p, hw, 48000, 0);
    snd_pcm_hw_params_set_periods(p, hw, 2, 0);
    snd_pcm_hw_params_set_period_size(p, hw, snd_pcm_uframes_t(frames), 0);
    const int set = snd_pcm_hw_params(p, hw);
    snd_pcm_hw_params_free(hw);
    if (set < 0) return state.SkipWithError("the PCM refused the period");
  }
  std::vector<float> in(std::size_t(frames * kChannels));
  std::vector<float> silence(in.size());
  auto restart = [&] {
    snd_pcm_prepare(capture);
    snd_pcm_prepare(playback);
    snd_pcm_writei(playback, silence.data(), snd_pcm_uframes_t(frames));
    snd_pcm_writei(playback, silence.data(), snd_pcm_uframes_t(frames));
    snd_pcm_start(capture);
  };
  long xruns = 0;
  for (auto _ : state) {
    std::vector<double> rounds;
    for (int round = 0; round < kRounds; ++round) {
      restart();
      std::atomic<long> cycles{0};
      std::atomic<bool> stopping{false};
      // Started before the clock, as the driver's thread is.
      std::thread loop([&] {
        while (!stopping.load()) {
          if (snd_pcm_readi(capture, in.data(), snd_pcm_uframes_t(frames)) <
                  0 ||
              snd_pcm_writei(playback, in.data(), snd_pcm_uframes_t(frames)) <
                  0) {
            // Recovered as the driver does: both restarted together.
            snd_pcm_drop(capture);
            snd_pcm_drop(playback);
            restart();
            ++xruns;
            continue;
          }
          cycles.fetch_add(1, std::memory_order_relaxed);
        }
      });
      const double before = processCpuSeconds();
      const long done = waitForCycles(cycles);
      const double cpu = processCpuSeconds() - before;
      stopping.store(true);
      loop.join();
      rounds.push_back(cpu / double(done));
      snd_pcm_drop(capture);
      snd_pcm_drop(playback);
    }
    state.SetIterationTime(median(rounds));
  }
  state.counters["xruns"] = double(xruns);
  snd_pcm_close(capture);
  snd_pcm_close(playback);
}

}  // namespace

int main(int argc, char **argv) {
  quorvel::testing::installRigConfiguration();
  const std::vector<int> sizes = {64, 256, 1024};
  for (int frames : sizes) {
    benchmark::RegisterBenchmark(runName("alsa_loop", frames).c_str(),
                                 plainLoop, frames)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(runName("driver", frames).c_str(), driverCycle,
                                 frames)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMicrosecond);
  }
  quorvel::bench::RatioReporter reporter(
      quorvel::bench::adjustedRealTime,
      {"CPU per cycle: driver / plain alsa-lib read-write loop",
       "frames",
       sizes,
       "alsa_loop",
       {{"driver", "driver"}},
       2,
       "x"},
      benchmark::ConsoleReporter::OO_Tabular);
  return quorvel::bench::runAll(argc, argv, reporter);
}
