/*
 * Runs the video side of one call over the transmitter's video stream. Camera frames arrive as
 * posted events, are encoded straight into a reusable send buffer behind a kind word, a length
 * word and a six-word header, and are sent. Peer packets are dispatched by kind: a start packet
 * starts capture or answers with our version, frames are decoded into a ring of buffers and shown,
 * and encoding packets change our size, rate or maximum. Load flags from both ends feed adapt,
 * which plans one step of rate, size or quality and announces it at most once per announce gap.
 * stop waits for the camera's last frame before reporting the video direction finished.
 */
#include "veskvideoengine.h"

#include "veskbuffer.h"
#include "veskgarbagecollector.h"
#include "veskringbuffer.h"
#include "vesktimescale.h"
#include "veskvideocodec.h"
#include "veskvideoplayer.h"
#include "veskvvstreamtransmitter.h"

#include <QCoreApplication>
#include <QtEndian>

#include <algorithm>
#include <climits>

namespace {

// Packet kinds, written as the first word after the transmitter's header, followed by the payload
// length in bytes; as received, the kind sits at offset 0, the length at 4 and the payload from 8.
const qint32 KindStart = 1;
const qint32 KindFrame = 2;
const qint32 KindEncoding = 7;
const qint32 KindEncodingAnswer = 8;
const qint32 KindAskSize = 9;
const qint32 KindAllowSize = 11;
const qint32 KindLoad = 12;

// Sent in every start packet; a peer that reports version 1 gets no delay measurement in
// receiveFrame.
const int ProtocolVersion = 2;
// Six words after kind and length in a frame packet: size, quality, load flag, frame number, send
// time in ms of our clock, and encoded length, so encoded data begins at offset 32 as received.
const int VideoHeader = 24;
// Picture buffers per decode ring; overloaded() counts how many of them the display still holds.
const int RingBuffers = 20;
// Passed through VeskTimeScale::interval before comparing with the time since the last
// announcement.
const int AnnounceGap = 10000;

// Callers check that the packet reaches offset + 4 before calling.
qint32 wordAt(const QByteArray &packet, int offset)
{
    return qFromLittleEndian<qint32>(packet.constData() + offset);
}

// Both sides must be even and within the engine's bounds.
bool sizeOk(int width, int height)
{
    return width >= VeskVideoEngine::MinSide && width <= VeskVideoEngine::MaxWidth && width % 2 == 0
        && height >= VeskVideoEngine::MinSide && height <= VeskVideoEngine::MaxHeight && height % 2 == 0;
}

// Kinds 7, 8 and 9: size, quality and rate within what a call can carry.
bool encodingOk(const QByteArray &packet)
{
    // Covers kind, length and the words at 8, 12, 16 and 20, which KindEncoding echoes back.
    if (packet.size() < 24)
        return false;
    // Width in the low 16 bits, height in the high 16: 176 by 144 packs as 176 | 144 << 16 =
    // 0x009000B0.
    const quint32 size = quint32(wordAt(packet, 8));
    // Quality is in the high half of the word; the engine's own packets put 1 in the low half.
    const int quality = int(quint32(wordAt(packet, 12)) >> 16);
    const int rate = wordAt(packet, 16);
    return sizeOk(int(size & 0xffff), int(size >> 16)) && quality >= 10 && quality <= 100 && rate >= 1
        && rate <= VeskVideoEngine::MaxRate;
}

} // namespace

// Carries ownership of one camera frame to the engine's thread.
VeskVideoEngineFrameEvent::VeskVideoEngineFrameEvent(VeskBuffer *frame, int width, int height, quint64 frameId)
    : QEvent(EventType)
    , m_frame(frame)
    , m_width(width)
    , m_height(height)
    , m_frameId(frameId)
{ }

// An event whose frame was never taken still releases it here.
VeskVideoEngineFrameEvent::~VeskVideoEngineFrameEvent()
{
    if (m_frame)
        m_frame->release();
}

// After take the destructor no longer releases the frame; the caller owns it.
VeskBuffer *VeskVideoEngineFrameEvent::take()
{
    VeskBuffer *frame = m_frame;
    m_frame = nullptr;
    return frame;
}

// Starting the resize clock here makes the first announcement wait a full gap after construction.
VeskVideoEngine::VeskVideoEngine(VeskVVStreamTransmitter *transmitter, QObject *parent)
    : QObject(parent)
    , m_transmitter(transmitter)
    , m_resolutions(1.3333334f, 80)
{
    m_lastResize.start();
    // The collector's tick belongs to this thread; made here, before any ring needs it.
    VeskGarbageCollector::getInstance();
}

