#pragma once

#include "veskrawaudioplayer.h"

#include <QPointer>

class QAudioOutput;
class QIODevice;
class VeskQtAudioBackend;

// A push-mode QAudioOutput for 16-bit mono samples.
class VeskQtRawAudioPlayer : public VeskRawAudioPlayer
{
public:
    VeskQtRawAudioPlayer(int rate, VeskQtAudioBackend *backend);
    ~VeskQtRawAudioPlayer() override;

    bool start() override;
    void setVolume(float volume) override;
    void write(const qint16 *samples, int bytes) override;
    void stop() override;

    // Applies the volume, or silence while the backend is muted.
    void updateVolume();
    void detach() { m_backend = nullptr; }

private:
    int m_rate;
    VeskQtAudioBackend *m_backend;
    QAudioOutput *m_output = nullptr;
    QPointer<QIODevice> m_device;
    float m_volume = 1.0f;
};
