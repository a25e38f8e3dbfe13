// How long the whole quality suite takes on the virtual device (48 kHz,
// 256 frames, two loops, every figure), against the audio it needs: the
// program's length plus the loop's delay, which no run can beat. Prints
// each round's parts (the round-trip checks, the program as it played, the
// analysis) and the ratio of the whole to that audio; the suite is meant
// to stay within 15 s.
// Usage: quorvel_bench_quality [ROUNDS].
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "QualityRunner.h"
#include "Waiting.h"

int main(int argc, char **argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  // No JACK server found: the device list is the same on any machine.
  setenv("JACK_NO_START_SERVER", "1", 1);
  setenv("JACK_DEFAULT_SERVER", "quorvel-bench-quality-none", 1);
  quorvel::probe::QualityRequest request;
  request.device = "Quorvel Virtual Device";
  request.outputs = {0, 1};
  request.inputs = {4, 5};
  request.settings = {{"loopback-noise", "-100 dBFS"},
                      {"loopback-distortion-a2", "0.001"}};
  std::printf("%5s %10s %10s %10s %10s %10s %8s\n", "round", "total s",
              "audio s", "roundtrip", "playing s", "analysis", "ratio");
  double worst = 0;
  for (int round = 0; round < rounds; ++round) {
    const quorvel::probe::Stopwatch timer;
    const quorvel::probe::QualityOutcome outcome =
        quorvel::probe::measureQuality(request);
    const double total = timer.seconds();
    if (!outcome.refused.empty()) {
      std::fprintf(stderr, "quorvel_bench_quality: %s\n",
                   outcome.refused.c_str());
      return 2;
    }
    const auto &r = outcome.report;
    std::printf("%5d %10.3f %10.3f %10.3f %10.3f %10.3f %8.3f\n", round + 1,
                total, r.programAudioSeconds, r.roundTripSeconds,
                r.playingSeconds, r.analysisSeconds,
                total / r.programAudioSeconds);
    worst = std::max(worst, total);
  }
  std::printf("slowest suite %.3f s (target at most 15 s)\n", worst);
  return worst <= 15.0 ? 0 : 1;
}
