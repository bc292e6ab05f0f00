/*
 * Reassembles frames from a byte stream and decodes each known frame type into a call on the
 * protocol handler. feed() appends bytes and runs a header state machine (type, then length) over
 * m_buffer, cutting complete payloads and passing them to dispatch(). dispatch() checks each
 * payload's minimum size and either calls the handler or hands off to a decoder for transfers,
 * statuses, multilogon lists and messages. Every handler call goes through callOut(), which
 * reports whether the reader was destroyed during the call; a false result travels back to feed(),
 * which then stops without touching members. Userlist replies and image data are collected across
 * frames in member buffers.
 */
#include "veskgadupacketreader.h"

#include "veskgadutext.h"
#include "veskgaduwire_p.h"

#include <QPointer>
#include <QTextCodec>

using namespace VeskGaduWire;

namespace {

// User type given to every contact decoded from incoming frames.
const quint32 contactUserType = 3;
// Fixed sizes of the message header, of a status entry before its description and of a session
// entry before its name; maxImageName bounds a stored image name.
const int receivedMessageHeaderSize = 24;
const int statusEntrySize = 28;
const int sessionEntrySize = 32;
const int maxImageName = 255;

// Reads a uin from the 4 bytes at at; callers must first check that those bytes lie inside the
// payload.
VeskGaduUin contact(const char *at, bool flag = false)
{
    return VeskGaduUin(get32(at), contactUserType, flag);
}

// Text in a fixed field ends at its first zero byte.
QByteArray untilZero(const char *at, int size)
{
    // Without a zero byte the whole field is taken: "ab\0c" with size 4 gives "ab", while a field
    // without a zero gives all size bytes.
    const char *end = static_cast<const char *>(memchr(at, 0, size_t(size)));
    return QByteArray(at, end ? int(end - at) : size);
}

qint32 presenceCode(quint32 word)
{
    // Each status has two accepted words; any word not listed, including zero, counts as not
    // available.
    switch (word) {
    case 0x0002:
    case 0x4004:
        return VeskGaduStatus::Available;
    case 0x0003:
    case 0x4005:
        return VeskGaduStatus::Busy;
    case 0x0014:
    case 0x4016:
        return VeskGaduStatus::Invisible;
    case 0x0017:
    case 0x4018:
        return VeskGaduStatus::FreeForChat;
    case 0x0021:
    case 0x4022:
        return VeskGaduStatus::DoNotDisturb;
    case 0x0006:
        return VeskGaduStatus::Blocked;
    default:
        return VeskGaduStatus::NotAvailable;
    }
}

// Calls the handler when there is one and tells whether the reader survived the call.
template<typename Call> bool callOut(VeskGaduPacketReader *reader, Call call)
{
    // No handler counts as success, so the caller keeps reading.
    VeskGaduProtocolHandler *handler = reader->handler();
    if (!handler)
        return true;
    // The QPointer is taken before the call, so a handler that deletes the reader is noticed
    // afterwards; after a false return no member may be touched.
    const QPointer<VeskGaduPacketReader> alive(reader);
    call(handler);
    return !alive.isNull();
}

} // namespace

// The Windows-1250 codec decodes the 8-bit text fields; if Qt cannot provide it, m_codec is null
// and callers fall back to Latin-1.
VeskGaduPacketReader::VeskGaduPacketReader(VeskGaduProtocolHandler *handler, QObject *parent)
    : QObject(parent)
    , m_handler(handler)
    , m_codec(QTextCodec::codecForName("Windows-1250"))
{ }

VeskGaduPacketReader::~VeskGaduPacketReader() = default;

void VeskGaduPacketReader::setHandler(VeskGaduProtocolHandler *handler)
{
    m_handler = handler;
}

void VeskGaduPacketReader::feed(const QByteArray &bytes)
{
    feed(bytes.constData(), bytes.size());
}

