/*
 * Synthesises the two call tones as WAV data and keeps them as files. segments gives one period as
 * on/off pieces; parlavoxToneWav sums two sines over each on piece, pads each off piece with
 * silence and puts a 44-byte PCM header in front; parlavoxToneFile writes the result into a folder
 * only when the file there is missing or differs.
 */
#include "parlavoxtones.h"
#include "veskconstrange.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QVector>
#include <QtEndian>

#include <cmath>

namespace {

constexpr int sampleRate = 16000;

struct Segment
{
    int first, second; // Hz
    int onMs, offMs;
};

QVector<Segment> segments(ParlavoxTone tone)
{
    if (tone == ParlavoxTone::Ringback)
        return {{440, 480, 2000, 4000}};
    return {{800, 640, 200, 100}, {800, 640, 200, 100}, {800, 640, 200, 3000}};
}

void appendLe16(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void appendLe32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

} // namespace

QByteArray parlavoxToneWav(ParlavoxTone tone)
{
    QByteArray samples;
    const double pi = std::acos(-1.0);
    for (const Segment &segment : vesk_constRange(segments(tone))) {
        // Ringback: 16000 * 2000 / 1000 = 32000 samples (64000 bytes), then 16000 * 4000 / 1000 *
        // 2 = 128000 bytes of silence, so the data chunk is 192000 bytes.
        const int on = sampleRate * segment.onMs / 1000;
        for (int i = 0; i < on; ++i) {
            const double t = double(i) / sampleRate;
            // Each of the two frequencies at a quarter of full scale, so their sum never clips.
            const double value = 0.25 * (std::sin(2 * pi * segment.first * t) + std::sin(2 * pi * segment.second * t));
            // The signed sample is cast to quint16 only to keep its two's complement bits for the
            // little-endian write.
            appendLe16(samples, quint16(qint16(std::lround(value * 32767))));
        }
        samples.append(QByteArray(sampleRate * segment.offMs / 1000 * 2, '\0'));
    }

    QByteArray wav;
    wav.reserve(44 + samples.size());
    wav.append("RIFF");
    // The RIFF size counts everything after its own 8 bytes: the 36 remaining header bytes plus
    // the samples.
    appendLe32(wav, quint32(36 + samples.size()));
    wav.append("WAVEfmt ");
    appendLe32(wav, 16);
    appendLe16(wav, 1); // PCM
    appendLe16(wav, 1); // mono
    appendLe32(wav, sampleRate);
    // Byte rate and block align follow from two bytes per mono sample.
    appendLe32(wav, sampleRate * 2);
    appendLe16(wav, 2);
    appendLe16(wav, 16);
    wav.append("data");
    appendLe32(wav, quint32(samples.size()));
    wav.append(samples);
    return wav;
}

QString parlavoxToneFile(ParlavoxTone tone, const QString &folder)
{
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return QString();
    const QString path =
        QDir(folder).filePath(tone == ParlavoxTone::Ring ? QStringLiteral("ring.wav") : QStringLiteral("ringback.wav"));
    const QByteArray wav = parlavoxToneWav(tone);
    // An identical file is left untouched; QSaveFile replaces a different one only when commit
    // succeeds.
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.size() == wav.size() && existing.readAll() == wav)
        return path;
    existing.close();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(wav) != wav.size() || !file.commit())
        return QString();
    return path;
}
