// Moving one audio block through a push stream (a put, then a get of the
// same bytes, on one thread) and through the bare queue underneath, beside a
// plain memcpy of the same bytes in the same run. The table at the end gives
// each throughput as a fraction of memcpy's; a put and a get copy every byte
// twice, so 0.5 is the ceiling.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "BASS.h"
#include "SpscByteQueue.h"

namespace {

constexpr int kMinFrames = 32;
constexpr int kMaxFrames = 2048;
constexpr std::size_t kFrameBytes = 2 * sizeof(float);  // stereo float
constexpr DWORD kRate = 48000;

std::string nameOf(const char* kind, int frames) {
  return std::string(kind) + "/" + std::to_string(frames);
}

std::vector<float> testBlock(int frames) {
  std::vector<float> block(std::size_t(frames) * 2);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = float(i) * 1e-4f;
  return block;
}

void copyBlock(benchmark::State& state, int frames) {
  const std::vector<float> source = testBlock(frames);
  std::vector<float> target(source.size());
  const std::size_t bytes = source.size() * sizeof(float);
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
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

// Prints the usual table, then each throughput over memcpy's for the same
// block from this run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const auto rate = run.counters.find("bytes_per_second");
      if (run.run_type == Run::RT_Iteration && !run.error_occurred &&
          rate != run.counters.end()) {
        bytesPerSecond_[run.benchmark_name()] = rate->second;
      }
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nthroughput / memcpy throughput of the same block\n");
    std::printf("%8s %10s %10s\n", "frames", "stream", "queue");
    for (int frames = kMinFrames; frames <= kMaxFrames; frames *= 2) {
      const auto base = bytesPerSecond_.find(nameOf("memcpy", frames));
      if (base == bytesPerSecond_.end() || base->second <= 0) continue;
      std::printf("%8d %10s %10s\n", frames,
                  ratio(nameOf("stream", frames), base->second).c_str(),
                  ratio(nameOf("queue", frames), base->second).c_str());
    }
  }

 private:
  std::string ratio(const std::string& name, double baseline) const {
    const auto found = bytesPerSecond_.find(name);
    if (found == bytesPerSecond_.end()) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", found->second / baseline);
    return text;
  }
  std::map<std::string, double> bytesPerSecond_;
};

}  // namespace

int main(int argc, char** argv) {
  for (int frames = kMinFrames; frames <= kMaxFrames; frames *= 2) {
    benchmark::RegisterBenchmark(nameOf("memcpy", frames).c_str(), copyBlock,
                                 frames);
    benchmark::RegisterBenchmark(nameOf("stream", frames).c_str(),
                                 streamPutThenGet, frames);
    benchmark::RegisterBenchmark(nameOf("queue", frames).c_str(),
                                 queueWriteThenRead, frames);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
