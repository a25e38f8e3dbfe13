// What the device does by itself while the relay runs: it stops (unplugged,
// its server died) or changes its buffer size. The host tells on a thread
// of its own; the presenter answers on the view's thread.
#include "Presenter.h"
#include "Text.h"

namespace quorvel::window {

void Presenter::watchAsioDevice() {
  if (watching_) return;
  watching_ = true;
  BASS_ASIO_SetNotify(
      [](DWORD notify, void *user) {
        auto &self = *static_cast<std::shared_ptr<Presenter *> *>(user);
        auto &view = (*self)->view_;
        view.post([self, notify] {
          if (*self) (*self)->deviceNotified(notify);
        });
      },
      &self_);
}

void Presenter::deviceNotified(DWORD notify) {
  if (deferWhileOpening([this, notify] { deviceNotified(notify); })) return;
  // A measurement answers for its own device.
  if (measuring()) return;
  // News of a relay that Stop has ended, or of an earlier session, is old.
  BASS_ASIO_STATUS status;
  if (!BASS_ASIO_GetStatus(&status) || !status.started) return;
  if (notify == BASS_ASIO_NOTIFY_LOST && status.lost) {
    setLamp(Lamp::bassAsioStarted, LampState::failed);
    addLog(". ASIO device stopped : " + probe::localText(status.reason),
           LogColour::red);
  } else if (notify == BASS_ASIO_NOTIFY_RESET && !status.lost) {
    // The buffer size the relay runs at may have changed (a server's), or
    // a setting waits for the next Start: only new figures are shown.
    showChangedLatency();
  }
}

}  // namespace quorvel::window
