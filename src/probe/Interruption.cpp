#include "Interruption.h"

#include <csignal>

namespace quorvel::probe {

namespace {

// Lock-free, so a signal handler may set it.
std::atomic<bool> interruptedFlag{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void onInterrupt(int signal) {
  interruptedFlag.store(true, std::memory_order_relaxed);
  // The next one is not caught: a probe that does not end can be ended.
  std::signal(signal, SIG_DFL);
}

}  // namespace

InterruptionCancels::InterruptionCancels() {
  interruptedFlag.store(false, std::memory_order_relaxed);
  std::signal(SIGINT, onInterrupt);
  std::signal(SIGTERM, onInterrupt);
}

InterruptionCancels::~InterruptionCancels() {
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
}

const std::atomic<bool> *InterruptionCancels::flag() const {
  return &interruptedFlag;
}

bool InterruptionCancels::interrupted() const {
  return interruptedFlag.load(std::memory_order_relaxed);
}

}  // namespace quorvel::probe
