#include "AppIcon.h"

#include <QImage>
#include <QPixmap>

#include "IconPixels.h"

QIcon applicationIcon() {
  // The sizes a window manager and a task bar ask for; larger ones are
  // scaled down from the largest.
  QIcon icon;
  for (int i = 0; i < kIconPixelsCount; ++i) {
    const IconPixels &pixels = kIconPixels[i];
    // Wraps the compiled-in words; the pixmap takes a copy.
    const QImage image(reinterpret_cast<const uchar *>(pixels.argb),
                       pixels.size, pixels.size,
                       QImage::Format_ARGB32_Premultiplied);
    icon.addPixmap(QPixmap::fromImage(image));
  }
  return icon;
}
