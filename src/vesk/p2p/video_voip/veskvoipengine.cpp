/*
 * Runs the voice half of a call. Recorded buffers reach receiveFrame and are posted to this object
 * as frame events, then encoded, scrambled and sent as kind 150 packets at a level that drops
 * under congestion and climbs back over time. Received kind 150 packets are unscrambled, decoded
 * by a decoder matching their codec index and written to the player. Stopping, pausing or
 * restarting the recorder completes only once its last delivered buffer has been seen, so a
 * blocked one waits in m_pending and is retried from event(); a completed stop reports
 * finished(2).
 */
#include "veskvoipengine.h"

#include "veskaudio.h"
#include "veskbuffer.h"
#include "veskrawaudioplayer.h"
#include "veskrawaudiorecorder.h"
#include "vesktimescale.h"
#include "veskvvstreamtransmitter.h"

#include <QCoreApplication>
#include <QtEndian>

#include <algorithm>

namespace {

const qint32 KindVoice = 150;
const qint32 KindSwitchToGsm = 152;

} // namespace

VeskVoipEngineFrameEvent::VeskVoipEngineFrameEvent(VeskBuffer *buffer, qint64 id)
    : QEvent(EventType)
    , m_buffer(buffer)
    , m_id(id)
{ }

// A buffer event() did not take is released here, so a dropped frame still frees its buffer.
VeskVoipEngineFrameEvent::~VeskVoipEngineFrameEvent()
{
    if (m_buffer)
        m_buffer->release();
}

// Hands over ownership; the event then has nothing to release.
VeskBuffer *VeskVoipEngineFrameEvent::take()
{
    VeskBuffer *buffer = m_buffer;
    m_buffer = nullptr;
    return buffer;
}

// m_samples is sized for the largest decoded packet, so decode() is always given its whole
// capacity.
VeskVoipEngine::VeskVoipEngine(VeskVVStreamTransmitter *transmitter, QObject *parent)
    : QObject(parent)
    , m_transmitter(transmitter)
    , m_samples(size_t(VeskVoipCodecs::MaxDecodedSamples))
    , m_levelFailures(size_t(VeskVoipCodecs::Levels), 0)
{
    m_lastLevelChange.start();
}

VeskVoipEngine::~VeskVoipEngine()
{
    stopPlayer();
    if (m_recorder) {
        m_recorder->stop();
        delete m_recorder;
    }
}

void VeskVoipEngine::receiveFrame(VeskBuffer *buffer, qint64 id)
{
    QCoreApplication::postEvent(this, new VeskVoipEngineFrameEvent(buffer, id));
}

bool VeskVoipEngine::event(QEvent *event)
{
    if (event->type() != VeskVoipEngineFrameEvent::EventType)
        return QObject::event(event);
    auto *frame = static_cast<VeskVoipEngineFrameEvent *>(event);
    // Each frame updates m_lastBufferId, which stopRecorder compares with the recorder's last
    // delivered buffer. With an operation pending the buffer is not sent; the operation is retried
    // and completes once this is the recorder's last buffer.
    m_lastBufferId = frame->id();
    if (m_pending == NothingPending) {
        sendRecorded(frame->take());
        return true;
    }
    // The event releases the buffer.
    if (m_pending == Stopping && stopRecorder()) {
        m_pending = NothingPending;
        m_transmitter->finished(2);
    } else if ((m_pending == Pausing && stopRecorder()) || (m_pending == Restarting && startRecorder())) {
        m_pending = NothingPending;
    }
    return true;
}

void VeskVoipEngine::start()
{
    m_headerSize = m_transmitter->headerSize();
    std::fill(m_levelFailures.begin(), m_levelFailures.end(), 0);
    m_lastLevelChange.start();
    m_voiceActivity = false;
    m_adaptive = true;
    // The codec is set before setLevel so framesPerPacketOf already sees Speex codec 7.
    m_encoderCodec = 7;
    setLevel(5);
    setEncoderCodec(7);
}

