/*
 * Builds the byte form of each outgoing packet type. Each class keeps the values it needs and
 * renders them in payload(), and the base's wireBytes() wraps that payload in an 8-byte header of
 * type and length through veskGaduFrame(). Local helpers add length-prefixed UTF-8 descriptions
 * and 5-byte contact entries on top of the put8/put16/put32/put64 writers. notifyListBytes()
 * splits a contact list over several frames. The login packet hashes the password with the
 * server's seed when it is constructed and keeps only the hash.
 */
#include "veskgadupacket.h"

#include "veskgaduwire_p.h"

#include <openssl/sha.h>

using namespace VeskGaduWire;

namespace {

const char clientString[] = "Gadu-Gadu Client build 10.1.1.11119";
// Largest number of entries in one notify-list frame; notifyListBytes() starts a new frame after
// this many.
const int notifyBatch = 400;

quint32 linkCensureWord(bool linkCensure)
{
    // With censoring on the word is zero; otherwise only the 0x00800000 bit is set.
    return linkCensure ? 0 : 0x00800000;
}

void putDescription(QByteArray &out, const QString &description)
{
    // The length prefix counts UTF-8 bytes, not characters: a description "é" is written with
    // length 2.
    const QByteArray utf8 = description.toUtf8();
    put32(out, quint32(utf8.size()));
    out.append(utf8);
}

void putEntry(QByteArray &out, const VeskGaduUin &uin)
{
    // Five bytes per contact: its uin, then only the low 8 bits of its user type, so a type of
    // 0x103 is written as 0x03.
    put32(out, uin.uin);
    put8(out, quint8(uin.userType & 0xff));
}

} // namespace

VeskGaduPacket::VeskGaduPacket(quint32 type)
    : m_type(type)
{ }

VeskGaduPacket::~VeskGaduPacket() = default;

// Default for packets with no body, such as ping and the empty notify list, whose frame is just
// the 8-byte header.
QByteArray VeskGaduPacket::payload() const
{
    return QByteArray();
}

QList<QByteArray> VeskGaduPacket::payloadParts() const
{
    return QList<QByteArray>();
}

bool VeskGaduPacket::isMultiPart() const
{
    return false;
}

// A multi-part packet gives one frame per part, all of the same type, concatenated; an empty parts
// list yields an empty array, not even a header.
QByteArray VeskGaduPacket::wireBytes() const
{
    if (!isMultiPart())
        return veskGaduFrame(m_type, payload());
    QByteArray out;
    const QList<QByteArray> parts = payloadParts();
    for (const QByteArray &part : parts)
        out.append(veskGaduFrame(m_type, part));
    return out;
}

QByteArray veskGaduFrame(quint32 type, const QByteArray &payload)
{
    QByteArray out;
    // The payload length is written as an unsigned 32-bit count right after the type, so the
    // receiver knows how many bytes follow the 8-byte header.
    out.reserve(8 + payload.size());
    put32(out, type);
    put32(out, quint32(payload.size()));
    out.append(payload);
    return out;
}

// maximumImageSize keeps only its low byte: 300 becomes 44.
VeskGaduLoginPacket::VeskGaduLoginPacket(quint32 uin, const QByteArray &password, quint32 seed,
                                         const VeskGaduStatus &status, int maximumImageSize, bool linkCensure)
    : VeskGaduPacket(0x31)
    , m_uin(uin)
    , m_status(status)
    , m_maximumImageSize(quint8(maximumImageSize & 0xff))
    , m_linkCensure(linkCensure)
{
    // The hash input is the password bytes followed by the seed as put32 writes it. m_hash is 64
    // bytes; SHA-1 fills the first 20 and the rest stay zero, so payload() always sends 64 bytes.
    QByteArray input = password;
    put32(input, seed);
    m_hash = QByteArray(64, '\0');
    SHA1(reinterpret_cast<const unsigned char *>(input.constData()), size_t(input.size()),
         reinterpret_cast<unsigned char *>(m_hash.data()));
}

QByteArray VeskGaduLoginPacket::payload() const
{
    // Fields follow in this exact order and width; changing one shifts every later field. The
    // client string goes out with a 32-bit length and no terminating zero, and the description
    // ends the payload.
    QByteArray out;
    put32(out, m_uin);
    out.append("pl", 2);
    put8(out, 0x02);
    out.append(m_hash);
    put32(out, m_status.statusWord());
    put32(out, linkCensureWord(m_linkCensure));
    put32(out, 0x00006237);
    put32(out, 0);
    put16(out, 0);
    put32(out, 0);
    put16(out, 0);
    put8(out, m_maximumImageSize);
    put8(out, 0x64);
    put32(out, quint32(sizeof(clientString) - 1));
    out.append(clientString, int(sizeof(clientString) - 1));
    putDescription(out, m_status.description);
    return out;
}

// The status is built with the private flag as given and the last flag cleared; only its
// statusWord() and description are sent.
VeskGaduStatusSetPacket::VeskGaduStatusSetPacket(qint32 code, const QString &description, bool privateStatus,
                                                 bool linkCensure)
    : VeskGaduPacket(0x38)
    , m_status(code, description, privateStatus, false)
    , m_linkCensure(linkCensure)
{ }

