/*
 * Plays 16-bit mono samples through a QAudioOutput made on start and deleted on stop. The
 * backend's mute overrides the stored volume whenever updateVolume runs. Destruction stops output
 * and removes the player from its backend, unless the backend detached it first.
 */
#include "veskqtrawaudioplayer.h"

#include "veskqtaudiobackend.h"
#include "veskqtaudioformat.h"

#include <QAudioDeviceInfo>
#include <QAudioOutput>

VeskQtRawAudioPlayer::VeskQtRawAudioPlayer(int rate, VeskQtAudioBackend *backend)
    : m_rate(rate)
    , m_backend(backend)
{ }

VeskQtRawAudioPlayer::~VeskQtRawAudioPlayer()
{
    stop();
    if (m_backend)
        m_backend->playerDestroyed(this);
}

bool VeskQtRawAudioPlayer::start()
{
    stop();
    const QAudioDeviceInfo device = QAudioDeviceInfo::defaultOutputDevice();
    const QAudioFormat format = veskMonoAudioFormat(m_rate);
    if (device.isNull() || !device.isFormatSupported(format))
        return false;
    m_output = new QAudioOutput(device, format);
    // Set before output starts, so the first samples already play at the stored volume or muted.
    updateVolume();
    m_device = m_output->start();
    if (!m_device) {
        stop();
        return false;
    }
    return true;
}

void VeskQtRawAudioPlayer::setVolume(float volume)
{
    // Out-of-range values are clamped: 1.5 becomes 1.0, -0.2 becomes 0.0.
    m_volume = qBound(0.0f, volume, 1.0f);
    updateVolume();
}

void VeskQtRawAudioPlayer::updateVolume()
{
    if (m_output)
        m_output->setVolume(m_backend && m_backend->isMuted() ? 0.0 : qreal(m_volume));
}

void VeskQtRawAudioPlayer::write(const qint16 *samples, int bytes)
{
    // Push mode: what does not fit the device buffer now is dropped, as a late voice
    // packet is worth less than staying in time.
    if (m_device && samples && bytes > 0)
        m_device->write(reinterpret_cast<const char *>(samples), bytes);
}

void VeskQtRawAudioPlayer::stop()
{
    if (!m_output)
        return;
    m_output->stop();
    delete m_output;
    m_output = nullptr;
    // The device belongs to the deleted output; clearing it makes write do nothing until the next
    // start.
    m_device = nullptr;
}
