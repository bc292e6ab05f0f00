/*
 * Routes one call's media: each packet arriving on the transmission is dispatched by its leading
 * little-endian kind to the video engine (kinds 1, 2, 7, 8, 9, 11, 12) or the voice engine (150 to
 * 152), and both engines send back through send(), which counts packets until the transmission
 * reports them sent. A one-second timer turns that count into a +1 or -1 congestion direction for
 * both engines. Ending runs stop() or disconnected() into stopEngines(); each engine then reports
 * finished(), and only when both are gone is the transmission released and the plug-in told. Pause
 * boxes, volume and the window's size reach the engines through guiValueChanged().
 */
#include "veskvideovoipengine.h"

#include "veskcallout.h"
#include "veskp2ptransmission.h"
#include "vesksignalemiter.h"
#include "vesktimescale.h"
#include "veskvideoengine.h"
#include "veskvoipengine.h"

#include <QTimer>
#include <QtEndian>

namespace {

// Milliseconds between congestion samples, passed through VeskTimeScale::interval before use.
const int Tick = 1000;
// How long stop() waits, after sending close, for the peer's disconnect before calling
// disconnected() itself.
const int CloseWait = 5000;

} // namespace

// A null info leaves an empty handle, so m_info.get() below may return null. Both media engines
// are created up front as children whatever media says; start() decides which of them runs.
VeskVideoVoipEngine::VeskVideoVoipEngine(VeskSignalEmiter *emiter, VeskP2PSingleConnectionInfo *info, int media,
                                         QObject *parent)
    : QObject(parent)
    , m_emiter(emiter)
    , m_info(info ? info->handle() : VeskP2PSingleConnectionInfo::Handle())
    , m_video(new VeskVideoEngine(this, this))
    , m_voice(new VeskVoipEngine(this, this))
    , m_media(media)
{ }

VeskVideoVoipEngine::~VeskVideoVoipEngine()
{
    // The media engines are children: they go with the engine, camera and recorder stopped.
    if (m_transmission) {
        // Cuts the transmission's connections to this engine before the transmission is handed to
        // the event loop for deletion.
        m_transmission->disconnect(this);
        m_transmission->deleteLater();
    }
}

// Kept here for setChecked(); the video engine gets its own copy, if it still exists after
// finished().
void VeskVideoVoipEngine::setGui(const VeskGui &gui)
{
    m_gui = gui;
    if (m_video)
        m_video->setGui(gui);
}

void VeskVideoVoipEngine::setChecked(const QString &widget, bool checked)
{
    m_gui.setWidgetAttribute(widget, VeskGuiWidgetAttribute::Checked, VeskArg(checked));
}

void VeskVideoVoipEngine::send(QByteArray &packet, int source)
{
    // Each packet adds one to the count timeout() compares with CongestionLimit; sentData() takes
    // one off.
    ++m_packetsInFlight;
    if ((source == VeskVVStreamTransmitter::Video || source == VeskVVStreamTransmitter::Voice) && m_transmission)
        m_transmission->send(packet);
}

// Engines reserve this many bytes at the front of each packet they build; 0 once the transmission
// is gone.
int VeskVideoVoipEngine::headerSize()
{
    return m_transmission ? m_transmission->headerSize() : 0;
}

void VeskVideoVoipEngine::close()
{
    if (m_transmission)
        m_transmission->sendClose();
}

// Called by each media engine once its stop is done. The engine is deleted later rather than here,
// since the call arrives from inside that engine's own code. Only when both are gone is the
// transmission dropped and the plug-in told.
void VeskVideoVoipEngine::finished(int source)
{
    if (source == VeskVVStreamTransmitter::Video && m_video) {
        m_video->deleteLater();
        m_video = nullptr;
    } else if (source == VeskVVStreamTransmitter::Voice && m_voice) {
        m_voice->deleteLater();
        m_voice = nullptr;
    }
    if (m_video || m_voice)
        return;
    if (m_transmission) {
        m_transmission->disconnect(this);
        m_transmission->deleteLater();
        m_transmission = nullptr;
    }
    VeskP2PSingleConnectionInfo *info = m_info.get();
    // Read first: the plug-in deletes a closing record when told.
    const bool closing = info && info->state == VeskP2PSingleConnectionInfo::Closing;
    // On a false result from vesk_callOut nothing more is done with this object; otherwise a
    // session that was Closing deletes itself, while a MediaStopped one is left in place.
    if (m_emiter && !vesk_callOut(this, [&] { m_emiter->transmissionClosed(info); }))
        return;
    if (closing)
        deleteLater();
}

