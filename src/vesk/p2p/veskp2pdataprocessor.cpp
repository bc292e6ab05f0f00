/*
 * Splits a byte stream into packets, each an 8-byte little-endian header (type, then body length)
 * followed by a body, however the bytes are chunked. Partial headers and bodies are kept across
 * calls, and processPacket is emitted once for each finished packet.
 */
#include "veskp2pdataprocessor.h"

#include <QPointer>
#include <QtEndian>

#include <cstring>

VeskP2PDataProcessor::VeskP2PDataProcessor(QObject *parent)
    : QObject(parent)
{ }

VeskP2PDataProcessor::~VeskP2PDataProcessor() = default;

void VeskP2PDataProcessor::resetPacket()
{
    m_headerReceived = 0;
    m_bodyReceived = 0;
    m_bodyLength = 0;
    m_type = 0;
}

void VeskP2PDataProcessor::processData(QByteArray &bytes)
{
    processData(bytes.constData(), bytes.size());
}

void VeskP2PDataProcessor::processData(const char *data, int size)
{
    // A receiver may delete this processor (its transmission closes): stop then.
    const QPointer<VeskP2PDataProcessor> alive(this);
    int pos = 0;
    while (pos < size && !m_broken) {
        if (m_headerReceived < 8) {
            const int take = qMin(8 - m_headerReceived, size - pos);
            memcpy(m_header + m_headerReceived, data + pos, size_t(take));
            m_headerReceived += take;
            pos += take;
            if (m_headerReceived < 8)
                return;
            m_type = qFromLittleEndian<quint32>(m_header);
            const quint32 length = qFromLittleEndian<quint32>(m_header + 4);
            // A length above maxLength breaks the stream for good: m_broken stops all later input
            // and protocolError is emitted once.
            if (length > maxLength) {
                m_broken = true;
                m_body = QByteArray();
                emit protocolError();
                return;
            }
            m_bodyLength = int(length);
            m_bodyReceived = 0;
            m_body = QByteArray(m_bodyLength, Qt::Uninitialized);
        }
        // A zero-length body takes nothing, and its packet is emitted right away.
        const int take = qMin(m_bodyLength - m_bodyReceived, size - pos);
        if (take > 0) {
            memcpy(m_body.data() + m_bodyReceived, data + pos, size_t(take));
            m_bodyReceived += take;
            pos += take;
        }
        if (m_bodyReceived < m_bodyLength)
            return;
        // The body is moved out and the state reset before the emit, so a receiver that feeds in
        // more data starts on a fresh packet.
        QByteArray body;
        body.swap(m_body);
        const uint type = m_type;
        resetPacket();
        emit processPacket(type, body);
        if (!alive)
            return;
    }
}
