// Starts a relay on the rig again and again, with the caller's timing varied
// (pauses between the steps, a reopen now and then, a slow first cycle), at
// every period size, period count, access and format path the driver
// takes, and checks each start: the relay must carry every frame from its
// first on, after exactly the latency the driver reports.
//
// QUORVEL_ALSA_STRESS_STARTS sets the starts per case (default 3);
// QUORVEL_ALSA_STRESS_SEED the timing's seed; QUORVEL_ALSA_STRESS_LOG a file
// that gets one line per start. scripts/alsa-start-stress.sh runs it long
// and under load.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "AlsaDeviceFixture.h"
#include "CopyHandler.h"
#include "RecordedEvents.h"
#include "RelayCheck.h"

namespace quorvel::testing {
namespace {

using namespace std::chrono_literals;

// Long enough for a start under load (up to a second: the skew measured
// again and again), a 3 x 1024 buffer and a stretch of relay after it.
constexpr std::size_t kRecordFrames = 60000;
constexpr std::size_t kSearchFrames = 48000;

struct StartCase {
  int serverPeriod;
  const char *pcm;
  const char *format;
  const char *access;
  int frames;
  int periods;
};

void PrintTo(const StartCase &c, std::ostream *os) {
  *os << c.pcm << " " << c.format << " " << c.access << " " << c.frames << "x"
      << c.periods;
}

long environmentNumber(const char *name, long fallback) {
  const char *value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::strtol(value, nullptr, 10)
                                            : fallback;
}

// The caller's timing for one start, drawn at random.
struct Timing {
  bool reopen;
  std::chrono::microseconds beforeStart, afterStop, firstCycle;
};

Timing drawTiming(std::mt19937 &random, int frames) {
  const auto period = std::chrono::microseconds(frames * 1000000L / kRigRate);
  std::uniform_int_distribution<int> coin(0, 2);
  std::uniform_int_distribution<long> pause(0, 3 * period.count());
  std::uniform_int_distribution<long> slowFirst(0, period.count() / 2);
  Timing t{};
  t.reopen = coin(random) == 0;
  t.beforeStart =
      coin(random) == 0 ? 0us : std::chrono::microseconds(pause(random));
  t.afterStop = std::chrono::microseconds(pause(random));
  t.firstCycle =
      coin(random) == 0 ? std::chrono::microseconds(slowFirst(random)) : 0us;
  return t;
}

// Copies inputs to outputs; the first cycle may take a while, as a host's
// first cycle often does.
class RelayHandler final : public quorvel::bassasio::CycleHandler {
 public:
  explicit RelayHandler(CopyHandler &copy) : copy_(copy) {}
  void firstCycleTakes(std::chrono::microseconds time) {
    firstCycle_ = time;
    first_.store(true);
  }
  void processCycle(int frames, const float *const *inputs,
                    float *const *outputs) noexcept override {
    if (first_.exchange(false) && firstCycle_.count() > 0)
      std::this_thread::sleep_for(firstCycle_);  // the test's own load
    copy_.processCycle(frames, inputs, outputs);
  }

 private:
  CopyHandler &copy_;
  std::chrono::microseconds firstCycle_{0};
  std::atomic<bool> first_{false};
};

class AlsaStartStressTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(AlsaStartStressTest, EveryStartRelaysEveryFrameAfterTheReportedLatency) {
  const StartCase c = GetParam();
  const long starts = environmentNumber("QUORVEL_ALSA_STRESS_STARTS", 3);
  const auto seed = unsigned(environmentNumber(
      "QUORVEL_ALSA_STRESS_SEED", long(std::random_device{}() & 0x7fffffff)));
  std::mt19937 random(seed);
  std::ofstream log;
  if (const char *path = std::getenv("QUORVEL_ALSA_STRESS_LOG"))
    log.open(path, std::ios::app);

  AlsaRig rig(c.serverPeriod);
  ASSERT_TRUE(rig.ready());
  SignalFeeder feeder(2, countingSignal);
  Recorder recorder(4, kRecordFrames);  // relayed, then the signal as sent
  ASSERT_TRUE(feeder.activate());
  ASSERT_TRUE(recorder.activate());
  for (int k = 0; k < 2; ++k)
    ASSERT_TRUE(feeder.connect(feeder.output(k), recorder.input(k + 2)));

