// quorvel-probe: the round trip and dropouts of an audio device's loopback,
// from the command line, over the same host and drivers as Quorvel.
#include <clocale>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "Commands.h"
#include "DriverRegistry.h"
#include "ProbeOptions.h"
#include "StandardOutput.h"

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

// Ends the run with `status`, after one line of `reason` (if any) on stderr.
// Results that could not be written make it a run that could not measure,
// whatever it found: the caller has none.
int finish(ExitStatus status, const std::string &reason) {
  if (const std::optional<std::string> failure = outputFailure()) {
    std::fprintf(stderr, "quorvel-probe: %s\n", failure->c_str());
    status = ExitStatus::couldNotMeasure;
  } else if (!reason.empty()) {
    std::fprintf(stderr, "quorvel-probe: %s\n", reason.c_str());
  }
  std::fflush(stderr);
#ifdef _WIN32
  // Some ASIO drivers fault in their exit handlers once main returns, and
  // the status then reaching the caller is not this one. Everything is
  // written and every device released: the process ends here.
  TerminateProcess(GetCurrentProcess(), UINT(status));
#endif
  return int(status);
}

}  // namespace

int main(int argc, char *argv[]) {
  // A closed stdout's number would go to the next file opened, and the
  // results into it.
  if (!standardOutputOpen()) {
    std::fputs(
        "quorvel-probe: standard output is closed: nowhere to write "
        "the results\n",
        stderr);
    return int(ExitStatus::couldNotMeasure);
  }
  // Settings values go to the drivers as C-locale text.
  std::setlocale(LC_NUMERIC, "C");

  const ParsedCommandLine parsed = parseCommandLine(argumentsOf(argc, argv));
  switch (parsed.outcome) {
    case ParsedCommandLine::Outcome::help:
      writeOut(parsed.text);
      return finish(ExitStatus::pass, {});
    case ParsedCommandLine::Outcome::version:
      writeOut(std::string("quorvel-probe ") + QUORVEL_VERSION + "\n");
      return finish(ExitStatus::pass, {});
    case ParsedCommandLine::Outcome::error:
      return finish(ExitStatus::couldNotMeasure, parsed.text + " (see --help)");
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
  return finish(verdict.status, verdict.reason);
}
