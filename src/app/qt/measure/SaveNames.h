// Where a measurement's files go: a name proposed from the device, the kind
// of file and the moment, and one folder for every kind, remembered while
// the program runs (nothing is stored).
#pragma once

#include <QDateTime>
#include <QString>

// "Quorvel-Virtual-Device-sweep-20270104-171500.png": characters that are
// not letters, digits, '.', '_' or '-' become '-', runs of them one.
QString proposedFileName(const QString &device, const QString &kind,
                         const QDateTime &when, const QString &suffix);

// The folder last saved into; the user's documents (or home) before.
QString saveFolder();
// Remembers the folder of `file`.
void rememberSaveFolder(const QString &file);