VeskVideoEngine::~VeskVideoEngine()
{
    deleteCamera();
    dropRing();
}

// Called before each new ring and on destruction; m_ring is always null afterwards.
void VeskVideoEngine::dropRing()
{
    if (!m_ring)
        return;
    // A surface may still show a picture of it; a ring nobody holds goes now, so a peer
    // changing sizes does not pile rings up between the collector's ticks.
    if (m_ring->isUnused())
        delete m_ring;
    else
        VeskGarbageCollector::getInstance()->add(m_ring);
    m_ring = nullptr;
}

// Posting moves the frame to the thread of this object's event loop, where event() hands it to
// onFrame.
void VeskVideoEngine::newFrame(VeskBuffer *frame, int width, int height, quint64 frameId)
{
    QCoreApplication::postEvent(this, new VeskVideoEngineFrameEvent(frame, width, height, frameId));
}

// Taking the buffer keeps the event's destructor from releasing a frame that onFrame now owns.
bool VeskVideoEngine::event(QEvent *event)
{
    if (event->type() != VeskVideoEngineFrameEvent::EventType)
        return QObject::event(event);
    auto *frame = static_cast<VeskVideoEngineFrameEvent *>(event);
    onFrame(frame->take(), frame->width(), frame->height(), frame->frameId());
    return true;
}

// Reuses an existing camera; otherwise the finder, deleted on return, supplies the default camera.
// Answers false when there is no finder or no camera.
bool VeskVideoEngine::obtainCamera()
{
    if (m_camera)
        return true;
    std::unique_ptr<VeskCameraFinder> finder(VeskCameraFactory::getVeskCameraFinder());
    m_camera = finder ? finder->getDefaultCamera() : nullptr;
    if (m_camera)
        m_camera->setFrameReceiver(this);
    return m_camera;
}

void VeskVideoEngine::deleteCamera()
{
    if (!m_camera)
        return;
    m_camera->stop();
    delete m_camera;
    m_camera = nullptr;
}

// Before startLocalVideo m_sending is false, so these frames are shown as the main picture without
// encoding.
void VeskVideoEngine::startPreview()
{
    if (obtainCamera())
        m_camera->start(m_width, m_height, m_fps);
}

// Size, maximum and target all reset to 176 by 144; the running camera stops because a preview may
// run at other settings, and capture resumes through startCapture.
void VeskVideoEngine::startLocalVideo()
{
    m_clock.start();
    if (m_camera)
        m_camera->stop();
    m_width = m_maxWidth = m_targetWidth = 176;
    m_height = m_maxHeight = m_targetHeight = 144;
    m_sending = true;
    m_headerSize = m_transmitter->headerSize();
    sendWords(KindStart, {ProtocolVersion});
    // The peer announced its video while ours was off: we capture now that the user agreed.
    if (m_peerAnnounced)
        startCapture();
}

// Nothing happens while paused or without a camera, and the camera starts only once an encoder
// exists for the current size.
void VeskVideoEngine::startCapture()
{
    if (m_paused || !obtainCamera())
        return;
    if (initEncoder(m_width, m_height, m_fps, m_quality))
        m_camera->start(m_width, m_height, m_fps);
}

// Settings are stored even when setup fails. The buffer holds the transmitter header plus four
// bytes per pixel and 32 more. Quality is a percentage of the encoder's maximum: 60 of a maximum
// of 63 gives 63 * 60 / 100 = 37.
bool VeskVideoEngine::initEncoder(int width, int height, int fps, int quality)
{
    m_width = width;
    m_height = height;
    m_fps = fps;
    m_quality = quality;
    m_headerSize = m_transmitter->headerSize();
    m_encoder.reset(VeskVideoEncoderFactory::getVideoEncoder(VideoCodecs::Theora));
    m_sendBuffer.resize(m_headerSize + width * height * 4 + 32);
    // Failure drops the encoder and closes the transmitter, so onFrame discards frames afterwards.
    if (!m_encoder || !m_encoder->init(width, height, m_encoder->getMaxQuality() * quality / 100)) {
        m_encoder.reset();
        m_transmitter->close();
        return false;
    }
    return true;
}

// Recreates the decoder and a ring sized for the new picture; on failure the decoder is dropped
// and the transmitter closed.
bool VeskVideoEngine::initDecoder(int width, int height)
{
    m_peerWidth = width;
    m_peerHeight = height;
    m_decoder.reset(VeskVideoDecoderFactory::getVideoDecoder(VideoCodecs::Theora));
    if (!m_decoder || !m_decoder->init(width, height)) {
        m_decoder.reset();
        m_transmitter->close();
        return false;
    }
    dropRing();
    m_ring = new VeskRingBuffer(RingBuffers, width * height * 4);
    return true;
}

