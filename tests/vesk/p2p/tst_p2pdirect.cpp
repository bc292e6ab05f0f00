#include "p2pchannelcheck.h"
#include "veskfield.h"
#include "veskloopbackports.h"
#include "veskp2pstanzapipe.h"
#include "veskp2ptcpsingleconnection.h"
#include "veskp2ptransmission.h"
#include "veskprofilefixture.h"
#include "veskscriptedigd.h"
#include "vesksettingsmanager.h"
#include "vesktest.h"
#include "vesktimescale.h"
#include "veskupnp.h"

#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

namespace {

const char NoRouter[] = "http://127.0.0.1:9/rootDesc.xml";

// Two sides of one direct attempt over the stanza pipe; side 1 drives.
struct World
{
    explicit World(int listenPort = 0)
        : listenPort(listenPort)
    {
        pipe.registerProtocol();
        fill(driving, 1, false);
        fill(waiting, 2, true);
        servers.first = QStringLiteral("127.0.0.1");
        first = new VeskP2PTcpSingleConnection(&driving, listenPort, servers);
        pipe.setConnection(1, first);
        pipe.makeWaiting = [this](const VeskXmlNode &offer) {
            waiting.authNumber = offer.getAttribute(QStringLiteral("i"));
            second = new VeskP2PTcpSingleConnection(&waiting, this->listenPort, servers);
            secondMade(second);
            return second.data();
        };
    }
    ~World()
    {
        // A connected transmission belongs to the client, which deletes it last.
        QPointer<VeskP2PTransmission> a = first ? first->transmission() : nullptr;
        QPointer<VeskP2PTransmission> b = second ? second->transmission() : nullptr;
        delete first.data();
        delete second.data();
        delete a.data();
        delete b.data();
        pipe.unregisterProtocol();
    }

    void fill(VeskP2PSingleConnectionInfo &info, int side, bool connectRequested)
    {
        info.outgoing = side == 1;
        info.connectRequested = connectRequested;
        info.setAccount(pipe.account(side));
        info.peerId = VeskP2PStanzaPipe::idOf(3 - side);
        info.authNumber = QStringLiteral("4711");
        info.authId = QStringLiteral("alice");
        info.service = QStringLiteral("video");
        info.key = QStringLiteral("call-1");
        info.method = 1;
        info.encrypt = 1;
    }

    // Lines of the elements written with the given step.
    QStringList steps(int step) const { return pipe.written.filter(QStringLiteral("s=\"%1\"").arg(step)); }

    VeskProfileFixture profile;
    VeskP2PStanzaPipe pipe;
    VeskNatServers servers;
    int listenPort;
    VeskP2PSingleConnectionInfo driving, waiting;
    QPointer<VeskP2PTcpSingleConnection> first, second;
    std::function<void(VeskP2PTcpSingleConnection *)> secondMade = [](VeskP2PTcpSingleConnection *) {};
};

// Both transmissions connected: a packet each way arrives.
} // namespace

class TestP2PDirect : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void localListenerConnects();
    void mappingIsAnnounced();
    void rolesSwapWhenTheWaitingSideCannotConnect();
    void bothDirectionsFail();
    void unencryptedOffers_data();
    void unencryptedOffers();
    void badAddressFailsAtOnce_data();
    void badAddressFailsAtOnce();
    void deletedWhileMappingRemovesIt();
    void repeatedListeningKeepsOneMapping();
};

void TestP2PDirect::initTestCase()
{
    qRegisterMetaType<VeskP2PTransmission *>();
    VeskTimeScale::setFactor(0.1);
    VeskUpnp::setDiscoveryTimeout(200);
    VeskUpnp::setRouterDescriptionUrl(QString::fromLatin1(NoRouter));
}

void TestP2PDirect::cleanup()
{
    delete VeskUpnp::getInstance();
    VeskUpnp::setRouterDescriptionUrl(QString::fromLatin1(NoRouter));
}

