/*
 * Writes the packets as a single seed file named name in the VESK_MEDIA_SEEDS folder, each packet
 * preceded by its size as a little-endian 16-bit number; nothing is written when the variable is
 * unset. For example, "ab" and "" give bytes 02 00 'a' 'b' 00 00.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QList>
#include <QtEndian>

// VESK_MEDIA_SEEDS=<folder> keeps packets in the form of the media_packets fuzz target.
inline void keepSeed(const QString &name, const QList<QByteArray> &packets)
{
    const QString folder = qEnvironmentVariable("VESK_MEDIA_SEEDS");
    if (folder.isEmpty())
        return;
    QByteArray seed;
    for (const QByteArray &packet : packets) {
        char length[2];
        qToLittleEndian<quint16>(quint16(packet.size()), length);
        seed.append(length, 2);
        seed.append(packet);
    }
    QFile file(QDir(folder).filePath(name));
    if (file.open(QIODevice::WriteOnly))
        file.write(seed);
}
