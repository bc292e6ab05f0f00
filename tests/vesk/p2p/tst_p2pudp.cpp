#include "p2pchannelcheck.h"
#include "veskfield.h"
#include "vesknattestserver.h"
#include "veskp2p.h"
#include "veskp2psingleconnection.h"
#include "veskp2pstanzapipe.h"
#include "veskp2ptransmission.h"
#include "veskprofilefixture.h"
#include "veskreliabletransfer.h"
#include "vesksettingsmanager.h"
#include "vesktest.h"
#include "vesktimescale.h"
#include "veskupnp.h"

#include <memory>

namespace {

const char NoRouter[] = "http://127.0.0.1:9/rootDesc.xml";

// Two sides of one attempt over the stanza pipe and the NAT test servers on loopback.
struct World
{
    explicit World(int method)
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
        first = new VeskP2PSingleConnection(&driving, servers);
        pipe.setConnection(1, first);
        pipe.makeWaiting = [this](const VeskXmlNode &offer) {
            waiting.authNumber = offer.getAttribute(QStringLiteral("i"));
            second = new VeskP2PSingleConnection(&waiting, servers);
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
        info.account = pipe.account(side);
        info.peerId = VeskP2PStanzaPipe::idOf(3 - side);
        info.authNumber = QStringLiteral("4711");
        info.authId = QStringLiteral("alice");
        info.service = QStringLiteral("video");
        info.key = QStringLiteral("call-1");
        info.method = method;
        info.encrypt = 1;
    }

    QStringList steps(int step) const { return pipe.written.filter(QStringLiteral("s=\"%1\"").arg(step)); }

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
    void deletedDuringDiscovery_data();
    void deletedDuringDiscovery();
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
    for (int method : {5, 6, 9, 10, 12, 13}) {
        const VeskP2PMethod *m = vesk_p2pMethod(method);
        QTest::addRow("method %d", method)
            << method << m->reliable << (m->localAddress ? QStringLiteral("la") : QStringLiteral("pa"));
    }
}

// Each method negotiates, connects both transmissions encrypted and carries packets.
void TestP2PUdp::methodConnects()
{
    QFETCH(int, method);
    QFETCH(bool, reliable);
    QFETCH(QString, addressKey);
    World world(method);
    world.first->start();
    const VeskP2PMethod *m = vesk_p2pMethod(method);
    if (!m->tcp) {
        QVERIFY(world.first->endpoint());
        QCOMPARE(qobject_cast<VeskReliableTransfer *>(world.first->endpoint()) != nullptr, reliable);
    }
    QTRY_VERIFY_WITH_TIMEOUT(world.aUp->count() == 1 || world.aFailed->count() == 1, 20000);
    QCOMPARE(world.aFailed->count(), 0);
    QVERIFY(world.bUp);
    QTRY_COMPARE(world.bUp->count(), 1);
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

VESK_TEST_MAIN(TestP2PUdp)
#include "tst_p2pudp.moc"
