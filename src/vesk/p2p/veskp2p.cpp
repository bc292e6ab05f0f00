/*
 * Runs one UDP peer session on a socket handed to init. Each datagram opens with a one-byte kind
 * (Request, Answer, Disconnect or Data); an encrypted Data datagram then carries the cipher
 * counter and an AES-CTR body. Outgoing datagrams are queued and flushed on timer ticks, and every
 * period onTimer sends keep-alives or connect requests, counts the unanswered ones and gives up.
 * processDatagram moves the state and emits connected, disconnected and receiveData through call
 * outs that may delete the endpoint.
 */
#include "veskp2p.h"

#include "veskcallout.h"
#include "veskp2paes.h"
#include "vesktimescale.h"

#include <QTimer>
#include <QUdpSocket>

#include <netinet/in.h>
#include <sys/socket.h>

namespace {

const char probeBytes[] = "$^&%";
// Layout of an encrypted Data datagram: the kind byte, the counter in clear, then the ciphertext.
constexpr int encryptedHeader = 1 + AesCtrCipher::counterLength; // kind, counter

} // namespace

VeskP2P::VeskP2P(QObject *parent)
    : QObject(parent)
{ }

// The timer has no parent, so it is deleted here; the socket is only disconnected, not deleted.
VeskP2P::~VeskP2P()
{
    if (m_socket)
        disconnect(m_socket, &QUdpSocket::readyRead, this, &VeskP2P::onReceivePacket);
    if (m_timer) {
        m_timer->stop();
        m_timer->deleteLater();
    }
}

// The socket and ciphers are only stored. The timer is made once and restarted on each call.
void VeskP2P::init(QUdpSocket *socket, AesCtrCipher *encryptor, AesCtrCipher *decryptor)
{
    m_socket = socket;
    m_encryptor = encryptor;
    m_decryptor = decryptor;
    if (m_socket)
        connect(m_socket, &QUdpSocket::readyRead, this, &VeskP2P::onReceivePacket);
    if (!m_timer) {
        // Not a child: it is deleted later, after this endpoint.
        m_timer = new QTimer;
        connect(m_timer, &QTimer::timeout, this, &VeskP2P::onTimer);
    }
    m_timer->start(VeskTimeScale::interval(tickMsec));
}

void VeskP2P::connectTo(const QHostAddress &address, quint16 port, int mode)
{
    m_peerAddress = address;
    m_peerPort = port;
    m_mode = mode;
    m_state = Connecting;
}

// Tells send that callers leave byte 0 of their data free, so a buffer up to maxPayload goes out
// as one datagram without a copy into a new piece.
int VeskP2P::reserveFirstByte()
{
    m_firstByteReserved = true;
    return 1;
}

void VeskP2P::queueControl(unsigned char kind)
{
    m_sendQueue.enqueue(QByteArray(1, char(kind)));
    // Each control datagram counts as unanswered until an Answer or Data resets the count.
    ++m_unanswered;
}

void VeskP2P::queueData(const char *body, int length)
{
    if (m_encryptor) {
        m_scratch.resize(encryptedHeader + length);
        char *out = m_scratch.data();
        out[0] = char(Data);
        // The counter is copied before encrypt, so the datagram carries the value the body was
        // encrypted with; a failed encrypt queues nothing.
        memcpy(out + 1, m_encryptor->counter(), AesCtrCipher::counterLength);
        if (m_encryptor->encrypt(reinterpret_cast<const unsigned char *>(body),
                                 reinterpret_cast<unsigned char *>(out + encryptedHeader), length)
            < 0)
            return;
    } else {
        m_scratch.resize(1 + length);
        m_scratch[0] = char(Data);
        memcpy(m_scratch.data() + 1, body, size_t(length));
    }
    m_sendQueue.enqueue(m_scratch);
    m_scratch.clear();
}

