/*
 * Runs the packet layer above a VeskP2PDataProcessor: each packet is an 8-byte little-endian
 * header of type and body length, followed by the body. requestAuthorization sends the attempt
 * number with a SHA-1 digest. The peer's handleRequest checks the number and digest and replies
 * with an Answer, and a matching Answer marks this end authenticated too. Data and Close packets
 * are acted on only after authentication. Received payloads are held until takePendingPackets is
 * called, and after that they are emitted directly through receiveData.
 */
#include "veskp2pauthorization.h"

#include "veskp2paes.h"
#include "veskp2pdataprocessor.h"
#include "veskp2psender.h"
#include "veskp2psha1.h"

#include <QPointer>
#include <QtEndian>

namespace {

const int requestBodySize = 28;
const int answerBodySize = 4;

// Builds the 8-byte header: the type in bytes 0-3 and the body length in bytes 4-7, both
// little-endian.
QByteArray header(quint32 type, quint32 length)
{
    QByteArray out(8, Qt::Uninitialized);
    qToLittleEndian(type, out.data());
    qToLittleEndian(length, out.data() + 4);
    return out;
}

QByteArray le32(qint32 value)
{
    QByteArray out(4, Qt::Uninitialized);
    qToLittleEndian(value, out.data());
    return out;
}

} // namespace

QByteArray veskP2PAuthorizationDigest(qint32 number, const QString &id, const QString &numberText)
{
    // The number is written as eight upper-case hex digits of its unsigned value; for example, 255
    // gives 000000FF and -1 gives FFFFFFFF.
    const QByteArray text =
        (QStringLiteral("%1").arg(quint32(number), 8, 16, QLatin1Char('0')).toUpper() + id + numberText).toLatin1();
    SHA1 sha;
    sha.input(reinterpret_cast<const unsigned char *>(text.constData()), unsigned(text.size()));
    unsigned words[5];
    // On failure the empty array cannot equal the 20-byte digest taken from a request body.
    if (!sha.result(words))
        return QByteArray();
    QByteArray digest(20, Qt::Uninitialized);
    for (int i = 0; i < 5; ++i)
        qToLittleEndian(quint32(words[i]), digest.data() + 4 * i);
    return digest;
}

QString veskP2PMainIdSuffix()
{
    return QStringLiteral("@vesk.example");
}

VeskP2PAuthorization::VeskP2PAuthorization(VeskP2PSender *sender, const QString &ownNumber, const QString &id,
                                           AesCtrCipher *decryptor, AesCtrCipher *encryptor)
    : m_sender(sender)
    , m_ownNumber(ownNumber)
    , m_id(id)
    , m_processor(new VeskP2PDataProcessor(this))
    , m_decryptor(decryptor)
    , m_encryptor(encryptor)
{
    connect(m_processor, &VeskP2PDataProcessor::processPacket, this, &VeskP2PAuthorization::processPacket);
    connect(m_processor, &VeskP2PDataProcessor::protocolError, this, &VeskP2PAuthorization::streamBroken);
}

VeskP2PAuthorization::~VeskP2PAuthorization() = default;

qint32 VeskP2PAuthorization::ownNumberValue() const
{
    return m_ownNumber.toInt(); // 0 when it is no decimal number
}

void VeskP2PAuthorization::requestAuthorization()
{
    const qint32 number = ownNumberValue();
    // The 28-byte request body is le32(1), then le32(number), then the 20-byte digest. The size
    // check drops the packet when the digest came back empty.
    QByteArray packet = header(Request, requestBodySize) + le32(1) + le32(number)
        + veskP2PAuthorizationDigest(number, m_id, m_ownNumber);
    if (packet.size() != 8 + requestBodySize)
        return;
    m_sender->sendPacket(packet);
}

void VeskP2PAuthorization::sendPacket(QByteArray &packet)
{
    if (packet.size() < headerSize())
        return;
    const int payloadLength = packet.size() - headerSize();
    // Without an encryptor the reserved header bytes are overwritten in place, and the caller's
    // buffer itself is sent.
    if (!m_encryptor) {
        qToLittleEndian(quint32(Data), packet.data());
        qToLittleEndian(quint32(payloadLength), packet.data() + 4);
        m_sender->sendPacket(packet);
        return;
    }
    // The encrypted body is the 5 counter bytes, copied before encrypt advances them, followed by
    // the ciphertext. A 100-byte payload gives length 105 and moves the counter on by 7 blocks.
    QByteArray encrypted = header(Data, quint32(payloadLength + AesCtrCipher::counterLength));
    encrypted.append(reinterpret_cast<const char *>(m_encryptor->counter()), AesCtrCipher::counterLength);
    encrypted.resize(encrypted.size() + payloadLength);
    const auto *in = reinterpret_cast<const unsigned char *>(packet.constData() + headerSize());
    auto *out = reinterpret_cast<unsigned char *>(encrypted.data() + headerSize() + AesCtrCipher::counterLength);
    // If the cipher fails, nothing is sent and the packet is lost without notice.
    if (m_encryptor->encrypt(in, out, payloadLength) != 1)
        return;
    m_sender->sendPacket(encrypted);
}

