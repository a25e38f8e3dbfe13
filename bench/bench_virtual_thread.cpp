// What the virtual device's cycle thread costs in CPU while it paces itself
// (256 frames at 48 kHz, every channel in use), against a bare loop that
// sleeps to the same absolute deadlines and does nothing else: the floor
// any paced thread pays for its wake-ups. Both are timed by the process's
// CPU clock while the main thread sleeps, in rounds that take turns in
// both orders (bare first, then the device first), so drift in the
// machine's load and whatever the one before left in the caches hit both
// alike. The table gives each round's ratio and the CPU the device adds a
// cycle, then min/median/max of both and the ratio of the two medians: a
// wake-up on a shared machine varies by more than the device's own work.
// Usage: quorvel_bench_virtual_thread [ROUNDS [MILLISECONDS]].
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
constexpr auto kDefaultRoundTime = 1s;
constexpr int kDefaultRounds = 20;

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

std::chrono::milliseconds roundTime = kDefaultRoundTime;

template <class Start, class Stop>
Round timed(Start start, Stop stop, const std::atomic<long> &cycles) {
  start();
  std::this_thread::sleep_for(100ms);  // past the thread's start
  const long before = cycles.load();
  const double cpu = processCpuSeconds();
  std::this_thread::sleep_for(roundTime);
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

struct Spread {
  double min, median, max;
};

Spread spread(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return {values.front(), values[values.size() / 2], values.back()};
}

}  // namespace

int main(int argc, char **argv) {
  const int rounds =
      argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultRounds;
  if (argc > 2)
    roundTime = std::chrono::milliseconds(std::max(100, std::atoi(argv[2])));
  std::printf("%d frames at %d Hz, %d rounds of %lld ms each\n\n", kFrames,
              kRate, rounds, static_cast<long long>(roundTime.count()));
  std::printf("%6s %16s %16s %8s %12s\n", "round", "bare loop (us)",
              "virtual (us)", "ratio", "added (us)");
  std::vector<double> ratios, added, bareCosts, deviceCosts;
  for (int round = 1; round <= rounds; ++round) {
    Round bare{}, device{};
    if (round % 2 == 1) {
      bare = bareLoop();
      device = virtualDevice();
    } else {
      device = virtualDevice();
      bare = bareLoop();
    }
    ratios.push_back(device.cpuPerCycle / bare.cpuPerCycle);
    added.push_back((device.cpuPerCycle - bare.cpuPerCycle) * 1e6);
    bareCosts.push_back(bare.cpuPerCycle * 1e6);
    deviceCosts.push_back(device.cpuPerCycle * 1e6);
    std::printf("%6d %16.2f %16.2f %7.2fx %12.2f\n", round, bareCosts.back(),
                deviceCosts.back(), ratios.back(), added.back());
    std::fflush(stdout);
  }
  const Spread ratio = spread(ratios), extra = spread(added),
               bareSpread = spread(bareCosts),
               deviceSpread = spread(deviceCosts);
  std::printf(
      "\nCPU per cycle, virtual device / bare sleep loop: min %.2fx, "
      "median %.2fx, max %.2fx\n",
      ratio.min, ratio.median, ratio.max);
  std::printf(
      "CPU the device adds a cycle: min %.2f us, median %.2f us, max %.2f "
      "us\n",
      extra.min, extra.median, extra.max);
  std::printf(
      "median virtual device / median bare loop: %.2f us / %.2f us = "
      "%.2fx\n",
      deviceSpread.median, bareSpread.median,
      deviceSpread.median / bareSpread.median);
  return 0;
}