// Each piece starts with a marker byte 1, and queueData puts the Data kind before it. With
// maxPayload M, a message of 2M+5 bytes goes out as pieces of M, M and 5 bytes; an empty message
// still queues one piece holding only the marker.
void VeskP2P::send(QByteArray &data)
{
    if (m_firstByteReserved && data.size() >= 1 && data.size() <= maxPayload) {
        data[0] = 1;
        queueData(data.constData(), data.size());
    } else {
        QByteArray body;
        int offset = 0;
        do {
            const int length = qMin(maxPayload, data.size() - offset);
            body.resize(1 + length);
            body[0] = 1;
            memcpy(body.data() + 1, data.constData() + offset, size_t(length));
            queueData(body.constData(), body.size());
            offset += maxPayload;
        } while (offset < data.size());
    }
    emit sentData();
}

void VeskP2P::writePending()
{
    if (m_state != Closed)
        flush();
}

// Stops at the first write error and leaves that datagram at the head, so the next flush retries
// it in order.
void VeskP2P::flush()
{
    if (!m_socket)
        return;
    while (!m_sendQueue.isEmpty()) {
        if (m_socket->writeDatagram(m_sendQueue.head(), m_peerAddress, m_peerPort) == -1)
            return;
        m_sendQueue.dequeue();
    }
}

// Sends the probe with the given IPv4 TTL or IPv6 hop limit, then restores the socket's previous
// value; if the option cannot be read or set, no probe is sent.
void VeskP2P::sendProbe(int ttl)
{
    if (!m_socket || m_socket->socketDescriptor() == -1)
        return;
    const int fd = int(m_socket->socketDescriptor());
    const bool v6 = m_socket->localAddress().protocol() == QAbstractSocket::IPv6Protocol;
    const int level = v6 ? IPPROTO_IPV6 : IPPROTO_IP;
    const int option = v6 ? IPV6_UNICAST_HOPS : IP_TTL;
    int saved = 0;
    socklen_t length = sizeof(saved);
    if (getsockopt(fd, level, option, &saved, &length) != 0)
        return;
    if (setsockopt(fd, level, option, &ttl, sizeof(ttl)) != 0)
        return;
    m_socket->writeDatagram(probeBytes, 4, m_peerAddress, m_peerPort);
    setsockopt(fd, level, option, &saved, sizeof(saved));
}

// From here on, processDatagram drops datagrams from any other address or port.
bool VeskP2P::emitConnected()
{
    m_peerLocked = true;
    return vesk_callOut(this, [&] { emit connected(); });
}

bool VeskP2P::emitDisconnected()
{
    return vesk_callOut(this, [&] { emit disconnected(); });
}

void VeskP2P::onTimer()
{
    if (m_state == Idle) {
        flush();
        return;
    }
    // The state machine runs once every m_period+1 ticks: with m_period 100 that is every 101st
    // tick, and the queue is flushed on the ticks between.
    if (m_tick < m_period) {
        ++m_tick;
        flush();
        return;
    }
    m_tick = 0;
    switch (m_state) {
    case Connected:
        if (m_unanswered < 8)
            queueControl(Answer);
        else
            m_state = Closing;
        break;
    case Connecting:
        // Mode 1 only repeats Request and gives up at 7 unanswered. Other modes give up at 10, and
        // first spend three periods on probes with TTL 2, 3 and 4 before any Request.
        if (m_mode == 1) {
            if (m_unanswered < 7) {
                queueControl(Request);
            } else {
                m_state = Closed;
                if (!emitDisconnected())
                    return;
            }
        } else if (m_unanswered >= 10) {
            m_state = Closed;
            if (!emitDisconnected())
                return;
        } else if (m_probeCount < 3) {
            ++m_probeCount;
            sendProbe(m_probeCount + 1);
            return;
        } else {
            queueControl(Request);
        }
        break;
    case Closing:
        queueControl(Disconnect);
        m_state = Closed;
        // The disconnect datagram goes out before anyone hears of the end.
        flush();
        if (!emitDisconnected())
            return;
        break;
    case Closed:
        m_sendQueue.clear();
        return;
    }
    flush();
}

