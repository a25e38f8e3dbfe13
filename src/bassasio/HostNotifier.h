// The host's own thread that hands what drivers posted to the user's
// notification proc: drivers may post from a cycle, where nothing may wait
// for the user, so the news is collected here and delivered outside the
// host's lock. It sleeps until a post wakes it; while a device is started
// it also looks once a second, for posts from a cycle (which may not wake
// anyone), so relaying costs it one wake-up a second beyond the events.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "BassASIO.h"
#include "HostEvents.h"

namespace quorvel::bassasio {

// True on the notifier thread while it runs the user's proc.
bool insideNotification() noexcept;

class HostNotifier final : public PostWaker {
 public:
  explicit HostNotifier(HostEvents &events);
  ~HostNotifier();
  HostNotifier(const HostNotifier &) = delete;
  HostNotifier &operator=(const HostNotifier &) = delete;

  // A proc starts the thread, if this process has none running yet.
  void setProc(ASIONOTIFYPROC *proc, void *user);

  // How often the thread has looked for news: what idling costs.
  unsigned long passes() const noexcept {
    return passes_.load(std::memory_order_relaxed);
  }

 private:
  void wake() noexcept override;
  void loop();
  void deliverPending();
  // Under mutex_. A forked child inherits the object but not the thread.
  bool threadRunsHere() const;
  void forgetInheritedThread();

  HostEvents &events_;
  std::mutex mutex_;  // the proc and the thread; never held by the host
  ASIONOTIFYPROC *proc_ = nullptr;
  void *user_ = nullptr;
  std::unique_ptr<std::thread> thread_;
  long threadOwner_ = 0;  // the process that started thread_

  // Apart from mutex_, which is held while the user's proc runs: a post
  // from a thread the proc waits for (a server's, on a Stop) must not wait.
  std::mutex sleepMutex_;
  std::condition_variable wakeUp_;
  bool woken_ = false;
  bool stopping_ = false;
  std::atomic<unsigned long> passes_{0};
};

}  // namespace quorvel::bassasio
