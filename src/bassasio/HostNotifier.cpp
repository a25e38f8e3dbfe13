#include "HostNotifier.h"

#ifdef _WIN32
#include <process.h>
#else
#include <pthread.h>
#include <unistd.h>
#endif

#include <chrono>

namespace quorvel::bassasio {
namespace {

// Posts from outside a cycle wake the thread; one from inside a cycle (an
// xrun a cycle noticed) cannot, so while a device runs the thread also
// looks once a second, the longest a user may wait to see it.
constexpr auto kLookInterval = std::chrono::seconds(1);

void nameThisThread() {
#ifdef __linux__
  // Shown by top -H and ps -L; what the benchmarks count wake-ups of.
  pthread_setname_np(pthread_self(), "quorvel-notify");
#endif
}

thread_local bool notifying = false;

// Which process this is: a forked child inherits the parent's thread object
// but not its thread.
long currentProcess() {
#ifdef _WIN32
  return _getpid();
#else
  return getpid();
#endif
}

}  // namespace

bool insideNotification() noexcept { return notifying; }

HostNotifier::HostNotifier(HostEvents &events) : events_(events) {
  events_.setWaker(this);
}

HostNotifier::~HostNotifier() {
  events_.setWaker(nullptr);
  std::unique_ptr<std::thread> thread;
  {
    std::lock_guard lock(mutex_);
    forgetInheritedThread();
    thread = std::move(thread_);
  }
  {
    std::lock_guard sleep(sleepMutex_);
    stopping_ = true;
  }
  wakeUp_.notify_all();
  if (thread) thread->join();
}

bool HostNotifier::threadRunsHere() const {
  return thread_ && threadOwner_ == currentProcess();
}

void HostNotifier::forgetInheritedThread() {
  // Joining a thread of the parent would wait forever, and destroying a
  // joinable std::thread ends the process.
  if (thread_ && !threadRunsHere()) (void)thread_.release();
}

void HostNotifier::setProc(ASIONOTIFYPROC *proc, void *user) {
  std::lock_guard lock(mutex_);
  proc_ = proc;
  user_ = user;
  forgetInheritedThread();
  if (proc && !thread_) {
    threadOwner_ = currentProcess();
    thread_ = std::make_unique<std::thread>([this] { loop(); });
  }
}

void HostNotifier::wake() noexcept {
  {
    std::lock_guard sleep(sleepMutex_);
    woken_ = true;
  }
  wakeUp_.notify_one();
}

void HostNotifier::loop() {
  nameThisThread();
  for (;;) {
    passes_.fetch_add(1, std::memory_order_relaxed);
    deliverPending();
    std::unique_lock sleep(sleepMutex_);
    const auto wokenOrStopping = [this] { return woken_ || stopping_; };
    // Read under sleepMutex_: a start wakes this thread after setting it,
    // so the change is never missed.
    if (events_.cycling())
      wakeUp_.wait_for(sleep, kLookInterval, wokenOrStopping);
    else
      wakeUp_.wait(sleep, wokenOrStopping);
    woken_ = false;
    if (stopping_) return;
  }
}

void HostNotifier::deliverPending() {
  std::lock_guard lock(mutex_);
  const DWORD pending = events_.takePending();
  if (pending == 0 || proc_ == nullptr) return;
  // Held while the proc runs, so setProc(null) returns only once the old
  // proc can no longer be called; the proc cannot call setProc (it is
  // refused inside a notification).
  notifying = true;
  for (DWORD flag :
       {DWORD{BASS_ASIO_NOTIFY_LOST}, DWORD{BASS_ASIO_NOTIFY_RESET},
        DWORD{BASS_ASIO_NOTIFY_XRUN}, DWORD{BASS_ASIO_NOTIFY_LATENCY}})
    if (pending & flag) proc_(flag, user_);
  notifying = false;
}

}  // namespace quorvel::bassasio