void VeskGaduPacketReader::feed(const char *data, int size)
{
    // After a failure every later byte is ignored.
    if (m_failed || size <= 0)
        return;
    m_buffer.append(data, size);
    // A handler's nested event loop only adds bytes; the running loop below reads them.
    if (m_reading)
        return;
    // m_position is the read offset into m_buffer. The type and length flags keep a half-read
    // header across calls, so a header split over two feeds, such as 3 bytes then 5, still
    // decodes.
    m_reading = true;
    for (;;) {
        const int available = m_buffer.size() - m_position;
        if (!m_typeRead) {
            if (available < 4)
                break;
            m_type = get32(m_buffer.constData() + m_position);
            m_position += 4;
            m_typeRead = true;
            continue;
        }
        if (!m_lengthKnown) {
            if (available < 4)
                break;
            m_length = get32(m_buffer.constData() + m_position);
            m_position += 4;
            m_lengthKnown = true;
            // The bound is checked before any payload byte is awaited, so a huge announced length
            // cannot make the buffer grow; the buffer is dropped and the signal emitted once.
            if (m_length > maxFrameLength) {
                m_failed = true;
                m_reading = false;
                m_buffer = QByteArray();
                m_position = 0;
                emit protocolError();
                return;
            }
            continue;
        }
        if (quint32(available) < m_length)
            break;
        // The payload is copied out and the header state reset before dispatching, because the
        // handler may feed more bytes or delete the reader during the call.
        const QByteArray payload(m_buffer.constData() + m_position, int(m_length));
        m_position += int(m_length);
        const quint32 type = m_type;
        m_typeRead = false;
        m_lengthKnown = false;
        m_type = 0;
        m_length = 0;
        // A false result means the reader is gone; returning at once, without clearing m_reading
        // or compacting, avoids touching freed members.
        if (!dispatch(type, payload))
            return;
    }
    // Consumed bytes are removed only when they make up at least half the buffer. Position 60 of
    // 100 triggers removal and 40 of 100 does not, which keeps removals rare.
    if (m_position > 0 && m_position * 2 >= m_buffer.size()) {
        m_buffer.remove(0, m_position);
        m_position = 0;
    }
    m_reading = false;
}

bool VeskGaduPacketReader::dispatch(quint32 type, const QByteArray &payload)
{
    // With no handler the frame has already been consumed and is simply discarded.
    if (!m_handler)
        return true;
    const char *d = payload.constData();
    const int size = payload.size();
    switch (type) {
    case 0x00:
        return callOut(this, [&](VeskGaduProtocolHandler *h) { h->rawPacketReceived(0, payload); });
    case 0x01:
        // Frames shorter than their fixed fields are skipped, not treated as errors; reading
        // continues with the next frame.
        if (size < 4)
            return true;
        return callOut(this, [&](VeskGaduProtocolHandler *h) { h->welcomeReceived(get32(d)); });
    case 0x05:
        if (size < 12)
            return true;
        return callOut(
            this, [&](VeskGaduProtocolHandler *h) { h->messageAckReceived(contact(d + 4), get32(d), get32(d + 8)); });
    case 0x09:
        return callOut(this, [&](VeskGaduProtocolHandler *h) { h->loginFailed(); });
    case 0x0b:
        return callOut(this, [&](VeskGaduProtocolHandler *h) { h->disconnectingReceived(); });
    case 0x1f:
        return dispatchTransferInfo(payload);
    case 0x20:
        // 283 bytes cover the 8-byte id at 0, the contact at 8, the 255-byte name at 20 and the
        // 8-byte value at 275.
        if (size < 283)
            return true;
        return callOut(this, [&](VeskGaduProtocolHandler *h) {
            const QByteArray name = untilZero(d + 20, 255);
            h->dccOfferReceived(get64(d), contact(d + 8),
                                m_codec ? m_codec->toUnicode(name) : QString::fromLatin1(name), get64(d + 275));
        });
    case 0x21:
        if (size < 16)
            return true;
        return callOut(
            this, [&](VeskGaduProtocolHandler *h) { h->dccAcceptReceived(get64(d + 4), contact(d), get32(d + 12)); });
    case 0x22:
        if (size < 12)
            return true;
        return callOut(this, [&](VeskGaduProtocolHandler *h) { h->dccRejectReceived(get64(d + 4), contact(d)); });
    case 0x23:
        if (size < 12)
            return true;
        return callOut(this, [&](VeskGaduProtocolHandler *h) { h->dccIdReceived(get64(d + 4), get32(d)); });
    case 0x25:
        if (size < 8)
            return true;
        return callOut(this, [&](VeskGaduProtocolHandler *h) { h->dccAbortedReceived(get64(d)); });
    case 0x2c:
        return callOut(this, [&](VeskGaduProtocolHandler *h) { h->xmlActionReceived(payload); });
    case 0x2e:
    case 0x5a:
        return dispatchMessage(type, payload);
    case 0x30: {
        if (size < 1)
            return true;
        // The first byte of each reply frame is a marker, and the rest goes into m_userlistData,
        // which may span many frames.
        if (m_userlistData.size() + (size - 1) > maxUserlistData) {
            // A reply this large is not a contact book: drop what was collected.
            m_userlistData.clear();
            return true;
        }
        m_userlistData.append(d + 1, size - 1);
        // Only a marker of 6 ends the reply and hands the collected bytes to the handler; any
        // other marker waits for more frames.
        if (quint8(d[0]) != 6)
            return true;
        // Copied and cleared before the call, so a reply the handler starts meanwhile begins with
        // an empty buffer.
        const QByteArray data = m_userlistData;
        m_userlistData.clear();
        return callOut(this, [&](VeskGaduProtocolHandler *h) { h->userlistReplyReceived(data); });
    }
    case 0x35:
        return callOut(this, [&](VeskGaduProtocolHandler *h) { h->loginSucceeded(); });
    case 0x36:
    case 0x37:
        return dispatchStatus(payload);
    case 0x44:
        return callOut(this, [&](VeskGaduProtocolHandler *h) { h->userDataReceived(payload); });
    case 0x59:
        if (size < 6)
            return true;
        // A zero 16-bit value is reported as 2 and any other value as 0, for the contact at offset
        // 2.
        return callOut(this,
                       [&](VeskGaduProtocolHandler *h) { h->typingReceived(contact(d + 2), get16(d) == 0 ? 2 : 0); });
    case 0x5b:
        return dispatchMultilogon(payload);
    default:
        return true;
    }
}

