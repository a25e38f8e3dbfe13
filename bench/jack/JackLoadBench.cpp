// What the relay costs on a JACK server, and what listing devices costs when
// no server runs. Starts its own jackd on the dummy backend (48 kHz, 256
// frames) and compares, in the same run:
//   - this whole process's CPU time per server cycle with Quorvel's relay
//     running (ASIO host, AsioRelayProc, push stream) against a plain
//     pass-through client on the same ports, and with neither; the three
//     take turns in rounds whose order alternates, so drift and the other
//     work on the machine hit all alike. Per round the relay's figure over
//     the pass-through's; per thread, where the time goes; the host's
//     notifier thread's wake-ups beyond the notifications it delivered;
//     the server's DSP load (jack_cpu_load) beside it;
//   - listing devices without a server (discoverJackDevices, and the
//     program's BASS_ASIO_GetDeviceInfo loop) against a bare failed
//     jack_client_open, and with one against a bare open and close.
#include <jack/jack.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "AsioRelay.h"
#include "BASS.h"
#include "BassASIO.h"
#include "DriverRegistry.h"
#include "JackDriver.h"
#include "JackServerLink.h"
#include "JackServerProcess.h"
#include "JackTestClients.h"
#include "Spread.h"
#include "ThreadClock.h"

namespace {

using Clock = std::chrono::steady_clock;
using quorvel::testing::JackServerLifeLock;
using quorvel::testing::JackServerProcess;
using quorvel::testing::TestClient;

using quorvel::bench::spread;
using quorvel::bench::ThreadTimes;

constexpr auto kSettle = std::chrono::milliseconds(300);
constexpr auto kSampleTime = std::chrono::seconds(2);
constexpr auto kSampleInterval = std::chrono::milliseconds(50);
constexpr int kDefaultRounds = 12;
constexpr double kPeriodFrames = 256;
constexpr int kListings = 20;

// Copies two inputs to two outputs: the least a relay can do.
class PassThrough final : public TestClient {
 public:
  PassThrough() : TestClient("passthrough") {
    for (int c = 0; c < 2; ++c) {
      inputs_[c] = addPort("in_" + std::to_string(c + 1), JackPortIsInput);
      outputs_[c] = addPort("out_" + std::to_string(c + 1), JackPortIsOutput);
    }
  }
  ~PassThrough() override { deactivate(); }

  bool run() {
    if (!activate()) return false;
    for (int c = 0; c < 2; ++c) {
      const std::string n = std::to_string(c + 1);
      if (!connect("system:capture_" + n, jack_port_name(inputs_[c])) ||
          !connect(jack_port_name(outputs_[c]), "system:playback_" + n))
        return false;
    }
    return true;
  }

 private:
  void processCycle(jack_nframes_t frames) override {
    for (int c = 0; c < 2; ++c)
      std::memcpy(jack_port_get_buffer(outputs_[c], frames),
                  jack_port_get_buffer(inputs_[c], frames),
                  frames * sizeof(float));
  }

  jack_port_t *inputs_[2] = {};
  jack_port_t *outputs_[2] = {};
};

// Quorvel's relay on device 0 (the JACK device), channels 0 and 1 both ways,
// set up as the Start button does.
class Relay {
 public:
  bool start() {
    if (!BASS_Init(0, 44100, 0, nullptr, nullptr)) return false;
    if (!BASS_ASIO_Init(0, BASS_ASIO_THREAD)) return false;
    // As the window watches the device: this starts the notifier thread.
    BASS_ASIO_SetNotify(
        [](DWORD, void *count) {
          static_cast<std::atomic<long> *>(count)->fetch_add(1);
        },
        &notifications_);
    StreamHandle.store(BASS_StreamCreate(DWORD(BASS_ASIO_GetRate() + 0.5), 2,
                                         BASS_SAMPLE_FLOAT | BASS_STREAM_DECODE,
                                         STREAMPROC_PUSH, nullptr));
    for (BOOL input : {BASS_ASIO_TRUE, BASS_ASIO_FALSE}) {
      BASS_ASIO_ChannelEnable(input, 0, AsioRelayProc, nullptr);
      BASS_ASIO_ChannelJoin(input, 1, 0);
      BASS_ASIO_ChannelSetFormat(input, 0, BASS_ASIO_FORMAT_FLOAT);
    }
    return BASS_ASIO_Start(0, 0);
  }

