/*
 * Renders the outgoing packets for chat messages, inline pictures and direct file transfers into
 * payload bytes. Each class stores its fields at construction and builds bytes only in payload()
 * or payloadParts(). A copy therefore keeps its sequence number, while a picture message without
 * one reads the clock at render time. Text messages carry an HTML form and then a Windows-1250
 * plain form, and the header offsets locate each part. conferencePackets fans one text out into
 * one packet per recipient, each naming the others.
 */
#include "veskgadumessagepackets.h"

#include "veskgadutext.h"
#include "veskgaduwire_p.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHostAddress>
#include <QRandomGenerator>

using namespace VeskGaduWire;

namespace {

// Covers the five 32-bit fields written by putMessageHeader. The offsets count from the payload's
// start, so they include this header.
const int sentMessageHeaderSize = 20;
const quint32 chatClass = 8;
const quint32 pictureClass = 4;
const quint32 fileKind = 4;
const int fileNameField = 255;
const int textField = 32;

void putMessageHeader(QByteArray &out, quint32 recipient, quint32 sequence, int plainOffset, int attributeOffset)
{
    put32(out, recipient);
    put32(out, sequence);
    put32(out, chatClass);
    put32(out, quint32(plainOffset));
    put32(out, quint32(attributeOffset));
}

void putPictureHeader(QByteArray &out, quint32 peer, quint8 option, quint32 size, quint32 crc)
{
    put32(out, peer);
    put32(out, 0);
    put32(out, pictureClass);
    put8(out, 0);
    put8(out, option);
    put32(out, size);
    put32(out, crc);
}

// Writes exactly width bytes: longer text is cut and shorter text is padded with zeros. A text of
// exactly width bytes therefore ends without a zero.
void putPaddedText(QByteArray &out, const QByteArray &text, int width)
{
    const QByteArray cut = text.left(width);
    out.append(cut);
    out.append(QByteArray(width - cut.size(), '\0'));
}

} // namespace

quint32 veskGaduClockSequence()
{
    // The cast to quint32 wraps the seconds count, and two messages created in the same second get
    // the same number.
    return quint32(QDateTime::currentSecsSinceEpoch());
}

VeskGaduMessageSendPacket::VeskGaduMessageSendPacket(const VeskGaduUin &recipient, const QString &text)
    : VeskGaduMessageSendPacket(recipient, QList<VeskGaduUin>(), text, veskGaduClockSequence())
{ }

VeskGaduMessageSendPacket::VeskGaduMessageSendPacket(const VeskGaduUin &recipient, const QString &text,
                                                     quint32 sequence)
    : VeskGaduMessageSendPacket(recipient, QList<VeskGaduUin>(), text, sequence)
{ }

VeskGaduMessageSendPacket::VeskGaduMessageSendPacket(const VeskGaduUin &recipient,
                                                     const QList<VeskGaduUin> &otherRecipients, const QString &text)
    : VeskGaduMessageSendPacket(recipient, otherRecipients, text, veskGaduClockSequence())
{ }

VeskGaduMessageSendPacket::VeskGaduMessageSendPacket(const VeskGaduUin &recipient,
                                                     const QList<VeskGaduUin> &otherRecipients, const QString &text,
                                                     quint32 sequence)
    : VeskGaduPacket(0x2d)
    , m_recipient(recipient)
    , m_otherRecipients(otherRecipients)
    , m_text(text)
    , m_sequence(sequence)
{ }

QByteArray VeskGaduMessageSendPacket::payload() const
{
    const QByteArray html = veskGaduEscapeHtml(m_text).toUtf8();
    const QByteArray plain = veskGaduToWindows1250(m_text);
    // For example, an HTML form of 10 bytes and a plain form of 4 bytes give plainOffset
    // 20+10+1=31 and attributeOffset 31+4+1=36. With no other recipients, 36 is also the payload
    // size.
    const int plainOffset = sentMessageHeaderSize + html.size() + 1;
    const int attributeOffset = plainOffset + plain.size() + 1;
    QByteArray out;
    // Reserves the final size exactly: one marker byte, a 32-bit count and 4 bytes per other
    // recipient follow the two zero-terminated texts.
    out.reserve(attributeOffset + (m_otherRecipients.isEmpty() ? 0 : 5 + 4 * m_otherRecipients.size()));
    putMessageHeader(out, m_recipient.uin, m_sequence, plainOffset, attributeOffset);
    out.append(html);
    put8(out, 0);
    out.append(plain);
    put8(out, 0);
    // The recipient list is the only attribute written, and without other recipients the payload
    // ends at attributeOffset.
    if (!m_otherRecipients.isEmpty()) {
        put8(out, 0x01);
        put32(out, quint32(m_otherRecipients.size()));
        for (const VeskGaduUin &uin : m_otherRecipients)
            put32(out, uin.uin);
    }
    return out;
}

