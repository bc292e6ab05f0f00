#include "p2pchannelcheck.h"
#include "veskfield.h"
#include "vesknattestserver.h"
#include "veskp2p.h"
#include "veskp2psingleconnection.h"
#include "veskp2pstanzapipe.h"
#include "veskp2ptransmission.h"
#include "veskprofilefixture.h"
#include "veskreliabletransfer.h"
#include "veskscriptedigd.h"
#include "vesksettingsmanager.h"
#include "vesktest.h"
#include "vesktimescale.h"
#include "veskupnp.h"

#include <QElapsedTimer>

#include <memory>

namespace {

const char NoRouter[] = "http://127.0.0.1:9/rootDesc.xml";

// Two sides of one attempt over the stanza pipe and the NAT test servers on loopback.
struct World
{
    // With the attempt's time unscaled, the attempts wait their whole 35 s: the steps they
    // wait for run on scaled ticks of a few milliseconds, which a loaded machine stretches
    // several times over, while the attempt's time-out runs on the clock.
    enum AttemptTime { Scaled, Unscaled };

    explicit World(int method, AttemptTime attemptTime = Scaled)
        : attemptTime(attemptTime)
    {
        QVERIFY(nat.start());
        servers.first = VeskNatTestServer::firstAddress();
        servers.second = VeskNatTestServer::secondAddress();
        servers.firstUdpPort = nat.firstUdpPort();
        servers.secondUdpPort = nat.secondUdpPort();
        servers.tcpPort = nat.tcpPort();
        pipe.registerProtocol();
        fill(driving, 1, false, method);
        fill(waiting, 2, true, 0);
        first = attempt(&driving);
        pipe.setConnection(1, first);
        pipe.makeWaiting = [this](const VeskXmlNode &offer) {
            waiting.authNumber = offer.getAttribute(QStringLiteral("i"));
            // The client's record carries the offered method, as the core announced it.
            if (waitingTakesOfferedMethod)
                waiting.method = offer.getAttribute(QStringLiteral("k")).toInt();
            second = attempt(&waiting);
            bFailed = std::make_unique<QSignalSpy>(second->transmission(), &VeskP2PTransmission::connectionFailed);
            bUp = std::make_unique<QSignalSpy>(second->transmission(), &VeskP2PTransmission::connected);
            return second.data();
        };
        aFailed = std::make_unique<QSignalSpy>(first->transmission(), &VeskP2PTransmission::connectionFailed);
        aUp = std::make_unique<QSignalSpy>(first->transmission(), &VeskP2PTransmission::connected);
    }
    ~World()
    {
        QPointer<VeskP2PTransmission> a = first ? first->transmission() : nullptr;
        QPointer<VeskP2PTransmission> b = second ? second->transmission() : nullptr;
        delete first.data();
        delete second.data();
        delete a.data();
        delete b.data();
        pipe.unregisterProtocol();
    }

    void fill(VeskP2PSingleConnectionInfo &info, int side, bool connectRequested, int method)
    {
        info.outgoing = side == 1;
        info.connectRequested = connectRequested;
        info.setAccount(pipe.account(side));
        info.peerId = VeskP2PStanzaPipe::idOf(3 - side);
        info.authNumber = QStringLiteral("4711");
        info.authId = QStringLiteral("alice");
        info.service = QStringLiteral("video");
        info.key = QStringLiteral("call-1");
        info.method = method;
        info.encrypt = 1;
    }

    VeskP2PSingleConnection *attempt(VeskP2PSingleConnectionInfo *info)
    {
        // The attempt's timer starts as it is made.
        const double factor = VeskTimeScale::factor();
        if (attemptTime == Unscaled)
            VeskTimeScale::setFactor(1);
        auto *made = new VeskP2PSingleConnection(info, servers);
        VeskTimeScale::setFactor(factor);
        return made;
    }

    QStringList steps(int step) const { return pipe.written.filter(QStringLiteral("s=\"%1\"").arg(step)); }

    const AttemptTime attemptTime;
    bool waitingTakesOfferedMethod = true;
    VeskProfileFixture profile;
    VeskNatTestServer nat;
    VeskP2PStanzaPipe pipe;
    VeskNatServers servers;
    VeskP2PSingleConnectionInfo driving, waiting;
    QPointer<VeskP2PSingleConnection> first, second;
    std::unique_ptr<QSignalSpy> aFailed, aUp, bFailed, bUp;
};

} // namespace

