#include "DeadlineRunner.h"

#ifdef __linux__
#include <unistd.h>
#endif

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <utility>

namespace quorvel::bassasio::drivers {

namespace {

// A call found still running (not waiting) at its deadline is only slow to
// be served on a loaded machine: it gets more time, in these steps, up to
// this many deadlines in all.
constexpr std::chrono::milliseconds kLookAgainAfter{50};
constexpr int kDeadlinesWhileRunning = 10;

#ifdef __linux__
using ThreadId = pid_t;
ThreadId currentThreadId() { return gettid(); }

// Whether thread `tid` of this process runs or waits to run ('R'), as
// opposed to sleeping in a call that waits on something ('S', 'D').
bool runnable(ThreadId tid) {
  std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::stringstream text;
  text << file.rdbuf();
  const std::string stat = text.str();
  const std::size_t end = stat.rfind(')');
  return end != std::string::npos && end + 2 < stat.size() &&
         stat[end + 2] == 'R';
}
#else
// Where a thread's scheduling state cannot be read, a call that has begun
// counts as waiting once its deadline has passed.
using ThreadId = int;
ThreadId currentThreadId() { return 1; }
bool runnable(ThreadId) { return false; }
#endif

}  // namespace

std::chrono::milliseconds callDeadline(int frames, double rate) {
  if (frames <= 0 || !(rate > 0)) return kCallDeadline;
  return kCallDeadline + std::chrono::milliseconds(static_cast<long long>(
                             1000.0 * kCyclesACallMayWait * frames / rate));
}

struct DeadlineRunner::Call {
  std::function<void()> work, afterwards;
  std::mutex mutex;
  std::condition_variable returned;
  bool done = false;       // the work (and what follows it) has finished
  bool abandoned = false;  // the caller stopped waiting
  std::atomic<ThreadId> thread{0};  // the call's thread, once it runs

  bool finished() {
    std::lock_guard lock(mutex);
    return done;
  }

  bool finishedWithin(std::chrono::milliseconds deadline) {
    std::unique_lock lock(mutex);
    return returned.wait_for(lock, deadline, [this] { return done; });
  }

  // What the calls captured goes as soon as they are done with it.
  void runOnItsThread() {
    thread.store(currentThreadId());
    work();
    work = nullptr;
    std::unique_lock lock(mutex);
    if (abandoned) {
      lock.unlock();
      if (afterwards) afterwards();
      lock.lock();
    }
    afterwards = nullptr;
    done = true;
    lock.unlock();
    returned.notify_all();
  }
};

DeadlineRunner::Outcome DeadlineRunner::run(std::function<void()> call,
                                            std::chrono::milliseconds deadline,
                                            std::function<void()> afterwards) {
#ifdef _WIN32
  // Windows drivers bound their own calls: an ASIO driver's run in its
  // apartment with a deadline, the virtual device's never wait.
  (void)deadline, (void)afterwards;
  call();
  return Outcome::returned;
#endif
  if (busy()) return Outcome::busy;
  auto shared = std::make_shared<Call>();
  shared->work = std::move(call);
  shared->afterwards = std::move(afterwards);
  std::thread thread([shared] { shared->runOnItsThread(); });
  bool finished = shared->finishedWithin(deadline);
  // Not begun yet, or busy rather than waiting: the machine is loaded.
  for (int step = 0;
       !finished && step < kDeadlinesWhileRunning * deadline / kLookAgainAfter;
       ++step) {
    const ThreadId tid = shared->thread.load();
    if (tid != 0 && !runnable(tid)) break;
    finished = shared->finishedWithin(kLookAgainAfter);
  }
  if (finished) {
    thread.join();
    return Outcome::returned;
  }
  {
    std::lock_guard lock(shared->mutex);
    shared->abandoned = !shared->done;
  }
  if (!shared->abandoned) {  // returned just now after all
    thread.join();
    return Outcome::returned;
  }
  thread.detach();
  std::lock_guard lock(mutex_);
  late_ = std::move(shared);
  return Outcome::missed;
}

std::shared_ptr<DeadlineRunner::Call> DeadlineRunner::lateCall() const {
  std::lock_guard lock(mutex_);
  return late_;
}

bool DeadlineRunner::waitUntilIdle(std::chrono::milliseconds deadline) const {
  const std::shared_ptr<Call> call = lateCall();
  return !call || call->finishedWithin(deadline);
}

bool DeadlineRunner::busy() const {
  const std::shared_ptr<Call> call = lateCall();
  return call && !call->finished();
}

}  // namespace quorvel::bassasio::drivers
