// Start-up: the application, the main window centred on the screen, the
// message loop; the window is destroyed (running its Stop sequence) before
// the application goes.
#include <QApplication>
#include <QScreen>
#include <clocale>
#include <memory>

#include "AppFonts.h"
#include "AppIcon.h"
#include "DriverRegistry.h"
#include "FontConfigurationLoad.h"
#include "fmMain.h"

namespace {

void centreOnScreen(QWidget &window) {
  const QScreen *screen = window.screen();
  if (!screen) return;
  const QRect available = screen->availableGeometry();
  QRect frame = window.frameGeometry();
  frame.moveCenter(available.center());
  // Never above or left of the desktop's top-left corner.
  window.move(qMax(frame.left(), available.left()),
              qMax(frame.top(), available.top()));
}

}  // namespace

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
  centreOnScreen(*Form1);
  Form1->show();
  const int result = app.exec();
  Form1.reset();
  return result;
}