class TestP2PUdp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void methodConnects_data();
    void methodConnects();
    void unencrypted_data();
    void unencrypted();
    void badAddressFailsAtOnce_data();
    void badAddressFailsAtOnce();
    void silentPeerTimesOut();
    void connectedChannelOutlivesTheTimer();
    void channelConnectedLateStopsTheTimer();
    void offerOfAnotherKindFails();
    void deletedDuringDiscovery_data();
    void deletedDuringDiscovery();
    void deletedDuringPunching_data();
    void deletedDuringPunching();
    void mappingLivesAsLongAsTheTransmission();
};

void TestP2PUdp::initTestCase()
{
    qRegisterMetaType<VeskP2PTransmission *>();
    qRegisterMetaType<QAbstractSocket *>();
    VeskTimeScale::setFactor(0.1);
    VeskUpnp::setDiscoveryTimeout(200);
    VeskUpnp::setRouterDescriptionUrl(QString::fromLatin1(NoRouter));
}

void TestP2PUdp::cleanup()
{
    delete VeskUpnp::getInstance();
}

void TestP2PUdp::methodConnects_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<bool>("reliable");
    QTest::addColumn<QString>("addressKey");
    QTest::addColumn<int>("mode"); // -1: TCP, no endpoint
    const QString local = QStringLiteral("la"), outside = QStringLiteral("pa");
    QTest::newRow("method 5") << 5 << true << outside << 1;
    QTest::newRow("method 6") << 6 << false << outside << 1;
    QTest::newRow("method 9") << 9 << true << outside << 0;
    QTest::newRow("method 10") << 10 << false << outside << 0;
    QTest::newRow("method 12") << 12 << false << local << 1;
    QTest::newRow("method 13") << 13 << true << local << 1;
    QTest::newRow("method 8") << 8 << false << outside << -1;
    QTest::newRow("method 11") << 11 << false << outside << -1;
}

// Each method negotiates, connects both transmissions encrypted and carries packets.
void TestP2PUdp::methodConnects()
{
    QFETCH(int, method);
    QFETCH(bool, reliable);
    QFETCH(QString, addressKey);
    QFETCH(int, mode);
    World world(method, World::Unscaled);
    world.first->start();
    QPointer<VeskP2P> aEndpoint = world.first->endpoint();
    QCOMPARE(aEndpoint != nullptr, mode >= 0);
    if (aEndpoint)
        QCOMPARE(qobject_cast<VeskReliableTransfer *>(aEndpoint.data()) != nullptr, reliable);
    QTRY_VERIFY(world.second);
    QPointer<VeskP2P> bEndpoint = world.second->endpoint();
    QTRY_VERIFY_WITH_TIMEOUT(world.aUp->count() == 1 || world.aFailed->count() == 1, 20000);
    QCOMPARE(world.aFailed->count(), 0);
    QVERIFY(world.bUp);
    QTRY_COMPARE(world.bUp->count(), 1);
    if (mode >= 0) {
        // The endpoints went on to the transmissions; their datagram ends connected with
        // the method's mode.
        QVERIFY(aEndpoint && bEndpoint);
        for (VeskP2P *endpoint : {aEndpoint.data(), bEndpoint.data()}) {
            auto *reliable = qobject_cast<VeskReliableTransfer *>(endpoint);
            VeskP2P *datagrams = reliable ? reliable->carrier() : endpoint;
            QCOMPARE(datagrams->mode(), mode);
            QCOMPARE(datagrams->state(), int(VeskP2P::Connected));
        }
    }
    QCOMPARE(world.driving.encrypt, 1);
    QCOMPARE(world.waiting.encrypt, 1);
    QCOMPARE(world.waiting.method, method);
    // The answer comes only after the waiting side's discovery, then the driving side's.
    QCOMPARE(world.pipe.written.size(), 3);
    QVERIFY(world.pipe.written.at(1).startsWith(QLatin1String("2 ")));
    QCOMPARE(attribute(world.pipe.written.at(1), QStringLiteral("s")), QStringLiteral("2"));
    QCOMPARE(attribute(world.pipe.written.at(2), QStringLiteral("s")), QStringLiteral("4"));
    QCOMPARE(world.first->peerAddressUsed(), attribute(world.pipe.written.at(1), addressKey));
    QCOMPARE(world.second->peerAddressUsed(), attribute(world.pipe.written.at(2), addressKey));
    checkCarries(world.first->transmission(), world.second->transmission());
}

void TestP2PUdp::unencrypted_data()
{
    QTest::addColumn<int>("rewrittenStep");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("offer refused") << 1 << false;
    QTest::newRow("answer refused") << 2 << false;
    QTest::newRow("offer allowed") << 1 << true;
}