// Without a router the driving side listens on its local address at a port the system
// chose; the waiting side connects, and a second connection to the listener is refused.
void TestP2PDirect::localListenerConnects()
{
    World world;
    QSignalSpy aUp(world.first->transmission(), &VeskP2PTransmission::connected);
    world.first->start();
    QTRY_VERIFY(world.second);
    QSignalSpy bUp(world.second->transmission(), &VeskP2PTransmission::connected);
    QTRY_COMPARE(aUp.count(), 1);
    QTRY_COMPARE(bUp.count(), 1);

    const QStringList offer = world.steps(1);
    QCOMPARE(offer.size(), 1);
    QCOMPARE(attribute(offer.first(), QStringLiteral("v")), QStringLiteral("2"));
    QCOMPARE(attribute(offer.first(), QStringLiteral("ck")).size(), 24);
    QCOMPARE(world.waiting.peerVersion, 2);
    QCOMPARE(world.driving.peerVersion, 2);
    const QStringList listens = world.steps(4);
    QCOMPARE(listens.size(), 1);
    QVERIFY(listens.first().startsWith(QLatin1String("1 ")));
    QCOMPARE(attribute(listens.first(), QStringLiteral("a")), QStringLiteral("127.0.0.1"));
    const int port = attribute(listens.first(), QStringLiteral("p")).toInt();
    QVERIFY(port > 0);
    QVERIFY(world.steps(5).isEmpty());
    QVERIFY(!world.first->mapping().success);

    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, quint16(port));
    QVERIFY(!late.waitForConnected(2000));
    QCOMPARE(late.error(), QAbstractSocket::ConnectionRefusedError);

    checkCarries(world.first->transmission(), world.second->transmission());
}

// With a router, the step-4 address is the mapping's outside one and the server listens on
// its inside one; the mapping goes when the attempt ends.
void TestP2PDirect::mappingIsAnnounced()
{
    VeskScriptedIgd igd;
    QVERIFY(igd.listen());
    igd.setExternalAddress("127.0.0.1");
    delete VeskUpnp::getInstance();
    VeskUpnp::setRouterDescriptionUrl(igd.descriptionUrl().toString());
    auto world = std::make_unique<World>();
    // Held back, so that the listener is still there to look at.
    world->pipe.rewrite = [](VeskXmlNode &element, int) {
        return element.getAttribute(QStringLiteral("s")) != QLatin1String("4");
    };
    world->first->start();
    QTRY_COMPARE(world->steps(4).size(), 1);
    const NatMapping mapping = world->first->mapping();
    QVERIFY(mapping.success);
    const QString listen = world->steps(4).first();
    QCOMPARE(attribute(listen, QStringLiteral("a")), mapping.externalAddress.toString());
    QCOMPARE(attribute(listen, QStringLiteral("p")).toInt(), int(mapping.externalPort));
    QVERIFY(world->first->server());
    QCOMPARE(world->first->server()->serverAddress(), mapping.internalAddress);
    QCOMPARE(world->first->server()->serverPort(), mapping.internalPort);
    QCOMPARE(igd.mappings().size(), 1);
    QTcpSocket peer;
    peer.connectToHost(mapping.internalAddress, mapping.internalPort);
    QVERIFY(peer.waitForConnected(5000));
    world.reset();
    QTRY_VERIFY(igd.mappings().isEmpty());
}

// The waiting side cannot reach the announced port: it listens itself in step 5, and the
// driving side closes its server and connects.
void TestP2PDirect::rolesSwapWhenTheWaitingSideCannotConnect()
{
    World world;
    const quint16 closed = vesk_refusingPort();
    world.pipe.rewrite = [closed](VeskXmlNode &element, int) {
        if (element.getAttribute(QStringLiteral("s")) == QLatin1String("4"))
            element.setAttribute(QStringLiteral("p"), int(closed));
        return true;
    };
    QSignalSpy aUp(world.first->transmission(), &VeskP2PTransmission::connected);
    world.first->start();
    QTRY_VERIFY(world.second);
    QSignalSpy bUp(world.second->transmission(), &VeskP2PTransmission::connected);
    QTRY_COMPARE(aUp.count(), 1);
    QTRY_COMPARE(bUp.count(), 1);
    QCOMPARE(world.steps(5).size(), 1);
    QVERIFY(world.steps(5).constFirst().startsWith(QLatin1String("2 ")));
    QVERIFY(world.steps(6).isEmpty());
    QVERIFY(!world.first->server()->isListening());
    checkCarries(world.first->transmission(), world.second->transmission());
}

