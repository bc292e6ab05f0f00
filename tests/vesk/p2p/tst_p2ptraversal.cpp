#include "veskloopbackports.h"
#include "veskp2pnativetcp.h"
#include "veskp2ptcpnattraversal.h"
#include "vesktest.h"
#include "vesktimescale.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace {

// What the traversal starts from: a socket on a port of its own, connected to a stand-in
// for the second NAT test server, made as the TCP discovery makes it.
struct DiscoverySocket
{
    explicit DiscoverySocket(QTcpServer *server)
    {
        socket = new QTcpSocket;
        const std::atomic<bool> stopping {false};
        const int fd = VeskNativeTcp::openBound(QHostAddress::LocalHost, 0);
        if (fd >= 0
            && (VeskNativeTcp::connectWithin(fd, server->serverAddress(), server->serverPort(), 5000, stopping) != 0
                || !socket->setSocketDescriptor(fd)))
            VeskNativeTcp::close(fd);
        port = socket->localPort();
    }
    QTcpSocket *socket;
    quint16 port = 0;
};

// How one traversal ended; `at` counts from when the watch began.
struct Outcome
{
    std::unique_ptr<QTcpSocket> socket;
    bool failed = false;
    qint64 at = -1;
    QElapsedTimer clock;

    void watch(VeskP2PTcpNatTraversal *traversal)
    {
        clock.start();
        QObject::connect(traversal, &VeskP2PTcpNatTraversal::connected, [this](QTcpSocket *s) {
            socket.reset(s);
            at = clock.elapsed();
        });
        QObject::connect(traversal, &VeskP2PTcpNatTraversal::connectionFailed, [this] { failed = true; });
    }
    bool done() const { return socket || failed; }
};

} // namespace

class TestP2PTraversal : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        VeskTimeScale::setFactor(0.2);
        QVERIFY(m_testServer.listen(QHostAddress::LocalHost, 0));
    }
    void firstConnectsFromItsPort();
    void firstPairConnects();
    void firstRefusedFails();
    void firstTakesOnlyThePeer();
    void firstDeletedWhileRunning();
    void secondListensOnItsPortAndIsDrivenLater();
    void secondRefusedFails();
    void secondDrivingWaitsForALateListener();

private:
    QTcpServer m_testServer;
};

void TestP2PTraversal::firstConnectsFromItsPort()
{
    // The peer's end is open here; through NAT routers both ends connect at once.
    QTcpServer peer;
    QVERIFY(peer.listen(QHostAddress::LocalHost, 0));
    DiscoverySocket discovery(&m_testServer);
    QVERIFY(discovery.port != 0);
    VeskP2PTcpNatTraversal1 traversal;
    Outcome outcome;
    outcome.watch(&traversal);
    traversal.startTraversal(discovery.socket, QHostAddress::LocalHost, peer.serverPort(), true);
    QTRY_VERIFY(outcome.done());
    QVERIFY(outcome.socket);
    QCOMPARE(outcome.socket->state(), QAbstractSocket::ConnectedState);
    QCOMPARE(outcome.socket->localPort(), discovery.port);
    QCOMPARE(outcome.socket->peerPort(), peer.serverPort());
    QTRY_VERIFY(peer.hasPendingConnections());
    std::unique_ptr<QTcpSocket> accepted(peer.nextPendingConnection());
    QCOMPARE(accepted->peerPort(), discovery.port);
}

// Both sides connect from the ports they were seen at, each to the other's.
void TestP2PTraversal::firstPairConnects()
{
    DiscoverySocket aSocket(&m_testServer);
    DiscoverySocket bSocket(&m_testServer);
    QVERIFY(aSocket.port != 0 && bSocket.port != 0);
    VeskP2PTcpNatTraversal1 a, b;
    Outcome atA, atB;
    atA.watch(&a);
    atB.watch(&b);
    a.startTraversal(aSocket.socket, QHostAddress::LocalHost, bSocket.port, true);
    b.startTraversal(bSocket.socket, QHostAddress::LocalHost, aSocket.port, false);
    QTRY_VERIFY_WITH_TIMEOUT(atA.done() && atB.done(), 10000);
    QVERIFY(atA.socket && atB.socket);
    QCOMPARE(atA.socket->localPort(), aSocket.port);
    QCOMPARE(atA.socket->peerPort(), bSocket.port);
    QCOMPARE(atB.socket->localPort(), bSocket.port);
    QCOMPARE(atB.socket->peerPort(), aSocket.port);
    // One connection, not two half ones: what one side writes the other reads.
    atA.socket->write("ping");
    atB.socket->write("pong");
    QTRY_COMPARE(atB.socket->bytesAvailable(), qint64(4));
    QCOMPARE(atB.socket->readAll(), QByteArray("ping"));
    QTRY_COMPARE(atA.socket->bytesAvailable(), qint64(4));
    QCOMPARE(atA.socket->readAll(), QByteArray("pong"));
}

