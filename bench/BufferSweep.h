// The buffer sizes the benchmarks sweep, and the baseline their ratio tables
// divide by: a plain memcpy of the bytes the measured path moves, so a ratio
// shows that path's cost beyond the copy.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "RatioReporter.h"

namespace quorvel::bench {

inline constexpr const char* kMemcpySeries = "memcpy";

// Powers of two from 32 to 2048 frames: the range hosts ask for.
inline std::vector<int> bufferFrameCounts() {
  std::vector<int> frameCounts;
  for (int frames = 32; frames <= 2048; frames *= 2)
    frameCounts.push_back(frames);
  return frameCounts;
}

inline void copyBytes(benchmark::State& state, std::size_t bytes) {
  const std::vector<unsigned char> source(bytes, 0x5a);
  std::vector<unsigned char> target(bytes);
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

// Registered per size just before the runs it is compared with, so drift in
// clock or cache state over the whole sweep stays out of each ratio.
inline void registerMemcpyBaseline(int frames, std::size_t frameBytes) {
  benchmark::RegisterBenchmark(runName(kMemcpySeries, frames).c_str(),
                               copyBytes, std::size_t(frames) * frameBytes);
}

// A table of the given series over that baseline, one row per buffer size.
inline RatioTable memcpyRatioTable(std::string title,
                                   std::vector<RatioColumn> columns,
                                   int decimals, std::string suffix = "") {
  return {.title = std::move(title),
          .sizeHeading = "frames",
          .sizes = bufferFrameCounts(),
          .baseline = kMemcpySeries,
          .columns = std::move(columns),
          .decimals = decimals,
          .suffix = std::move(suffix)};
}

}  // namespace quorvel::bench
