// The P2P channels on hostile bytes. Byte 0 chooses the layer: 0 datagrams into an
// endpoint (byte 1: its state and cipher), 1 segments into the reliable transfer, 2 a
// byte stream into the TCP transmission's packet reader. The rest is cut into pieces
// of the length each piece's first byte gives.
#include "veskconstrange.h"
#include "veskfuzz.h"
#include "veskp2p.h"
#include "veskp2paes.h"
#include "veskp2psingleconnectioninfo.h"
#include "veskp2ptransmissions.h"
#include "veskreliabletransfer.h"

#include <QBuffer>
#include <QHostAddress>

#include <cstddef>
#include <cstdint>

namespace {

// A fixed key and counter start for the AES-CTR decryptor, so that an input which crashes replays
// the same way; the 16 key bytes match the key length passed to the cipher.
const unsigned char key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const unsigned char iv[11] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

// Splits the input into pieces, each led by a length byte that is clamped to what remains, so the
// last piece may be short or empty. Example: 03 a b c 05 d gives the pieces "abc" and "d", because
// the second length, 5, is cut to the 1 byte left.
QList<QByteArray> pieces(const uint8_t *data, size_t size)
{
    QList<QByteArray> out;
    size_t pos = 0;
    while (pos < size) {
        const size_t length = qMin<size_t>(data[pos], size - pos - 1);
        out << QByteArray(reinterpret_cast<const char *>(data + pos + 1), int(length));
        pos += 1 + length;
    }
    return out;
}

void endpoint(const uint8_t *data, size_t size)
{
    if (size < 1)
        return;
    // Each bit of the setup byte turns on one step: 1 connects, 2 sends a one-byte datagram first,
    // 4 sets the decryptor, 8 closes, and 16 sends the datagrams from a second port.
    const int setup = data[0];
    AesCtrCipher decryptor(key, 16, iv);
    VeskP2P p2p;
    p2p.init(nullptr, nullptr, (setup & 4) ? &decryptor : nullptr);
    const QHostAddress peer(QHostAddress::LocalHost);
    if (setup & 1)
        p2p.connectTo(peer, 4000, 1);
    if (setup & 2)
        p2p.processDatagram(QByteArray(1, 2), peer, 4000); // connected
    if (setup & 8)
        p2p.close();
    for (const QByteArray &datagram : vesk_constRange(pieces(data + 1, size - 1))) {
        // The timer runs after every datagram, so whatever state a datagram leaves is also passed
        // through the timer path.
        p2p.processDatagram(datagram, peer, (setup & 16) ? 4001 : 4000);
        p2p.onTimer();
    }
}

void reliable(const uint8_t *data, size_t size)
{
    VeskReliableTransfer transfer;
    transfer.connected2();
    // Queues 5000 bytes before the first segment, so that every segment arrives while outgoing
    // data is still pending.
    QByteArray outgoing(5000, 'o');
    transfer.send(outgoing);
    for (QByteArray segment : vesk_constRange(pieces(data, size))) {
        transfer.receiveData2(segment);
        transfer.onTimer2();
    }
}

void tcpReader(const uint8_t *data, size_t size)
{
    VeskP2PSingleConnectionInfo info;
    info.authNumber = QStringLiteral("1234");
    info.authId = QStringLiteral("bob");
    info.connectRequested = true;
    VeskP2PTcpTransmission transmission;
    transmission.init(nullptr, nullptr, nullptr, &info);
    transmission.takePendingPackets();
    QByteArray stream;
    QBuffer buffer(&stream);
    buffer.open(QIODevice::ReadWrite);
    for (const QByteArray &piece : vesk_constRange(pieces(data, size))) {
        // Each piece is appended at the end while the read position stays where the reader left
        // it. Unread bytes therefore stay in place, and a frame split across pieces is joined.
        const qint64 at = buffer.pos();
        buffer.seek(stream.size());
        buffer.write(piece);
        buffer.seek(at);
        transmission.readStream(&buffer);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vesk_fuzzInit();
    if (size < 1)
        return 0;
    // Byte 0 modulo 3 picks the layer. Example: 4 gives 1, which is the reliable transfer.
    switch (data[0] % 3) {
    case 0:
        endpoint(data + 1, size - 1);
        break;
    case 1:
        reliable(data + 1, size - 1);
        break;
    default:
        tcpReader(data + 1, size - 1);
        break;
    }
    return 0;
}