bool VeskGaduPacketReader::dispatchTransferInfo(const QByteArray &payload)
{
    // 48 bytes: contact at 0, kind at 4, id at 8 and a 32-byte text field at 16.
    if (payload.size() < 48)
        return true;
    const char *d = payload.constData();
    const quint32 kind = get32(d + 4);
    const quint64 id = get64(d + 8);
    if (kind == 1) {
        // The text holds an address and a port separated by a space. A text without a space is
        // ignored, and the port becomes 0 when it is not a decimal number.
        const QStringList pieces = QString::fromLatin1(untilZero(d + 16, 32)).split(QLatin1Char(' '));
        if (pieces.size() < 2)
            return true;
        bool ok = false;
        const int port = pieces.at(1).toInt(&ok, 10);
        return callOut(this, [&](VeskGaduProtocolHandler *h) {
            h->dccPeerAddressReceived(id, contact(d), pieces.at(0), ok ? port : 0);
        });
    }
    // Kinds other than 1 and 2 are ignored.
    if (kind == 2)
        return callOut(this, [&](VeskGaduProtocolHandler *h) { h->dccRelayRequested(id, contact(d)); });
    return true;
}

bool VeskGaduPacketReader::dispatchStatus(const QByteArray &payload)
{
    const char *d = payload.constData();
    const int size = payload.size();
    int pos = 0;
    // Entries are packed back to back: 28 fixed bytes, then a description whose length sits at
    // offset 24. A length that runs past the payload stops the loop and keeps the entries already
    // delivered. A 61-byte payload with lengths 5 and 0 yields two entries, at 0 and 33.
    while (size - pos >= statusEntrySize) {
        const char *entry = d + pos;
        const quint32 length = get32(entry + 24);
        if (length > quint32(size - pos - statusEntrySize))
            break;
        quint32 word = get32(entry + 4);
        QString description = QString::fromUtf8(untilZero(entry + statusEntrySize, int(length)));
        // Bit 0x0100 is cleared before the lookup, since presenceCode() would map a word such as
        // 0x0102 to not available; when set, a heading is put in front of the description.
        if (word & 0x0100) {
            word &= ~quint32(0x0100);
            description.prepend(veskGaduGraphicStatusHeading());
        }
        // Bit 0x04 of byte 20 becomes the contact's flag.
        const VeskGaduUin who = contact(entry, (quint8(entry[20]) & 0x04) != 0);
        const VeskGaduStatus status(presenceCode(word), description, false, false);
        pos += statusEntrySize + int(length);
        // Each entry is delivered as soon as it is decoded; if the reader dies during the call,
        // the remaining entries are dropped.
        if (!callOut(this, [&](VeskGaduProtocolHandler *h) { h->contactStatusReceived(who, status); }))
            return false;
    }
    return true;
}