// When the second direction fails too, the driving side gives up in step 6 and both fail.
void TestP2PDirect::bothDirectionsFail()
{
    World world;
    const quint16 closed = vesk_refusingPort();
    world.pipe.rewrite = [closed](VeskXmlNode &element, int) {
        const QString step = element.getAttribute(QStringLiteral("s"));
        if (step == QLatin1String("4") || step == QLatin1String("5"))
            element.setAttribute(QStringLiteral("p"), int(closed));
        return true;
    };
    QSignalSpy aFailed(world.first->transmission(), &VeskP2PTransmission::connectionFailed);
    std::unique_ptr<QSignalSpy> bFailed;
    world.secondMade = [&bFailed](VeskP2PTcpSingleConnection *second) {
        bFailed = std::make_unique<QSignalSpy>(second->transmission(), &VeskP2PTransmission::connectionFailed);
    };
    world.first->start();
    QTRY_COMPARE(aFailed.count(), 1);
    QVERIFY(bFailed);
    QTRY_COMPARE(bFailed->count(), 1);
    QCOMPARE(world.steps(6).size(), 1);
    QVERIFY(world.steps(6).constFirst().startsWith(QLatin1String("1 ")));
    // Each connection object goes with its failed transmission.
    QTRY_VERIFY(!world.first && !world.second);
}

void TestP2PDirect::unencryptedOffers_data()
{
    QTest::addColumn<int>("rewrittenStep");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("offer v 1 refused") << 1 << false;
    QTest::newRow("acceptance v 1 refused") << 2 << false;
    QTest::newRow("offer v 1 allowed") << 1 << true;
    QTest::newRow("acceptance v 1 allowed") << 2 << true;
}

// A stanza that turns encryption off fails the attempt at once unless the user allowed it;
// then the channel runs in clear.
void TestP2PDirect::unencryptedOffers()
{
    QFETCH(int, rewrittenStep);
    QFETCH(bool, allowed);
    World world;
    VeskSettingsManager::getInstance()->writeGlobalSetting(
        VeskField::checkBox(QString(), QStringLiteral("p2p_allow_unencrypted"), allowed));
    // The objects read the setting when made: make the first one again.
    delete world.first.data();
    world.first = new VeskP2PTcpSingleConnection(&world.driving, 0, world.servers);
    world.pipe.setConnection(1, world.first);
    world.pipe.rewrite = [rewrittenStep](VeskXmlNode &element, int) {
        if (element.getAttribute(QStringLiteral("s")).toInt() == rewrittenStep)
            element.setAttribute(QStringLiteral("v"), 1);
        return true;
    };
    std::unique_ptr<QSignalSpy> bFailed, bUp;
    world.secondMade = [&](VeskP2PTcpSingleConnection *second) {
        bFailed = std::make_unique<QSignalSpy>(second->transmission(), &VeskP2PTransmission::connectionFailed);
        bUp = std::make_unique<QSignalSpy>(second->transmission(), &VeskP2PTransmission::connected);
    };
    QSignalSpy aFailed(world.first->transmission(), &VeskP2PTransmission::connectionFailed);
    QSignalSpy aUp(world.first->transmission(), &VeskP2PTransmission::connected);
    world.first->start();
    QTRY_VERIFY(bFailed);
    if (!allowed) {
        QSignalSpy &failed = rewrittenStep == 1 ? *bFailed : aFailed;
        QTRY_COMPARE(failed.count(), 1);
        QVERIFY(world.steps(4).isEmpty());
        return;
    }
    QTRY_COMPARE(aUp.count(), 1);
    QTRY_COMPARE(bUp->count(), 1);
    if (rewrittenStep == 2) {
        // Only a rewritten acceptance says this; the driving side drops its keys.
        QCOMPARE(world.driving.peerVersion, 1);
        QCOMPARE(world.driving.encrypt, 0);
        return;
    }
    // The waiting side runs without keys and says so, so both sides run in clear.
    QCOMPARE(world.waiting.peerVersion, 1);
    QCOMPARE(world.waiting.encrypt, 0);
    QCOMPARE(world.driving.encrypt, 0);
    QCOMPARE(attribute(world.steps(2).constFirst(), QStringLiteral("v")), QStringLiteral("1"));
    checkCarries(world.first->transmission(), world.second->transmission());
}

