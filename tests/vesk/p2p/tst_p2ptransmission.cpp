/*
 * Tests the TCP and UDP transmissions, which run a handshake from the record's authNumber, authId
 * and connectRequested, then carry packets. Each packet passed to send starts with 8 spare header
 * bytes, and the receiver gets only the body. The le32 and packet helpers build little-endian
 * type/length frames for a hand-written peer. TcpPair supplies a connected loopback socket pair,
 * and UdpPair links two loopback datagram endpoints, plain or reliable. The cases cover the
 * handshake with and without a cipher, packets held before a listener exists, byte counting,
 * frames arriving in pieces, oversized bodies, deletion on fail() and a repeated init.
 */
#include "veskloopbacktcppair.h"
#include "veskp2p.h"
#include "veskp2paes.h"
#include "veskp2ptransmissions.h"
#include "veskreliabletransfer.h"
#include "vesktest.h"
#include "vesktimescale.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QtEndian>

#include <memory>

namespace {

// Writes the value as 4 little-endian bytes; for example, 240 becomes F0 00 00 00.
QByteArray le32(quint32 value)
{
    QByteArray out(4, '\0');
    qToLittleEndian(value, out.data());
    return out;
}

// A frame is type, then body length, then body; packet(2, le32(4321)) is 12 bytes: type 2, length
// 4, then 4321.
QByteArray packet(quint32 type, const QByteArray &body)
{
    return le32(type) + le32(quint32(body.size())) + body;
}

// Both sides share the same auth number and id, so only connectRequested decides which side waits.
void fillRecord(VeskP2PSingleConnectionInfo &info, bool connectRequested)
{
    info.authNumber = QStringLiteral("4321");
    info.authId = QStringLiteral("alice");
    info.connectRequested = connectRequested;
}

// Collects every receiveData payload in arrival order so that a test can compare it with packets
// taken from the pending list.
struct Listener
{
    explicit Listener(VeskP2PTransmission *t)
    {
        QObject::connect(t, &VeskP2PTransmission::receiveData, [this](QByteArray &p) { received << p; });
    }
    QList<QByteArray> received;
};

using TcpPair = VeskLoopbackTcpPair;

// Port 0 lets the system pick a free port on each socket, and each endpoint is then pointed at the
// other socket's port.
struct UdpPair
{
    explicit UdpPair(bool reliable)
    {
        socketA.bind(QHostAddress::LocalHost, 0);
        socketB.bind(QHostAddress::LocalHost, 0);
        // VeskReliableTransfer is stored through the VeskP2P pointer, so one pair type serves both
        // rows of udpPairs.
        a = reliable ? new VeskReliableTransfer : new VeskP2P;
        b = reliable ? new VeskReliableTransfer : new VeskP2P;
        a->init(&socketA, nullptr, nullptr);
        b->init(&socketB, nullptr, nullptr);
        a->connectTo(QHostAddress::LocalHost, socketB.localPort(), 1);
        b->connectTo(QHostAddress::LocalHost, socketA.localPort(), 1);
    }
    QUdpSocket socketA, socketB;
    VeskP2P *a;
    VeskP2P *b;
};

} // namespace

class TestP2PTransmission : public QObject
{
    Q_OBJECT

private slots:
    // Runs all cases with intervals derived through VeskTimeScale scaled by 0.02.
    void initTestCase() { VeskTimeScale::setFactor(0.02); }
    void tcpPair_data();
    void tcpPair();
    void udpPairs_data();
    void udpPairs();
    void tcpReaderPieces();
    void oversizedTcpBodyCloses();
    void failDeletes();
    void secondInitCreatesNothing();
};

void TestP2PTransmission::tcpPair_data()
{
    QTest::addColumn<bool>("ciphered");
    QTest::newRow("plain") << false;
    QTest::newRow("encrypted") << true;
}

