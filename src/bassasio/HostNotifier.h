// The host's own thread that hands what drivers posted to the user's
// notification proc: drivers may post from a cycle, where nothing may wait
// for the user, so the news is collected here every few milliseconds and
// delivered outside the host's lock.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "BassASIO.h"
#include "HostEvents.h"

namespace quorvel::bassasio {

// True on the notifier thread while it runs the user's proc.
bool insideNotification() noexcept;

class HostNotifier {
 public:
  explicit HostNotifier(HostEvents &events);
  ~HostNotifier();
  HostNotifier(const HostNotifier &) = delete;
  HostNotifier &operator=(const HostNotifier &) = delete;

  // A proc starts the thread, if this process has none running yet.
  void setProc(ASIONOTIFYPROC *proc, void *user);

 private:
  void loop();
  // Under mutex_. A forked child inherits the object but not the thread.
  bool threadRunsHere() const;
  void forgetInheritedThread();

  HostEvents &events_;
  std::mutex mutex_;  // the proc and the stop flag; never held by the host
  std::condition_variable wake_;
  bool stopping_ = false;
  ASIONOTIFYPROC *proc_ = nullptr;
  void *user_ = nullptr;
  std::unique_ptr<std::thread> thread_;
  pid_t threadOwner_ = 0;  // the process that started thread_
};

}  // namespace quorvel::bassasio