void VeskP2P::onReceivePacket()
{
    if (!m_socket)
        return;
    QByteArray datagram;
    while (m_socket->hasPendingDatagrams()) {
        const qint64 size = m_socket->pendingDatagramSize();
        // Each datagram is clamped to 65536 bytes; a negative size gives an empty buffer.
        datagram.resize(int(qBound<qint64>(0, size, 65536)));
        QHostAddress sender;
        quint16 senderPort = 0;
        const qint64 read = m_socket->readDatagram(datagram.data(), datagram.size(), &sender, &senderPort);
        if (read <= 0)
            continue;
        datagram.resize(int(read));
        const VeskLifeWatch watch(this);
        processDatagram(datagram, sender, senderPort);
        if (!watch.isAlive())
            return;
    }
}

void VeskP2P::processDatagram(const QByteArray &datagram, const QHostAddress &sender, quint16 senderPort)
{
    if (datagram.isEmpty())
        return;
    if (m_peerLocked) {
        if (sender != m_peerAddress || senderPort != m_peerPort)
            return;
    } else {
        m_peerAddress = sender;
        m_peerPort = senderPort;
    }
    switch (static_cast<unsigned char>(datagram.at(0))) {
    case Request:
        // A Request while connecting is answered, but connected is emitted only once the peer's
        // Answer confirms.
        if (m_state == Connecting) {
            m_state = Connected;
            m_awaitingConfirmation = true;
            queueControl(Answer);
            m_period = 100;
        }
        break;
    case Answer:
        // An Answer while connecting completes the handshake: it is answered back and flushed
        // before connected is emitted.
        if (m_state == Connecting) {
            m_state = Connected;
            m_unanswered = 0;
            m_period = 100;
            queueControl(Answer);
            m_awaitingConfirmation = false;
            flush();
            if (!emitConnected())
                return;
        } else if (m_state == Connected) {
            m_unanswered = 0;
            if (m_awaitingConfirmation) {
                m_awaitingConfirmation = false;
                if (!emitConnected())
                    return;
            }
        }
        break;
    case Disconnect:
        if (m_state != Closed) {
            m_state = Closed;
            m_period = 50;
            if (!emitDisconnected())
                return;
        }
        break;
    case Data: {
        // Data counts only when Connected. The encrypted path strips the decrypted marker byte;
        // the plain path strips the kind and the marker.
        if (m_state != Connected)
            break;
        QByteArray payload;
        if (m_decryptor) {
            if (datagram.size() < encryptedHeader + 1)
                break;
            const int length = datagram.size() - encryptedHeader;
            QByteArray plain(length, '\0');
            if (m_decryptor->decrypt(reinterpret_cast<const unsigned char *>(datagram.constData() + encryptedHeader),
                                     reinterpret_cast<unsigned char *>(plain.data()), length,
                                     reinterpret_cast<const unsigned char *>(datagram.constData() + 1))
                < 0)
                break;
            payload = plain.mid(1);
        } else {
            if (datagram.size() < 2)
                break;
            payload = datagram.mid(2);
        }
        // Accepted Data also counts as an answer and resets the keep-alive count.
        m_unanswered = 0;
        if (!vesk_callOut(this, [&] { emit receiveData(payload); }))
            return;
        break;
    }
    default:
        break;
    }
}

void VeskP2P::close()
{
    if (m_state == Connecting || m_state == Idle)
        m_state = Closed;
    else if (m_state != Closed)
        m_state = Closing;
    // The timer runs the state machine at once only if m_period is at most 50. With m_period 100,
    // as set on connecting, a Closing session sends Disconnect about 50 ticks later.
    m_tick = 50;
    onTimer();
}