bool VeskGaduPacketReader::dispatchMultilogon(const QByteArray &payload)
{
    const char *d = payload.constData();
    const int size = payload.size();
    if (size < 4)
        return true;
    const quint32 count = get32(d);
    QList<VeskGaduSessionInfo> sessions;
    int pos = 4;
    // The announced count holds only as far as the data reaches: a count of 10 with room for 2
    // entries gives a list of 2.
    for (quint32 i = 0; i < count && size - pos >= sessionEntrySize; ++i) {
        const char *entry = d + pos;
        const quint32 nameLength = get32(entry + 28);
        if (nameLength > quint32(size - pos - sessionEntrySize))
            break;
        VeskGaduSessionInfo info;
        // Text is the Latin-1 name, then " ip:" and the four bytes at offset 0 as a dotted
        // address.
        info.text = QString::fromLatin1(entry + sessionEntrySize, int(nameLength)) + QLatin1String(" ip:")
            + QStringLiteral("%1.%2.%3.%4")
                  .arg(quint8(entry[0]))
                  .arg(quint8(entry[1]))
                  .arg(quint8(entry[2]))
                  .arg(quint8(entry[3]));
        info.id = get64(entry + 16);
        sessions.append(info);
        pos += sessionEntrySize + int(nameLength);
    }
    // The handler is called even when no session could be decoded, with an empty list.
    return callOut(this, [&](VeskGaduProtocolHandler *h) { h->multilogonInfoReceived(sessions); });
}

bool VeskGaduPacketReader::appendImageData(const VeskGaduUin &sender, const char *data, int size, quint32 announced)
{
    // Bytes beyond min(announced, maxImageData) are discarded, so the buffer never grows past 1
    // MiB.
    const qint64 cap = qMin<qint64>(announced, maxImageData);
    const qint64 room = cap - m_imageData.size();
    if (room > 0)
        m_imageData.append(data, int(qMin<qint64>(room, size)));
    // The image is delivered once the collected size reaches the announced size; until then the
    // data waits for later frames.
    if (quint32(m_imageData.size()) < announced)
        return true;
    const QString name = QString::fromLatin1(m_imageName);
    const QByteArray image = m_imageData;
    return callOut(this, [&](VeskGaduProtocolHandler *h) { h->imageDataReceived(sender, name, image); });
}