  long notifications() const { return notifications_.load(); }

  ~Relay() {
    BASS_ASIO_SetNotify(nullptr, nullptr);
    BASS_ASIO_Stop();
    BASS_ASIO_Free();
    if (const HSTREAM stream = StreamHandle.exchange(0))
      BASS_StreamFree(stream);
    BASS_Free();
  }

 private:
  std::atomic<long> notifications_{0};
};

double processCpuNs() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1e9 + double(now.tv_nsec);
}

enum class State { idle, passThrough, relay };

// One state's turn in a round: this process's CPU time per server cycle,
// split by thread, and the server's DSP load.
struct Turn {
  double cpuPerCycleUs = 0;
  double loadPercent = 0;                  // median of the samples
  std::map<std::string, double> threadUs;  // per cycle, by what runs there
  double notifierWakeupsPerSecond = -1;
  double notificationsPerSecond = 0;
};

// What a thread is there for: the main thread samples the load; threads
// older than the turn's client are the observer client's; the client's
// busiest thread is its process thread.
std::map<std::string, double> byRole(const ThreadTimes &before,
                                     const ThreadTimes &begin,
                                     const ThreadTimes &end, double cycles,
                                     double totalNs) {
  std::map<std::string, double> roles;
  pid_t busiest = 0;
  double busiestNs = -1;
  double accounted = 0;
  for (const auto &[tid, time] : end) {
    const auto start = begin.find(tid);
    const double ns =
        time.cpuNs - (start != begin.end() ? start->second.cpuNs : 0);
    accounted += ns;
    std::string role;
    if (tid == getpid())
      role = "main thread (samples the load)";
    else if (time.name == "quorvel-notify")
      role = "host notifier thread";
    else if (before.count(tid))
      role = "observer client's threads";
    else {
      role = "client's other threads";
      if (ns > busiestNs) busiestNs = ns, busiest = tid;
    }
    roles[role] += ns;
  }
  if (busiest != 0) {
    roles["client's other threads"] -= busiestNs;
    roles["client's process thread"] += busiestNs;
  }
  roles["threads that ended meanwhile"] += totalNs - accounted;
  for (auto &[role, ns] : roles) ns = ns / cycles / 1000.0;
  return roles;
}

double medianOf(std::vector<double> values) {
  return values.empty() ? 0 : spread(std::move(values)).median;
}

// Measures a state once its client runs; `notifications` counts what the
// host handed the relay, or is null.
Turn measureTurn(jack_client_t *observer, const ThreadTimes &before,
                 const std::function<long()> &notifications) {
  std::this_thread::sleep_for(kSettle);
  const ThreadTimes begin = quorvel::bench::threadTimes();
  const long notifiedBefore = notifications ? notifications() : 0;
  const double cpuBefore = processCpuNs();
  const jack_nframes_t framesBefore = jack_frame_time(observer);
  const auto started = Clock::now();
  std::vector<double> loads;
  for (const auto end = started + kSampleTime; Clock::now() < end;) {
    loads.push_back(jack_cpu_load(observer));
    std::this_thread::sleep_for(kSampleInterval);
  }
  const double cpu = processCpuNs() - cpuBefore;
  const double cycles =
      double(jack_nframes_t(jack_frame_time(observer) - framesBefore)) /
      kPeriodFrames;
  const double seconds =
      std::chrono::duration<double>(Clock::now() - started).count();
  const ThreadTimes end = quorvel::bench::threadTimes();

  Turn turn;
  turn.cpuPerCycleUs = cpu / cycles / 1000.0;
  turn.loadPercent = medianOf(loads);
  turn.threadUs = byRole(before, begin, end, cycles, cpu);
  for (const auto &[tid, time] : end)
    if (time.name == "quorvel-notify" && begin.count(tid))
      turn.notifierWakeupsPerSecond =
          double(time.sleeps - begin.at(tid).sleeps) / seconds;
  if (notifications)
    turn.notificationsPerSecond =
        double(notifications() - notifiedBefore) / seconds;
  return turn;
}