void TestP2PDirect::badAddressFailsAtOnce_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::newRow("port 0") << QStringLiteral("p") << QStringLiteral("0");
    QTest::newRow("port too big") << QStringLiteral("p") << QStringLiteral("65536");
    QTest::newRow("host name") << QStringLiteral("a") << QStringLiteral("example.org");
    QTest::newRow("any address") << QStringLiteral("a") << QStringLiteral("0.0.0.0");
}

// The waiting side is not made to connect to garbage: it fails without trying.
void TestP2PDirect::badAddressFailsAtOnce()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    World world;
    world.pipe.rewrite = [name, value](VeskXmlNode &element, int) {
        if (element.getAttribute(QStringLiteral("s")) == QLatin1String("4"))
            element.setAttribute(name, value);
        return true;
    };
    std::unique_ptr<QSignalSpy> bFailed;
    world.secondMade = [&bFailed](VeskP2PTcpSingleConnection *second) {
        bFailed = std::make_unique<QSignalSpy>(second->transmission(), &VeskP2PTransmission::connectionFailed);
    };
    world.first->start();
    QTRY_VERIFY(bFailed);
    QTRY_COMPARE(bFailed->count(), 1);
    // It did not fall back to listening either.
    QVERIFY(world.steps(5).isEmpty());
}

// A connection deleted while its mapping request is out leaves no mapping at the router.
void TestP2PDirect::deletedWhileMappingRemovesIt()
{
    VeskScriptedIgd igd;
    QVERIFY(igd.listen());
    delete VeskUpnp::getInstance();
    VeskUpnp::setRouterDescriptionUrl(igd.descriptionUrl().toString());
    World world;
    world.pipe.rewrite = [](VeskXmlNode &element, int) {
        return element.getAttribute(QStringLiteral("s")) != QLatin1String("4");
    };
    world.first->start();
    // Deleted as soon as the gateway has the request: its answer is on the way or not sent yet.
    QTRY_COMPARE(igd.actions("AddPortMapping").size(), 1);
    delete world.first.data();
    // Whether the answer came before or after, nothing is left mapped.
    QTRY_VERIFY(igd.mappings().isEmpty());
    QCOMPARE(igd.actions("AddPortMapping").size(), 1);
}

// The peer names an unreachable port in step 4 again while the waiting side's mapping for
// listening is still on its way: the request given up leaves nothing at the router.
void TestP2PDirect::repeatedListeningKeepsOneMapping()
{
    VeskScriptedIgd igd;
    QVERIFY(igd.listen());
    // Long enough for the second step 4 to come before the first grant is heard.
    igd.setMappingAnswerDelay(500);
    // Real clocks: the driving side's listening, and its mapping, outlast the test.
    VeskTimeScale::setFactor(1);
    auto restore = qScopeGuard([] { VeskTimeScale::setFactor(0.1); });
    delete VeskUpnp::getInstance();
    VeskUpnp::setRouterDescriptionUrl(igd.descriptionUrl().toString());
    auto world = std::make_unique<World>();
    const quint16 closed = vesk_refusingPort();
    VeskXmlNode stepFour;
    world->pipe.rewrite = [closed, &stepFour](VeskXmlNode &element, int) {
        const QString step = element.getAttribute(QStringLiteral("s"));
        if (step == QLatin1String("4")) {
            element.setAttribute(QStringLiteral("p"), int(closed));
            stepFour = element;
        }
        // The driving side never hears where to connect: the waiting side keeps listening.
        return step != QLatin1String("5");
    };
    world->first->start();
    // The driving side's mapping, then the waiting side's first one for listening.
    QTRY_COMPARE_WITH_TIMEOUT(igd.actions("AddPortMapping").size(), 2, 10000);
    QVERIFY(world->second);
    QVERIFY(world->steps(5).isEmpty());
    world->second->processNode(stepFour);
    QTRY_COMPARE_WITH_TIMEOUT(world->steps(5).size(), 1, 10000);
    QCOMPARE(igd.actions("AddPortMapping").size(), 3);
    QCOMPARE(igd.mappings().size(), 2);
    world.reset();
    QTRY_VERIFY(igd.mappings().isEmpty());
}

VESK_TEST_MAIN(TestP2PDirect)
#include "tst_p2pdirect.moc"