void VeskP2PAuthorization::sendClose()
{
    QByteArray packet = header(Close, 0);
    m_sender->sendPacket(packet);
}

QList<QByteArray> VeskP2PAuthorization::takePendingPackets()
{
    // From here on, payloads are emitted as they arrive; the held list is handed to the caller and
    // emptied.
    m_holding = false;
    QList<QByteArray> held;
    held.swap(m_held);
    m_heldBytes = 0;
    return held;
}

void VeskP2PAuthorization::processData(QByteArray &bytes)
{
    m_processor->processData(bytes);
}

void VeskP2PAuthorization::processPacket(unsigned int type, QByteArray &body)
{
    switch (type) {
    case Request:
        if (body.size() == requestBodySize)
            handleRequest(body);
        break;
    case Answer:
        // The Answer must carry this end's own number; any other value is ignored.
        if (body.size() == answerBodySize && qFromLittleEndian<qint32>(body.constData()) == ownNumberValue()) {
            m_authenticated = true;
            emit authenticated();
        }
        break;
    case Data:
        if (m_authenticated)
            handleData(body);
        break;
    case Close:
        if (m_authenticated)
            m_sender->closeChannel();
        break;
    default:
        break;
    }
}

void VeskP2PAuthorization::handleRequest(const QByteArray &body)
{
    // Both ends hold the same attempt number: a request for another number is no peer of
    // this attempt, whatever its digest.
    const qint32 number = qFromLittleEndian<qint32>(body.constData() + 4);
    if (number != ownNumberValue())
        return;
    const QString numberText = QString::number(number);
    const QByteArray digest = body.mid(8, 20);
    // A digest over the bare id or over the id with the main-network suffix is accepted, so both
    // forms of the id match.
    if (digest != veskP2PAuthorizationDigest(number, m_id, numberText)
        && digest != veskP2PAuthorizationDigest(number, m_id + veskP2PMainIdSuffix(), numberText))
        return;
    m_authenticated = true;
    QByteArray answer = header(Answer, answerBodySize) + le32(ownNumberValue());
    // sendPacket can lead to this object being deleted, so authenticated is emitted only while it
    // still exists.
    const QPointer<VeskP2PAuthorization> alive(this);
    m_sender->sendPacket(answer);
    if (alive)
        emit authenticated();
}

void VeskP2PAuthorization::handleData(const QByteArray &body)
{
    QByteArray payload;
    if (m_decryptor) {
        // Bodies shorter than the counter are dropped; the counter prefix tells decrypt where this
        // message's keystream starts.
        if (body.size() < AesCtrCipher::counterLength)
            return;
        const int length = body.size() - AesCtrCipher::counterLength;
        payload = QByteArray(length, Qt::Uninitialized);
        const auto *counter = reinterpret_cast<const unsigned char *>(body.constData());
        if (m_decryptor->decrypt(counter + AesCtrCipher::counterLength,
                                 reinterpret_cast<unsigned char *>(payload.data()), length, counter)
            != 1)
            return;
    } else {
        payload = body;
    }
    if (!m_holding) {
        emit receiveData(payload);
        return;
    }
    // While holding, at most 1024 packets or 4 MiB are kept; packets beyond either limit are
    // dropped with a warning.
    if (m_held.size() >= maxHeldPackets || m_heldBytes + payload.size() > maxHeldBytes) {
        qWarning("P2P: the client has not taken its data yet; a packet of %d bytes is dropped", int(payload.size()));
        return;
    }
    m_heldBytes += payload.size();
    m_held.append(payload);
}

void VeskP2PAuthorization::streamBroken()
{
    // m_closeAsked keeps a repeated protocol error from closing the channel a second time.
    if (m_closeAsked)
        return;
    m_closeAsked = true;
    m_sender->closeChannel();
}