QList<VeskGaduMessageSendPacket> conferencePackets(const QList<VeskGaduUin> &recipients, const QString &text)
{
    QList<VeskGaduMessageSendPacket> packets;
    for (const VeskGaduUin &recipient : recipients) {
        QList<VeskGaduUin> others = recipients;
        // removeAll drops every equal entry, so a uin listed twice is left out of its own list
        // entirely yet still gets two packets.
        others.removeAll(recipient);
        packets.append(VeskGaduMessageSendPacket(recipient, others, text));
    }
    return packets;
}

// Here all packets share the given sequence number, while the other overload reads the clock for
// each packet.
QList<VeskGaduMessageSendPacket> conferencePackets(const QList<VeskGaduUin> &recipients, const QString &text,
                                                   quint32 sequence)
{
    QList<VeskGaduMessageSendPacket> packets;
    for (const VeskGaduUin &recipient : recipients) {
        QList<VeskGaduUin> others = recipients;
        others.removeAll(recipient);
        packets.append(VeskGaduMessageSendPacket(recipient, others, text, sequence));
    }
    return packets;
}

VeskGaduMessageSendPicturePacket::VeskGaduMessageSendPicturePacket(const VeskGaduUin &recipient, quint32 imageSize,
                                                                   quint32 imageCrc)
    : VeskGaduPacket(0x2d)
    , m_recipient(recipient)
    , m_imageSize(imageSize)
    , m_imageCrc(imageCrc)
    , m_fixedSequence(false)
    , m_sequence(0)
{ }

VeskGaduMessageSendPicturePacket::VeskGaduMessageSendPicturePacket(const VeskGaduUin &recipient, quint32 imageSize,
                                                                   quint32 imageCrc, quint32 sequence)
    : VeskGaduPacket(0x2d)
    , m_recipient(recipient)
    , m_imageSize(imageSize)
    , m_imageCrc(imageCrc)
    , m_fixedSequence(true)
    , m_sequence(sequence)
{ }

QByteArray VeskGaduMessageSendPicturePacket::payload() const
{
    // The name is the CRC and then the size, each as eight zero-padded lower-case hex digits. For
    // example, size 0x1A2B and CRC 0xFF give "000000ff00001a2b".
    const QByteArray html = "<img name=\"" + QByteArray::number(m_imageCrc, 16).rightJustified(8, '0')
        + QByteArray::number(m_imageSize, 16).rightJustified(8, '0') + "\">";
    const int plainOffset = sentMessageHeaderSize + html.size() + 1;
    // The plain part is the single byte 0xa0 plus its terminating zero, hence plainOffset + 2.
    const int attributeOffset = plainOffset + 2;
    QByteArray out;
    putMessageHeader(out, m_recipient.uin, m_fixedSequence ? m_sequence : veskGaduClockSequence(), plainOffset,
                     attributeOffset);
    out.append(html);
    put8(out, 0);
    put8(out, 0xa0);
    put8(out, 0);
    put8(out, 0x02);
    // 13 is the length of what follows: the 16-bit zero, three single bytes and the two 32-bit
    // values (2+3+4+4).
    put16(out, 13);
    put16(out, 0);
    put8(out, 0x80);
    put8(out, 0x09);
    put8(out, 0x01);
    put32(out, m_imageSize);
    put32(out, m_imageCrc);
    return out;
}

VeskGaduMessageRequestPicturePacket::VeskGaduMessageRequestPicturePacket(const VeskGaduUin &peer, quint32 imageSize,
                                                                         quint32 imageCrc)
    : VeskGaduPacket(0x0b)
    , m_peer(peer)
    , m_imageSize(imageSize)
    , m_imageCrc(imageCrc)
{ }

QByteArray VeskGaduMessageRequestPicturePacket::payload() const
{
    QByteArray out;
    putPictureHeader(out, m_peer.uin, 0x04, m_imageSize, m_imageCrc);
    return out;
}

VeskGaduMessageSendRequestedPicturePacket::VeskGaduMessageSendRequestedPicturePacket(
    const QString &fileName, const QByteArray &image, const VeskGaduUin &peer, quint32 imageSize, quint32 imageCrc)
    : VeskGaduPacket(0x0b)
    , m_fileName(fileName)
    , m_image(image)
    , m_peer(peer)
    , m_imageSize(imageSize)
    , m_imageCrc(imageCrc)
{ }

