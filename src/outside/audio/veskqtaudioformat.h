#pragma once

#include <QAudioFormat>

// 16-bit signed little-endian mono PCM at the given rate: all raw audio is in this form.
inline QAudioFormat veskMonoAudioFormat(int rate)
{
    QAudioFormat format;
    format.setSampleRate(rate);
    format.setChannelCount(1);
    format.setSampleSize(16);
    format.setSampleType(QAudioFormat::SignedInt);
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setCodec(QStringLiteral("audio/pcm"));
    return format;
}
