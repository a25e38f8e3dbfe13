// Opens a device off the view's thread: a driver may block in its init for
// seconds (one waiting on a server that is not there), and the window must
// keep answering meanwhile. An open that ends within a short wait is
// answered at once, so a quick driver behaves as a call that returns;
// a slow one is answered later through the view's post().
#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>

#include "BassASIO.h"

namespace quorvel::window {

class WindowView;

struct OpenResult {
  bool opened = false;
  DWORD error = 0;  // the host's code on the opening thread, when it failed
};

class DeviceOpening {
 public:
  explicit DeviceOpening(WindowView &view);
  // Waits for an open still under way.
  ~DeviceOpening();
  DeviceOpening(const DeviceOpening &) = delete;
  DeviceOpening &operator=(const DeviceOpening &) = delete;

  // BASS_ASIO_Init(device) on a thread of its own. Its result when it came
  // within `wait`; otherwise nothing, and `later` gets it on the view's
  // thread once it comes. Not while busy().
  std::optional<OpenResult> open(int device, std::chrono::milliseconds wait,
                                 std::function<void(OpenResult)> later);
  bool busy() const { return result_.valid(); }
  // How long the open under way has taken so far.
  std::chrono::steady_clock::duration elapsed() const;
  // Waits for an open under way and drops its answer.
  void abandon();

 private:
  WindowView &view_;
  std::future<OpenResult> result_;
  std::chrono::steady_clock::time_point began_;
  // Which open a posted answer belongs to; the view's thread only.
  unsigned long long open_ = 0;
  std::shared_ptr<DeviceOpening *> self_;
};

}  // namespace quorvel::window
