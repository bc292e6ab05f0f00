/*
 * Plays sound through Qt Multimedia: each played file gets its own QMediaPlayer, kept in a list
 * until it ends, fails or is muted away, and every raw player made here is tracked so that a
 * change of mute reaches it. Players report their own deletion through playerDestroyed, and the
 * destructor detaches the ones left so they never call back into a deleted backend. Recorders are
 * handed out untracked.
 */
#include "veskqtaudiobackend.h"

#include "veskqtrawaudioplayer.h"
#include "veskqtrawaudiorecorder.h"

#include <QAudioDeviceInfo>
#include <QMediaPlayer>
#include <QUrl>

#include <algorithm>

VeskQtAudioBackend::VeskQtAudioBackend() = default;

VeskQtAudioBackend::~VeskQtAudioBackend()
{
    // Players outlive the backend only when their owners keep them past the audio object.
    for (VeskQtRawAudioPlayer *player : qAsConst(m_players))
        player->detach();
}

void VeskQtAudioBackend::playFile(const QString &path)
{
    // A child of the backend, so a sound still playing when the backend is destroyed is deleted
    // with it.
    auto *sound = new QMediaPlayer(this);
    // Without a media service no status ever changes: nothing to wait for.
    if (sound->availability() != QMultimedia::Available) {
        delete sound;
        return;
    }
    m_sounds.append(sound);
    // Reached from the status signal or the error signal, possibly both for one sound; a second
    // call finds the entry already removed.
    const auto finish = [this, sound] {
        m_sounds.removeAll(sound);
        sound->deleteLater();
    };
    connect(sound, &QMediaPlayer::mediaStatusChanged, this, [finish](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia)
            finish();
    });
    connect(sound, QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error), this, finish);
    sound->setMedia(QUrl::fromLocalFile(path));
    sound->play();
}

void VeskQtAudioBackend::setMuted(bool muted)
{
    m_muted = muted;
    if (muted) {
        // Entries are QPointers, so a sound deleted by other means reads null here and is skipped.
        for (const auto &sound : qAsConst(m_sounds)) {
            if (sound) {
                sound->stop();
                sound->deleteLater();
            }
        }
        m_sounds.clear();
    }
    // Runs on unmute too, so raw players return to their own volume.
    for (VeskQtRawAudioPlayer *player : qAsConst(m_players))
        player->updateVolume();
}

bool VeskQtAudioBackend::hasOutputDevice() const
{
    // Without a sound card the list still holds a null device, or one that cannot be opened.
    const QList<QAudioDeviceInfo> devices = QAudioDeviceInfo::availableDevices(QAudio::AudioOutput);
    return std::any_of(devices.cbegin(), devices.cend(), [](const QAudioDeviceInfo &device) {
        // A device counts only if it accepts its own preferred format.
        return !device.isNull() && device.isFormatSupported(device.preferredFormat());
    });
}

VeskRawAudioRecorder *VeskQtAudioBackend::createRecorder(int rate, VeskAudioFrameReceiver *receiver, int bufferBytes)
{
    return new VeskQtRawAudioRecorder(rate, receiver, bufferBytes);
}

VeskRawAudioPlayer *VeskQtAudioBackend::createPlayer(int rate)
{
    auto *player = new VeskQtRawAudioPlayer(rate, this);
    m_players.append(player);
    return player;
}

void VeskQtAudioBackend::playerDestroyed(VeskQtRawAudioPlayer *player)
{
    m_players.removeAll(player);
}
