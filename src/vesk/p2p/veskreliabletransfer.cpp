#include "veskreliabletransfer.h"

#include "veskcallout.h"
#include "vesktimescale.h"

#include <QTimer>
#include <QtEndian>

#include <cmath>

VeskReliableTransfer::VeskReliableTransfer(QObject *parent)
    : VeskP2P(parent)
    , m_carrier(new VeskP2P)
{
    m_carrier->reserveFirstByte();
    connect(m_carrier, &VeskP2P::receiveData, this, &VeskReliableTransfer::receiveData2);
    connect(m_carrier, &VeskP2P::connected, this, &VeskReliableTransfer::connected2);
    connect(m_carrier, &VeskP2P::disconnected, this, &VeskReliableTransfer::disconnected2);
}

VeskReliableTransfer::~VeskReliableTransfer()
{
    if (m_timer2) {
        m_timer2->stop();
        m_timer2->deleteLater();
    }
    delete m_carrier;
}

void VeskReliableTransfer::init(QUdpSocket *socket, AesCtrCipher *encryptor, AesCtrCipher *decryptor)
{
    if (!m_timer2) {
        m_timer2 = new QTimer;
        connect(m_timer2, &QTimer::timeout, this, &VeskReliableTransfer::onTimer2);
    }
    m_timer2->start(VeskTimeScale::interval(tickMsec));
    m_carrier->init(socket, encryptor, decryptor);
}

void VeskReliableTransfer::connectTo(const QHostAddress &address, quint16 port, int mode)
{
    m_carrier->connectTo(address, port, mode);
}

void VeskReliableTransfer::close()
{
    m_connected = false;
    m_carrier->close();
}

QByteArray VeskReliableTransfer::encode(quint32 seq, quint32 ack, quint8 flags, quint16 window,
                                        const QByteArray &payload)
{
    QByteArray out(1 + headerLength + payload.size(), '\0');
    char *p = out.data();
    qToLittleEndian(seq, p + 1);
    qToLittleEndian(ack, p + 5);
    p[9] = char(flags);
    qToLittleEndian(window, p + 11);
    qToLittleEndian(quint16(payload.size()), p + 13);
    memcpy(p + 15, payload.constData(), size_t(payload.size()));
    return out;
}

bool VeskReliableTransfer::parse(const QByteArray &bytes, Segment *segment)
{
    if (bytes.size() < headerLength)
        return false;
    const char *p = bytes.constData();
    segment->seq = qFromLittleEndian<quint32>(p);
    segment->ack = qFromLittleEndian<quint32>(p + 4);
    segment->flags = quint8(p[8]);
    segment->window = qFromLittleEndian<quint16>(p + 10);
    const int length = qFromLittleEndian<quint16>(p + 12);
    segment->payload = bytes.mid(headerLength, qMin(length, bytes.size() - headerLength));
    return true;
}

void VeskReliableTransfer::send(QByteArray &data)
{
    if (!m_connected || data.isEmpty())
        return;
    if (m_sendQueue.isEmpty())
        m_nextToTransmit = 0;
    // New segments go out at the next tick, not after a resend time-out.
    m_allTransmitted = false;
    for (int offset = 0; offset < data.size(); offset += maxSegmentPayload) {
        Segment segment;
        segment.seq = m_nextSeq;
        segment.ack = m_nextExpected;
        segment.flags = DataSegment;
        segment.bytes = encode(m_nextSeq, m_nextExpected, DataSegment, 0, data.mid(offset, maxSegmentPayload));
        m_sendQueue.append(segment);
        ++m_queued;
        ++m_nextSeq;
    }
    if (m_queued < m_queueLimit && !emitSentData())
        return;
    m_sentDataPending = true;
}

bool VeskReliableTransfer::emitSentData()
{
    return vesk_callOut(this, [&] { emit sentData(); });
}