bool VeskGaduPacketReader::dispatchMessage(quint32 type, const QByteArray &payload)
{
    const char *d = payload.constData();
    const int size = payload.size();
    // The 24-byte header holds the sender at 0, the time at 8 and the two text offsets at 16 and
    // 20.
    if (size < receivedMessageHeaderSize)
        return true;
    const VeskGaduUin sender = contact(d);
    const quint32 time = get32(d + 8);
    // Both offsets are kept inside the payload, the plain part after the header.
    const int plainOffset = int(qBound<quint32>(receivedMessageHeaderSize, get32(d + 16), quint32(size)));
    const int attributeOffset = int(qBound<quint32>(quint32(plainOffset), get32(d + 20), quint32(size)));

    // The first text lies between the header and the plain offset and is read as UTF-8 up to a
    // zero byte. The second lies between the two offsets, less one byte, and goes through the
    // codec. With size 40 and offsets 30 and 100, clamping gives 30 and 40: 6 bytes of first text
    // and 9 of second.
    const QString html = QString::fromUtf8(untilZero(d + receivedMessageHeaderSize, plainOffset - receivedMessageHeaderSize));
    QString plain;
    if (attributeOffset - 1 > plainOffset) {
        const QByteArray bytes(d + plainOffset, attributeOffset - 1 - plainOffset);
        plain = m_codec ? m_codec->toUnicode(bytes) : QString::fromLatin1(bytes);
    }

    QList<VeskGaduUin> recipients;
    int pos = attributeOffset;
    bool walking = true;
    // Attribute records follow, each a kind byte and a body; an unknown kind or a short body ends
    // the walk and keeps what was decoded.
    while (walking && pos < size) {
        const quint8 kind = quint8(d[pos]);
        ++pos;
        const int left = size - pos;
        switch (kind) {
        case 0x01: {
            if (left < 4) {
                walking = false;
                break;
            }
            const quint32 count = get32(d + pos);
            // Ensures every recipient fits: with 13 bytes left, (13 - 4) / 4 = 2 allows at most
            // two uins.
            if (count > quint32((left - 4) / 4)) {
                walking = false;
                break;
            }
            pos += 4;
            for (quint32 i = 0; i < count; ++i, pos += 4)
                recipients.append(contact(d + pos));
            break;
        }
        case 0x02: {
            if (left < 2) {
                walking = false;
                break;
            }
            const int length = get16(d + pos);
            if (length > left - 2) {
                walking = false;
                break;
            }
            // Block offsets count from the length field; the image record needs 15 bytes.
            const char *block = d + pos;
            // A block of at least 13 length bytes whose byte at 4 is 0x80 carries an image size at
            // 7 and a checksum at 11.
            if (length >= 13 && quint8(block[4]) == 0x80) {
                const quint32 imageSize = get32(block + 7);
                const quint32 imageCrc = get32(block + 11);
                if (!callOut(this, [&](VeskGaduProtocolHandler *h) {
                        h->imageReferenceReceived(sender, imageSize, imageCrc);
                    }))
                    return false;
            }
            // The block length excludes its own 2-byte length field.
            pos += 2 + length;
            break;
        }
        case 0x04: {
            if (left < 8) {
                walking = false;
                break;
            }
            const quint32 imageSize = get32(d + pos);
            const quint32 imageCrc = get32(d + pos + 4);
            pos += 8;
            if (!callOut(this,
                         [&](VeskGaduProtocolHandler *h) { h->imageRequestReceived(sender, imageSize, imageCrc); }))
                return false;
            break;
        }
        case 0x05:
        case 0x06: {
            if (left < 8) {
                walking = false;
                break;
            }
            const quint32 imageSize = get32(d + pos);
            pos += 8;
            // Kind 0x05 starts a new image: its zero-terminated name, cut to 255 bytes, replaces
            // m_imageName and the collected data is cleared. Kind 0x06 continues the current
            // image. Of the 8 bytes after the kind, only the first 4, the size, are read.
            if (kind == 0x05) {
                const char *nameEnd = static_cast<const char *>(memchr(d + pos, 0, size_t(size - pos)));
                if (!nameEnd) {
                    walking = false;
                    break;
                }
                m_imageName = QByteArray(d + pos, qMin(int(nameEnd - (d + pos)), maxImageName));
                m_imageData.clear();
                pos = int(nameEnd - d) + 1;
            }
            if (!appendImageData(sender, d + pos, size - pos, imageSize))
                return false;
            // Image data takes up the rest of the payload, so the walk ends here.
            pos = size;
            break;
        }
        default:
            walking = false;
            break;
        }
    }

    // The first text wins when it is not empty, and only otherwise is the codec-decoded text used.
    // An empty result produces no call, though image callbacks above may already have run.
    const QString text = veskGaduPlainFromHtml(html.isEmpty() ? plain : html);
    if (text.isEmpty())
        return true;
    // Any recipient list turns this into a conference message, which is not given the frame type.
    if (recipients.isEmpty())
        return callOut(this, [&](VeskGaduProtocolHandler *h) { h->messageReceived(sender, text, time, type); });
    return callOut(this,
                   [&](VeskGaduProtocolHandler *h) { h->conferenceMessageReceived(sender, recipients, text, time); });
}
