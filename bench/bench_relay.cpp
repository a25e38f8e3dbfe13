// The relay callback per audio buffer (an input call and an output call
// through a real stream, as one cycle of the host makes them) against a
// memcpy of one output buffer, measured in the same run, with the stream's
// put and get alone beside them. The table at the end gives each time as a
// multiple of the memcpy time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "AsioRelay.h"

namespace {

constexpr int kMinFrames = 32;
constexpr int kMaxFrames = 2048;
constexpr DWORD kFrameBytes = 2 * sizeof(float);  // the output is a pair

std::string relayName(DWORD channels, int frames) {
  return std::string(channels == 1 ? "relay/mono/" : "relay/stereo/") +
         std::to_string(frames);
}
std::string queueName(int frames) { return "queue/" + std::to_string(frames); }
std::string memcpyName(int frames) {
  return "memcpy/" + std::to_string(frames);
}

void relayCycle(benchmark::State &state, DWORD channels, int frames) {
  if (!BASS_Init(0, 44100, 0, nullptr, nullptr)) {
    state.SkipWithError("BASS_Init failed");
    return;
  }
  StreamHandle =
      BASS_StreamCreate(48000, channels, BASS_SAMPLE_FLOAT | BASS_STREAM_DECODE,
                        STREAMPROC_PUSH, nullptr);
  MonoInput = channels == 1;
  std::vector<float> input(size_t(frames) * channels);
  for (size_t i = 0; i < input.size(); ++i)
    input[i] = 0.25f * float(std::sin(0.1 * double(i)));
  std::vector<float> output(size_t(frames) * 2);
  const DWORD inputBytes = DWORD(input.size() * sizeof(float));
  const DWORD outputBytes = DWORD(frames) * kFrameBytes;

  AsioRelayProc(BASS_TRUE, 0, input.data(), inputBytes, nullptr);
  if (AsioRelayProc(BASS_FALSE, 0, output.data(), outputBytes, nullptr) !=
      outputBytes)
    state.SkipWithError("the relay did not fill the output buffer");

  for (auto _ : state) {
    AsioRelayProc(BASS_TRUE, 0, input.data(), inputBytes, nullptr);
    benchmark::DoNotOptimize(
        AsioRelayProc(BASS_FALSE, 0, output.data(), outputBytes, nullptr));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * outputBytes);

  BASS_StreamFree(StreamHandle);
  StreamHandle = 0;
  MonoInput = false;
  BASS_Free();
}

// The stream alone, put and get of one stereo buffer: what the relay costs
// before it measures anything.
void queueCycle(benchmark::State &state, int frames) {
  if (!BASS_Init(0, 44100, 0, nullptr, nullptr)) {
    state.SkipWithError("BASS_Init failed");
    return;
  }
  const HSTREAM stream =
      BASS_StreamCreate(48000, 2, BASS_SAMPLE_FLOAT | BASS_STREAM_DECODE,
                        STREAMPROC_PUSH, nullptr);
  const DWORD bytes = DWORD(frames) * kFrameBytes;
  std::vector<float> input(bytes / sizeof(float), 0.25f);
  std::vector<float> output(input.size());
  for (auto _ : state) {
    BASS_StreamPutData(stream, input.data(), bytes);
    benchmark::DoNotOptimize(BASS_ChannelGetData(stream, output.data(), bytes));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
  BASS_Free();
}

void copyBuffer(benchmark::State &state, int frames) {
  const size_t bytes = size_t(frames) * kFrameBytes;
  std::vector<float> source(bytes / sizeof(float), 0.25f);
  std::vector<float> target(source.size());
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

// Prints the usual table, then each relay time over the memcpy time of the
// same buffer size from this run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Plain text: the table is read from logs more often than from a terminal.
  RatioReporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs)
      if (run.run_type == Run::RT_Iteration && !run.error_occurred)
        times_[run.benchmark_name()] = run.GetAdjustedRealTime();
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nrelay time / memcpy time of one output buffer\n");
    std::printf("%8s %10s %10s %10s\n", "frames", "queue", "stereo", "mono");
    for (int frames = kMinFrames; frames <= kMaxFrames; frames *= 2) {
      const auto base = times_.find(memcpyName(frames));
      if (base == times_.end() || base->second <= 0) continue;
      std::printf("%8d %10s %10s %10s\n", frames,
                  ratio(queueName(frames), base->second).c_str(),
                  ratio(relayName(2, frames), base->second).c_str(),
                  ratio(relayName(1, frames), base->second).c_str());
    }
  }

 private:
  std::string ratio(const std::string &name, double baseline) const {
    const auto found = times_.find(name);
    if (found == times_.end()) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.1fx", found->second / baseline);
    return text;
  }
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char **argv) {
  for (int frames = kMinFrames; frames <= kMaxFrames; frames *= 2) {
    benchmark::RegisterBenchmark(memcpyName(frames).c_str(), copyBuffer,
                                 frames);
    benchmark::RegisterBenchmark(queueName(frames).c_str(), queueCycle, frames);
    for (DWORD channels : {2u, 1u})
      benchmark::RegisterBenchmark(relayName(channels, frames).c_str(),
                                   relayCycle, channels, frames);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
