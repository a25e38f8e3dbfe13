// quorvel-probe: the round trip and dropouts of an audio device's loopback,
// from the command line, over the same host and drivers as Quorvel.
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "Commands.h"
#include "DriverRegistry.h"
#include "ProbeOptions.h"

#ifdef _WIN32
// windows.h first: shellapi.h needs its types.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on
#endif

using namespace quorvel::probe;

namespace {

// As UTF-8, like everything the probe prints. Windows hands main() its
// arguments in the ANSI code page, so they are read again as UTF-16 there.
std::vector<std::string> argumentsOf(int argc, char *argv[]) {
#ifdef _WIN32
  int count = 0;
  if (LPWSTR *wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) {
      const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0,
                                           nullptr, nullptr);
      std::string text(std::size_t(size > 0 ? size - 1 : 0), '\0');
      WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, text.data(), size, nullptr,
                          nullptr);
      arguments.push_back(text);
    }
    LocalFree(wide);
    return arguments;
  }
#endif
  return {argv, argv + argc};
}

}  // namespace

int main(int argc, char *argv[]) {
  // Settings values go to the drivers as C-locale text.
  std::setlocale(LC_NUMERIC, "C");

  const ParsedCommandLine parsed = parseCommandLine(argumentsOf(argc, argv));
  switch (parsed.outcome) {
    case ParsedCommandLine::Outcome::help:
      std::fputs(parsed.text.c_str(), stdout);
      return 0;
    case ParsedCommandLine::Outcome::version:
      std::printf("quorvel-probe %s\n", QUORVEL_VERSION);
      return 0;
    case ParsedCommandLine::Outcome::error:
      std::fprintf(stderr, "quorvel-probe: %s (see --help)\n",
                   parsed.text.c_str());
      return int(ExitStatus::couldNotMeasure);
    case ParsedCommandLine::Outcome::run:
      break;
  }
  // Every command lists the devices first, and reaching a JACK server
  // takes tens of milliseconds: begun now, the command's own start-up goes
  // on meanwhile.
  quorvel::bassasio::reachServersAhead();
  const ProbeOptions &options = parsed.options;
  Verdict verdict;
  switch (options.command) {
    case Command::list:
      verdict = runList(options);
      break;
    case Command::latency:
      verdict = runLatency(options);
      break;
    case Command::dropouts:
      verdict = runDropouts(options);
      break;
    case Command::map:
      verdict = runMap(options);
      break;
    case Command::quality:
      verdict = runQuality(options);
      break;
  }
  if (!verdict.reason.empty())
    std::fprintf(stderr, "quorvel-probe: %s\n", verdict.reason.c_str());
  std::fflush(stdout);
  return int(verdict.status);
}