QList<QByteArray> VeskGaduMessageSendRequestedPicturePacket::payloadParts() const
{
    QList<QByteArray> parts;
    int used = 0;
    // The do-while gives an empty image one part holding only the header and file name. For
    // example, a 4000-byte image yields parts with 1900, 1900 and 200 data bytes.
    do {
        QByteArray part;
        const bool first = parts.isEmpty();
        // The first part carries option 0x05 and the zero-terminated file name; each later part
        // carries 0x06 and only data.
        putPictureHeader(part, m_peer.uin, first ? 0x05 : 0x06, m_imageSize, m_imageCrc);
        if (first) {
            part.append(veskGaduToWindows1250(m_fileName));
            put8(part, 0);
        }
        const int take = qMin(partData, m_image.size() - used);
        part.append(m_image.constData() + used, take);
        used += take;
        parts.append(part);
    } while (used < m_image.size());
    return parts;
}

VeskGaduDccRequestIdPacket::VeskGaduDccRequestIdPacket()
    : VeskGaduPacket(0x23)
{ }

QByteArray VeskGaduDccRequestIdPacket::payload() const
{
    QByteArray out;
    put32(out, fileKind);
    return out;
}

VeskGaduDccNewPacket::VeskGaduDccNewPacket(quint64 transferId, const QString &filePath, const VeskGaduUin &sender,
                                           const VeskGaduUin &recipient)
    : VeskGaduPacket(0x20)
    , m_transferId(transferId)
    , m_filePath(filePath)
    , m_sender(sender)
    , m_recipient(recipient)
{ }

QByteArray VeskGaduDccNewPacket::payload() const
{
    const QFileInfo file(m_filePath);
    QByteArray out;
    put64(out, m_transferId);
    put32(out, m_sender.uin);
    put32(out, m_recipient.uin);
    put32(out, fileKind);
    // At most 254 bytes, so the field always ends with a zero byte.
    putPaddedText(out, veskGaduToWindows1250(file.fileName()).left(fileNameField - 1), fileNameField);
    // The size is read from the file system at render time and clamped at zero.
    put64(out, quint64(qMax<qint64>(0, file.size())));
    out.append(QByteArray(20, '\0'));
    return out;
}

VeskGaduDccAcceptPacket::VeskGaduDccAcceptPacket(quint64 transferId, const VeskGaduUin &peer, quint32 offset)
    : VeskGaduPacket(0x21)
    , m_transferId(transferId)
    , m_peer(peer)
    , m_offset(offset)
{ }

QByteArray VeskGaduDccAcceptPacket::payload() const
{
    QByteArray out;
    // Unlike the new-transfer packet, this packet puts the peer before the transfer id.
    put32(out, m_peer.uin);
    put64(out, m_transferId);
    put32(out, m_offset);
    put32(out, 0);
    return out;
}

VeskGaduDccRejectPacket::VeskGaduDccRejectPacket(quint64 transferId, const VeskGaduUin &peer)
    : VeskGaduPacket(0x22)
    , m_transferId(transferId)
    , m_peer(peer)
{ }

QByteArray VeskGaduDccRejectPacket::payload() const
{
    QByteArray out;
    put32(out, m_peer.uin);
    put64(out, m_transferId);
    put32(out, 2);
    return out;
}

VeskGaduDccInfoPacket::VeskGaduDccInfoPacket(quint64 transferId, const VeskGaduUin &peer, const QString &address,
                                             int port)
    : VeskGaduPacket(0x1f)
    , m_transferId(transferId)
    , m_peer(peer)
    , m_address(address)
    , m_port(port)
{ }

VeskGaduDccInfoPacket::VeskGaduDccInfoPacket(quint64 transferId, const VeskGaduUin &peer, bool sending)
    : VeskGaduPacket(0x1f)
    , m_transferId(transferId)
    , m_peer(peer)
    , m_sending(sending)
{ }

QByteArray VeskGaduDccInfoPacket::payload() const
{
    // An empty address selects the relay form. The info field becomes "GG<id>CH" plus a suffix
    // chosen by direction, and the check stays empty, so it goes out as 32 zero bytes.
    const bool direct = !m_address.isEmpty();
    QByteArray info;
    QByteArray check;
    if (direct) {
        info = m_address.toLatin1() + ' ' + QByteArray::number(m_port);
        // toIPv4Address gives 0 for text that is not an IPv4 address.
        const quint32 address = QHostAddress(m_address).toIPv4Address();
        const quint32 r = QRandomGenerator::global()->generate();
        // The check is random times port plus address, wrapped to 32 bits and printed as signed
        // decimal. For example, r=3, port 1550 and address 0 give "4650".
        const qint32 value = qint32(r * quint32(m_port) + address);
        check = QByteArray::number(value);
    } else {
        info = "GG" + QByteArray::number(qint64(m_transferId)) + "CH" + (m_sending ? "9358" : "6962");
    }
    QByteArray out;
    put32(out, m_peer.uin);
    // Type 1 marks the direct form and 2 the relay form.
    put32(out, direct ? 1 : 2);
    put64(out, m_transferId);
    putPaddedText(out, info, textField);
    putPaddedText(out, check, textField);
    return out;
}
