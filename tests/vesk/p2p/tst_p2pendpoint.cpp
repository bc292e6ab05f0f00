/*
 * Drives VeskP2P endpoints over loopback UDP and checks the handshake, how sent data is split into
 * datagrams, the cipher framing, closing, probes with rising TTL, the give-up and keep-alive
 * limits, and which senders are heeded. Tests pair two endpoints against each other, or one
 * endpoint against a Raw socket that writes datagrams by hand. Time advances only through
 * Side::ticks, which calls onTimer a chosen number of times; action and connectedAction give the
 * tick counts between state actions. Several tests tick once to send what an endpoint holds in
 * pendingDatagrams. Incoming datagrams are read by the event loop, which is why each send is
 * followed by a QTRY_ wait.
 */
#include "veskp2p.h"
#include "veskp2paes.h"
#include "vesktest.h"
#include "vesktimescale.h"

#include <QUdpSocket>

#include <netinet/in.h>
#include <sys/socket.h>

#include <memory>

namespace {

// Every cipher in these tests is built from this same 16-byte key and 11-byte IV, so a decrypting
// side matches the encrypting side.
const unsigned char key[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
const unsigned char iv[11] = {0xa0, 0xa1, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa};

// One endpoint on its own loopback socket. The timer is slowed so far that only the
// test's own onTimer() calls count ticks.
struct Side
{
    // Binds to an ephemeral loopback port (port 0) before init, so the endpoint starts with a
    // bound socket. A nullptr cipher leaves that direction without one. The callers keep the
    // ciphers alive for as long as the Side exists.
    explicit Side(AesCtrCipher *encryptor = nullptr, AesCtrCipher *decryptor = nullptr)
    {
        socket.bind(QHostAddress::LocalHost, 0);
        endpoint = std::make_unique<VeskP2P>();
        endpoint->init(&socket, encryptor, decryptor);
        // The lambda captures this, so a Side must stay where it was built. received keeps each
        // payload emitted by receiveData, in arrival order.
        QObject::connect(endpoint.get(), &VeskP2P::receiveData, [this](QByteArray &p) { received << p; });
    }
    // Each call to onTimer is one tick; a test passes action or connectedAction multiples to reach
    // a chosen state step.
    void ticks(int count)
    {
        for (int i = 0; i < count; ++i)
            endpoint->onTimer();
    }

    QUdpSocket socket;
    std::unique_ptr<VeskP2P> endpoint;
    QList<QByteArray> received;
};

// A bare UDP socket that speaks the datagrams by hand.
struct Raw
{
    Raw() { socket.bind(QHostAddress::LocalHost, 0); }
    void sendTo(const Side &side, const QByteArray &datagram)
    {
        // Aims at the port the Side's socket was bound to.
        socket.writeDatagram(datagram, QHostAddress::LocalHost, side.socket.localPort());
    }
    QByteArray next()
    {
        if (!socket.hasPendingDatagrams() && !socket.waitForReadyRead(2000))
            return QByteArray("<none>");
        // The buffer is sized to the pending datagram, so exactly one datagram is read whole.
        QByteArray datagram(int(socket.pendingDatagramSize()), '\0');
        socket.readDatagram(datagram.data(), datagram.size());
        return datagram;
    }
    QUdpSocket socket;
};

const int action = 51; // ticks from one state action to the next while connecting (period 50)
// Tick count from one keep-alive action to the next once connected, as used in keepAliveLimit.
const int connectedAction = 101;

} // namespace

class TestP2PEndpoint : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { VeskTimeScale::setFactor(10000); }
    void handshake_data();
    void handshake();
    void answerFirstConnectsAtOnce();
    void splitsAndDelivers();
    void reservedFirstByte();
    void encryptedDatagrams();
    void dataWhileConnectingMovesPeer();
    void closeWhileConnecting();
    void closeWhileConnected();
    void probesCarryRisingTtl();
    void giveUpLimits_data();
    void giveUpLimits();
    void keepAliveLimit();
    void lockedToPeerAfterHandshake();
    void shortDataDropped();
};

