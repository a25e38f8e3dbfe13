// The measurement's cost in the audio callback, per block: generating and
// analysing one channel's buffer (round trip, dropout tone), each on a loop
// that feeds its output back as its input,
// against a memcpy of the same buffer measured in the same run. The table
// at the end gives each time as a multiple of the memcpy time.
#include <benchmark/benchmark.h>

#include <vector>

#include "BufferSweep.h"
#include "DropoutDetector.h"
#include "DropoutTone.h"
#include "RatioReporter.h"
#include "RoundTripProbe.h"

namespace {

using quorvel::bench::runName;

constexpr std::size_t kFrameBytes = sizeof(float);  // one channel
constexpr int kFrameCounts[] = {32, 256, 2048};

// Past the burst and the filters' settling, so the figures are those of a
// running measurement.
constexpr int kWarmFrames = 3 * 48000;

template <class Cycle>
void runCycles(benchmark::State& state, int frames, Cycle&& cycle) {
  std::vector<float> buffer(std::size_t(frames), 0.0f);
  for (int done = 0; done < kWarmFrames; done += frames) cycle(buffer);
  for (auto _ : state) {
    cycle(buffer);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * frames * kFrameBytes);
  state.counters["ns_per_frame"] = benchmark::Counter(
      double(state.iterations()) * frames,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void roundTrip(benchmark::State& state, int frames) {
  quorvel::measure::RoundTripProbe probe;
  probe.prepare(48000);
  runCycles(state, frames, [&](std::vector<float>& buffer) {
    probe.analyse(buffer.data(), buffer.size());
    probe.generate(buffer.data(), buffer.size());
  });
  if (probe.result().status != quorvel::measure::RoundTripStatus::ok)
    state.SkipWithError("the loop did not measure");
}

void dropouts(benchmark::State& state, int frames) {
  quorvel::measure::DropoutTone tone;
  quorvel::measure::DropoutDetector detector;
  tone.prepare(quorvel::measure::dropoutPeriodFrames(0));
  detector.prepare(quorvel::measure::dropoutPeriodFrames(0));
  runCycles(state, frames, [&](std::vector<float>& buffer) {
    detector.analyse(buffer.data(), buffer.size());
    tone.generate(buffer.data(), buffer.size());
  });
  if (!detector.locked() || detector.events().size() != 0)
    state.SkipWithError("the dropout check did not lock cleanly");
}

}  // namespace

int main(int argc, char** argv) {
  for (int frames : kFrameCounts) {
    quorvel::bench::registerMemcpyBaseline(frames, kFrameBytes);
    benchmark::RegisterBenchmark(runName("roundtrip", frames).c_str(),
                                 roundTrip, frames);
    benchmark::RegisterBenchmark(runName("dropouts", frames).c_str(), dropouts,
                                 frames);
  }
  quorvel::bench::RatioReporter reporter(
      quorvel::bench::adjustedRealTime,
      quorvel::bench::memcpyRatioTable(
          "measurement time (generate + analyse) / memcpy time of one buffer",
          {{"roundtrip", "roundtrip"}, {"dropouts", "dropouts"}}, 1, "x"),
      benchmark::ConsoleReporter::OO_Tabular);
  return quorvel::bench::runAll(argc, argv, reporter);
}
