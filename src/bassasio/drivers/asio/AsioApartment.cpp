/*
 * Queues closures for one COM thread and makes each caller wait until its own has run. Both sides
 * meet in the shared state: a caller appends its task under the mutex, takes a ticket and signals
 * the event, while the thread pumps its messages, runs the queue in order and counts what it has
 * finished. A timed wait that expires marks the apartment stuck; the untimed one pumps the
 * caller's messages instead.
 */
#include "AsioApartment.h"

#include <objbase.h>

namespace quorvel::bassasio::asio {

// What the thread and its callers share; kept alive by both, so a thread
// left running past a missed deadline never reaches freed memory.
struct AsioApartment::Shared {
  std::mutex mutex;
  std::condition_variable done;
  std::deque<std::function<void()>> tasks;
  // Resets itself after one wait but stays signalled until then, so a task queued while the thread
  // is busy still wakes it; a surplus wake finds the queue empty.
  HANDLE wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  unsigned long submitted = 0;  // tasks handed over, under mutex
  unsigned long finished = 0;   // tasks run, under mutex
  bool stopping = false;
  bool stuck = false;
  bool ready = false;
  HWND window = nullptr;
  ~Shared() { CloseHandle(wake); }
};

AsioApartment::AsioApartment() : shared_(std::make_shared<Shared>()) {
  thread_ = std::thread([shared = shared_] {
    CoInitialize(nullptr);
    // A message-only window: drivers get a parent, and nothing shows.
    HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0,
                                  HWND_MESSAGE, nullptr, nullptr, nullptr);
    {
      std::lock_guard lock(shared->mutex);
      shared->window = window;
      shared->ready = true;
    }
    shared->done.notify_all();
    for (;;) {
      MsgWaitForMultipleObjects(1, &shared->wake, FALSE, INFINITE, QS_ALLINPUT);
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
      for (;;) {
        std::function<void()> task;
        {
          std::lock_guard lock(shared->mutex);
          if (shared->tasks.empty()) break;
          task = std::move(shared->tasks.front());
          shared->tasks.pop_front();
        }
        // Runs with the mutex free, so a long task keeps no caller from queueing or timing out.
        task();
        {
          std::lock_guard lock(shared->mutex);
          ++shared->finished;
        }
        shared->done.notify_all();
      }
      std::lock_guard lock(shared->mutex);
      if (shared->stopping && shared->tasks.empty()) break;
    }
    if (window) DestroyWindow(window);
    CoUninitialize();
  });
  std::unique_lock lock(shared_->mutex);
  shared_->done.wait(lock, [&] { return shared_->ready; });
  window_ = shared_->window;
}

AsioApartment::~AsioApartment() {
  bool stuck = false;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stopping = true;
    stuck = shared_->stuck;
  }
  SetEvent(shared_->wake);
  // Joining a stuck thread would block here for as long as its task does.
  if (stuck)
    thread_.detach();
  else
    thread_.join();
}

bool AsioApartment::run(std::function<void()> task,
                        std::chrono::milliseconds deadline) {
  std::unique_lock lock(shared_->mutex);
  if (shared_->stuck) return false;
  shared_->tasks.push_back(std::move(task));
  // Tasks run in queue order, so counts are enough: after 4 submissions this one gets ticket 5 and
  // is done once finished reaches 5.
  const unsigned long ticket = ++shared_->submitted;
  SetEvent(shared_->wake);
  if (shared_->done.wait_for(lock, deadline,
                             [&] { return shared_->finished >= ticket; }))
    return true;
  shared_->stuck = true;
  return false;
}

bool AsioApartment::runUntilDone(std::function<void()> task) {
  std::unique_lock lock(shared_->mutex);
  if (shared_->stuck) return false;
  shared_->tasks.push_back(std::move(task));
  const unsigned long ticket = ++shared_->submitted;
  SetEvent(shared_->wake);
  bool quit = false;
  int quitCode = 0;
  // The 15 ms timeout gives this thread its turns to pump messages. The mutex is released
  // meanwhile, because a dispatched handler may itself lock it through stuck(). After WM_QUIT the
  // loop only waits.
  while (!shared_->done.wait_for(lock, std::chrono::milliseconds(15),
                                 [&] { return shared_->finished >= ticket; })) {
    if (quit) continue;
    lock.unlock();
    MSG message;
    while (!quit && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        quit = true;
        quitCode = int(message.wParam);
        break;
      }
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    lock.lock();
  }
  // For the caller's own loop, once this call has returned.
  if (quit) PostQuitMessage(quitCode);
  return true;
}

bool AsioApartment::stuck() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->stuck;
}

}  // namespace quorvel::bassasio::asio
