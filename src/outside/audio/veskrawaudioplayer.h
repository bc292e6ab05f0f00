#pragma once

#include "vesk_audio_export.h"

#include <QtGlobal>

// Plays a stream of 16-bit mono samples at a fixed rate, as they are written.
class VESK_AUDIO_EXPORT VeskRawAudioPlayer
{
public:
    virtual ~VeskRawAudioPlayer();
    // False when no output device takes the format.
    virtual bool start() = 0;
    // 0.0 (silent) to 1.0 (full).
    virtual void setVolume(float volume) = 0;
    virtual void write(const qint16 *samples, int bytes) = 0;
    virtual void stop() = 0;
};