// "x" = "0" fails the attempt unless the user allowed it; then both sides run in clear.
void TestP2PUdp::unencrypted()
{
    QFETCH(int, rewrittenStep);
    QFETCH(bool, allowed);
    World world(5);
    VeskSettingsManager::getInstance()->writeGlobalSetting(
        VeskField::checkBox(QString(), QStringLiteral("p2p_allow_unencrypted"), allowed));
    delete world.first.data();
    world.first = new VeskP2PSingleConnection(&world.driving, world.servers);
    world.pipe.setConnection(1, world.first);
    world.aFailed = std::make_unique<QSignalSpy>(world.first->transmission(), &VeskP2PTransmission::connectionFailed);
    world.aUp = std::make_unique<QSignalSpy>(world.first->transmission(), &VeskP2PTransmission::connected);
    world.pipe.rewrite = [rewrittenStep](VeskXmlNode &element, int) {
        if (element.getAttribute(QStringLiteral("s")).toInt() == rewrittenStep)
            element.setAttribute(QStringLiteral("x"), 0);
        return true;
    };
    world.first->start();
    if (!allowed) {
        if (rewrittenStep == 1) {
            QTRY_VERIFY(world.bFailed);
            QTRY_COMPARE(world.bFailed->count(), 1);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(world.aFailed->count(), 1, 10000);
        }
        QVERIFY(world.steps(4).isEmpty());
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(world.aUp->count(), 1, 20000);
    QTRY_COMPARE(world.bUp->count(), 1);
    QCOMPARE(world.waiting.encrypt, 0);
    QCOMPARE(world.driving.encrypt, 0);
    checkCarries(world.first->transmission(), world.second->transmission());
}

void TestP2PUdp::badAddressFailsAtOnce_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::newRow("pp") << QStringLiteral("pp") << QStringLiteral("99999");
    QTest::newRow("pa") << QStringLiteral("pa") << QStringLiteral("example.org");
    QTest::newRow("la") << QStringLiteral("la") << QStringLiteral("0.0.0.0");
}

// A bad address in the answer fails the driving side without its discovery or a timer.
void TestP2PUdp::badAddressFailsAtOnce()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    World world(5);
    world.pipe.rewrite = [name, value](VeskXmlNode &element, int) {
        if (element.getAttribute(QStringLiteral("s")) == QLatin1String("2"))
            element.setAttribute(name, value);
        return true;
    };
    world.first->start();
    QTRY_COMPARE_WITH_TIMEOUT(world.aFailed->count(), 1, 10000);
    QVERIFY(world.steps(4).isEmpty());
}

// A peer that never answers: the attempt fails when its timer runs out.
void TestP2PUdp::silentPeerTimesOut()
{
    World world(6);
    world.pipe.rewrite = [](VeskXmlNode &, int from) { return from == 1; };
    world.first->start();
    QTRY_VERIFY(world.second);
    QTRY_COMPARE_WITH_TIMEOUT(world.aFailed->count(), 1, 3500 * 3);
    QCOMPARE(world.aUp->count(), 0);
}

// Once the channel is connected the attempt timer is gone: nothing fails when its time is
// up.
void TestP2PUdp::connectedChannelOutlivesTheTimer()
{
    World world(6);
    world.first->start();
    QTRY_COMPARE_WITH_TIMEOUT(world.aUp->count(), 1, 20000);
    QTRY_COMPARE(world.bUp->count(), 1);
    QVERIFY(!world.aFailed->wait(VeskTimeScale::interval(35000) + 500));
    QCOMPARE(world.bFailed->count(), 0);
    checkCarries(world.first->transmission(), world.second->transmission());
}

