#pragma once

#include "vesk_audio_export.h"

#include <QtGlobal>

// Records 16-bit mono samples at a fixed rate and hands them to its receiver in buffers
// of a fixed size.
class VESK_AUDIO_EXPORT VeskRawAudioRecorder
{
public:
    virtual ~VeskRawAudioRecorder();
    // False when no input device takes the format.
    virtual bool start() = 0;
    // Applies to the buffers filled from now on.
    virtual void setBufferSize(int bytes) = 0;
    // Returns the id of the last buffer delivered (0: none); a delivery under way when
    // stop is called may still arrive.
    virtual qint64 stop() = 0;
};
