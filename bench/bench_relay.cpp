// The relay callback per audio buffer (an input call and an output call
// through a real stream, as one cycle of the host makes them) against a
// memcpy of one output buffer, measured in the same run, with the stream's
// put and get alone beside them, and the level meter alone beside a sum of
// the same squares free of the meter's numeric form (what that form costs).
// The table at the end gives each time as a multiple of the memcpy time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "AsioRelay.h"
#include "BufferSweep.h"
#include "LevelMeter.h"
#include "RatioReporter.h"

namespace {

constexpr DWORD kFrameBytes = 2 * sizeof(float);  // the output is a pair

using quorvel::bench::runName;

std::string relaySeries(DWORD channels) {
  return channels == 1 ? "relay/mono" : "relay/stereo";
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

std::vector<float> stereoTone(int frames) {
  std::vector<float> samples(size_t(frames) * 2);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = 0.25f * float(std::sin(0.1 * double(i)));
  return samples;
}

// The meter as the relay runs it on one stereo buffer: per channel one
// chain of float sums, each step widened to double and rounded back.
void meterCycle(benchmark::State &state, int frames) {
  const std::vector<float> samples = stereoTone(frames);
  const auto *bytes = reinterpret_cast<const std::byte *>(samples.data());
  for (auto _ : state) {
    benchmark::DoNotOptimize(stereoLevels(bytes, size_t(frames)));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * frames * kFrameBytes);
}

// The same squares summed in double in four independent chains per
// channel, which the compiler may keep in vector registers: faster, but its
// figures differ from the meter's in the last bits, so only a yardstick.
void unchainedSumCycle(benchmark::State &state, int frames) {
  const std::vector<float> samples = stereoTone(frames);
  for (auto _ : state) {
    double sums[8] = {};
    for (int i = 0; i + 4 <= frames; i += 4)
      for (int k = 0; k < 8; ++k) {
        const double value = samples[size_t(i) * 2 + size_t(k)];
        sums[k] += value * value;
      }
    StereoLevels levels{
        float(std::sqrt((sums[0] + sums[2] + sums[4] + sums[6]) / frames)),
        float(std::sqrt((sums[1] + sums[3] + sums[5] + sums[7]) / frames))};
    benchmark::DoNotOptimize(levels);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * frames * kFrameBytes);
}

}  // namespace

int main(int argc, char **argv) {
  for (int frames : quorvel::bench::bufferFrameCounts()) {
    quorvel::bench::registerMemcpyBaseline(frames, kFrameBytes);
    benchmark::RegisterBenchmark(runName("queue", frames).c_str(), queueCycle,
                                 frames);
    for (DWORD channels : {2u, 1u})
      benchmark::RegisterBenchmark(
          runName(relaySeries(channels), frames).c_str(), relayCycle, channels,
          frames);
    benchmark::RegisterBenchmark(runName("meter", frames).c_str(), meterCycle,
                                 frames);
    benchmark::RegisterBenchmark(runName("unchained", frames).c_str(),
                                 unchainedSumCycle, frames);
  }
  // Plain text: the table is read from logs more often than from a terminal.
  quorvel::bench::RatioReporter reporter(
      quorvel::bench::adjustedRealTime,
      quorvel::bench::memcpyRatioTable(
          "relay time / memcpy time of one output buffer",
          {{"queue", "queue"},
           {"stereo", relaySeries(2)},
           {"mono", relaySeries(1)},
           {"meter", "meter"},
           {"unchained sum", "unchained"}},
          1, "x"),
      benchmark::ConsoleReporter::OO_Tabular);
  return quorvel::bench::runAll(argc, argv, reporter);
}