void VeskReliableTransfer::transmitNew()
{
    for (int sent = 0; sent < m_burst && m_inFlight < m_peerWindow && m_nextToTransmit < m_sendQueue.size(); ++sent) {
        Segment &segment = m_sendQueue[m_nextToTransmit];
        segment.sentAt = m_clock;
        ++segment.transmissions;
        m_carrier->send(segment.bytes);
        ++m_inFlight;
        ++m_nextToTransmit;
    }
    m_carrier->writePending();
    // A shrunk window can leave more in flight than it allows; that is a full window too,
    // or nothing would ever time out.
    if (m_nextToTransmit == m_sendQueue.size() || m_inFlight >= m_peerWindow) {
        m_allTransmitted = true;
        m_retransmitTicks = 0;
    }
}

// Resending goes back to the first unacknowledged segment and runs the queue again
// through the ordinary transmission, so it keeps to the window and the burst. Everything
// after a lost segment goes again too: the receiver counts one segment in order per
// arriving segment, so it needs as many arrivals as it has segments waiting.
void VeskReliableTransfer::goBack()
{
    m_nextToTransmit = 0;
    m_inFlight = 0;
    m_allTransmitted = false;
}

bool VeskReliableTransfer::headOverdue() const
{
    return m_nextToTransmit > 0 && m_clock - m_sendQueue.first().sentAt > m_resendTimeout;
}

int VeskReliableTransfer::resendWait() const
{
    // The receiver answers a full window at once; a part of one only after its delay.
    int wait = m_resendTimeout;
    if (m_inFlight < m_peerWindow)
        wait += m_peerWindow / 5 + 10;
    for (int i = 0; i < m_backoff && wait < resendRoundTicks; ++i)
        wait *= 2;
    return qMin(wait, resendRoundTicks);
}

void VeskReliableTransfer::measureRoundTrip(int ticks)
{
    if (!m_rttMeasured) {
        m_smoothedRtt = ticks;
        m_rttVariation = ticks / 2.0;
        m_rttMeasured = true;
    } else {
        m_rttVariation = 0.75 * m_rttVariation + 0.25 * qAbs(m_smoothedRtt - ticks);
        m_smoothedRtt = 0.875 * m_smoothedRtt + 0.125 * ticks;
    }
    const int timeout = int(std::ceil(m_smoothedRtt + 4 * m_rttVariation)) + 1;
    m_resendTimeout = qBound(minResendTicks, timeout, resendRoundTicks);
}

void VeskReliableTransfer::sendAck()
{
    QByteArray ack = encode(0, m_nextExpected, AckSegment, m_ownWindow, QByteArray());
    m_carrier->send(ack);
    m_carrier->writePending();
    m_ackPending = false;
    m_ackDelay = 0;
}

bool VeskReliableTransfer::deliver()
{
    // Only what lies below nextExpected is complete; later buffered segments wait.
    while (!m_receiveBuffer.isEmpty() && m_nextDeliver != m_nextExpected) {
        auto lowest = m_receiveBuffer.begin();
        if (lowest.key() < m_nextDeliver) {
            m_receiveBuffer.erase(lowest);
            continue;
        }
        if (lowest.key() != m_nextDeliver)
            break;
        QByteArray payload = lowest->payload;
        m_receiveBuffer.erase(lowest);
        ++m_nextDeliver;
        --m_receivedUnacked;
        if (!vesk_callOut(this, [&] { emit receiveData(payload); }))
            return false;
    }
    return true;
}

void VeskReliableTransfer::growWindow()
{
    if (m_ownWindow < 1024)
        ++m_ownWindow;
    m_ackDelayLimit = m_ownWindow / 5 + 10;
}

void VeskReliableTransfer::shrinkWindow()
{
    m_ownWindow = qMax<quint16>(1, m_ownWindow / 2);
    m_ackDelayLimit = m_ownWindow / 5 + 10;
}

void VeskReliableTransfer::applyPeerWindow(quint16 window)
{
    if (window == 0)
        return;
    m_peerWindow = window;
    if (window < 1024) {
        m_burst = window / 2 - 1;
        if (m_burst <= 0)
            m_burst = 8;
    }
    m_queueLimit = 2 * window;
}