void VeskVoipEngine::setEncoderCodec(int index)
{
    m_encoder = VeskVoipEncoder::create(index, m_speexQuality, m_voiceActivity);
    // Without an encoder, as for index 1, the frame size falls back to the table's samples per
    // frame.
    m_frameSize = m_encoder ? m_encoder->frameSize() : VeskVoipCodecs::codec(index).samplesPerFrame;
    m_encoderCodec = index;
    // A codec the peer asks for while the user paused is taken up on resume.
    if (m_paused)
        return;
    // A recorder with buffers still in flight cannot be replaced yet; the restart waits in
    // m_pending for event().
    if (!startRecorder())
        m_pending = Restarting;
}

void VeskVoipEngine::setLevel(int level)
{
    // Example: level 9 on codec 7 gives quality 7 and 3 frames a packet; with a 320-sample frame
    // packetBytes is 320 * 3 * 2 = 1920, and the recorder's buffer size follows.
    m_level = std::max(0, std::min(level, VeskVoipCodecs::Levels - 1));
    m_framesPerPacket = VeskVoipCodecs::framesPerPacketOf(m_encoderCodec, m_level);
    m_speexQuality = VeskVoipCodecs::speexQualityOf(m_level);
    if (m_encoder)
        m_encoder->setQuality(m_speexQuality);
    m_lastLevelChange.start();
    if (m_recorder)
        m_recorder->setBufferSize(packetBytes());
}

int VeskVoipEngine::packetBytes() const
{
    // Two bytes per 16-bit sample.
    return m_frameSize * m_framesPerPacket * 2;
}

bool VeskVoipEngine::elapsed(int msec) const
{
    // Measured from the last setLevel, or from start().
    return m_lastLevelChange.elapsed() >= VeskTimeScale::interval(msec);
}

bool VeskVoipEngine::startRecorder()
{
    // False only when the old recorder cannot be removed yet. True also covers a codec without a
    // device rate, where nothing is recorded, and a recorder that could not be created or started.
    if (!stopRecorder())
        return false;
    // The level in force, not the Speex quality read as a level: above level 5 the two differ.
    setLevel(m_level);
    const int rate = VeskVoipCodecs::codec(m_encoderCodec).deviceRate;
    if (rate <= 0 || packetBytes() <= 0)
        return true;
    // A new recorder counts its buffers from the start; the old one has none left in flight.
    m_lastBufferId = 0;
    m_recorder = VeskAudio::getInstance()->createVeskRawAudioRecorder(rate, this, packetBytes());
    if (m_recorder && !m_recorder->start()) {
        delete m_recorder;
        m_recorder = nullptr;
    }
    return true;
}

bool VeskVoipEngine::stopRecorder()
{
    // True means no recorder remains; on false the recorder stays in m_recorder for a retry from
    // event().
    if (!m_recorder)
        return true;
    // A buffer delivered after the last one the engine saw is still on its way.
    if (m_recorder->stop() != m_lastBufferId)
        return false;
    delete m_recorder;
    m_recorder = nullptr;
    return true;
}

void VeskVoipEngine::startPlayer()
{
    // An index without a codec has rate 0, so no player is opened and received audio is not
    // played.
    const int rate = VeskVoipCodecs::codec(m_decoderCodec).deviceRate;
    if (rate <= 0)
        return;
    m_player = VeskAudio::getInstance()->createVeskRawAudioPlayer(rate);
    if (m_player && !m_player->start()) {
        m_player->stop();
        delete m_player;
        m_player = nullptr;
    }
}

void VeskVoipEngine::stopPlayer()
{
    if (!m_player)
        return;
    m_player->stop();
    delete m_player;
    m_player = nullptr;
}

