/*
 * Runs BASS_ASIO_Init on a worker thread and delivers the result by one of two routes: returned
 * from open() within the wait, or posted to the view. Taking a result at once or abandoning it
 * advances the open counter, so a posted answer with the old number does nothing.
 */
#include "DeviceOpening.h"

#include "WindowView.h"

namespace quorvel::window {

DeviceOpening::DeviceOpening(WindowView &view)
    : view_(view), self_(std::make_shared<DeviceOpening *>(this)) {}

DeviceOpening::~DeviceOpening() {
  *self_ = nullptr;
  abandon();
}

std::optional<OpenResult> DeviceOpening::open(
    int device, std::chrono::milliseconds wait,
    std::function<void(OpenResult)> later) {
  const unsigned long long open = ++open_;
  began_ = std::chrono::steady_clock::now();
  result_ = std::async(
      std::launch::async, [this, device, open, later = std::move(later)] {
        OpenResult result;
        result.opened = BASS_ASIO_Init(device, BASS_ASIO_THREAD) != 0;
        // Read on this thread because BASSASIO keeps its error code per thread.
        if (!result.opened) result.error = DWORD(BASS_ASIO_ErrorGetCode());
        view_.post([self = self_, open, later] {
          // Taken at once, or abandoned: nothing left to answer.
          if (!*self || (*self)->open_ != open) return;
          // The post precedes the worker's return, so get() may wait briefly; it also empties the
          // future, which ends busy().
          OpenResult taken = (*self)->result_.get();
          later(taken);
        });
        return result;
      });
  if (result_.wait_for(wait) != std::future_status::ready) return std::nullopt;
  ++open_;  // the posted answer is old news
  return result_.get();
}

std::chrono::steady_clock::duration DeviceOpening::elapsed() const {
  return busy() ? std::chrono::steady_clock::now() - began_
                : std::chrono::steady_clock::duration::zero();
}

void DeviceOpening::abandon() {
  if (!busy()) return;
  ++open_;
  result_.wait();
  result_ = {};
}

}  // namespace quorvel::window