void VeskVideoEngine::show(VeskBuffer *buffer, int width, int height, int type)
{
    VeskVideoPlayer::setFrame(m_gui.getGuiName(), m_gui.getReceiver(),
                              VeskVideoClip(width, height, buffer, VeskVideoClip::Type(type), QString()));
}

// Every frame that is not shown or sent is released here; shown frames go to the player with the
// buffer.
void VeskVideoEngine::onFrame(VeskBuffer *frame, int width, int height, quint64 frameId)
{
    m_lastFrameId = frameId;
    // While stopping, frames are only released; the frame whose id stop() got back is the last
    // one, and its arrival frees the camera and reports the video direction done.
    if (m_stopping) {
        frame->release();
        if (m_camera && frameId == m_stopFrameId) {
            deleteCamera();
            m_transmitter->finished(VeskVVStreamTransmitter::Video);
        }
        return;
    }
    if (!m_sending) {
        show(frame, width, height, VeskVideoClip::Main);
        return;
    }
    // Frames at another size arrive while the camera changes to a newly agreed size; they are
    // dropped rather than fed to an encoder made for another size.
    if (width != m_width || height != m_height || !m_encoder) {
        frame->release();
        return;
    }
    // The encoder writes straight into the send buffer, past the transmitter header, the kind and
    // length words and the video header.
    const int dataAt = m_headerSize + 8 + VideoHeader;
    VeskBuffer out(long(m_sendBuffer.size() - dataAt), reinterpret_cast<unsigned char *>(m_sendBuffer.data()) + dataAt,
                   false);
    const int n = m_encoder->encode(frame, &out);
    if (n <= 0) {
        frame->release();
        return;
    }
    char *at = m_sendBuffer.data() + m_headerSize;
    // The load flag 2 tells the peer to step down; the send time lets the peer measure delay
    // against its own clock.
    const qint32 words[] = {KindFrame,
                            VideoHeader + n,
                            qint32(quint32(m_width) | quint32(m_height) << 16),
                            qint32(1u | quint32(m_quality) << 16),
                            overloaded() ? 2 : 0,
                            m_frameNumber++,
                            qint32(m_clock.isValid() ? m_clock.elapsed() : 0),
                            n};
    for (qint32 word : words) {
        qToLittleEndian<qint32>(word, at);
        at += 4;
    }
    // Sent at its own length; the capacity stays for the next frame.
    const int full = m_sendBuffer.size();
    m_sendBuffer.resize(dataAt + n);
    m_transmitter->send(m_sendBuffer, VeskVVStreamTransmitter::Video);
    m_sendBuffer.resize(full);
    ++m_framesSent;
    // Our own picture is shown as the inset after it is sent.
    show(frame, width, height, VeskVideoClip::Inset);
}

// More than three ring pictures still held by the display, or a delay above 3000 ms, counts as
// overload.
bool VeskVideoEngine::overloaded() const
{
    return (m_ring && m_ring->countUsed() > 3) || m_delay > 3000;
}

void VeskVideoEngine::sendWords(int kind, std::initializer_list<qint32> words)
{
    // Answers and load reports may go out before our own video started.
    m_headerSize = m_transmitter->headerSize();
    // Two words, for example, make header + 8 + 8 bytes, with the length word set to 8.
    QByteArray packet(m_headerSize + 8 + int(words.size()) * 4, '\0');
    char *at = packet.data() + m_headerSize;
    qToLittleEndian<qint32>(kind, at);
    qToLittleEndian<qint32>(qint32(words.size() * 4), at + 4);
    at += 8;
    for (qint32 word : words) {
        qToLittleEndian<qint32>(word, at);
        at += 4;
    }
    m_transmitter->send(packet, VeskVVStreamTransmitter::Video);
}

