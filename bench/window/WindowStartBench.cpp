// Quorvel's window against a Qt hello-world of the benchmark's own, side by
// side in one run, on an Xvfb of the benchmark's own (no window manager):
//   - start-up: from the launch to the X server's MapNotify of the
//     program's first top-level window; Quorvel with no JACK server
//     against the hello-world, and with a JACK server (a dummy jackd of the
//     benchmark's own) against itself with none;
//   - idle CPU: what the program's threads take over a few seconds once
//     its window has mapped and settled, in % of one core, against the
//     hello-world's, and against the hello-world's with an empty timer at
//     the interval of Quorvel's level display (100 ms): the cost of the
//     timer's wake-ups alone.
// The programs take turns within each round, so drift in the load of the
// machine hits all alike; the summary gives min/median/max over the
// rounds, after a first round that only warms the caches, and the ratio of
// the median map times (one slow launch moves a round's ratio a lot, the
// medians little). Each program
// gets an empty configuration folder of its own.
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "JackServerProcess.h"
#include "Spread.h"

extern char **environ;

namespace {

using quorvel::bench::printSpread;
using quorvel::bench::Spread;
using quorvel::bench::spread;

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kDefaultRounds = 5;
constexpr auto kMapDeadline = 20s;
// Past the first paint and the first level-timer ticks.
constexpr auto kSettle = 1500ms;
constexpr auto kDefaultIdle = 5s;

double milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// CPU time of every thread of `pid`, in seconds (the scheduler's own
// nanosecond account: the tick-based figures are too coarse for an idle
// program).
double cpuSeconds(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR *dir = opendir(tasks.c_str());
  if (dir == nullptr) return 0;
  double total = 0;
  while (const dirent *entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
    double nanoseconds = 0;
    if (stat >> nanoseconds) total += nanoseconds * 1e-9;
  }
  closedir(dir);
  return total;
}

pid_t spawn(const std::vector<std::string> &arguments) {
  std::vector<char *> argv;
  for (const std::string &argument : arguments)
    argv.push_back(const_cast<char *>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
    return -1;
  return pid;
}

void endProcess(pid_t pid) {
  kill(pid, SIGTERM);
  const auto deadline = Clock::now() + 5s;
  while (waitpid(pid, nullptr, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      return;
    }
    std::this_thread::sleep_for(10ms);
  }
}

// An Xvfb on a display of its own, and a connection that sees every
// top-level window map.
class XServer {
 public:
  XServer() {
    for (int display = 90 + getpid() % 100; display < 400; ++display) {
      const std::string lock = "/tmp/.X" + std::to_string(display) + "-lock";
      if (access(lock.c_str(), F_OK) == 0) continue;
      name_ = ":" + std::to_string(display);
      pid_ = spawn({"/usr/bin/Xvfb", name_, "-nolisten", "tcp", "-screen", "0",
                    "1280x1024x24"});
      if (pid_ > 0 && connect()) return;
      if (pid_ > 0) endProcess(pid_);
      pid_ = -1;
    }
  }
  ~XServer() {
    if (connection_ != nullptr) xcb_disconnect(connection_);
    if (pid_ > 0) endProcess(pid_);
  }
  bool ready() const { return connection_ != nullptr; }
  const std::string &name() const { return name_; }

  // Until a top-level window maps; empty if none did by the deadline.
  std::optional<Clock::time_point> waitForMap(Clock::time_point deadline) {
    xcb_flush(connection_);
    pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
    while (Clock::now() < deadline) {
      while (xcb_generic_event_t *event = xcb_poll_for_event(connection_)) {
        const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
        free(event);
        if (mapped) return Clock::now();
      }
      if (xcb_connection_has_error(connection_)) return std::nullopt;
      poll(&fd, 1, 5);
    }
    return std::nullopt;
  }
  // Forgets events of programs that have gone.
  void drain() {
    while (xcb_generic_event_t *event = xcb_poll_for_event(connection_))
      free(event);
  }

 private:
  bool connect() {
    const auto deadline = Clock::now() + 10s;
    while (Clock::now() < deadline) {
      xcb_connection_t *connection = xcb_connect(name_.c_str(), nullptr);
      if (!xcb_connection_has_error(connection)) {
        connection_ = connection;
        const xcb_screen_t *screen =
            xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, screen->root,
                                     XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
        return true;
      }
      xcb_disconnect(connection);
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  std::string name_;
  pid_t pid_ = -1;
  xcb_connection_t *connection_ = nullptr;
};

struct Sample {
  double mapMs = 0;
  double idlePercent = 0;
};

struct Program {
  const char *label;
  std::vector<std::string> command;
  bool jackServer;  // whether JACK_DEFAULT_SERVER names the running one
};

std::optional<Sample> measure(XServer &x, const Program &program,
                              const std::string &serverName,
                              const std::string &configRoot,
                              std::chrono::seconds idle) {
  setenv("JACK_DEFAULT_SERVER",
         program.jackServer ? serverName.c_str() : "quorvel-bench-no-server",
         1);
  const std::string config = configRoot + "/" + program.label;
  std::system(("rm -rf '" + config + "' && mkdir -p '" + config + "'").c_str());
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  x.drain();
  const Clock::time_point launched = Clock::now();
  const pid_t pid = spawn(program.command);
  if (pid < 0) return std::nullopt;
  const std::optional<Clock::time_point> mapped =
      x.waitForMap(launched + kMapDeadline);
  std::optional<Sample> sample;
  if (mapped) {
    std::this_thread::sleep_for(kSettle);
    const double before = cpuSeconds(pid);
    const Clock::time_point from = Clock::now();
    std::this_thread::sleep_for(idle);
    const double cpu = cpuSeconds(pid) - before;
    const double seconds =
        std::chrono::duration<double>(Clock::now() - from).count();
    sample = Sample{milliseconds(*mapped - launched), 100 * cpu / seconds};
  }
  endProcess(pid);
  return sample;
}

}  // namespace

int main(int argc, char **argv) {
  int rounds = kDefaultRounds;
  std::chrono::seconds idle = kDefaultIdle;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));
    if (flag == "--idle-seconds")
      idle = std::chrono::seconds(std::max(1, std::atoi(argv[i + 1])));
  }
  XServer x;
  if (!x.ready()) {
    std::fprintf(stderr, "no Xvfb could be started\n");
    return 1;
  }
  quorvel::testing::JackServerProcess server;
  if (!server.ready()) {
    std::fprintf(stderr, "no jackd could be started\n");
    return 1;
  }
  char configTemplate[] = "/tmp/quorvel-bench-window-XXXXXX";
  const char *configRoot = mkdtemp(configTemplate);
  if (configRoot == nullptr) return 1;
  setenv("DISPLAY", x.name().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  unsetenv("WAYLAND_DISPLAY");

  const Program programs[] = {
      {"hello-world", {QUORVEL_HELLO}, false},
      {"Quorvel, no JACK server", {QUORVEL_APP}, false},
      {"Quorvel, JACK server", {QUORVEL_APP}, true},
      {"hello-world, 100 ms timer",
       {QUORVEL_HELLO, "--timer-ms", "100"},
       false},
  };
  constexpr int kPrograms = 4;
  constexpr int kTimedHello = 3;
  std::vector<Sample> samples[kPrograms];
  std::printf("Xvfb %s, jackd -d dummy (%s), %d rounds, idle over %lld s\n\n",
              x.name().c_str(), server.name().c_str(), rounds,
              static_cast<long long>(idle.count()));
  std::printf("%-6s %-28s %12s %12s\n", "round", "program", "map (ms)",
              "idle (%)");
  // Round 0 warms the caches (libraries, fonts) and is not counted.
  for (int round = 0; round <= rounds; ++round) {
    for (int p = 0; p < kPrograms; ++p) {
      const std::optional<Sample> sample =
          measure(x, programs[p], server.name(), configRoot, idle);
      if (!sample) {
        std::fprintf(stderr, "%s: no window mapped\n", programs[p].label);
        return 1;
      }
      if (round > 0) samples[p].push_back(*sample);
      std::printf("%-6d %-28s %12.1f %12.3f\n", round, programs[p].label,
                  sample->mapMs, sample->idlePercent);
      std::fflush(stdout);
    }
  }
  std::system(("rm -rf '" + std::string(configRoot) + "'").c_str());

  std::vector<double> alone, withServer, idleOver[kPrograms],
      idleOverTimed[kPrograms];
  for (int r = 0; r < rounds; ++r) {
    alone.push_back(samples[1][r].mapMs / samples[0][r].mapMs);
    withServer.push_back(samples[2][r].mapMs / samples[1][r].mapMs);
    for (int p = 0; p < kPrograms; ++p) {
      idleOver[p].push_back(samples[p][r].idlePercent -
                            samples[0][r].idlePercent);
      idleOverTimed[p].push_back(samples[p][r].idlePercent -
                                 samples[kTimedHello][r].idlePercent);
    }
  }
  std::printf("\n%-44s %9s %9s %9s\n", "per round", "min", "median", "max");
  printSpread("start-up: no server / hello-world", alone, " %8.2fx");
  printSpread("start-up: JACK server / no server", withServer, " %8.2fx");
  std::vector<double> mapMs[kPrograms];
  for (int p = 0; p < kPrograms; ++p)
    for (const Sample &s : samples[p]) mapMs[p].push_back(s.mapMs);
  for (int p = 0; p < kPrograms; ++p)
    printSpread(("map ms: " + std::string(programs[p].label)).c_str(), mapMs[p],
                " %9.1f");
  const double helloMedian = spread(mapMs[0]).median,
               aloneMedian = spread(mapMs[1]).median,
               serverMedian = spread(mapMs[2]).median;
  std::printf("%-44s %8.2fx\n", "medians: no server / hello-world",
              aloneMedian / helloMedian);
  std::printf("%-44s %8.2fx\n", "medians: JACK server / no server",
              serverMedian / aloneMedian);
  for (int p = 0; p < kPrograms; ++p) {
    std::vector<double> percent;
    for (const Sample &s : samples[p]) percent.push_back(s.idlePercent);
    printSpread(("idle %: " + std::string(programs[p].label)).c_str(), percent,
                " %9.3f");
  }
  for (int p = 1; p < kTimedHello; ++p) {
    const std::string which = std::string(programs[p].label).substr(9);
    printSpread(("idle % over hello-world: " + which).c_str(), idleOver[p],
                " %9.3f");
    printSpread(("idle % over timed hello: " + which).c_str(), idleOverTimed[p],
                " %9.3f");
  }
  return 0;
}
