// The virtual device's cycle with every channel in use, per buffer: with
// its defaults (the baseline, measured in the same run), with a whole-frame
// extra loopback delay, and with a fractional one (the 32-tap filter) plus a
// noise floor. The table gives each time as a multiple of the default
// cycle's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "BufferSweep.h"
#include "RatioReporter.h"
#include "SilentVirtualHandler.h"
#include "VirtualDevice.h"

namespace {

namespace vd = quorvel::bassasio::virtual_device;
using quorvel::bench::runName;

using SilentHandler = quorvel::bench::SilentVirtualHandler;

using Settings = std::vector<std::pair<std::string, std::string>>;

void cycle(benchmark::State &state, int frames, const Settings &settings) {
  quorvel::bassasio::VirtualDevice device(
      quorvel::bassasio::VirtualPacing::manual);
  device.open();
  for (const auto &[id, value] : settings) device.applySetting(id, value);
  std::array<bool, vd::kInputCount> inputs;
  std::array<bool, vd::kOutputCount> outputs;
  inputs.fill(true);
  outputs.fill(true);
  SilentHandler handler;
  if (!device.start({frames, inputs, outputs}, handler)) {
    state.SkipWithError("the device did not start");
    return;
  }
  for (auto _ : state) {
    device.runCycles(1);
    benchmark::ClobberMemory();
  }
  device.stop();
}

}  // namespace

int main(int argc, char **argv) {
  const Settings defaults;
  const Settings whole{{"loopback-delay", "1000"}};
  const Settings fraction{{"loopback-delay", "12.37"},
                          {"loopback-noise", "-60 dBFS"}};
  for (int frames : quorvel::bench::bufferFrameCounts()) {
    benchmark::RegisterBenchmark(runName("defaults", frames).c_str(), cycle,
                                 frames, defaults);
    benchmark::RegisterBenchmark(runName("whole", frames).c_str(), cycle,
                                 frames, whole);
    benchmark::RegisterBenchmark(runName("fraction", frames).c_str(), cycle,
                                 frames, fraction);
  }
  quorvel::bench::RatioReporter reporter(
      quorvel::bench::adjustedRealTime,
      {.title = "virtual device cycle time / the default cycle's time",
       .sizeHeading = "frames",
       .sizes = quorvel::bench::bufferFrameCounts(),
       .baseline = "defaults",
       .columns = {{"whole-frame delay", "whole"},
                   {"fractional delay + noise", "fraction"}},
       .decimals = 1,
       .suffix = "x"},
      benchmark::ConsoleReporter::OO_Tabular);
  return quorvel::bench::runAll(argc, argv, reporter);
}