void VeskVideoEngine::receive(int kind, const QByteArray &packet)
{
    switch (kind) {
    // The version word at offset 8 needs twelve bytes.
    case KindStart:
        if (packet.size() < 12)
            return;
        m_peerVersion = wordAt(packet, 8);
        m_peerAnnounced = true;
        // Our camera runs only while the user lets our own video out. Without it we still
        // answer with our version, which is what makes the peer send its pictures.
        if (m_sending) {
            startCapture();
        } else if (!m_receiveOnly) {
            // The start is answered once only; m_receiveOnly keeps later start packets from
            // sending it again.
            m_receiveOnly = true;
            m_clock.start();
            sendWords(KindStart, {ProtocolVersion});
        }
        return;
    case KindFrame:
        receiveFrame(packet);
        return;
    // An acceptable proposal is echoed word for word as the answer, which the proposing side
    // applies through receiveEncoding.
    case KindEncoding:
        if (encodingOk(packet))
            sendWords(KindEncodingAnswer,
                      {wordAt(packet, 8), wordAt(packet, 12), wordAt(packet, 16), wordAt(packet, 20)});
        return;
    case KindEncodingAnswer:
    // An answer to our announcement and a peer's request for a smaller size both change our
    // encoding; a request also lowers our maximum.
    case KindAskSize:
        if (encodingOk(packet))
            receiveEncoding(kind, packet);
        return;
    case KindAllowSize: {
        // Raises the limit that planStep may grow our size to.
        if (packet.size() < 16 || !sizeOk(wordAt(packet, 8), wordAt(packet, 12)))
            return;
        m_maxWidth = wordAt(packet, 8);
        m_maxHeight = wordAt(packet, 12);
        return;
    }
    case KindLoad:
        if (packet.size() < 12)
            return;
        // Bit 2 of the report is the same load flag that frames carry.
        m_peerOverloaded = wordAt(packet, 8) & 2;
        if (m_peerOverloaded)
            adapt(-1);
        return;
    default:
        return;
    }
}

void VeskVideoEngine::receiveFrame(const QByteArray &packet)
{
    if (packet.size() < 8 + VideoHeader)
        return;
    const quint32 size = quint32(wordAt(packet, 8));
    const int width = int(size & 0xffff);
    const int height = int(size >> 16);
    if (!sizeOk(width, height))
        return;
    const qint32 flag = wordAt(packet, 16);
    // Our clock minus the peer's send time, clamped to the int range because the difference is 64
    // bits wide.
    if (m_peerVersion != 1 && m_clock.isValid())
        m_delay = int(qBound<qint64>(INT_MIN, m_clock.elapsed() - wordAt(packet, 24), INT_MAX));

    bool ready = true;
    // The first frame fixes the requested size; later frames of another size recreate the decoder
    // and ring.
    if (m_requestedWidth == -1) {
        m_requestedWidth = width;
        m_requestedHeight = height;
        ready = initDecoder(width, height);
    } else if (width != m_peerWidth || height != m_peerHeight) {
        ready = initDecoder(width, height);
    }
    if (ready && m_decoder && m_ring) {
        // Never waits: the surfaces release on this very thread.
        if (VeskBuffer *picture = m_ring->tryGetBuffer()) {
            VeskBuffer in(long(packet.size() - 32),
                          reinterpret_cast<unsigned char *>(const_cast<char *>(packet.constData())) + 32, false);
            if (m_decoder->decode(&in, picture)) {
                ++m_framesShown;
                show(picture, m_peerWidth, m_peerHeight, VeskVideoClip::Main);
            } else {
                picture->release();
            }
        }
    }
    if (flag & 2) {
        m_peerOverloaded = true;
        // Every fifth overloaded report steps down: reports 5, 10, 15 each call adapt(-1).
        if (++m_overloadReports % 5 == 0)
            adapt(-1);
    } else {
        m_peerOverloaded = false;
    }
    // Without capture our frames carry no load flag, so every fifth received frame sends a
    // separate load report.
    if (!m_camera || !m_camera->isStarted()) {
        if (++m_framesWhileNotCapturing % 5 == 0)
            sendWords(KindLoad, {overloaded() ? 2 : 0});
    }
}

// The packet was already checked by encodingOk.
void VeskVideoEngine::receiveEncoding(int kind, const QByteArray &packet)
{
    const quint32 size = quint32(wordAt(packet, 8));
    const int width = int(size & 0xffff);
    const int height = int(size >> 16);
    const int rate = wordAt(packet, 16);
    if (kind == KindAskSize) {
        m_maxWidth = width;
        m_maxHeight = height;
    }
    // Same size: only the rate changes, and the encoder is rebuilt for it without restarting the
    // camera.
    if (width == m_width && height == m_height) {
        initEncoder(width, height, rate, m_quality);
        m_targetWidth = width;
        m_targetHeight = height;
        return;
    }
    if (m_camera)
        m_camera->stop();
    m_targetWidth = width;
    m_targetHeight = height;
    // The encoder is rebuilt on resume by startCapture at these values.
    if (m_paused) {
        // Kept for the user's resume, which sets the encoder up at this size.
        m_width = width;
        m_height = height;
        m_fps = rate;
        return;
    }
    // Otherwise the camera stops, the encoder is rebuilt at the new size and the camera restarts
    // at it.
    if (initEncoder(width, height, rate, m_quality) && m_camera)
        m_camera->start(width, height, rate);
}