  auto device = alsaDevice(c.pcm);
  ASSERT_NE(device, nullptr);
  EXPECT_TRUE(appliedNow(*device, {{"format", c.format},
                                   {"access", c.access},
                                   {"periods", std::to_string(c.periods)}}));
  ASSERT_TRUE(device->open());
  quorvel::bassasio::testing::RecordedEvents events;
  device->attach(events);
  CopyHandler copy(2, 2, {{0, 0}, {1, 1}}, c.frames);
  RelayHandler handler(copy);

  long misaligned = 0, restarted = 0, withServerXruns = 0;
  for (long start = 0; start < starts; ++start) {
    const Timing t = drawTiming(random, c.frames);
    if (t.reopen) {
      device->close();
      ASSERT_TRUE(device->open());
    }
    const unsigned xrunsBefore = events.xrunCount.load();
    const long serverXrunsBefore = recorder.xruns();
    recorder.record();  // from before the start: its first frame counts
    std::this_thread::sleep_for(t.beforeStart);
    handler.firstCycleTakes(t.firstCycle);
    ASSERT_TRUE(device->start(copy.request(), handler)) << "start " << start;
    ASSERT_TRUE(recorder.waitUntilFull()) << "start " << start;
    const long reported = reportedRoundTrip(*device, c.frames);
    device->stop();
    std::this_thread::sleep_for(t.afterStop);
    ASSERT_FALSE(events.lost())
        << "start " << start << ": " << events.lostReason.load();

    // An xrun the driver reports restarts the relay: frames are lost there,
    // but before and after it the delay must be the one reported. The
    // server missing a cycle of its own must not move the relay at all.
    const unsigned driverXruns = events.xrunCount.load() - xrunsBefore;
    const long serverXruns = recorder.xruns() - serverXrunsBefore;
    RelayResult worst;
    bool aligned = true;
    for (int k = 0; k < 2; ++k) {
      const RelayResult r = checkRelay(recorder.samples(k),
                                       recorder.samples(k + 2), kSearchFrames);
      aligned =
          aligned && r.delay == reported &&
          (driverXruns != 0 ? r.lastDelay == reported : r.mismatches == 0);
      if (k == 0 || r.mismatches != 0) worst = r;
    }
    const char *verdict = !aligned           ? "MISALIGNED"
                          : driverXruns != 0 ? "restarted"
                                             : "aligned";
    misaligned += !aligned;
    restarted += aligned && driverXruns != 0;
    withServerXruns += serverXruns != 0;
    if (log.is_open())
      log << c.pcm << ' ' << c.format << ' ' << c.access << ' ' << c.frames
          << 'x' << c.periods << " seed " << seed << " start " << start
          << " reopen " << t.reopen << " before_us " << t.beforeStart.count()
          << " first_us " << t.firstCycle.count() << " reported " << reported
          << " delay " << worst.delay << " mismatches " << worst.mismatches
          << " first_sound " << worst.firstSound << " first_mismatch "
          << worst.firstMismatch << " last_delay " << worst.lastDelay
          << " xruns " << driverXruns << ' ' << serverXruns << ' ' << verdict
          << '\n';
  }
  device->close();
  std::printf(
      "%s %s %s %dx%d: %ld starts, %ld misaligned; %ld restarted "
      "after an xrun, %ld with server xruns (seed %u)\n",
      c.pcm, c.format, c.access, c.frames, c.periods, starts, misaligned,
      restarted, withServerXruns, seed);
  EXPECT_EQ(misaligned, 0) << "seed " << seed;
}

INSTANTIATE_TEST_SUITE_P(
    PeriodsAccessAndFormats, AlsaStartStressTest,
    ::testing::Values(
        StartCase{64, "rig_relay", "auto", "mmap", 64, 2},
        StartCase{64, "rig_relay", "auto", "rw", 64, 3},
        StartCase{64, "rig_relay_plug", "S32_LE", "rw", 128, 2},
        StartCase{64, "rig_relay_plug", "FLOAT_LE", "mmap", 128, 3},
        StartCase{256, "rig_relay", "auto", "mmap", 256, 2},
        StartCase{256, "rig_relay", "auto", "rw", 256, 3},
        StartCase{256, "rig_relay_plug", "S32_LE", "mmap", 256, 2},
        StartCase{256, "rig_relay", "auto", "mmap", 512, 3},
        StartCase{256, "rig_relay_plug", "S32_LE", "rw", 512, 2},
        StartCase{256, "rig_relay", "auto", "rw", 1024, 2},
        StartCase{256, "rig_relay_plug", "FLOAT_LE", "mmap", 1024, 3}));

}  // namespace
}  // namespace quorvel::testing
