#pragma once

#include "vesk_core_export.h"

#include <QByteArray>
#include <QString>

// Deletes the folder and everything in it. A symbolic link, inside or the path itself, is
// removed as a link: what it points to is never touched. Failures are ignored; what cannot go stays.
VESK_CORE_EXPORT void removeDir(const QString &path);

VESK_CORE_EXPORT void vesk_sleep(unsigned long milliseconds);

// Replaces the file's contents with the bytes through a temporary file renamed into place:
// on any failure the old file stays whole, and the error text says why. (QSaveFile alone
// reports success when its last buffered write fails, leaving a cut file.)
VESK_CORE_EXPORT bool vesk_writeWholeFile(const QString &path, const QByteArray &bytes, QString *error = nullptr);
// The same for a cache's files, without waiting for the disk: while the system runs a
// reader sees the old file or the whole new one, never a part; after a crash the file
// may be missing or cut, so a cache checks what it reads back.
VESK_CORE_EXPORT bool vesk_writeCacheFile(const QString &path, const QByteArray &bytes, QString *error = nullptr);
// A free-text name as one file name inside its folder: "%", "/", "\", control characters
// and a leading "." become "%XX" (the UTF-16 code as two hexadecimal digits), so the name
// can neither leave the folder nor make a hidden file. The empty name stays empty.
VESK_CORE_EXPORT QString encodeFileName(const QString &name);
// The name back from its file name; a "%" not followed by two hexadecimal digits stays.
VESK_CORE_EXPORT QString decodeFileName(const QString &fileName);
