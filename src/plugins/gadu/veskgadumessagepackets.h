#pragma once

#include "veskgadupacket.h"

#include <QString>

// Seconds since 1970 in UTC, cut to 32 bits: the default sequence number of a message.
quint32 veskGaduClockSequence();

class VeskGaduMessageSendPacket : public VeskGaduPacket
{
public:
    // The sequence number is the key the sender waits on for the acknowledgement; it is
    // fixed here and copies keep it. Without one the clock gives it.
    VeskGaduMessageSendPacket(const VeskGaduUin &recipient, const QString &text);
    VeskGaduMessageSendPacket(const VeskGaduUin &recipient, const QString &text, quint32 sequence);
    VeskGaduMessageSendPacket(const VeskGaduUin &recipient, const QList<VeskGaduUin> &otherRecipients,
                              const QString &text);
    VeskGaduMessageSendPacket(const VeskGaduUin &recipient, const QList<VeskGaduUin> &otherRecipients,
                              const QString &text, quint32 sequence);

    QByteArray payload() const override;

    const VeskGaduUin &recipient() const { return m_recipient; }
    const QList<VeskGaduUin> &otherRecipients() const { return m_otherRecipients; }
    quint32 sequence() const { return m_sequence; }

private:
    VeskGaduUin m_recipient;
    QList<VeskGaduUin> m_otherRecipients;
    QString m_text;
    quint32 m_sequence;
};

// One message per recipient, in list order; each names the others.
QList<VeskGaduMessageSendPacket> conferencePackets(const QList<VeskGaduUin> &recipients, const QString &text);
QList<VeskGaduMessageSendPacket> conferencePackets(const QList<VeskGaduUin> &recipients, const QString &text,
                                                   quint32 sequence);

// A message whose only content is one inline picture.
class VeskGaduMessageSendPicturePacket : public VeskGaduPacket
{
public:
    // Without a sequence number the clock is read when the packet is rendered.
    VeskGaduMessageSendPicturePacket(const VeskGaduUin &recipient, quint32 imageSize, quint32 imageCrc);
    VeskGaduMessageSendPicturePacket(const VeskGaduUin &recipient, quint32 imageSize, quint32 imageCrc,
                                     quint32 sequence);
    QByteArray payload() const override;

private:
    VeskGaduUin m_recipient;
    quint32 m_imageSize;
    quint32 m_imageCrc;
    bool m_fixedSequence;
    quint32 m_sequence;
};

class VeskGaduMessageRequestPicturePacket : public VeskGaduPacket
{
public:
    VeskGaduMessageRequestPicturePacket(const VeskGaduUin &peer, quint32 imageSize, quint32 imageCrc);
    QByteArray payload() const override;

private:
    VeskGaduUin m_peer;
    quint32 m_imageSize;
    quint32 m_imageCrc;
};

class VeskGaduMessageSendRequestedPicturePacket : public VeskGaduPacket
{
public:
    static constexpr int partData = 1900;

    VeskGaduMessageSendRequestedPicturePacket(const QString &fileName, const QByteArray &image, const VeskGaduUin &peer,
                                              quint32 imageSize, quint32 imageCrc);
    QList<QByteArray> payloadParts() const override;
    bool isMultiPart() const override { return true; }

private:
    QString m_fileName;
    QByteArray m_image;
    VeskGaduUin m_peer;
    quint32 m_imageSize;
    quint32 m_imageCrc;
};

class VeskGaduDccRequestIdPacket : public VeskGaduPacket
{
public:
    VeskGaduDccRequestIdPacket();
    QByteArray payload() const override;
};

class VeskGaduDccNewPacket : public VeskGaduPacket
{
public:
    VeskGaduDccNewPacket(quint64 transferId, const QString &filePath, const VeskGaduUin &sender,
                         const VeskGaduUin &recipient);
    QByteArray payload() const override;

private:
    quint64 m_transferId;
    QString m_filePath;
    VeskGaduUin m_sender;
    VeskGaduUin m_recipient;
};

class VeskGaduDccAcceptPacket : public VeskGaduPacket
{
public:
    VeskGaduDccAcceptPacket(quint64 transferId, const VeskGaduUin &peer, quint32 offset);
    QByteArray payload() const override;

private:
    quint64 m_transferId;
    VeskGaduUin m_peer;
    quint32 m_offset;
};

class VeskGaduDccRejectPacket : public VeskGaduPacket
{
public:
    VeskGaduDccRejectPacket(quint64 transferId, const VeskGaduUin &peer);
    QByteArray payload() const override;

private:
    quint64 m_transferId;
    VeskGaduUin m_peer;
};

class VeskGaduDccInfoPacket : public VeskGaduPacket
{
public:
    // This side listens at the address and port.
    VeskGaduDccInfoPacket(quint64 transferId, const VeskGaduUin &peer, const QString &address, int port);
    // Both sides meet at the relay.
    VeskGaduDccInfoPacket(quint64 transferId, const VeskGaduUin &peer, bool sending);
    QByteArray payload() const override;

private:
    quint64 m_transferId;
    VeskGaduUin m_peer;
    QString m_address;
    int m_port = 0;
    bool m_sending = false;
};