void TestP2PTraversal::firstRefusedFails()
{
    DiscoverySocket discovery(&m_testServer);
    VeskP2PTcpNatTraversal1 traversal;
    Outcome outcome;
    outcome.watch(&traversal);
    QSignalSpy failed(&traversal, &VeskP2PTcpNatTraversal::connectionFailed);
    traversal.startTraversal(discovery.socket, QHostAddress::LocalHost, vesk_refusingPort(), false);
    QTRY_VERIFY_WITH_TIMEOUT(outcome.done(), 15000);
    QVERIFY(outcome.failed);
    QCOMPARE(failed.count(), 1);
}

// The port listens while the tries run, but a connection from anyone but the peer is
// closed, not taken for the channel.
void TestP2PTraversal::firstTakesOnlyThePeer()
{
    DiscoverySocket discovery(&m_testServer);
    VeskP2PTcpNatTraversal1 traversal;
    Outcome outcome;
    outcome.watch(&traversal);
    traversal.startTraversal(discovery.socket, QHostAddress::LocalHost, vesk_refusingPort(), true);
    QTRY_VERIFY(traversal.isRunning());
    QTcpSocket stranger;
    QSignalSpy closed(&stranger, &QTcpSocket::disconnected);
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            if (stranger.state() == QAbstractSocket::UnconnectedState)
                stranger.connectToHost(QHostAddress::LocalHost, discovery.port);
            return closed.count() > 0;
        }(),
        10000);
    QTRY_VERIFY_WITH_TIMEOUT(outcome.done(), 15000);
    QVERIFY(outcome.failed);
}

void TestP2PTraversal::firstDeletedWhileRunning()
{
    DiscoverySocket discovery(&m_testServer);
    auto *traversal = new VeskP2PTcpNatTraversal1;
    int connected = 0;
    QObject context;
    connect(traversal, &VeskP2PTcpNatTraversal::connected, &context, [&connected](QTcpSocket *socket) { // the context, declared after the locals, goes first; clazy:exclude=lambda-in-connect
        ++connected;
        delete socket;
    });
    QSignalSpy failed(traversal, &VeskP2PTcpNatTraversal::connectionFailed);
    // A documentation address: the connects wait (or fail at once where there is no route).
    traversal->startTraversal(discovery.socket, QHostAddress(QStringLiteral("192.0.2.1")), 9, true);
    QTRY_VERIFY(traversal->isRunning() || failed.count() > 0);
    delete traversal;
    QTest::qWait(20);
    QCOMPARE(connected, 0);
}

void TestP2PTraversal::secondListensOnItsPortAndIsDrivenLater()
{
    DiscoverySocket waitingSocket(&m_testServer);
    DiscoverySocket drivingSocket(&m_testServer);
    VeskP2PTcpNatTraversal2 waiting, driving;
    Outcome waited, drove;
    waited.watch(&waiting);
    drove.watch(&driving);
    waiting.startTraversal(waitingSocket.socket, QHostAddress::LocalHost, drivingSocket.port, false);
    driving.startTraversal(drivingSocket.socket, QHostAddress::LocalHost, waitingSocket.port, true);
    QTRY_VERIFY(waited.done() && drove.done());
    QVERIFY(waited.socket && drove.socket);
    // The waiting side listens on exactly the port the peer was told.
    QCOMPARE(waited.socket->localPort(), waitingSocket.port);
    QCOMPARE(drove.socket->peerPort(), waitingSocket.port);
    QCOMPARE(waited.socket->peerPort(), drove.socket->localPort());
    // The driving connect starts 900 ms (scaled) after the discovery's socket closed.
    QVERIFY(drove.at >= VeskTimeScale::interval(VeskP2PTcpNatTraversal2::driveDelayMsec));
    // One connection only: the port no longer listens.
    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, waitingSocket.port);
    QVERIFY(!late.waitForConnected(2000));
}

void TestP2PTraversal::secondRefusedFails()
{
    DiscoverySocket discovery(&m_testServer);
    VeskP2PTcpNatTraversal2 driving;
    Outcome outcome;
    outcome.watch(&driving);
    driving.startTraversal(discovery.socket, QHostAddress::LocalHost, vesk_refusingPort(), true);
    QTRY_VERIFY(outcome.done());
    QVERIFY(outcome.failed);
    QVERIFY(outcome.at < 0);
}

// Refused at first because the peer listens a little late: the driving side tries again
// within its 3 s and connects.
void TestP2PTraversal::secondDrivingWaitsForALateListener()
{
    DiscoverySocket discovery(&m_testServer);
    VeskP2PTcpNatTraversal2 driving;
    Outcome outcome;
    outcome.watch(&driving);
    const quint16 port = vesk_freePort();
    QTcpServer late;
    QTimer::singleShot(VeskTimeScale::interval(VeskP2PTcpNatTraversal2::driveDelayMsec) + 250, this,
                       [&late, port] { late.listen(QHostAddress::LocalHost, port); });
    driving.startTraversal(discovery.socket, QHostAddress::LocalHost, port, true);
    QTRY_VERIFY(outcome.done());
    QVERIFY(late.isListening());
    QVERIFY(outcome.socket);
    QVERIFY(outcome.at >= VeskTimeScale::interval(VeskP2PTcpNatTraversal2::driveDelayMsec) + 250);
    QTRY_VERIFY(late.hasPendingConnections());
}

VESK_TEST_MAIN(TestP2PTraversal)
#include "tst_p2ptraversal.moc"
