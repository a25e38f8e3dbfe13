/*
 * Proposes file names and keeps the save folder in one static string shared by its callers. Until
 * a file has been saved that string is empty, and the folder is looked up anew at each call.
 */
#include "SaveNames.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

constexpr qsizetype kLongestDeviceText = 64;

// GUI thread only, as every dialog that saves.
QString &rememberedFolder() {
  static QString folder;
  return folder;
}

// "ASIO (USB)" becomes "ASIO-USB-", since the space and the bracket share one '-', and is then
// trimmed to "ASIO-USB". A text with nothing left gives "device".
QString safeForFileName(const QString &text) {
  QString safe;
  for (const QChar c : text) {
    const bool kept = c.isLetterOrNumber() || c == QLatin1Char('.') ||
                      c == QLatin1Char('_') || c == QLatin1Char('-');
    if (kept)
      safe += c;
    else if (!safe.endsWith(QLatin1Char('-')))
      safe += QLatin1Char('-');
  }
  // Cut before trimming, as the cut itself can leave a separator at the end.
  safe = safe.left(kLongestDeviceText);
  // Neither hidden (a leading dot) nor ending in a separator.
  while (safe.startsWith(QLatin1Char('.')) || safe.startsWith(QLatin1Char('-')))
    safe.remove(0, 1);
  while (safe.endsWith(QLatin1Char('-')) || safe.endsWith(QLatin1Char('.')))
    safe.chop(1);
  return safe.isEmpty() ? QStringLiteral("device") : safe;
}

}  // namespace

QString proposedFileName(const QString &device, const QString &kind,
                         const QDateTime &when, const QString &suffix) {
  return safeForFileName(device) + QLatin1Char('-') + kind + QLatin1Char('-') +
         when.toString(QStringLiteral("yyyyMMdd-HHmmss")) + suffix;
}

QString saveFolder() {
  if (!rememberedFolder().isEmpty()) return rememberedFolder();
  const QString documents =
      QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // The platform may name a documents folder that was not created, hence the check.
  if (!documents.isEmpty() && QDir(documents).exists()) return documents;
  return QDir::homePath();
}

void rememberSaveFolder(const QString &file) {
  rememberedFolder() = QFileInfo(file).absolutePath();
}
