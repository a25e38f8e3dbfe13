// The single-threaded COM apartment an ASIO driver lives in: a thread of
// its own that creates the driver object and makes every call on it, and
// pumps the window messages drivers rely on meanwhile. ASIO drivers are
// apartment-threaded; a call from any other thread is not theirs to take.
//
// Each call waits for its task with a deadline, so a driver that blocks
// (one took 6 s to fail in init with its server gone) cannot hold the
// calling thread, the window's included, for longer. Once a task misses it
// the apartment counts as stuck: every later call fails at once, and the
// thread is left to finish on its own.
#pragma once

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace quorvel::bassasio::asio {

class AsioApartment {
 public:
  AsioApartment();
  // Ends the thread once its tasks are done; a stuck one is let go.
  ~AsioApartment();
  AsioApartment(const AsioApartment &) = delete;
  AsioApartment &operator=(const AsioApartment &) = delete;

  // Runs `task` on the apartment's thread; false if it did not finish
  // within `deadline` (or the apartment is stuck or could not start).
  bool run(std::function<void()> task, std::chrono::milliseconds deadline);
  // Runs `task` with no deadline, for a call that lasts as long as the user
  // wants (a driver's modal control panel); the calling thread's own
  // windows are kept answering meanwhile. False if the apartment is stuck.
  bool runUntilDone(std::function<void()> task);
  bool stuck() const;
  // A hidden window of the apartment's thread for drivers that want a
  // parent window in init; null where none can be made (headless).
  HWND window() const { return window_; }

 private:
  struct Shared;
  void loop();

  std::shared_ptr<Shared> shared_;
  HWND window_ = nullptr;
  std::thread thread_;
};

}  // namespace quorvel::bassasio::asio
