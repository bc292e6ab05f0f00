#pragma once

#include "veskaudiobackend.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <memory>

class VeskAudioFramer;

// An audio backend for tests: it plays nothing and records every call. Install it with
// VeskAudio::setBackend; the audio object owns it, and the records stay readable through
// the pointer while that object lives.
class VeskFakeAudioBackend : public VeskAudioBackend
{
public:
    struct PlayerRecord
    {
        int rate = 0;
        bool started = false;
        bool stopped = false;
        bool destroyed = false;
        float volume = 1.0f;
        QByteArray written;
    };

    struct RecorderRecord
    {
        int rate = 0;
        int bufferBytes = 0;
        bool started = false;
        bool stopped = false;
        // What the recorder delivers through; the test feeds recorded bytes into it.
        // Null once the recorder is destroyed.
        VeskAudioFramer *framer = nullptr;
    };

    void playFile(const QString &path) override;
    void setMuted(bool muted) override;
    bool hasOutputDevice() const override { return deviceAvailable; }
    VeskRawAudioRecorder *createRecorder(int rate, VeskAudioFrameReceiver *receiver, int bufferBytes) override;
    VeskRawAudioPlayer *createPlayer(int rate) override;

    // Whether start() on a player or recorder finds a device, and hasOutputDevice() one.
    bool deviceAvailable = true;

    QStringList playedFiles;
    QList<bool> muteCalls;
    // Players in the order they were made; records outlive the players.
    QList<std::shared_ptr<PlayerRecord>> players;
    QList<std::shared_ptr<RecorderRecord>> recorders;
};