void TestP2PEndpoint::handshake_data()
{
    // false: only A's request goes out before B answers; true: B also sends its own request, which
    // crosses A's.
    QTest::addColumn<bool>("crossing");
    QTest::newRow("one side first") << false;
    QTest::newRow("crossing requests") << true;
}

void TestP2PEndpoint::handshake()
{
    QFETCH(bool, crossing);
    Side a, b;
    QSignalSpy aUp(a.endpoint.get(), &VeskP2P::connected);
    QSignalSpy bUp(b.endpoint.get(), &VeskP2P::connected);
    a.endpoint->connectTo(QHostAddress::LocalHost, b.socket.localPort(), 1);
    b.endpoint->connectTo(QHostAddress::LocalHost, a.socket.localPort(), 1);
    // After 51 ticks A has taken its first connecting action and sent its request to B.
    a.ticks(action); // A's request
    if (crossing)
        b.ticks(action); // B's request crosses it
    QTRY_COMPARE(b.endpoint->state(), int(VeskP2P::Connected));
    if (crossing)
        QTRY_COMPARE(a.endpoint->state(), int(VeskP2P::Connected));
    // Whoever heard only a request waits for an answer before it calls itself connected.
    QCOMPARE(bUp.count(), 0);
    // B's single tick sends its queued answer. Hearing that answer is what lets A emit connected.
    b.ticks(1); // flushes B's answer
    if (crossing) {
        QCOMPARE(aUp.count(), 0);
        a.ticks(1);
    }
    QTRY_COMPARE(aUp.count(), 1);
    // A echoes the answer it received, and that echo lets B emit connected; when the requests
    // crossed, A's tick above already sent it.
    if (!crossing)
        a.ticks(1);
    QTRY_COMPARE(bUp.count(), 1);
    QCOMPARE(aUp.count(), 1);
}

void TestP2PEndpoint::answerFirstConnectsAtOnce()
{
    // Receiving an answer (the one-byte datagram 2) while connecting connects at once, with no
    // tick, and the endpoint sends that answer back to the peer.
    Side a;
    Raw peer;
    QSignalSpy up(a.endpoint.get(), &VeskP2P::connected);
    a.endpoint->connectTo(QHostAddress::LocalHost, peer.socket.localPort(), 1);
    peer.sendTo(a, QByteArray(1, 2));
    QTRY_COMPARE(up.count(), 1);
    QCOMPARE(peer.next(), QByteArray(1, 2));
    // A request after the handshake changes nothing.
    peer.sendTo(a, QByteArray(1, 1));
    peer.sendTo(a, QByteArray(1, 2));
    // qWait(0) lets the event loop read both datagrams. The QTRY then waits until the socket is
    // drained, so the checks below see their effect.
    QTest::qWait(0);
    QTRY_VERIFY(!a.socket.hasPendingDatagrams());
    QCOMPARE(a.endpoint->state(), int(VeskP2P::Connected));
    // An empty queue shows that neither late datagram made the endpoint prepare a reply.
    QVERIFY(a.endpoint->pendingDatagrams().isEmpty());
    QCOMPARE(up.count(), 1);
}