void TestP2PTransmission::tcpPair()
{
    QFETCH(bool, ciphered);
    const unsigned char key[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};
    const unsigned char iv[11] = {1, 1, 2, 3, 5, 8, 13, 21, 34, 55, 89};
    // Four ciphers with one key and IV: A's encryptor feeds B's decryptor and the reverse, so each
    // counter pair stays in step.
    AesCtrCipher encA(key, 16, iv), decA(key, 16, iv), encB(key, 16, iv), decB(key, 16, iv);
    TcpPair pair;
    QVERIFY(pair.accepted);
    VeskP2PSingleConnectionInfo infoA, infoB;
    fillRecord(infoA, false);
    fillRecord(infoB, true);
    VeskP2PTcpTransmission a, b;
    QSignalSpy aUp(&a, &VeskP2PTransmission::connected), bUp(&b, &VeskP2PTransmission::connected);
    // The side that asked to connect waits: B alone sends nothing.
    b.init(pair.accepted, ciphered ? &decB : nullptr, ciphered ? &encB : nullptr, &infoB);
    // B has connectRequested set, so it sends nothing until A's handshake arrives; 100 ms of
    // silence checks this.
    QVERIFY(!pair.client->waitForReadyRead(100));
    a.init(pair.client, ciphered ? &decA : nullptr, ciphered ? &encA : nullptr, &infoA);
    QTRY_COMPARE(aUp.count(), 1);
    QTRY_COMPARE(bUp.count(), 1);
    QCOMPARE(aUp.first().first().value<VeskP2PTransmission *>(), &a);
    // The header size of 8 matches the 8 zero bytes put in front of every packet passed to send.
    QCOMPARE(a.headerSize(), 8);

    // Held until the client takes them, then emitted at once.
    QByteArray early = QByteArray(8, '\0') + "early";
    a.send(early);
    // The spy is made after send, so a count of 1 shows that sentData is emitted later from the
    // event loop, not inside send.
    QSignalSpy aSent(&a, &VeskP2PTransmission::sentData);
    QTRY_COMPARE(aSent.count(), 1);
    // Whether it was still held or came after the take, it arrives exactly once.
    Listener listener(&b);
    QList<QByteArray> held = b.takePendingPackets();
    // A packet that arrives before any listener is held for takePendingPackets, so the held list
    // and the received list together must contain "early" exactly once.
    QTRY_COMPARE(held + listener.received, QList<QByteArray>() << QByteArray("early"));
    listener.received.clear();
    const qint64 before = infoA.bytesTransferred;
    QByteArray big = QByteArray(8, '\0') + QByteArray(1000, 'p');
    a.send(big);
    QTRY_COMPARE(listener.received.size(), 1);
    QCOMPARE(listener.received.first(), QByteArray(1000, 'p'));
    QTRY_COMPARE(aSent.count(), 2);
    QVERIFY(a.takePendingPackets().isEmpty());
    Listener back(&a);
    QByteArray answer = QByteArray(8, '\0') + QByteArray(1000, 'q');
    b.send(answer);
    QTRY_COMPARE(back.received.size(), 1);
    // 2008 is the two 1000-byte bodies plus one 8-byte header, all counted on A's record.
    QCOMPARE(infoA.bytesTransferred - before, 2008);

    // The close packet makes the peer close; both ends see the channel go.
    QSignalSpy aDown(&a, &VeskP2PTransmission::disconnected), bDown(&b, &VeskP2PTransmission::disconnected);
    a.sendClose();
    QTRY_COMPARE(bDown.count(), 1);
    QTRY_COMPARE(aDown.count(), 1);
}

void TestP2PTransmission::udpPairs_data()
{
    QTest::addColumn<bool>("reliable");
    QTest::newRow("plain endpoint") << false;
    QTest::newRow("reliable transfer") << true;
}

void TestP2PTransmission::udpPairs()
{
    QFETCH(bool, reliable);
    UdpPair pair(reliable);
    QSignalSpy aLink(pair.a, &VeskP2P::connected), bLink(pair.b, &VeskP2P::connected);
    // Both datagram endpoints must report connected before transmissions are put on top of them;
    // the wait allows up to 10 s.
    QTRY_COMPARE_WITH_TIMEOUT(aLink.count() + bLink.count(), 2, 10000);
    VeskP2PSingleConnectionInfo infoA, infoB;
    fillRecord(infoA, false);
    fillRecord(infoB, true);
    auto a = std::make_unique<VeskP2PUdpTransmission>();
    auto b = std::make_unique<VeskP2PUdpTransmission>();
    QSignalSpy aUp(a.get(), &VeskP2PTransmission::connected), bUp(b.get(), &VeskP2PTransmission::connected);
    b->init(pair.b, nullptr, nullptr, &infoB);
    a->init(pair.a, nullptr, nullptr, &infoA);
    QTRY_COMPARE_WITH_TIMEOUT(aUp.count(), 1, 10000);
    QTRY_COMPARE(bUp.count(), 1);

    QByteArray first = QByteArray(8, '\0') + "one";
    // A 3000-byte body after a short one checks that both arrive whole and in order.
    QByteArray second = QByteArray(8, '\0') + QByteArray(3000, 't');
    a->send(first);
    a->send(second);
    Listener listener(b.get());
    const QList<QByteArray> held = b->takePendingPackets();
    QTRY_COMPARE_WITH_TIMEOUT(held + listener.received,
                              QList<QByteArray>() << QByteArray("one") << QByteArray(3000, 't'), 10000);
    listener.received.clear();
    QByteArray third = QByteArray(8, '\0') + "three";
    a->send(third);
    QTRY_COMPARE_WITH_TIMEOUT(listener.received, QList<QByteArray>() << QByteArray("three"), 10000);

    QSignalSpy bDown(b.get(), &VeskP2PTransmission::disconnected);
    a->sendClose();
    // The peer's endpoint closes and tells us after its closing period.
    QTRY_COMPARE_WITH_TIMEOUT(bDown.count(), 1, 20000);
}

