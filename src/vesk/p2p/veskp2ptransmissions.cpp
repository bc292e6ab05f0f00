/*
 * Wraps a connected channel in a transmission that authorizes, carries and counts the client's
 * packets. init() builds a VeskP2PAuthorization around the cipher pair, giving it this object as
 * its VeskP2PSender, whose sendPacket writes to the channel, and wires the channel's signals. The
 * TCP variant cuts its byte stream into frames with an 8-byte header and matches bytesWritten
 * counts to whole written packets. The UDP variant hands the endpoint's payloads straight to the
 * authorization. Byte counts and the closing statistic reach the connection record only while its
 * handle still resolves.
 */
#include "veskp2ptransmissions.h"

#include "veskcallout.h"
#include "veskp2p.h"
#include "veskp2pauthorization.h"
#include "veskp2pstatistics.h"

#include <QTcpSocket>
#include <QtEndian>

namespace {

// Once the record is gone the handle no longer resolves, and nothing is counted.
void countBytes(const VeskP2PSingleConnectionInfo::Handle &info, qint64 bytes)
{
    if (VeskP2PSingleConnectionInfo *record = info.get())
        record->bytesTransferred += bytes;
}

// Without a record the authorization gets an empty number and id.
VeskP2PAuthorization *makeAuthorization(VeskP2PSender *sender, VeskP2PSingleConnectionInfo *info,
                                        AesCtrCipher *decryptor, AesCtrCipher *encryptor)
{
    return new VeskP2PAuthorization(sender, info ? info->authNumber : QString(), info ? info->authId : QString(),
                                    decryptor, encryptor);
}

} // namespace

// ---- TCP ----

VeskP2PTcpTransmission::VeskP2PTcpTransmission(QObject *parent)
    : VeskP2PTransmission(parent)
{ }

VeskP2PTcpTransmission::~VeskP2PTcpTransmission()
{
    delete m_authorization;
    if (m_socket) {
        // Signals are cut before deletion so the socket's teardown cannot call back into this
        // object.
        m_socket->disconnect(this);
        delete m_socket;
    }
}

void VeskP2PTcpTransmission::init(QObject *channel, AesCtrCipher *decryptor, AesCtrCipher *encryptor,
                                  VeskP2PSingleConnectionInfo *info)
{
    // The handle is refreshed on every call, but the channel and authorization are set up only by
    // the first call.
    m_info = info ? info->handle() : VeskP2PSingleConnectionInfo::Handle();
    if (m_authorization)
        return;
    // A channel that is not a QTcpSocket still gets an authorization but no socket wiring; data
    // then reaches it only through readStream.
    m_socket = qobject_cast<QTcpSocket *>(channel);
    m_authorization = makeAuthorization(this, info, decryptor, encryptor);
    if (m_socket) {
        connect(m_socket, &QTcpSocket::readyRead, this, &VeskP2PTcpTransmission::receiveDataSlot);
        connect(m_socket, &QTcpSocket::bytesWritten, this, &VeskP2PTcpTransmission::sentDataSlot);
        connect(m_socket, &QTcpSocket::disconnected, this, &VeskP2PTcpTransmission::disconnectedSlot);
    }
    connect(m_authorization, &VeskP2PAuthorization::authenticated, this, &VeskP2PTcpTransmission::authenticated);
    // Only a side whose record lacks connectRequested asks for authorization.
    if (info && !info->connectRequested)
        m_authorization->requestAuthorization();
}

void VeskP2PTcpTransmission::send(QByteArray &packet)
{
    if (!m_authorization)
        return;
    // Counted at the size the client hands in, before the packet reaches the authorization.
    countBytes(m_info, packet.size());
    m_authorization->sendPacket(packet);
}

void VeskP2PTcpTransmission::sendClose()
{
    if (m_authorization)
        m_authorization->sendClose();
}

int VeskP2PTcpTransmission::headerSize() const
{
    // 8 before init, the same size as the frame header readStream reads.
    return m_authorization ? m_authorization->headerSize() : 8;
}

