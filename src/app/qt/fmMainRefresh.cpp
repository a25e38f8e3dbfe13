// The device search again, on the user's demand: the host lists the devices
// anew, so a server started after Quorvel (JACK, PipeWire) is found.
#include "AsioRelay.h"
#include "BassASIO.h"
#include "fmMain.h"

void TForm1::btnRefreshClick() {
  EndMeasurement();
  // A relay running on a device that is about to be listed anew ends as a
  // Stop ends it, with its lines and lamps.
  BASS_ASIO_STATUS status;
  if (StreamHandle.load() != 0 ||
      (BASS_ASIO_GetStatus(&status) && status.started))
    btnStopClick();
  BASS_ASIO_ListDevicesAgain();
  SearchAsioDevices();
}
