// Moving one audio block through a push stream (a put, then a get of the
// same bytes, on one thread) and through the bare queue underneath, beside a
// plain memcpy of the same bytes in the same run. The table at the end gives
// each throughput as a fraction of memcpy's; a put and a get copy every byte
// twice, so 0.5 is the ceiling.
//
// The block put starts a page and the block got lands 16 bytes into one,
// where glibc places a large allocation: against the queue's page-aligned
// ring that is the placement a plain memcpy copies about 30 times slower
// (see PageAliasSafeCopy.h); where the allocator happened to put them no
// longer decides the figure.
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

constexpr std::size_t kPutOffset = 0;
constexpr std::size_t kGetOffset = 16;

// The bytes of one stereo block, put from page+0 and got to page+16.
struct Blocks {
  explicit Blocks(int frames)
      : bytes(std::size_t(frames) * kFrameBytes),
        putBlock(quorvel::bench::pageAlignedBlock(kPutOffset, bytes)),
        getBlock(quorvel::bench::pageAlignedBlock(kGetOffset, bytes)),
        put(putBlock.get() + kPutOffset),
        got(getBlock.get() + kGetOffset) {
    for (std::size_t i = 0; i < bytes; ++i)
      put[i] = static_cast<unsigned char>(i);
  }
  static std::string label() {
    return "page+" + std::to_string(kPutOffset) + " to page+" +
           std::to_string(kGetOffset);
  }
  std::size_t bytes;
  quorvel::bench::PageBlock putBlock, getBlock;
  unsigned char* put;
  unsigned char* got;
};

void streamPutThenGet(benchmark::State& state, int frames) {
  if (BASS_Init(0, 44100, 0, nullptr, nullptr) != BASS_TRUE) {
    state.SkipWithError("BASS_Init failed");
    return;
  }
  const HSTREAM stream =
      BASS_StreamCreate(kRate, 2, BASS_SAMPLE_FLOAT | BASS_STREAM_DECODE,
                        STREAMPROC_PUSH, nullptr);
  Blocks blocks(frames);
  const DWORD bytes = DWORD(blocks.bytes);
  state.SetLabel(Blocks::label());
  for (auto _ : state) {
    BASS_StreamPutData(stream, blocks.put, bytes);
    if (BASS_ChannelGetData(stream, blocks.got, bytes) != bytes) {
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
  Blocks blocks(frames);
  const std::size_t bytes = blocks.bytes;
  state.SetLabel(Blocks::label());
  for (auto _ : state) {
    queue.write(blocks.put, bytes, kFrameBytes);
    benchmark::DoNotOptimize(queue.read(blocks.got, bytes, kFrameBytes));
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
