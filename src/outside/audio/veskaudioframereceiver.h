#pragma once

#include "vesk_audio_export.h"

#include <QtGlobal>

class VeskBuffer;

// Gets the recorded sound, one buffer of 16-bit mono samples at a time. Called on the
// recorder's own thread; the receiver gives the buffer back with VeskBuffer::release.
class VESK_AUDIO_EXPORT VeskAudioFrameReceiver
{
public:
    virtual ~VeskAudioFrameReceiver();
    // Ids grow by one with every buffer a recorder delivers, from 1.
    virtual void receiveFrame(VeskBuffer *buffer, qint64 id) = 0;
};