QByteArray VeskGaduStatusSetPacket::payload() const
{
    QByteArray out;
    put32(out, m_status.statusWord());
    put32(out, linkCensureWord(m_linkCensure));
    putDescription(out, m_status.description);
    return out;
}

VeskGaduPingPacket::VeskGaduPingPacket()
    : VeskGaduPacket(0x08)
{ }

VeskGaduNotifyAddPacket::VeskGaduNotifyAddPacket(const VeskGaduUin &uin)
    : VeskGaduPacket(0x0d)
    , m_uin(uin)
{ }

QByteArray VeskGaduNotifyAddPacket::payload() const
{
    QByteArray out;
    putEntry(out, m_uin);
    return out;
}

VeskGaduNotifyRemovePacket::VeskGaduNotifyRemovePacket(const VeskGaduUin &uin)
    : VeskGaduPacket(0x0e)
    , m_uin(uin)
{ }

QByteArray VeskGaduNotifyRemovePacket::payload() const
{
    QByteArray out;
    putEntry(out, m_uin);
    return out;
}

VeskGaduNotifyListFirstPacket::VeskGaduNotifyListFirstPacket(const QList<VeskGaduUin> &uins)
    : VeskGaduNotifyListFirstPacket(0x0f, uins)
{ }

VeskGaduNotifyListFirstPacket::VeskGaduNotifyListFirstPacket(quint32 type, const QList<VeskGaduUin> &uins)
    : VeskGaduPacket(type)
    , m_uins(uins)
{ }

QByteArray VeskGaduNotifyListFirstPacket::payload() const
{
    QByteArray out;
    // Each entry is 5 bytes (see putEntry), so a full batch of 400 contacts makes a 2000-byte
    // payload.
    out.reserve(m_uins.size() * 5);
    for (const VeskGaduUin &uin : m_uins)
        putEntry(out, uin);
    return out;
}

// Same payload as the first-part packet; only the frame type differs.
VeskGaduNotifyListLastPacket::VeskGaduNotifyListLastPacket(const QList<VeskGaduUin> &uins)
    : VeskGaduNotifyListFirstPacket(0x10, uins)
{ }

VeskGaduNotifyListEmptyPacket::VeskGaduNotifyListEmptyPacket()
    : VeskGaduPacket(0x12)
{ }

QByteArray notifyListBytes(const QList<VeskGaduUin> &uins)
{
    // An empty list still sends one frame, the empty-list packet with no payload, rather than a
    // list frame with zero entries.
    if (uins.isEmpty())
        return VeskGaduNotifyListEmptyPacket().wireBytes();
    QByteArray out;
    QList<VeskGaduUin> batch;
    // Walks from the end; a full batch is flushed only while entries remain. With 900 contacts,
    // batches flush at i = 500 and i = 100 as first-part frames, and the last 100 go out as the
    // last-part frame.
    for (int i = uins.size() - 1; i >= 0; --i) {
        batch.append(uins.at(i));
        if (batch.size() == notifyBatch && i > 0) {
            out.append(VeskGaduNotifyListFirstPacket(batch).wireBytes());
            batch.clear();
        }
    }
    // The final batch always goes out as the last-part frame, even when it holds exactly 400
    // entries.
    out.append(VeskGaduNotifyListLastPacket(batch).wireBytes());
    return out;
}

VeskGaduUserlistRequestPacket::VeskGaduUserlistRequestPacket(int kind, const QByteArray &data)
    : VeskGaduPacket(0x2f)
    , m_kind(kind)
    , m_data(data)
{ }

QByteArray VeskGaduUserlistRequestPacket::payload() const
{
    QByteArray out;
    // Each kind begins with a one-byte code. Get sends nothing more, while Put and PutMore append
    // m_data unchanged. Any other kind value gives an empty payload.
    switch (m_kind) {
    case Get:
        put8(out, 0x02);
        break;
    case Put:
        put8(out, 0x00);
        out.append(m_data);
        break;
    case PutMore:
        put8(out, 0x01);
        out.append(m_data);
        break;
    default:
        break;
    }
    return out;
}

VeskGaduTypingNotifyPacket::VeskGaduTypingNotifyPacket(const VeskGaduUin &peer, int typingValue)
    : VeskGaduPacket(0x59)
    , m_peer(peer)
    , m_typingValue(typingValue)
{ }

QByteArray VeskGaduTypingNotifyPacket::payload() const
{
    QByteArray out;
    // A typing value of 0 is sent as 1 and any other value as 0, followed by the peer's uin.
    put16(out, m_typingValue == 0 ? 1 : 0);
    put32(out, m_peer.uin);
    return out;
}

MultiLogonDisconnectPacket::MultiLogonDisconnectPacket(quint64 sessionId)
    : VeskGaduPacket(0x62)
    , m_sessionId(sessionId)
{ }

QByteArray MultiLogonDisconnectPacket::payload() const
{
    QByteArray out;
    // The session id is the whole payload, written by put64.
    put64(out, m_sessionId);
    return out;
}