void VeskP2PTcpTransmission::fail()
{
    // deleteLater follows only when vesk_callOut returns true after the signal.
    if (!vesk_callOut(this, [&] { emit connectionFailed(); }))
        return;
    deleteLater();
}

QList<QByteArray> VeskP2PTcpTransmission::takePendingPackets()
{
    if (!m_authorization)
        return {};
    // The authorization's receiveData is forwarded only from the first call on, which also
    // collects what it already has pending.
    if (!m_receiving) {
        m_receiving = true;
        connect(m_authorization, &VeskP2PAuthorization::receiveData, this, &VeskP2PTcpTransmission::receivePacket);
    }
    return m_authorization->takePendingPackets();
}

void VeskP2PTcpTransmission::sendPacket(QByteArray &packet)
{
    if (!m_socket)
        return;
    // Each write's size is queued so sentDataSlot can map the socket's bytesWritten counts onto
    // whole packets.
    m_writtenSizes.enqueue(packet.size());
    m_socket->write(packet);
}

void VeskP2PTcpTransmission::closeChannel()
{
    if (m_socket)
        m_socket->close();
}

void VeskP2PTcpTransmission::receiveDataSlot()
{
    if (m_socket)
        readStream(m_socket);
}

void VeskP2PTcpTransmission::readStream(QIODevice *device)
{
    if (!m_authorization || m_streamBroken)
        return;
    // Loops so that one readyRead can deliver several frames.
    for (;;) {
        // A frame is a little-endian type and body length, 4 bytes each, then the body.
        // m_pendingLength stays -1 while a header is awaited and keeps a header already read
        // across calls: with a header for 20 bytes and 10 bytes of body available, the header is
        // consumed, 20 is stored, and the body is read on a later readyRead once all 20 bytes are
        // there.
        if (m_pendingLength == -1) {
            if (device->bytesAvailable() < 8)
                return;
            char header[8];
            if (device->read(header, 8) != 8)
                return;
            m_pendingType = qFromLittleEndian<quint32>(header);
            const quint32 length = qFromLittleEndian<quint32>(header + 4);
            // Lengths up to maxBodyLength (1048576) pass; a length of 0 gives an empty body.
            if (length > quint32(maxBodyLength)) {
                // Nothing after it can be framed again.
                m_streamBroken = true;
                closeChannel();
                return;
            }
            m_pendingLength = int(length);
        }
        if (device->bytesAvailable() < m_pendingLength)
            return;
        QByteArray body = device->read(m_pendingLength);
        m_pendingLength = -1;
        const quint32 type = m_pendingType;
        // Reading stops when vesk_callOut returns false; the remaining bytes stay in the device.
        if (!vesk_callOut(this, [&] { m_authorization->processPacket(type, body); }))
            return;
    }
}

void VeskP2PTcpTransmission::sentDataSlot(qint64 written)
{
    // Packets written before the peer was authorized are taken off as well, so that
    // every later sentData() belongs to the client's own packet.
    while (written > 0 && !m_writtenSizes.isEmpty()) {
        // Written counts may split or span packets: with sizes 100 and 50 queued and 120 bytes
        // written, the first packet is finished and dequeued, while the second drops to 30 and
        // waits for the next call.
        qint64 &head = m_writtenSizes.head();
        const qint64 covered = qMin(head, written);
        head -= covered;
        written -= covered;
        if (head > 0)
            return;
        m_writtenSizes.dequeue();
        // One sentData per finished packet, and only after authentication.
        if (m_connected && !vesk_callOut(this, [&] { emit sentData(); }))
            return;
    }
}

void VeskP2PTcpTransmission::receivePacket(QByteArray &data)
{
    countBytes(m_info, data.size());
    emit receiveData(data);
}

void VeskP2PTcpTransmission::authenticated()
{
    m_connected = true;
    emit connected(this);
}

