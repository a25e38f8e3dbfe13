// Moving one audio block through a push stream (a put, then a get of the
// same bytes, on one thread) and through the bare queue underneath, beside a
// plain memcpy of the same bytes in the same run. The table at the end gives
// each throughput as a fraction of memcpy's; a put and a get copy every byte
// twice, so 0.5 is the ceiling.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <vector>

#include "BASS.h"
#include "BufferSweep.h"
#include "RatioReporter.h"
#include "SpscByteQueue.h"

namespace {

using quorvel::bench::runName;

constexpr std::size_t kFrameBytes = 2 * sizeof(float);  // stereo float
constexpr DWORD kRate = 48000;

std::vector<float> testBlock(int frames) {
  std::vector<float> block(std::size_t(frames) * 2);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = float(i) * 1e-4f;
  return block;
}

void streamPutThenGet(benchmark::State& state, int frames) {
  if (BASS_Init(0, 44100, 0, nullptr, nullptr) != BASS_TRUE) {
    state.SkipWithError("BASS_Init failed");
    return;
  }
  const HSTREAM stream =
      BASS_StreamCreate(kRate, 2, BASS_SAMPLE_FLOAT | BASS_STREAM_DECODE,
                        STREAMPROC_PUSH, nullptr);
  const std::vector<float> source = testBlock(frames);
  std::vector<float> target(source.size());
  const DWORD bytes = DWORD(source.size() * sizeof(float));
  for (auto _ : state) {
    BASS_StreamPutData(stream, source.data(), bytes);
    if (BASS_ChannelGetData(stream, target.data(), bytes) != bytes) {
      state.SkipWithError("the stream lost bytes");
      break;
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
  BASS_Free();
}

// The same traffic without the C API: what the handle lookup and the error
// code cost on top of the copies.
void queueWriteThenRead(benchmark::State& state, int frames) {
  quorvel::bass::SpscByteQueue queue(std::size_t{1} << 18);
  const std::vector<float> source = testBlock(frames);
  std::vector<float> target(source.size());
  const std::size_t bytes = source.size() * sizeof(float);
  for (auto _ : state) {
    queue.write(source.data(), bytes, kFrameBytes);
    benchmark::DoNotOptimize(queue.read(target.data(), bytes, kFrameBytes));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

}  // namespace

int main(int argc, char** argv) {
  for (int frames : quorvel::bench::bufferFrameCounts()) {
    quorvel::bench::registerMemcpyBaseline(frames, kFrameBytes);
    benchmark::RegisterBenchmark(runName("stream", frames).c_str(),
                                 streamPutThenGet, frames);
    benchmark::RegisterBenchmark(runName("queue", frames).c_str(),
                                 queueWriteThenRead, frames);
  }
  quorvel::bench::RatioReporter reporter(
      quorvel::bench::bytesPerSecond,
      quorvel::bench::memcpyRatioTable(
          "throughput / memcpy throughput of the same block",
          {{"stream", "stream"}, {"queue", "queue"}}, 2));
  return quorvel::bench::runAll(argc, argv, reporter);
}
