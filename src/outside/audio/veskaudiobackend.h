#pragma once

#include "vesk_audio_export.h"

#include <QString>

class VeskAudioFrameReceiver;
class VeskRawAudioPlayer;
class VeskRawAudioRecorder;

// What actually makes and takes sound: Qt Multimedia in the application, a recording
// fake in the tests.
class VESK_AUDIO_EXPORT VeskAudioBackend
{
public:
    virtual ~VeskAudioBackend();
    // An existing, readable local file; must not block for the length of the sound.
    virtual void playFile(const QString &path) = 0;
    // Silences (true) or restores (false) the sounds playing and the raw players at once.
    virtual void setMuted(bool muted) = 0;
    // Whether a device was found that sound can be played on.
    virtual bool hasOutputDevice() const = 0;
    virtual VeskRawAudioRecorder *createRecorder(int rate, VeskAudioFrameReceiver *receiver, int bufferBytes) = 0;
    virtual VeskRawAudioPlayer *createPlayer(int rate) = 0;
};