void VeskP2PTcpTransmission::disconnectedSlot()
{
    // The closing statistic is reported only while the record still exists.
    if (VeskP2PSingleConnectionInfo *record = m_info.get())
        VeskP2PStatistics::getInstance()->report(VeskP2PStatistics::TransmissionClosed, record);
    emit disconnected();
}

// ---- UDP ----

VeskP2PUdpTransmission::VeskP2PUdpTransmission(QObject *parent)
    : VeskP2PTransmission(parent)
{ }

VeskP2PUdpTransmission::~VeskP2PUdpTransmission()
{
    delete m_authorization;
    if (m_endpoint) {
        m_endpoint->disconnect(this);
        delete m_endpoint;
    }
}

void VeskP2PUdpTransmission::init(QObject *channel, AesCtrCipher *decryptor, AesCtrCipher *encryptor,
                                  VeskP2PSingleConnectionInfo *info)
{
    m_info = info ? info->handle() : VeskP2PSingleConnectionInfo::Handle();
    if (m_authorization)
        return;
    // Unlike TCP, the authorization's receiveData is forwarded from the start.
    m_authorization = makeAuthorization(this, info, decryptor, encryptor);
    m_endpoint = qobject_cast<VeskP2P *>(channel);
    if (m_endpoint) {
        connect(m_endpoint, &VeskP2P::receiveData, this, &VeskP2PUdpTransmission::receiveDataSlot);
        connect(m_endpoint, &VeskP2P::sentData, this, &VeskP2PUdpTransmission::sentDataSlot);
        connect(m_endpoint, &VeskP2P::disconnected, this, &VeskP2PUdpTransmission::disconnectedSlot);
    }
    connect(m_authorization, &VeskP2PAuthorization::receiveData, this, &VeskP2PUdpTransmission::receivePacket);
    connect(m_authorization, &VeskP2PAuthorization::authenticated, this, &VeskP2PUdpTransmission::authenticated);
    if (info && !info->connectRequested)
        m_authorization->requestAuthorization();
}

void VeskP2PUdpTransmission::send(QByteArray &packet)
{
    if (!m_authorization)
        return;
    countBytes(m_info, packet.size());
    m_authorization->sendPacket(packet);
}

void VeskP2PUdpTransmission::sendClose()
{
    if (m_authorization)
        m_authorization->sendClose();
}

int VeskP2PUdpTransmission::headerSize() const
{
    return m_authorization ? m_authorization->headerSize() : 8;
}

void VeskP2PUdpTransmission::fail()
{
    if (!vesk_callOut(this, [&] { emit connectionFailed(); }))
        return;
    deleteLater();
}

QList<QByteArray> VeskP2PUdpTransmission::takePendingPackets()
{
    return m_authorization ? m_authorization->takePendingPackets() : QList<QByteArray>();
}

void VeskP2PUdpTransmission::sendPacket(QByteArray &packet)
{
    if (m_endpoint)
        m_endpoint->send(packet);
}

void VeskP2PUdpTransmission::closeChannel()
{
    if (m_endpoint)
        m_endpoint->close();
}

void VeskP2PUdpTransmission::receiveDataSlot(QByteArray &payload)
{
    // Each endpoint payload goes whole to the authorization, with no framing here; init creates
    // the authorization before wiring this slot.
    m_authorization->processData(payload);
}

void VeskP2PUdpTransmission::sentDataSlot()
{
    // Each sentData from the endpoint yields one after authentication, with no size accounting.
    if (m_connected)
        emit sentData();
}

void VeskP2PUdpTransmission::receivePacket(QByteArray &data)
{
    countBytes(m_info, data.size());
    emit receiveData(data);
}

void VeskP2PUdpTransmission::authenticated()
{
    m_connected = true;
    emit connected(this);
}

void VeskP2PUdpTransmission::disconnectedSlot()
{
    if (VeskP2PSingleConnectionInfo *record = m_info.get())
        VeskP2PStatistics::getInstance()->report(VeskP2PStatistics::TransmissionClosed, record);
    emit disconnected();
}