void TestP2PEndpoint::splitsAndDelivers()
{
    Side a, b;
    QSignalSpy aUp(a.endpoint.get(), &VeskP2P::connected);
    a.endpoint->connectTo(QHostAddress::LocalHost, b.socket.localPort(), 1);
    b.endpoint->connectTo(QHostAddress::LocalHost, a.socket.localPort(), 1);
    a.ticks(action);
    QTRY_COMPARE(b.endpoint->state(), int(VeskP2P::Connected));
    b.ticks(1);
    QTRY_COMPARE(aUp.count(), 1);

    QSignalSpy sent(a.endpoint.get(), &VeskP2P::sentData);
    // 2081 bytes split as 1040 + 1040 + 1. Each data datagram is the byte 8, then the byte 1, then
    // its slice of the payload.
    QByteArray data(2081, '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(i * 7);
    // A copy made before send, so the checks compare against the bytes as they were before the
    // call.
    const QByteArray original = data;
    a.endpoint->send(data);
    QCOMPARE(sent.count(), 1);
    const QQueue<QByteArray> &queue = a.endpoint->pendingDatagrams();
    // The answer to B's request may still wait at the head.
    QList<QByteArray> datagrams;
    // Keeping only datagrams that start with 8 skips any handshake answer still queued ahead of
    // the data.
    for (const QByteArray &d : queue)
        if (d.at(0) == 8)
            datagrams << d;
    QCOMPARE(datagrams.size(), 3);
    const int sizes[] = {1040, 1040, 1};
    int offset = 0;
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(datagrams[i].size(), 2 + sizes[i]);
        QCOMPARE(datagrams[i].at(1), char(1));
        QCOMPARE(datagrams[i].mid(2), original.mid(offset, sizes[i]));
        offset += sizes[i];
    }
    // One tick sends all three datagrams, and B delivers each as its own payload.
    a.ticks(1);
    QTRY_COMPARE(b.received.size(), 3);
    QCOMPARE(b.received[0].size(), 1040);
    QCOMPARE(b.received[1].size(), 1040);
    QCOMPARE(b.received[2], original.right(1));
    QCOMPARE(b.received.join(), original);
}

void TestP2PEndpoint::reservedFirstByte()
{
    // An endpoint that was never initialised or connected still queues datagrams, so framing can
    // be checked without sockets.
    VeskP2P endpoint;
    // The endpoint reports that it needs one byte at the front of the caller's buffer.
    QCOMPARE(endpoint.reserveFirstByte(), 1);
    QByteArray buffer(1039, 'x');
    buffer[0] = char(0x55);
    // The 0x55 in the reserved byte is not sent. The datagram is the two header bytes plus the
    // remaining 1038 bytes, 1040 in all, one byte more than the buffer.
    endpoint.send(buffer);
    QCOMPARE(endpoint.pendingDatagrams().size(), 1);
    const QByteArray datagram = endpoint.pendingDatagrams().head();
    QCOMPARE(datagram.size(), 1040);
    QCOMPARE(datagram.left(2), QByteArray("\x08\x01"));
    QCOMPARE(datagram.mid(2), QByteArray(1038, 'x'));
}

void TestP2PEndpoint::encryptedDatagrams()
{
    AesCtrCipher encryptor(key, 16, iv), decryptor(key, 16, iv);
    // A only encrypts and B only decrypts, so only A-to-B data goes through the cipher.
    Side a(&encryptor, nullptr), b(nullptr, &decryptor);
    QSignalSpy aUp(a.endpoint.get(), &VeskP2P::connected);
    a.endpoint->connectTo(QHostAddress::LocalHost, b.socket.localPort(), 1);
    b.endpoint->connectTo(QHostAddress::LocalHost, a.socket.localPort(), 1);
    a.ticks(action);
    QTRY_COMPARE(b.endpoint->state(), int(VeskP2P::Connected));
    b.ticks(1);
    QTRY_COMPARE(aUp.count(), 1);
    // Sends A's echo of B's answer, so B's side of the handshake completes before data flows.
    a.ticks(1);

    // Sizes chosen on either side of the 16-byte block boundary.
    for (const int n : {0, 15, 16, 100}) {
        const QByteArray before(reinterpret_cast<const char *>(encryptor.counter()), 5);
        // The first five counter bytes are read as a big-endian number, so the advance can be
        // measured.
        const quint64 start = before.toHex().toULongLong(nullptr, 16);
        QByteArray payload(n, char('a' + n % 26));
        a.endpoint->send(payload);
        const QByteArray datagram = a.endpoint->pendingDatagrams().last();
        // Framing is the byte 8, then the five counter bytes taken before encryption, then n + 1
        // enciphered bytes.
        QCOMPARE(datagram.size(), 7 + n);
        QCOMPARE(datagram.at(0), char(8));
        QCOMPARE(datagram.mid(1, 5), before);
        const quint64 after =
            QByteArray(reinterpret_cast<const char *>(encryptor.counter()), 5).toHex().toULongLong(nullptr, 16);
        // The counter advances one step per started 16-byte block of the n + 1 enciphered bytes: n
        // = 0 gives 1, 15 gives 1, 16 gives 2, and 100 gives (101 + 15) / 16 = 7.
        QCOMPARE(after - start, quint64((n + 1 + 15) / 16));
        a.ticks(1);
        QTRY_VERIFY(!b.received.isEmpty());
        QCOMPARE(b.received.takeFirst(), QByteArray(n, char('a' + n % 26)));
    }
}

