#pragma once

#include "veskaudiobackend.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QMediaPlayer;
class VeskQtRawAudioPlayer;

// Plays through Qt Multimedia: sound files with a QMediaPlayer each, raw streams with
// QAudioOutput, recording with QAudioInput.
class VeskQtAudioBackend : public QObject, public VeskAudioBackend
{
    Q_OBJECT

public:
    VeskQtAudioBackend();
    ~VeskQtAudioBackend() override;

    void playFile(const QString &path) override;
    void setMuted(bool muted) override;
    bool hasOutputDevice() const override;
    VeskRawAudioRecorder *createRecorder(int rate, VeskAudioFrameReceiver *receiver, int bufferBytes) override;
    VeskRawAudioPlayer *createPlayer(int rate) override;

    bool isMuted() const { return m_muted; }
    void playerDestroyed(VeskQtRawAudioPlayer *player);

private:
    QList<QPointer<QMediaPlayer>> m_sounds;
    QList<VeskQtRawAudioPlayer *> m_players;
    bool m_muted = false;
};
