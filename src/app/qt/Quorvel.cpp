// Start-up: the application, the main window centred on the screen, the
// message loop; the window is destroyed (running its Stop sequence) before
// the application goes.
#include <QApplication>
#include <clocale>
#include <memory>

#include "AppFonts.h"
#include "AppIcon.h"
#include "DriverRegistry.h"
#include "FontConfigurationLoad.h"
#include "MainWindowOnScreen.h"
#include "fmMain.h"

int main(int argc, char *argv[]) {
  // Reaching a JACK server takes tens of milliseconds: done while Qt
  // starts up, for the device search of the window's creation.
  quorvel::bassasio::reachServersAhead();
  // The same for the font configuration, which the form's first caption
  // needs.
  FontConfigurationLoad fontConfiguration;
  QApplication app(argc, argv);
  // Where QSettings keeps the user's choices: ~/.config/Quorvel/Quorvel.conf
  // (without an organisation Qt reports an access error).
  QApplication::setOrganizationName(QStringLiteral("Quorvel"));
  QApplication::setApplicationName(QStringLiteral("Quorvel"));
  QApplication::setApplicationVersion(QStringLiteral(QUORVEL_VERSION));
  QApplication::setDesktopFileName(QStringLiteral("quorvel"));
  QApplication::setWindowIcon(applicationIcon());
  // QApplication took the user's locale for C; figures are formatted by Qt,
  // and the libraries must parse and print numbers the same everywhere.
  std::setlocale(LC_NUMERIC, "C");
  fontConfiguration.wait();
  registerDesignFonts();

  auto Form1 = std::make_unique<TForm1>();
  auto onScreen = std::make_unique<MainWindowOnScreen>(*Form1);
  onScreen->show();
  const int result = app.exec();
  Form1.reset();
  onScreen.reset();
  return result;
}
