/*
 * Declares the outgoing packet classes. Each subclass fixes its frame type in its constructor and
 * overrides payload() when it carries data, and wireBytes() in the base turns the result into
 * frames. Ping and empty-list packets carry only their type. The last-part notify packet reuses
 * the first-part payload through a protected constructor that takes the type.
 */
#pragma once

#include "veskgadutypes.h"

#include <QByteArray>
#include <QList>

// The base of every outgoing packet: a value object that renders itself into frames of
// type (4), length (4) and payload. It never touches a socket.
class VeskGaduPacket
{
public:
    explicit VeskGaduPacket(quint32 type);
    virtual ~VeskGaduPacket();

    virtual QByteArray payload() const;
    // For packets that go out as several frames of the same type.
    virtual QList<QByteArray> payloadParts() const;
    // Only when this returns true does wireBytes() use payloadParts() instead of payload(); none
    // of the classes declared here overrides it.
    virtual bool isMultiPart() const;

    QByteArray wireBytes() const;
    quint32 type() const { return m_type; }

protected:
    // Copy and assignment are protected, so code outside the hierarchy cannot copy a packet
    // through a VeskGaduPacket reference.
    VeskGaduPacket(const VeskGaduPacket &) = default;
    VeskGaduPacket &operator=(const VeskGaduPacket &) = default;

private:
    // Frame type, fixed at construction and written in front of every frame.
    quint32 m_type;
};

// One frame: type, payload length, payload.
QByteArray veskGaduFrame(quint32 type, const QByteArray &payload);

class VeskGaduLoginPacket : public VeskGaduPacket
{
public:
    VeskGaduLoginPacket(quint32 uin, const QByteArray &password, quint32 seed, const VeskGaduStatus &status,
                        int maximumImageSize, bool linkCensure);
    QByteArray payload() const override;

private:
    quint32 m_uin;
    // SHA-1 of password and seed, padded with zeros to 64 bytes.
    QByteArray m_hash;
    VeskGaduStatus m_status;
    // Low byte of the requested maximum image size.
    quint8 m_maximumImageSize;
    bool m_linkCensure;
};

class VeskGaduStatusSetPacket : public VeskGaduPacket
{
public:
    VeskGaduStatusSetPacket(qint32 code, const QString &description, bool privateStatus, bool linkCensure);
    QByteArray payload() const override;

private:
    VeskGaduStatus m_status;
    bool m_linkCensure;
};

class VeskGaduPingPacket : public VeskGaduPacket
{
public:
    VeskGaduPingPacket();
};

class VeskGaduNotifyAddPacket : public VeskGaduPacket
{
public:
    explicit VeskGaduNotifyAddPacket(const VeskGaduUin &uin);
    QByteArray payload() const override;

private:
    VeskGaduUin m_uin;
};

class VeskGaduNotifyRemovePacket : public VeskGaduPacket
{
public:
    explicit VeskGaduNotifyRemovePacket(const VeskGaduUin &uin);
    QByteArray payload() const override;

private:
    VeskGaduUin m_uin;
};

class VeskGaduNotifyListFirstPacket : public VeskGaduPacket
{
public:
    explicit VeskGaduNotifyListFirstPacket(const QList<VeskGaduUin> &uins);
    QByteArray payload() const override;

protected:
    // Lets the last-part packet reuse this payload under its own frame type.
    VeskGaduNotifyListFirstPacket(quint32 type, const QList<VeskGaduUin> &uins);

private:
    QList<VeskGaduUin> m_uins;
};

class VeskGaduNotifyListLastPacket : public VeskGaduNotifyListFirstPacket
{
public:
    explicit VeskGaduNotifyListLastPacket(const QList<VeskGaduUin> &uins);
};

class VeskGaduNotifyListEmptyPacket : public VeskGaduPacket
{
public:
    VeskGaduNotifyListEmptyPacket();
};

// The frames that announce the whole notify list: batches of 400 from the list's end.
QByteArray notifyListBytes(const QList<VeskGaduUin> &uins);

class VeskGaduUserlistRequestPacket : public VeskGaduPacket
{
public:
    // Kind is taken as a plain int, so a value outside these three reaches payload() and produces
    // an empty body.
    enum Kind { Get = 0, Put = 1, PutMore = 2 };
    VeskGaduUserlistRequestPacket(int kind, const QByteArray &data);
    QByteArray payload() const override;

private:
    int m_kind;
    QByteArray m_data;
};

class VeskGaduTypingNotifyPacket : public VeskGaduPacket
{
public:
    VeskGaduTypingNotifyPacket(const VeskGaduUin &peer, int typingValue);
    QByteArray payload() const override;

private:
    VeskGaduUin m_peer;
    // Raw value from the caller; payload() sends only whether it is zero.
    int m_typingValue;
};

class MultiLogonDisconnectPacket : public VeskGaduPacket
{
public:
    explicit MultiLogonDisconnectPacket(quint64 sessionId);
    QByteArray payload() const override;

private:
    quint64 m_sessionId;
};
