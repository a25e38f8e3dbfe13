// Start-up: the common controls, the main form created, its FormCreate run
// and the form shown centred, the message loop; the window's Stop sequence
// runs before it is destroyed.
#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include "DriverSettingsDialog.h"
#include "MainForm.h"
#include "Presenter.h"
#include "PresenterCommands.h"
#include "RegistrySettingsStore.h"
#include "UserLocale.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
  INITCOMMONCONTROLSEX controls{sizeof controls,
                                ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS |
                                    ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);

  quorvel::win32::RegistrySettingsStore settings;
  quorvel::win32::MainForm form;
  if (!form.create(instance)) return 1;
  quorvel::window::Presenter presenter(form, settings,
                                       quorvel::win32::userDecimalPoint());
  // The drivers without a panel of their own show their settings in one of
  // the window's.
  quorvel::win32::DriverSettingsDialog settingsDialog(
      form.handle(), settings,
      [&presenter] { return presenter.selectedDriverType(); });
  quorvel::win32::PresenterCommands commands(presenter);
  form.attach(&commands);
  // FormCreate (the stored settings handed to the host, the device search)
  // before the form shows: whoever reads it then, a screen reader on its
  // focused list or a test, finds the lists and the log already filled.
  presenter.formCreate();
  form.show(showCommand);

  MSG message{};
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (form.translate(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  form.attach(nullptr);
  return int(message.wParam);
}
