#include "HostNotifier.h"

#include <chrono>

namespace asio {
namespace {

// Well inside the second a user may wait to see a device stop.
constexpr auto kPollInterval = std::chrono::milliseconds(20);

thread_local bool notifying = false;

}  // namespace

bool insideNotification() noexcept { return notifying; }

HostNotifier::HostNotifier(HostEvents &events)
    : events_(events), thread_([this] { loop(); }) {}

HostNotifier::~HostNotifier() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void HostNotifier::setProc(ASIONOTIFYPROC *proc, void *user) {
  std::lock_guard lock(mutex_);
  proc_ = proc;
  user_ = user;
}

void HostNotifier::loop() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    wake_.wait_for(lock, kPollInterval);
    const DWORD pending = events_.takePending();
    if (pending == 0 || proc_ == nullptr) continue;
    // Held while the proc runs, so setProc(null) returns only once the old
    // proc can no longer be called; the proc cannot call setProc (it is
    // refused inside a notification).
    notifying = true;
    for (DWORD flag :
         {DWORD{BASS_ASIO_NOTIFY_LOST}, DWORD{BASS_ASIO_NOTIFY_RESET},
          DWORD{BASS_ASIO_NOTIFY_XRUN}})
      if (pending & flag) proc_(flag, user_);
    notifying = false;
  }
}

}  // namespace asio