void VeskVideoVoipEngine::start(VeskP2PTransmission *transmission)
{
    // Runs once: a second call or a null transmission does nothing. Media not asked for get their
    // pause box checked instead of being started; setVideoPaused and setVoicePaused start them on
    // the user's resume.
    if (m_running || !transmission)
        return;
    m_running = true;
    m_transmission = transmission;
    connect(transmission, &VeskP2PTransmission::receiveData, this, &VeskVideoVoipEngine::receiveData);
    connect(transmission, &VeskP2PTransmission::disconnected, this, &VeskVideoVoipEngine::disconnected);
    connect(transmission, &VeskP2PTransmission::sentData, this, &VeskVideoVoipEngine::sentData);

    if (m_media & VideoMedia) {
        m_videoStarted = true;
        m_video->startLocalVideo();
    } else {
        setChecked(QStringLiteral("PauseVideo"), true);
    }
    if (m_media & VoiceMedia) {
        m_voiceStarted = true;
        m_voice->start();
    } else {
        setChecked(QStringLiteral("PauseVoip"), true);
    }
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &VeskVideoVoipEngine::timeout);
    m_timer->start(VeskTimeScale::interval(Tick));

    // Packets the transmission queued before start are replayed in order through receiveData; the
    // loop ends early if a packet stops the session or this object does not survive it.
    const QList<QByteArray> early = transmission->takePendingPackets();
    for (QByteArray packet : early) {
        if (!m_running || !vesk_callOut(this, [&] { receiveData(packet); }))
            return;
    }
}

void VeskVideoVoipEngine::connected(VeskP2PTransmission *transmission)
{
    start(transmission);
}

void VeskVideoVoipEngine::receiveData(QByteArray &packet)
{
    if (packet.size() < 4)
        return;
    // Packets too short for the 4-byte kind are dropped; the engines get the whole packet, kind
    // included. Example: kind 1 on a voice-only call sets VideoMedia and falls through, so it and
    // later video kinds reach the video engine; unknown kinds are ignored.
    const int kind = qFromLittleEndian<qint32>(packet.constData());
    switch (kind) {
    case 1:
        // The peer's video is shown, but our camera waits for the user's word.
        m_media |= VideoMedia;
        Q_FALLTHROUGH();
    case 2:
    case 7:
    case 8:
    case 9:
    case 11:
    case 12:
        if ((m_media & VideoMedia) && m_video)
            m_video->receive(kind, packet);
        return;
    case 150:
    case 151:
    case 152:
        if ((m_media & VoiceMedia) && m_voice)
            m_voice->receive(kind, packet);
        return;
    default:
        return;
    }
}

void VeskVideoVoipEngine::sentData()
{
    --m_packetsInFlight;
}

void VeskVideoVoipEngine::timeout()
{
    // Example: 5 or more packets still unsent at a tick give -1 to both engines, 4 give +1. The
    // voice engine only records the direction for its next buffer.
    const int direction = m_packetsInFlight < CongestionLimit ? 1 : -1;
    if ((m_media & VoiceMedia) && m_voice)
        m_voice->setCongestion(direction);
    if ((m_media & VideoMedia) && m_video)
        m_video->adapt(direction);
}

void VeskVideoVoipEngine::stopEngines()
{
    // Runs at most once. Both timers stop so neither a tick nor the close wait fires during
    // shutdown.
    if (m_enginesStopped)
        return;
    m_enginesStopped = true;
    if (m_timer)
        m_timer->stop();
    if (m_closeWait)
        m_closeWait->stop();
    // Either may report finished at once, and the last report may end the engine.
    QPointer<VeskVoipEngine> voice = m_voice;
    if (m_video && !vesk_callOut(this, [&] { m_video->stop(); }))
        return;
    if (voice)
        voice->stop();
}

