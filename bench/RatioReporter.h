// A console reporter that also prints, after the usual table, each series'
// figure over a baseline's figure for the same size, all measured in the same
// run, so the ratios stay comparable across machines and loads.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorvel::bench {

// Every benchmark here is registered as "<series>/<size>", which lets the
// reporter find a row's cells from the series names alone.
inline std::string runName(const std::string& series, int size) {
  return series + "/" + std::to_string(size);
}

// The figure a table divides. Empty when the run does not report it.
using Figure = std::function<std::optional<double>(
    const benchmark::BenchmarkReporter::Run&)>;

inline std::optional<double> bytesPerSecond(
    const benchmark::BenchmarkReporter::Run& run) {
  const auto rate = run.counters.find("bytes_per_second");
  if (rate == run.counters.end()) return std::nullopt;
  return double(rate->second);
}

inline std::optional<double> adjustedRealTime(
    const benchmark::BenchmarkReporter::Run& run) {
  return run.GetAdjustedRealTime();
}

struct RatioColumn {
  std::string heading;
  std::string series;
};

struct RatioTable {
  std::string title;
  std::string sizeHeading;
  std::vector<int> sizes;
  std::string baseline;  // the series every cell is divided by
  std::vector<RatioColumn> columns;
  int decimals = 2;
  std::string suffix = "";  // after each ratio, e.g. "x" for a multiple
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter(Figure figure, RatioTable table,
                OutputOptions options = OO_Defaults)
      : ConsoleReporter(options),
        figure_(std::move(figure)),
        table_(std::move(table)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // Aggregates (mean, median, ...) would overwrite the iteration figure
    // under the same name.
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      if (const auto value = figure_(run))
        // The registered name, without the suffixes options add to it
        // ("/iterations:1/manual_time").
        figures_[run.run_name.function_name] = *value;
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%s\n", table_.title.c_str());
    std::printf("%8s", table_.sizeHeading.c_str());
    for (const RatioColumn& column : table_.columns)
      std::printf(" %10s", column.heading.c_str());
    std::printf("\n");
    for (int size : table_.sizes) {
      const auto base = figures_.find(runName(table_.baseline, size));
      // A ratio without its baseline means nothing, so the row is left out.
      if (base == figures_.end() || base->second <= 0) continue;
      std::printf("%8d", size);
      for (const RatioColumn& column : table_.columns)
        std::printf(" %10s",
                    ratio(runName(column.series, size), base->second).c_str());
      std::printf("\n");
    }
  }

 private:
  std::string ratio(const std::string& name, double baseline) const {
    const auto found = figures_.find(name);
    if (found == figures_.end()) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.*f%s", table_.decimals,
                  found->second / baseline, table_.suffix.c_str());
    return text;
  }

  Figure figure_;
  RatioTable table_;
  std::map<std::string, double> figures_;
};

// Flag handling in one place, so every benchmark here takes the same flags.
inline int runAll(int argc, char** argv, RatioReporter& reporter) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace quorvel::bench
