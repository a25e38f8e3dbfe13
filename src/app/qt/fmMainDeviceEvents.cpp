// What the device does by itself while the relay runs: it stops (unplugged,
// its server died) or changes its buffer size. The host tells on a thread
// of its own; the window answers on the GUI thread.
#include <QMetaObject>

#include "BassASIO.h"
#include "Colours.h"
#include "Lamp.h"
#include "fmMain.h"

namespace {

void onAsioNotify(DWORD notify, void *user) {
  auto *form = static_cast<TForm1 *>(user);
  // Dropped by Qt if the form is gone by the time the event is handled.
  QMetaObject::invokeMethod(
      form, [form, notify] { form->AsioDeviceNotified(notify); },
      Qt::QueuedConnection);
}

}  // namespace

void TForm1::WatchAsioDevice() { BASS_ASIO_SetNotify(onAsioNotify, this); }

void TForm1::UnwatchAsioDevice() {
  // Returns once the host can no longer call onAsioNotify for this form.
  BASS_ASIO_SetNotify(nullptr, nullptr);
}

void TForm1::AsioDeviceNotified(DWORD notify) {
  // A measurement answers for its own device.
  if (Measuring()) return;
  // News of a relay that Stop has ended, or of an earlier session, is old.
  BASS_ASIO_STATUS status;
  if (!BASS_ASIO_GetStatus(&status) || !status.started) return;
  if (notify == BASS_ASIO_NOTIFY_LOST && status.lost) {
    shBassAsioStarted->setColour(clRed);
    AddLog(QStringLiteral(". ASIO device stopped : ") +
               QString::fromLocal8Bit(status.reason),
           clRed);
  } else if (notify == BASS_ASIO_NOTIFY_RESET && !status.lost) {
    // The buffer size the relay runs at may have changed (a server's), or
    // a setting waits for the next Start: only new figures are shown.
    ShowChangedLatency();
  }
}