void TestP2PEndpoint::dataWhileConnectingMovesPeer()
{
    // Data from another port while still connecting moves the endpoint's peer to that sender. The
    // data is not delivered and does not complete the connection.
    Side a;
    Raw peer, stranger;
    a.endpoint->connectTo(QHostAddress::LocalHost, peer.socket.localPort(), 1);
    stranger.sendTo(a, QByteArray("\x08\x01hello"));
    QTRY_COMPARE(a.endpoint->peerPort(), stranger.socket.localPort());
    QVERIFY(a.received.isEmpty());
    QCOMPARE(a.endpoint->state(), int(VeskP2P::Connecting));
}

void TestP2PEndpoint::closeWhileConnecting()
{
    // Closing while connecting drops the queued data and goes to Closed at once. Ticks afterwards
    // bring no disconnected signal, and no datagram reaches the peer within the 50 ms wait.
    Side a;
    Raw peer;
    QSignalSpy down(a.endpoint.get(), &VeskP2P::disconnected);
    a.endpoint->connectTo(QHostAddress::LocalHost, peer.socket.localPort(), 1);
    QByteArray data("queued");
    a.endpoint->send(data);
    a.endpoint->close();
    QCOMPARE(a.endpoint->state(), int(VeskP2P::Closed));
    QVERIFY(a.endpoint->pendingDatagrams().isEmpty());
    a.ticks(3 * action);
    QCOMPARE(down.count(), 0);
    QVERIFY(!peer.socket.waitForReadyRead(50));
}

void TestP2PEndpoint::closeWhileConnected()
{
    Side a;
    Raw peer;
    a.endpoint->connectTo(QHostAddress::LocalHost, peer.socket.localPort(), 1);
    peer.sendTo(a, QByteArray(1, 2));
    QTRY_COMPARE(a.endpoint->state(), int(VeskP2P::Connected));
    // Consumes the endpoint's echo of the answer, so the next datagram read is the one caused by
    // close.
    QCOMPARE(peer.next(), QByteArray(1, 2));
    QSignalSpy down(a.endpoint.get(), &VeskP2P::disconnected);
    a.endpoint->close();
    // Closing from Connected takes 50 ticks. On the 50th tick the endpoint emits disconnected and
    // sends the one-byte datagram 4; after 49 ticks neither has happened.
    a.ticks(49);
    QCOMPARE(down.count(), 0);
    a.ticks(1);
    QCOMPARE(down.count(), 1);
    QCOMPARE(peer.next(), QByteArray(1, 4));
    QCOMPARE(a.endpoint->state(), int(VeskP2P::Closed));
    // Once Closed, further ticks never emit a second disconnected.
    a.ticks(3 * connectedAction);
    QCOMPARE(down.count(), 1);
}

