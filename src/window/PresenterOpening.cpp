// Devices are opened off the view's thread; what the user does meanwhile
// waits its turn, and after half a second the window says what it waits on.
#include "DeviceOpening.h"
#include "Presenter.h"

namespace quorvel::window {

namespace {

// A quick driver (most are) answers within this, as a plain call would;
// so does one that fails within the host's usual open deadline (half a
// second). Only a driver allowed longer leaves the window answering
// without it.
constexpr std::chrono::milliseconds kAnswerAtOnce{600};
// After this the window says what it is waiting for.
constexpr std::chrono::milliseconds kSayWhatWeWaitFor{500};

}  // namespace

bool Presenter::deferWhileOpening(std::function<void()> command) {
  if (!opening_ || !opening_->busy()) return false;
  deferred_.push_back(std::move(command));
  return true;
}

void Presenter::openDevice(int device,
                           std::function<void(const OpenResult &)> then) {
  if (!opening_) opening_ = std::make_unique<DeviceOpening>(view_);
  const auto answered =
      opening_->open(device, kAnswerAtOnce, [this, then](OpenResult result) {
        openingEnded();
        then(result);
        // What waited runs now, in order, until one opens a device again.
        while (!deferred_.empty() && !opening_->busy()) {
          auto command = std::move(deferred_.front());
          deferred_.pop_front();
          command();
        }
      });
  if (answered) then(*answered);
}

void Presenter::openingEnded() {
  if (!waitingShown_) return;
  waitingShown_ = false;
  view_.showWaiting("");
}

void Presenter::timerTick() {
  if (opening_ && opening_->busy() && !waitingShown_ &&
      opening_->elapsed() >= kSayWhatWeWaitFor) {
    waitingShown_ = true;
    view_.showWaiting("Waiting for \"" +
                      list(ChannelList::devices).selectedText("the device") +
                      "\" to open...");
  }
  showLevels();
}

}  // namespace quorvel::window
