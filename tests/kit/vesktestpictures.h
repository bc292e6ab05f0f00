#pragma once

#include "veskconstrange.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QString>

// Pictures for the tests of views that show pictures from outside.

// A PNG file that declares width x height pixels in a few kilobytes (one bit a pixel, all
// zero): decoded whole it would take four bytes a pixel.
inline bool vesk_writeHugePng(const QString &path, int width, int height)
{
    QImage image(width, height, QImage::Format_Mono);
    if (image.isNull())
        return false;
    image.fill(0);
    return image.save(path, "PNG");
}

// A PNG that compresses badly: noise, about four bytes a pixel.
inline QByteArray vesk_noisePng(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    QRandomGenerator random(side);
    for (int y = 0; y < side; ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < side; ++x)
            line[x] = random.generate() | 0xff000000u;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The process's peak resident memory so far, in KiB (VmHWM); 0 where it cannot be read.
inline qint64 vesk_peakMemoryKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : vesk_constRange(status.readAll().split('\n'))) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}