void TestP2PEndpoint::probesCarryRisingTtl()
{
    Side a;
    Raw peer;
    const int fd = int(peer.socket.socketDescriptor());
    const int on = 1;
    // IP_RECVTTL makes recvmsg return each datagram's TTL as an IP_TTL control message on this
    // Linux socket.
    QCOMPARE(setsockopt(fd, IPPROTO_IP, IP_RECVTTL, &on, sizeof(on)), 0);
    int ownTtl = 0;
    socklen_t length = sizeof(ownTtl);
    // The endpoint socket's own TTL, kept to check that it is put back after the probes.
    getsockopt(int(a.socket.socketDescriptor()), IPPROTO_IP, IP_TTL, &ownTtl, &length);

    // In mode 0 the first three actions are probes, sent with TTL 2, 3 and 4 in turn.
    a.endpoint->connectTo(QHostAddress::LocalHost, peer.socket.localPort(), 0);
    for (const int expected : {2, 3, 4}) {
        a.ticks(action);
        QVERIFY(peer.socket.waitForReadyRead(2000));
        char buffer[16];
        char control[256];
        iovec io {buffer, sizeof(buffer)};
        msghdr message {};
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof(control);
        // Reads straight from the descriptor, not through QUdpSocket, so the control data holding
        // the TTL is seen.
        const ssize_t got = recvmsg(fd, &message, 0);
        QCOMPARE(QByteArray(buffer, int(got)), QByteArray("$^&%"));
        int ttl = -1;
        for (cmsghdr *c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c))
            if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TTL)
                memcpy(&ttl, CMSG_DATA(c), sizeof(ttl));
        QCOMPARE(ttl, expected);
    }
    int restored = 0;
    getsockopt(int(a.socket.socketDescriptor()), IPPROTO_IP, IP_TTL, &restored, &length);
    // After the three probes the socket's TTL is back to its own value, and the next action is a
    // plain request.
    QCOMPARE(restored, ownTtl);
    a.ticks(action);
    QCOMPARE(peer.next(), QByteArray(1, 1));
}

void TestP2PEndpoint::giveUpLimits_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("requests");
    QTest::addColumn<int>("actions");
    // Mode 1: seven requests, then disconnected on the 8th action. Mode 0: three probes and ten
    // requests, then disconnected on the 14th action (3 + 10 + 1).
    QTest::newRow("mode 1: seven requests") << 1 << 7 << 8;
    QTest::newRow("mode 0: three probes, ten requests") << 0 << 10 << 14;
}

void TestP2PEndpoint::giveUpLimits()
{
    QFETCH(int, mode);
    QFETCH(int, requests);
    QFETCH(int, actions);
    Side a;
    Raw peer;
    QSignalSpy down(a.endpoint.get(), &VeskP2P::disconnected);
    a.endpoint->connectTo(QHostAddress::LocalHost, peer.socket.localPort(), mode);
    // One tick short of giving up; in mode 1 that is 8 * 51 - 1 = 407 ticks, and tick 408 emits
    // disconnected.
    a.ticks(actions * action - 1);
    QCOMPARE(down.count(), 0);
    a.ticks(1);
    QCOMPARE(down.count(), 1);
    int seen = 0;
    // Drains everything the peer received. Only one-byte requests are counted; the probes are
    // skipped.
    while (peer.socket.hasPendingDatagrams() || peer.socket.waitForReadyRead(100))
        seen += peer.next() == QByteArray(1, 1) ? 1 : 0;
    QCOMPARE(seen, requests);
    // After giving up, later ticks never emit a second disconnected.
    a.ticks(3 * action);
    QCOMPARE(down.count(), 1);
}

