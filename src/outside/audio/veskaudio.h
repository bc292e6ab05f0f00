#pragma once

#include "vesk_audio_export.h"

#include <QString>

class VeskAudioBackend;
class VeskAudioFrameReceiver;
class VeskAudioPrivate;
class VeskRawAudioPlayer;
class VeskRawAudioRecorder;

// The application's sound: file playback for notifications, a global mute, and raw
// capture and playback for voice chats. One per process, used on the GUI thread.
class VESK_AUDIO_EXPORT VeskAudio
{
public:
    // Made on the first call; deleting it stops what it plays.
    static VeskAudio *getInstance();
    // The instance when one exists; never makes one.
    static VeskAudio *existingInstance();
    ~VeskAudio();

    VeskAudio(const VeskAudio &) = delete;
    VeskAudio &operator=(const VeskAudio &) = delete;

    // Plays a local file or a ":/" resource without waiting for it; a missing or
    // unreadable file is ignored, and so is everything while muted.
    void playFile(const QString &path);
    // Silences every sound played through this object, at once and until unmuted.
    void mute(bool muted);
    bool isMuted() const;
    // Whether a sound device was found: without one, played files make no sound.
    bool hasOutputDevice();

    // Owned by the caller; null when the backend has no device for it.
    VeskRawAudioRecorder *createVeskRawAudioRecorder(int rate, VeskAudioFrameReceiver *receiver, int bufferBytes);
    VeskRawAudioPlayer *createVeskRawAudioPlayer(int rate);

    // Takes ownership of the backend, for the current instance or else the next one made
    // (null: Qt Multimedia, the default). Tests install a fake this way.
    static void setBackend(VeskAudioBackend *backend);

private:
    VeskAudio();

    VeskAudioPrivate *d;
};
