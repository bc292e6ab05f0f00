#pragma once

#include "vesk_core_export.h"

#include <QByteArray>
#include <QString>

class QIODevice;

// Message digests as lower-case hexadecimal text.
VESK_CORE_EXPORT QString getArrayMd5(const QByteArray &data);
VESK_CORE_EXPORT QString getArraySha1(const QByteArray &data);

// Reads everything left on the device in one piece and closes it afterwards, even when
// the caller had opened it. An unreadable device hashes as empty input.
VESK_CORE_EXPORT QString getMd5FromDeviceData(QIODevice *device);
VESK_CORE_EXPORT QString getSha1FromDeviceData(QIODevice *device);

VESK_CORE_EXPORT QString getFileMd5(const QString &filePath);
VESK_CORE_EXPORT QString getFileSha1(const QString &filePath);