void VeskVoipEngine::sendRecorded(VeskBuffer *buffer)
{
    if (!buffer)
        return;
    // Buffers of another size than the current packet, such as ones recorded before a level
    // change, are released unsent.
    if (buffer->getSize() != packetBytes() || !m_encoder) {
        buffer->release();
        return;
    }
    const bool speex = VeskVoipCodecs::isSpeex(m_encoderCodec);
    // Under congestion the buffer is dropped; a Speex sender also steps down one level, at most
    // once a second by elapsed(1000), and counts a failure against the level it leaves.
    if (m_congestion < 0) {
        buffer->release();
        if (m_adaptive && speex && m_level > 0 && elapsed(1000)) {
            ++m_levelFailures[size_t(m_level)];
            setLevel(m_level - 1);
        }
        return;
    }
    QByteArray payload =
        m_encoder->encode(reinterpret_cast<const qint16 *>(buffer->getData()), int(buffer->getSize() / 2));
    buffer->release();
    VeskVoipCodecs::scramble(reinterpret_cast<unsigned char *>(payload.data()), payload.size());

    // After the header: kind, payload size plus 4, codec index, each 32-bit little-endian, then
    // the scrambled payload. Example: a 100-byte payload gives a length field of 104.
    QByteArray packet(m_headerSize + 12, '\0');
    qToLittleEndian<qint32>(KindVoice, packet.data() + m_headerSize);
    qToLittleEndian<qint32>(payload.size() + 4, packet.data() + m_headerSize + 4);
    qToLittleEndian<qint32>(m_encoderCodec, packet.data() + m_headerSize + 8);
    packet.append(payload);
    m_transmitter->send(packet, 2);

    if (!m_adaptive || !speex)
        return;
    // Climbing: after 5 s if the next level failed 3 times or fewer, otherwise after 60 s. Leaving
    // lowers this level's count by one, or clears it when the next level had failed often. At the
    // top level the count is cleared after 60 s.
    if (m_level < VeskVoipCodecs::Levels - 1) {
        const int nextFailures = m_levelFailures[size_t(m_level + 1)];
        if ((nextFailures <= 3 && elapsed(5000)) || (nextFailures > 3 && elapsed(60000))) {
            int &leaving = m_levelFailures[size_t(m_level)];
            leaving = nextFailures > 3 ? 0 : std::max(0, leaving - 1);
            setLevel(m_level + 1);
        }
    } else if (elapsed(60000)) {
        m_levelFailures[size_t(m_level)] = 0;
    }
}

void VeskVoipEngine::receive(int kind, const QByteArray &packet)
{
    // Kind 152 moves a sender on codec 1, 2 or any Speex codec to codec 3; other GSM codecs are
    // kept.
    if (kind == KindSwitchToGsm) {
        if (m_encoderCodec == 1 || m_encoderCodec == 2 || VeskVoipCodecs::isSpeex(m_encoderCodec))
            setEncoderCodec(3);
        return;
    }
    if (kind != KindVoice || packet.size() < 12)
        return;
    // The codec index follows kind and length; the payload is everything after those 12 bytes.
    const int index = qFromLittleEndian<qint32>(packet.constData() + 8);
    QByteArray payload = packet.mid(12);
    VeskVoipCodecs::scramble(reinterpret_cast<unsigned char *>(payload.data()), payload.size());
    // A new index replaces the decoder and reopens the player at that codec's rate; for an index
    // without a codec the decoder is null and packets are dropped.
    if (index != m_decoderCodec) {
        m_decoder = VeskVoipDecoder::create(index);
        m_decoderCodec = index;
        stopPlayer();
        startPlayer();
    }
    if (!m_decoder)
        return;
    const int count = m_decoder->decode(reinterpret_cast<const unsigned char *>(payload.constData()), payload.size(),
                                        m_samples.data(), int(m_samples.size()));
    // count is in samples, the player takes bytes.
    if (count > 0 && m_player)
        m_player->write(m_samples.data(), count * 2);
}

void VeskVoipEngine::setCongestion(int direction)
{
    m_congestion = direction;
}

void VeskVoipEngine::setVolume(int value)
{
    if (m_player)
        m_player->setVolume(value / 10.0f);
}

void VeskVoipEngine::setRecordingPaused(bool pause)
{
    // A pause that cannot stop yet waits as Pausing, while one that does stop drops any waiting
    // restart. A resume that cannot replace the recorder yet waits as Restarting.
    m_paused = pause;
    if (pause) {
        if (!stopRecorder())
            m_pending = Pausing;
        else if (m_pending == Restarting)
            m_pending = NothingPending;
    } else if (!startRecorder()) {
        m_pending = Restarting;
    }
}

void VeskVoipEngine::stop()
{
    // The player stops at once; finished(2) goes out now, or from event() once the recorder's last
    // buffer has arrived.
    stopPlayer();
    if (stopRecorder())
        m_transmitter->finished(2);
    else
        m_pending = Stopping;
}
