#pragma once

#include "veskconstrange.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QString>
#include <QtEndian>

#include <zlib.h>

// Pictures for the tests of views that show pictures from outside.

// A PNG that declares width x height pixels in a few kilobytes (grey, one bit a pixel, all
// zero): decoded whole it would take four bytes a pixel. Written a row at a time, it takes
// no memory of its size to make. Empty when zlib fails.
inline QByteArray vesk_hugePng(int width, int height)
{
    const auto big = [](quint32 value) -> QByteArray {
        QByteArray bytes(4, '\0');
        qToBigEndian(value, bytes.data());
        return bytes;
    };
    const auto chunk = [&](const QByteArray &type, const QByteArray &data) -> QByteArray {
        const QByteArray typed = type + data;
        return big(quint32(data.size())) + typed
            + big(quint32(crc32(0, reinterpret_cast<const Bytef *>(typed.constData()), uInt(typed.size()))));
    };
    // One filter byte and width bits a row, all zero.
    const QByteArray row(1 + (width + 7) / 8, '\0');
    QByteArray compressed;
    z_stream stream {};
    if (deflateInit(&stream, Z_BEST_COMPRESSION) != Z_OK)
        return QByteArray();
    char out[16384];
    int result = Z_OK;
    for (int y = 0; y <= height && result == Z_OK; ++y) {
        const bool last = y == height;
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(row.constData()));
        stream.avail_in = last ? 0 : uInt(row.size());
        do {
            stream.next_out = reinterpret_cast<Bytef *>(out);
            stream.avail_out = sizeof out;
            result = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            compressed.append(out, int(sizeof out - stream.avail_out));
        } while (stream.avail_out == 0 && result == Z_OK);
    }
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        return QByteArray();
    // Width, height, bit depth 1, grey, deflate, adaptive filters, no interlace.
    const QByteArray header = big(quint32(width)) + big(quint32(height)) + QByteArray("\x01\0\0\0\0", 5);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", compressed)
        + chunk("IEND", QByteArray());
}

inline bool vesk_writeHugePng(const QString &path, int width, int height)
{
    const QByteArray bytes = vesk_hugePng(width, height);
    QFile file(path);
    return !bytes.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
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
