// What the virtual device's cycle thread costs in CPU while it paces itself
// (256 frames at 48 kHz, every channel in use), against a bare loop that
// sleeps to the same absolute deadlines and does nothing else: the floor
// any paced thread pays for its wake-ups. Both are timed by the process's
// CPU clock while the main thread sleeps, in alternating rounds so drift in
// the machine's load hits both alike; the table gives each round's ratio
// and the min/median/max.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

#include "CycleThread.h"
#include "PacingClock.h"
#include "SilentVirtualHandler.h"
#include "VirtualDevice.h"

namespace {

namespace vd = quorvel::bassasio::virtual_device;
using namespace std::chrono_literals;

constexpr int kFrames = 256;
constexpr int kRate = 48000;
constexpr auto kRoundTime = 2s;

double processCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

using SilentHandler = quorvel::bench::SilentVirtualHandler;

// Nothing but the pacing.
class Nothing final : public quorvel::bassasio::drivers::CycleRunner {
 public:
  void runCycle() noexcept override {
    cycles.fetch_add(1, std::memory_order_relaxed);
  }
  std::atomic<long> cycles{0};
};

struct Round {
  double cpuPerCycle;  // seconds
  long cycles;
};

template <class Start, class Stop>
Round timed(Start start, Stop stop, const std::atomic<long> &cycles) {
  start();
  std::this_thread::sleep_for(100ms);  // past the thread's start
  const long before = cycles.load();
  const double cpu = processCpuSeconds();
  std::this_thread::sleep_for(kRoundTime);
  const double spent = processCpuSeconds() - cpu;
  const long done = cycles.load() - before;
  stop();
  return {spent / double(std::max(done, 1L)), done};
}

Round bareLoop() {
  Nothing nothing;
  quorvel::bassasio::drivers::CycleThread thread;
  return timed(
      [&] {
        thread.start(nothing,
                     quorvel::bassasio::drivers::PacingClock(kFrames, kRate));
      },
      [&] { thread.stop(); }, nothing.cycles);
}

Round virtualDevice() {
  quorvel::bassasio::VirtualDevice device;
  device.open();
  std::array<bool, vd::kInputCount> inputs;
  std::array<bool, vd::kOutputCount> outputs;
  inputs.fill(true);
  outputs.fill(true);
  SilentHandler handler;
  return timed(
      [&] {
        if (!device.start({kFrames, inputs, outputs}, handler)) std::abort();
      },
      [&] { device.stop(); }, handler.cycles);
}

}  // namespace

int main(int argc, char **argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  std::printf(
      "%d frames at %d Hz, %lld ms a round\n\n", kFrames, kRate,
      static_cast<long long>(std::chrono::milliseconds(kRoundTime).count()));
  std::printf("%6s %16s %16s %8s\n", "round", "bare loop (us)", "virtual (us)",
              "ratio");
  std::vector<double> ratios;
  for (int round = 1; round <= rounds; ++round) {
    const Round bare = bareLoop();
    const Round device = virtualDevice();
    ratios.push_back(device.cpuPerCycle / bare.cpuPerCycle);
    std::printf("%6d %16.2f %16.2f %7.2fx\n", round, bare.cpuPerCycle * 1e6,
                device.cpuPerCycle * 1e6, ratios.back());
    std::fflush(stdout);
  }
  std::sort(ratios.begin(), ratios.end());
  std::printf(
      "\nCPU per cycle, virtual device / bare sleep loop: min %.2fx, "
      "median %.2fx, max %.2fx\n",
      ratios.front(), ratios[ratios.size() / 2], ratios.back());
  return 0;
}