void VeskReliableTransfer::receiveData2(QByteArray &bytes)
{
    Segment segment;
    if (!parse(bytes, &segment))
        return;
    if (segment.flags & DataSegment) {
        if (segment.seq != m_nextExpected) {
            // A resend after our acknowledgement was lost, or a segment after a lost one:
            // either way the sender needs to hear where this side stands.
            m_ackPending = true;
        }
        if (segment.seq < m_nextDeliver || segment.seq - m_nextDeliver >= receiveSpan)
            return;
        m_receiveBuffer.insert(segment.seq, segment);
        if (m_receiveBuffer.contains(m_nextExpected)) {
            ++m_nextExpected;
            ++m_receivedUnacked;
            m_ackPending = true;
            if (m_ackDelay > 1)
                m_ackDelay -= 2;
        }
        if (m_receivedUnacked >= m_ownWindow) {
            growWindow();
            sendAck();
            deliver();
        }
    } else if (segment.flags & AckSegment) {
        m_idleRounds = 0;
        int released = 0;
        int newestSentOnce = -1;
        while (!m_sendQueue.isEmpty() && m_sendQueue.first().seq < segment.ack) {
            const Segment &head = m_sendQueue.first();
            if (head.transmissions == 1)
                newestSentOnce = qMax(newestSentOnce, head.sentAt);
            m_sendQueue.removeFirst();
            ++released;
            --m_inFlight;
            --m_queued;
            --m_nextToTransmit;
            m_allTransmitted = false;
            m_retransmitTicks = 0;
        }
        if (m_inFlight < 0)
            m_inFlight = 0;
        if (m_nextToTransmit < 0)
            m_nextToTransmit = 0;
        if (released > 0)
            m_backoff = 0;
        // The receiver answers a full window as its last segment arrives, so the answer
        // times the round trip from that segment's transmission. Segments sent more than
        // once are left out: which copy was answered is unknown.
        if (released >= m_peerWindow && newestSentOnce >= 0)
            measureRoundTrip(m_clock - newestSentOnce);
        // A current acknowledgement that stops at a segment sent longer ago than the
        // round trip allows means that segment was lost. Resending waits for that, not
        // for every acknowledgement, so a repeated one cannot start a second resend.
        if (!m_sendQueue.isEmpty() && segment.ack == m_sendQueue.first().seq && headOverdue())
            goBack();
        applyPeerWindow(segment.window);
        if (!emitSentData())
            return;
        m_sentDataPending = true;
    }
}

void VeskReliableTransfer::onTimer2()
{
    if (!m_connected)
        return;
    ++m_clock;
    if (m_ackDelay >= m_ackDelayLimit) {
        shrinkWindow();
        sendAck();
        if (!deliver())
            return;
    }
    if (m_idleRounds == maxIdleRounds) {
        m_connected = false;
        if (!vesk_callOut(this, [&] { emit disconnected(); }))
            return;
    }
    // Only transmitted, unacknowledged segments are owed an answer: an idle channel stays up.
    if (m_allTransmitted && m_nextToTransmit > 0) {
        const int wait = resendWait();
        if (++m_retransmitTicks >= wait) {
            goBack();
            ++m_backoff;
            if (wait >= resendRoundTicks)
                ++m_idleRounds;
        }
    }
    if (!m_allTransmitted)
        transmitNew();
    if (m_ackPending)
        ++m_ackDelay;
    if (m_sentDataPending && m_queued < m_queueLimit) {
        m_sentDataPending = false;
        if (!emitSentData())
            return;
    }
    if (m_sendQueue.isEmpty())
        m_sentDataPending = false;
}

void VeskReliableTransfer::connected2()
{
    m_connected = true;
    emit connected();
}

void VeskReliableTransfer::disconnected2()
{
    m_connected = false;
    emit disconnected();
}