// Reached from the transmission's signal or from the close wait. A record already Closing keeps
// that state so finished() still deletes the session; any other becomes MediaStopped.
void VeskVideoVoipEngine::disconnected()
{
    m_running = false;
    if (VeskP2PSingleConnectionInfo *info = m_info.get()) {
        if (info->state != VeskP2PSingleConnectionInfo::Closing)
            info->state = VeskP2PSingleConnectionInfo::MediaStopped;
    }
    stopEngines();
}

// Marks the record Closing first, so finished() deletes the session at the end. Without a live
// transmission the engines stop at once; otherwise close is sent and they stop only on the peer's
// disconnect or when the wait runs out.
void VeskVideoVoipEngine::stop()
{
    if (VeskP2PSingleConnectionInfo *info = m_info.get())
        info->state = VeskP2PSingleConnectionInfo::Closing;
    if (!m_running || !m_transmission) {
        stopEngines();
        return;
    }
    m_transmission->sendClose();
    // A peer that never answers cannot keep the session.
    if (!m_closeWait) {
        m_closeWait = new QTimer(this);
        m_closeWait->setSingleShot(true);
        connect(m_closeWait, &QTimer::timeout, this, &VeskVideoVoipEngine::disconnected);
    }
    // Restarting an existing timer gives the peer a fresh full wait on each repeated stop().
    m_closeWait->start(VeskTimeScale::interval(CloseWait));
}

void VeskVideoVoipEngine::deleteLater()
{
    QObject::deleteLater();
}

// Pausing only pauses the camera. Resuming adds VideoMedia and either unpauses a started engine or
// starts it for the first time.
void VeskVideoVoipEngine::setVideoPaused(bool pause)
{
    if (!m_video)
        return;
    if (pause) {
        m_video->setCameraPaused(true);
        return;
    }
    m_media |= VideoMedia;
    if (m_videoStarted) {
        m_video->setCameraPaused(false);
    } else {
        m_videoStarted = true;
        m_video->startLocalVideo();
    }
}

// The voice counterpart of setVideoPaused: pause stops recording, resume adds VoiceMedia and
// resumes or starts the engine.
void VeskVideoVoipEngine::setVoicePaused(bool pause)
{
    if (!m_voice)
        return;
    if (pause) {
        m_voice->setRecordingPaused(true);
        return;
    }
    m_media |= VoiceMedia;
    if (m_voiceStarted) {
        m_voice->setRecordingPaused(false);
    } else {
        m_voiceStarted = true;
        m_voice->start();
    }
}

void VeskVideoVoipEngine::guiValueChanged(QString, QString widget, VeskArg value)
{
    // Before start, or after a disconnect, widget events go to the plug-in instead of the engines.
    if (!m_running) {
        if (m_emiter)
            m_emiter->guiEvent(m_info.get(), widget);
        return;
    }
    if (widget == QLatin1String("VideoSurface")) {
        // The surface size arrives as two strings; any other count is ignored.
        const QStringList size = value.toStringList();
        if (m_video && size.size() == 2)
            m_video->displayResized(size.at(0).toInt(), size.at(1).toInt());
    } else if (widget == QLatin1String("PauseVideo") || widget == QLatin1String("PauseVoip")) {
        const bool pause = value.toBool();
        // Resuming either medium unchecks the global Pause box.
        if (!pause)
            setChecked(QStringLiteral("Pause"), false);
        if (widget == QLatin1String("PauseVideo"))
            setVideoPaused(pause);
        else
            setVoicePaused(pause);
    } else if (widget == QLatin1String("Pause")) {
        const bool pause = value.toBool();
        // Only media in use at this moment are paused or resumed, though pausing checks both
        // boxes.
        const int media = m_media;
        if (pause) {
            setChecked(QStringLiteral("PauseVideo"), true);
            setChecked(QStringLiteral("PauseVoip"), true);
        }
        if (media & VideoMedia) {
            if (!pause)
                setChecked(QStringLiteral("PauseVideo"), false);
            setVideoPaused(pause);
        }
        if (media & VoiceMedia) {
            if (!pause)
                setChecked(QStringLiteral("PauseVoip"), false);
            setVoicePaused(pause);
        }
    } else if (widget == QLatin1String("VolumeControl")) {
        // The voice engine divides the slider value by 10 for the player.
        if (m_voice)
            m_voice->setVolume(value.toInt());
    }
}

void VeskVideoVoipEngine::guiClosed(QString)
{
    if (m_emiter)
        m_emiter->guiClosed(m_info.get());
}
