#include "CycleThread.h"

#include <cerrno>
#include <chrono>
#include <ctime>
#include <system_error>
#include <thread>

namespace quorvel::bassasio::drivers {

namespace {

thread_local bool onCycleThread = false;

PacingClock::Nanoseconds monotonicNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return PacingClock::Nanoseconds{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

void sleepUntil(PacingClock::Nanoseconds deadline) {
#ifdef _WIN32
  // winpthreads sleeps to an absolute time on CLOCK_REALTIME only: sleep
  // for what is left. The deadlines stay absolute, so the pace keeps its
  // average however coarse the system's sleep is.
  const PacingClock::Nanoseconds left = deadline - monotonicNow();
  if (left > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(left));
#else
  const timespec at{static_cast<time_t>(deadline / 1'000'000'000),
                    static_cast<long>(deadline % 1'000'000'000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) ==
         EINTR) {
  }
#endif
}

}  // namespace

bool CycleThread::start(CycleRunner &runner, std::optional<PacingClock> clock) {
  stop();
  running_.store(true, std::memory_order_release);
  try {
    thread_ = std::thread([this, &runner, clock] { loop(runner, clock); });
  } catch (const std::system_error &) {
    running_.store(false, std::memory_order_release);
    return false;
  }
  return true;
}

void CycleThread::stop() noexcept {
  running_.store(false, std::memory_order_release);
  if (onCycleThread || !thread_.joinable()) return;
  try {
    thread_.join();
  } catch (const std::system_error &) {
    // Only if the thread is already gone; nothing runs either way.
  }
}

void CycleThread::loop(CycleRunner &runner,
                       std::optional<PacingClock> clock) noexcept {
  onCycleThread = true;
  if (clock) clock->restart(monotonicNow());
  while (running_.load(std::memory_order_acquire)) {
    runner.runCycle();
    if (clock) sleepUntil(clock->next(monotonicNow()));
  }
}

}  // namespace quorvel::bassasio::drivers
