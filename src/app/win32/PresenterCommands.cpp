/*
 * Routes each form event to the presenter by the control it came from. Buttons ignore `value`, the
 * check box reads it as off at 0 and on otherwise, and the lists pass it on as the row.
 */
#include "PresenterCommands.h"

namespace quorvel::win32 {

void PresenterCommands::formEvent(ControlId control, int value) {
  switch (control) {
    case btnStart:
      presenter_.startClicked();
      return;
    case btnStop:
      presenter_.stopClicked();
      return;
    case btnAsioPanel:
      presenter_.panelClicked();
      return;
    case btnMeasure:
      presenter_.measureClicked();
      return;
    case btnSweep:
      presenter_.sweepClicked();
      return;
    case btnRefresh:
      presenter_.refreshClicked();
      return;
    case btnQuality:
      presenter_.qualityClicked();
      return;
    case cbInputAsMono:
      presenter_.monoChanged(value != 0);
      return;
    case lstAsioDevices:
      // A negative row means no device and is dropped, whereas the two channel lists below pass
      // theirs on unchecked.
      if (value >= 0) presenter_.deviceClicked(value);
      return;
    case lstAsioInputs:
      presenter_.inputSelected(value);
      return;
    case lstAsioOutputs:
      presenter_.outputSelected(value);
      return;
    default:
      return;
  }
}

}  // namespace quorvel::win32
