#include "AppFonts.h"

#include <QFile>
#include <QFontDatabase>

void registerDesignFonts() {
  const char *const files[] = {"/usr/share/wine/fonts/tahoma.ttf",
                               "/usr/share/wine/fonts/tahomabd.ttf"};
  for (const char *file : files) {
    const QString path = QString::fromLatin1(file);
    // Without it Qt falls back to a wider font.
    if (QFile::exists(path)) QFontDatabase::addApplicationFont(path);
  }
}