void TestP2PEndpoint::keepAliveLimit()
{
    Side a;
    Raw peer;
    a.endpoint->connectTo(QHostAddress::LocalHost, peer.socket.localPort(), 1);
    peer.sendTo(a, QByteArray(1, 2));
    QTRY_COMPARE(a.endpoint->state(), int(VeskP2P::Connected));
    QSignalSpy down(a.endpoint.get(), &VeskP2P::disconnected);
    // The answer counted as one; seven keep-alives follow, then closing, then the end.
    a.ticks(9 * connectedAction - 1);
    QCOMPARE(down.count(), 0);
    a.ticks(1);
    QCOMPARE(down.count(), 1);
    QList<QByteArray> seen;
    while (peer.socket.hasPendingDatagrams() || peer.socket.waitForReadyRead(100))
        seen << peer.next();
    // Nine datagrams: the echoed answer, seven keep-alive answers, and the closing datagram 4.
    QCOMPARE(seen.size(), 9);
    QCOMPARE(seen.count(QByteArray(1, 2)), 8);
    QCOMPARE(seen.last(), QByteArray(1, 4));

    // A peer that keeps answering keeps the connection.
    Side b;
    b.endpoint->connectTo(QHostAddress::LocalHost, peer.socket.localPort(), 1);
    peer.sendTo(b, QByteArray(1, 2));
    QTRY_COMPARE(b.endpoint->state(), int(VeskP2P::Connected));
    QSignalSpy bDown(b.endpoint.get(), &VeskP2P::disconnected);
    // The peer answers after every keep-alive period, for 20 periods, well past the limit of nine.
    // The QTRY waits until B has read each answer, and qWait(0) lets its handling run before the
    // next period.
    for (int i = 0; i < 20; ++i) {
        b.ticks(connectedAction);
        peer.sendTo(b, QByteArray(1, 2));
        QTRY_VERIFY(!b.socket.hasPendingDatagrams());
        QTest::qWait(0);
    }
    QCOMPARE(bDown.count(), 0);
}

void TestP2PEndpoint::lockedToPeerAfterHandshake()
{
    // Once connected, datagrams from any other port are ignored, whether answer, data or closing.
    // The peer port and the state stay as they were.
    Side a;
    Raw peer, stranger;
    a.endpoint->connectTo(QHostAddress::LocalHost, peer.socket.localPort(), 1);
    peer.sendTo(a, QByteArray(1, 2));
    QTRY_COMPARE(a.endpoint->state(), int(VeskP2P::Connected));
    QSignalSpy down(a.endpoint.get(), &VeskP2P::disconnected);
    stranger.sendTo(a, QByteArray(1, 2));
    stranger.sendTo(a, QByteArray("\x08\x01stranger"));
    stranger.sendTo(a, QByteArray(1, 4));
    // The peer's own data after them shows they were read.
    peer.sendTo(a, QByteArray("\x08\x01peer"));
    QTRY_COMPARE(a.received.size(), 1);
    QCOMPARE(a.received.first(), QByteArray("peer"));
    QCOMPARE(a.endpoint->peerPort(), peer.socket.localPort());
    QCOMPARE(a.endpoint->state(), int(VeskP2P::Connected));
    QCOMPARE(down.count(), 0);
}

void TestP2PEndpoint::shortDataDropped()
{
    AesCtrCipher decryptor(key, 16, iv);
    // plain has no cipher; ciphered decrypts what it receives.
    Side plain, ciphered(nullptr, &decryptor);
    Raw peer;
    for (Side *side : {&plain, &ciphered}) {
        side->endpoint->connectTo(QHostAddress::LocalHost, peer.socket.localPort(), 1);
        peer.sendTo(*side, QByteArray(1, 2));
        QTRY_COMPARE(side->endpoint->state(), int(VeskP2P::Connected));
    }
    // A data datagram holding only the byte 8 is dropped, while the two-byte header alone delivers
    // an empty payload.
    peer.sendTo(plain, QByteArray(1, 8));
    peer.sendTo(plain, QByteArray("\x08\x01"));
    QTRY_COMPARE(plain.received.size(), 1);
    QCOMPARE(plain.received.first(), QByteArray());
    // For the cipher side, six bytes are the type byte plus the five counter bytes with nothing
    // enciphered after them, and the datagram is dropped.
    peer.sendTo(ciphered, QByteArray(6, 8));
    // A later datagram to plain acts as a marker that the event loop has read the datagrams sent
    // before it.
    peer.sendTo(plain, QByteArray("\x08\x01z"));
    QTRY_COMPARE(plain.received.size(), 2);
    QTRY_VERIFY(!ciphered.socket.hasPendingDatagrams());
    QVERIFY(ciphered.received.isEmpty());
}

VESK_TEST_MAIN(TestP2PEndpoint)
#include "tst_p2pendpoint.moc"