template <typename Action>
double millisecondsPerCall(Action action) {
  std::vector<double> times;
  for (int i = 0; i < kListings; ++i) {
    const auto start = Clock::now();
    action();
    times.push_back(
        std::chrono::duration<double, std::milli>(Clock::now() - start)
            .count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];  // the median: one slow call says little
}

int listDevicesAsTheProgramDoes() {
  quorvel::bassasio::setDriverDiscovery(
      {});  // the host lists once; make it list again
  BASS_ASIO_DEVICEINFO info;
  int count = 0;
  while (BASS_ASIO_GetDeviceInfo(DWORD(count), &info)) ++count;
  return count;
}

void benchListingWithoutServer() {
  const std::string none = "quorvel-bench-none-" + std::to_string(getpid());
  setenv("JACK_DEFAULT_SERVER", none.c_str(), 1);
  // No test's server starts or stops meanwhile.
  JackServerLifeLock quiet;
  const double bareOpen = millisecondsPerCall([&] {
    jack_status_t status{};
    if (jack_client_t *c = jack_client_open(
            "bench", jack_options_t(JackNoStartServer | JackServerName),
            &status, none.c_str()))
      jack_client_close(c);
  });
  const double discovery = millisecondsPerCall(
      [] { (void)quorvel::bassasio::discoverJackDevices(); });
  const double programListing =
      millisecondsPerCall([] { (void)listDevicesAsTheProgramDoes(); });
  unsetenv("JACK_DEFAULT_SERVER");

  std::printf("Listing devices with no JACK server (median of %d):\n",
              kListings);
  std::printf("  bare failed jack_client_open     %7.3f ms  (baseline)\n",
              bareOpen);
  std::printf("  discoverJackDevices              %7.3f ms  %5.2fx\n",
              discovery, discovery / bareOpen);
  std::printf("  BASS_ASIO_GetDeviceInfo loop     %7.3f ms  %5.2fx\n",
              programListing, programListing / bareOpen);
}

bool benchServerLoad(int rounds) {
  JackServerProcess server;
  if (!server.ready()) {
    std::fprintf(stderr, "jackd did not start\n");
    return false;
  }
  const double bareOpen = millisecondsPerCall([&] {
    TestClient bare("bench");  // opens and closes a client
  });
  const double discovery = millisecondsPerCall(
      [] { (void)quorvel::bassasio::discoverJackDevices(); });
  std::printf("Listing devices with a JACK server (median of %d):\n",
              kListings);
  std::printf("  bare jack_client_open and close  %7.3f ms  (baseline)\n",
              bareOpen);
  std::printf("  discoverJackDevices              %7.3f ms  %5.2fx\n",
              discovery, discovery / bareOpen);

  TestClient observer("load-observer");
  if (!observer.activate()) return false;
  std::map<State, std::vector<Turn>> turns;
  std::vector<double> ratios, ratiosAboveIdle;
  for (int round = 0; round < rounds; ++round) {
    std::vector<State> order = {State::idle, State::passThrough, State::relay};
    if (round % 2) std::reverse(order.begin(), order.end());
    std::map<State, Turn> thisRound;
    for (const State state : order) {
      const ThreadTimes before = quorvel::bench::threadTimes();
      if (state == State::idle) {
        thisRound[state] = measureTurn(observer.handle(), before, {});
      } else if (state == State::passThrough) {
        PassThrough client;
        if (!client.run()) return false;
        thisRound[state] = measureTurn(observer.handle(), before, {});
      } else {
        quorvel::bassasio::setDriverDiscovery({});
        Relay quorvel;
        if (!quorvel.start()) {
          std::fprintf(stderr, "the relay did not start (error %u)\n",
                       unsigned(BASS_ASIO_ErrorGetCode()));
          return false;
        }
        thisRound[state] = measureTurn(observer.handle(), before,
                                       [&] { return quorvel.notifications(); });
      }
    }
    const double idle = thisRound[State::idle].cpuPerCycleUs;
    const double pass = thisRound[State::passThrough].cpuPerCycleUs;
    const double relay = thisRound[State::relay].cpuPerCycleUs;
    ratios.push_back(relay / pass);
    ratiosAboveIdle.push_back((relay - idle) / (pass - idle));
    for (auto &[state, turn] : thisRound) turns[state].push_back(turn);
  }

  const auto figures = [&](State state, double Turn::*field) {
    std::vector<double> values;
    for (const Turn &turn : turns[state]) values.push_back(turn.*field);
    return values;
  };
  const auto row = [](const char *what, const std::vector<double> &values,
                      const char *unit) {
    const auto s = spread(values);
    std::printf("  %-34s %8.2f %8.2f %8.2f %s\n", what, s.min, s.median, s.max,
                unit);
  };
  std::printf(
      "jackd --no-realtime -d dummy -r 48000 -p 256, %d rounds of three "
      "turns of %lld s, order alternating; min median max over the rounds:\n",
      rounds, static_cast<long long>(kSampleTime.count()));
  std::printf("This process's CPU per server cycle:\n");
  row("observer client only (idle)", figures(State::idle, &Turn::cpuPerCycleUs),
      "us");
  row("pass-through client (baseline)",
      figures(State::passThrough, &Turn::cpuPerCycleUs), "us");
  row("Quorvel relay (host + stream)",
      figures(State::relay, &Turn::cpuPerCycleUs), "us");
  row("relay / pass-through, per round", ratios, "x");
  row("the same above idle, per round", ratiosAboveIdle, "x");
  const double passMedian =
      medianOf(figures(State::passThrough, &Turn::cpuPerCycleUs));
  const double relayMedian =
      medianOf(figures(State::relay, &Turn::cpuPerCycleUs));
  std::printf("  %-34s %8.2f x\n", "ratio of the medians",
              relayMedian / passMedian);
  std::printf("Server DSP load (median of each turn's samples):\n");
  row("idle", figures(State::idle, &Turn::loadPercent), "%");
  row("pass-through", figures(State::passThrough, &Turn::loadPercent), "%");
  row("relay", figures(State::relay, &Turn::loadPercent), "%");

  std::printf("Where the time goes, us per cycle (median over the rounds):\n");
  std::printf("  %-34s %8s %8s\n", "thread", "pass", "relay");
  std::set<std::string> roles;
  for (State state : {State::passThrough, State::relay})
    for (const Turn &turn : turns[state])
      for (const auto &[role, us] : turn.threadUs) roles.insert(role);
  for (const std::string &role : roles) {
    std::printf("  %-34s", role.c_str());
    for (State state : {State::passThrough, State::relay}) {
      std::vector<double> values;
      for (const Turn &turn : turns[state]) {
        const auto found = turn.threadUs.find(role);
        values.push_back(found != turn.threadUs.end() ? found->second : 0);
      }
      std::printf(" %8.2f", medianOf(values));
    }
    std::printf("\n");
  }

  std::vector<double> wakeups, beyond;
  for (const Turn &turn : turns[State::relay]) {
    wakeups.push_back(turn.notifierWakeupsPerSecond);
    beyond.push_back(turn.notifierWakeupsPerSecond -
                     turn.notificationsPerSecond);
  }
  std::printf("Host notifier thread while relaying, per second:\n");
  row("wake-ups (voluntary switches)", wakeups, "/s");
  row("wake-ups beyond notifications", beyond, "/s");
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  int rounds = kDefaultRounds;
  if (argc == 3 && std::strcmp(argv[1], "--rounds") == 0)
    rounds = std::max(1, std::atoi(argv[2]));
  else if (argc != 1) {
    std::fprintf(stderr, "usage: %s [--rounds N]\n", argv[0]);
    return 2;
  }
  // As the driver does; the bare baseline must not pay for printing either.
  quorvel::bassasio::jack::silenceJackMessages();
  benchListingWithoutServer();
  return benchServerLoad(rounds) ? 0 : 1;
}