// A narrower display asks the peer to send smaller; a wider one raises what the peer may send.
void VeskVideoEngine::displayResized(int width, int height)
{
    if (width == m_peerWidth || height == m_peerHeight)
        return;
    if (width < m_peerWidth) {
        sendWords(KindAskSize,
                  {qint32(quint32(width) | quint32(height) << 16), qint32(1u | quint32(m_quality) << 16), m_fps, 0});
    } else {
        m_requestedWidth = width;
        m_requestedHeight = height;
        sendWords(KindAllowSize, {width, height});
    }
}

bool VeskVideoEngine::announceDue() const
{
    return m_lastResize.elapsed() > VeskTimeScale::interval(AnnounceGap);
}

// Restarts the gap and proposes the target size, quality and rate to the peer.
void VeskVideoEngine::announceEncoding()
{
    m_lastResize.start();
    m_announcePending = false;
    sendWords(KindEncoding,
              {qint32(quint32(m_targetWidth) | quint32(m_targetHeight) << 16), qint32(1u | quint32(m_quality) << 16),
               m_fps, 0});
}

// A positive direction steps up, any other down; no step up happens while either side is
// overloaded.
void VeskVideoEngine::adapt(int direction)
{
    // A step planned too soon after the last announcement goes out once the gap passed.
    if (m_announcePending && m_camera && announceDue())
        announceEncoding();
    if (direction > 0 && (m_peerOverloaded || (m_camera && m_camera->isCpuOverloaded())))
        return;
    const int fps = m_fps;
    const int quality = m_quality;
    const QSize target(m_targetWidth, m_targetHeight);
    planStep(direction);
    if (!m_camera)
        return;
    if (m_fps != fps)
        m_camera->setFrameRate(m_fps);
    // Rate changes go straight to the camera; size and quality changes need the peer's answer, so
    // they are announced, or held until the gap has passed.
    if (m_quality != quality || QSize(m_targetWidth, m_targetHeight) != target) {
        if (announceDue())
            announceEncoding();
        else
            m_announcePending = true;
    }
}

// Up: rate below 20 rises by 2, then size grows to the maximum, then rate while below 27, then
// quality by 10 to 100. Down: quality by 10 while above 60, then rate by 2 while above 20, then a
// smaller size, then rate down to MinRate.
void VeskVideoEngine::planStep(int direction)
{
    // An announced change is still waiting for the peer's answer.
    if (m_targetWidth != m_width)
        return;
    const QSize size(m_width, m_height);
    if (direction > 0) {
        if (m_fps < 20) {
            m_fps += 2;
        } else if (m_width < m_maxWidth) {
            const QSize next = m_resolutions.getNextResolution(size);
            m_targetWidth = next.width();
            m_targetHeight = next.height();
        } else if (m_fps < 27) {
            m_fps += 2;
        } else if (m_quality < 100) {
            m_quality += 10;
        }
        return;
    }
    if (m_quality > 60) {
        m_quality -= 10;
    } else if (m_fps > 20) {
        m_fps -= 2;
    } else {
        const QSize previous = m_resolutions.getPreviousResolution(size);
        // At the narrowest size only the rate is left to give.
        if (m_width > 100 && previous.width() < m_width) {
            m_targetWidth = previous.width();
            m_targetHeight = previous.height();
        } else {
            m_fps = std::max(MinRate, m_fps - 2);
        }
    }
}

// Resuming before sending restarts the preview; resuming while sending goes through startCapture
// so the encoder matches the size.
void VeskVideoEngine::setCameraPaused(bool pause)
{
    m_paused = pause;
    if (pause) {
        if (m_camera)
            m_camera->stop();
    } else if (!m_sending) {
        if (m_camera)
            m_camera->start(m_width, m_height, m_fps);
    } else if (m_peerAnnounced) {
        // At the size and rate last asked for, with an encoder made for them.
        startCapture();
    }
}

// Without a camera, or once it has stopped, the video direction is reported finished at once.
void VeskVideoEngine::stop()
{
    m_stopping = true;
    if (m_camera) {
        const bool started = m_camera->isStarted();
        m_stopFrameId = m_camera->stop();
        // The last frame is still on its way: the camera goes once it arrived.
        // A camera that delivered nothing since its start answers with all bits set.
        if (started && m_stopFrameId != m_lastFrameId && m_stopFrameId != ~quint64(0))
            return;
        deleteCamera();
    }
    m_transmitter->finished(VeskVVStreamTransmitter::Video);
}