// A channel that connects in the last seconds of the attempt's time stops the timer: the
// waiting side's answer is held until 26 of the 35 s have passed (the endpoints start only
// after it, give up on their own when kept waiting long, and take about 3.5 s to meet).
void TestP2PUdp::channelConnectedLateStopsTheTimer()
{
    VeskTimeScale::setFactor(0.25);
    QElapsedTimer clock;
    clock.start();
    World world(6);
    std::unique_ptr<VeskXmlNode> held;
    world.pipe.rewrite = [&held](VeskXmlNode &element, int from) {
        if (from != 2 || element.getAttribute(QStringLiteral("s")) != QLatin1String("2"))
            return true;
        held = std::make_unique<VeskXmlNode>(element);
        return false;
    };
    qint64 connectedAt = -1;
    connect(world.first->transmission(), &VeskP2PTransmission::connected, this,
            [&connectedAt, &clock] { connectedAt = clock.elapsed(); });
    world.first->start();
    QTRY_VERIFY_WITH_TIMEOUT(held, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(clock.elapsed() >= VeskTimeScale::interval(26000), 10000);
    world.first->processNode(*held);
    QTRY_COMPARE_WITH_TIMEOUT(world.aUp->count() + world.aFailed->count(), 1, 10000);
    QCOMPARE(world.aUp->count(), 1);
    QVERIFY(connectedAt >= VeskTimeScale::interval(26000));
    QTRY_COMPARE(world.bUp->count(), 1);
    // Past the attempt's time nothing fails.
    QVERIFY(!world.aFailed->wait(int(VeskTimeScale::interval(35000) - clock.elapsed()) + 500));
    QCOMPARE(world.bFailed->count(), 0);
    VeskTimeScale::setFactor(0.1);
    checkCarries(world.first->transmission(), world.second->transmission());
}

// An offer of a TCP method to a side whose record names a UDP one: its transmission could
// not carry the channel, so the attempt fails at once instead of hanging.
void TestP2PUdp::offerOfAnotherKindFails()
{
    World world(8);
    world.waitingTakesOfferedMethod = false;
    world.first->start();
    QTRY_VERIFY(world.bFailed);
    QTRY_COMPARE(world.bFailed->count(), 1);
    QVERIFY(world.steps(2).isEmpty());
}

void TestP2PUdp::deletedDuringDiscovery_data()
{
    QTest::addColumn<int>("method");
    QTest::newRow("udp") << 5;
    QTest::newRow("tcp") << 8;
}

// The waiting side deleted while its discovery runs: threads joined, nothing left behind.
void TestP2PUdp::deletedDuringDiscovery()
{
    QFETCH(int, method);
    World world(method);
    world.first->start();
    QTRY_VERIFY(world.second);
    QVERIFY(world.pipe.written.size() == 1);
    delete world.second->transmission();
    delete world.second.data();
    QVERIFY(!world.second);
    // The driving side never hears back.
    QCOMPARE(world.aUp->count(), 0);
}

void TestP2PUdp::deletedDuringPunching_data()
{
    QTest::addColumn<int>("method");
    QTest::newRow("both connect") << 8;
    QTest::newRow("one listens") << 11;
}

// The driving side deleted while it punches (the waiting side never hears where to
// connect): its thread is joined, nothing is reported and its mapping goes at the router.
void TestP2PUdp::deletedDuringPunching()
{
    QFETCH(int, method);
    VeskScriptedIgd igd;
    QVERIFY(igd.listen());
    delete VeskUpnp::getInstance();
    VeskUpnp::setRouterDescriptionUrl(igd.descriptionUrl().toString());
    {
        World world(method);
        world.pipe.rewrite = [](VeskXmlNode &element, int from) {
            return from != 1 || element.getAttribute(QStringLiteral("s")) != QLatin1String("4");
        };
        world.first->start();
        QTRY_VERIFY_WITH_TIMEOUT(!world.steps(4).isEmpty(), 10000);
        QCOMPARE(igd.actions("AddPortMapping").size(), 2);
        delete world.first->transmission();
        delete world.first.data();
        QTRY_COMPARE(igd.actions("DeletePortMapping").size(), 1);
        QCOMPARE(world.aUp->count(), 0);
        QCOMPARE(world.bUp->count(), 0);
    }
    VeskUpnp::setRouterDescriptionUrl(QString::fromLatin1(NoRouter));
}

// After the UDP discoveries both sides hold a mapping; each goes only with its
// transmission.
void TestP2PUdp::mappingLivesAsLongAsTheTransmission()
{
    VeskScriptedIgd igd;
    QVERIFY(igd.listen());
    delete VeskUpnp::getInstance();
    VeskUpnp::setRouterDescriptionUrl(igd.descriptionUrl().toString());
    {
        World world(5);
        world.first->start();
        QTRY_COMPARE_WITH_TIMEOUT(world.aUp->count() + world.aFailed->count(), 1, 20000);
        QCOMPARE(world.aUp->count(), 1);
        QTRY_COMPARE(world.bUp->count(), 1);
        QCOMPARE(igd.actions("AddPortMapping").size(), 2);
        checkCarries(world.first->transmission(), world.second->transmission());
        QCOMPARE(igd.actions("DeletePortMapping").size(), 0);
        delete world.first->transmission();
        QTRY_VERIFY(!world.first);
        QTRY_COMPARE(igd.actions("DeletePortMapping").size(), 1);
    }
    QTRY_COMPARE(igd.actions("DeletePortMapping").size(), 2);
    VeskUpnp::setRouterDescriptionUrl(QString::fromLatin1(NoRouter));
}

VESK_TEST_MAIN(TestP2PUdp)
#include "tst_p2pudp.moc"
