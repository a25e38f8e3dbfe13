// The buffer sizes the benchmarks sweep, and the baseline their ratio tables
// divide by: a plain memcpy of the bytes the measured path moves, so a ratio
// shows that path's cost beyond the copy.
//
// The baseline's two buffers sit at a fixed place relative to each other:
// each starts its own page-aligned block, the source at the page's start
// and the target half a page in. Where the allocator happens to put them
// would otherwise decide the figure: two neighbouring vectors can lie a
// multiple of 4096 bytes (plus the allocator's header) apart, and then
// every load of the copy seems to hit the store before it (4K aliasing;
// glibc's `rep movsb` from 2 KiB up became about 35 times slower here).
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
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

inline constexpr std::size_t kPageBytes = 4096;
inline constexpr std::size_t kSourceOffset = 0;
inline constexpr std::size_t kTargetOffset = kPageBytes / 2;

struct FreeBlock {
  void operator()(unsigned char* block) const { std::free(block); }
};
using PageBlock = std::unique_ptr<unsigned char[], FreeBlock>;

// Room for `bytes` from `offset` on, starting on a page boundary.
inline PageBlock pageAlignedBlock(std::size_t offset, std::size_t bytes) {
  const std::size_t pages = (offset + bytes + kPageBytes - 1) / kPageBytes;
  return PageBlock(static_cast<unsigned char*>(std::aligned_alloc(
      kPageBytes, std::max<std::size_t>(pages, 1) * kPageBytes)));
}

inline void copyBytes(benchmark::State& state, std::size_t bytes) {
  const PageBlock sourceBlock = pageAlignedBlock(kSourceOffset, bytes);
  const PageBlock targetBlock = pageAlignedBlock(kTargetOffset, bytes);
  unsigned char* const source = sourceBlock.get() + kSourceOffset;
  unsigned char* const target = targetBlock.get() + kTargetOffset;
  std::memset(source, 0x5a, bytes);
  std::memset(target, 0, bytes);
  // Printed with every baseline row, so a table says how it was taken.
  state.SetLabel("page+" + std::to_string(kSourceOffset) + " to page+" +
                 std::to_string(kTargetOffset));
  for (auto _ : state) {
    std::memcpy(target, source, bytes);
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