void TestP2PTransmission::tcpReaderPieces()
{
    // This side asks; a hand-written peer answers in pieces.
    VeskP2PSingleConnectionInfo asking;
    fillRecord(asking, false);
    TcpPair pair2;
    VeskP2PTcpTransmission u;
    QSignalSpy uUp(&u, &VeskP2PTransmission::connected);
    u.init(pair2.accepted, nullptr, nullptr, &asking);
    // The 36 bytes are the handshake u sends as soon as it is initialised; they are discarded so
    // that only the answer matters.
    QTRY_COMPARE(pair2.client->bytesAvailable(), qint64(36));
    pair2.client->readAll();
    // The answer's header alone stays pending; its 4-byte body completes it.
    const QByteArray answer = packet(2, le32(4321));
    pair2.client->write(answer.left(8));
    pair2.client->flush();
    QTest::qWait(50);
    QCOMPARE(uUp.count(), 0);
    // The rest of the answer arrives together with two type-240 frames, one holding "x" and one
    // empty; the empty one must still yield an empty packet.
    pair2.client->write(answer.mid(8) + packet(240, "x") + packet(240, QByteArray()));
    QTRY_COMPARE(uUp.count(), 1);
    QList<QByteArray> held;
    // Packets may come out across several reads, so the taken packets accumulate until both are
    // there.
    QTRY_VERIFY((held += u.takePendingPackets()).size() == 2);
    QCOMPARE(held, QList<QByteArray>() << QByteArray("x") << QByteArray());
}

void TestP2PTransmission::oversizedTcpBodyCloses()
{
    TcpPair pair;
    QVERIFY(pair.accepted);
    VeskP2PSingleConnectionInfo info;
    fillRecord(info, true);
    VeskP2PTcpTransmission t;
    QSignalSpy down(&t, &VeskP2PTransmission::disconnected);
    t.init(pair.accepted, nullptr, nullptr, &info);
    QSignalSpy peerGone(pair.client, &QTcpSocket::disconnected);
    // Only a header is sent, declaring a 1048577-byte (2^20 + 1) body; the transmission
    // disconnects and closes the socket without waiting for the body.
    pair.client->write(le32(240) + le32(1048577));
    QTRY_COMPARE(down.count(), 1);
    QTRY_COMPARE(peerGone.count(), 1);
}

void TestP2PTransmission::failDeletes()
{
    // QPointer turns null once the object is destroyed, which shows the deferred self-deletion
    // after fail(); connectionFailed is counted at once, so it is emitted synchronously.
    QPointer<VeskP2PTransmission> tcp = new VeskP2PTcpTransmission;
    QPointer<VeskP2PTransmission> udp = new VeskP2PUdpTransmission;
    QSignalSpy tcpFailed(tcp.data(), &VeskP2PTransmission::connectionFailed);
    QSignalSpy udpFailed(udp.data(), &VeskP2PTransmission::connectionFailed);
    tcp->fail();
    udp->fail();
    QCOMPARE(tcpFailed.count(), 1);
    QCOMPARE(udpFailed.count(), 1);
    QTRY_VERIFY(tcp.isNull());
    QTRY_VERIFY(udp.isNull());
}

void TestP2PTransmission::secondInitCreatesNothing()
{
    TcpPair pair;
    QVERIFY(pair.accepted);
    auto info = std::make_unique<VeskP2PSingleConnectionInfo>();
    fillRecord(*info, false);
    VeskP2PTcpTransmission t;
    t.init(pair.accepted, nullptr, nullptr, info.get());
    // A second init on the same socket must not send another handshake: the client still has only
    // 36 bytes after 50 ms.
    t.init(pair.accepted, nullptr, nullptr, info.get());
    QTRY_COMPARE(pair.client->bytesAvailable(), qint64(36));
    QTest::qWait(50);
    QCOMPARE(pair.client->bytesAvailable(), qint64(36));
    // With the record gone the transmission counts nothing and still works.
    info.reset();
    QByteArray data = QByteArray(8, '\0') + "after";
    t.send(data);
    QTRY_COMPARE(pair.client->bytesAvailable(), qint64(36 + 13));
}

VESK_TEST_MAIN(TestP2PTransmission)
#include "tst_p2ptransmission.moc"
