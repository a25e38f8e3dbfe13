#include "AppIcon.h"

#include <QString>

QIcon applicationIcon() {
  // The sizes a window manager and a task bar ask for; larger ones are
  // scaled down from 128.
  QIcon icon;
  for (const int size : {48, 128})
    icon.addFile(QStringLiteral(":/icons/%1/quorvel.png").arg(size),
                 QSize(size, size));
  return icon;
}
