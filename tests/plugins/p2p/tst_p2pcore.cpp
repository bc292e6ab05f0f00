#include "veskaccountconnection.h"
#include "veskbusrecorder.h"
#include "veskconstrange.h"
#include "veskd.h"
#include "vesknattestserver.h"
#include "vesknetfixture.h"
#include "veskp2pcore.h"
#include "veskp2pfixtureclient.h"
#include "veskp2pnatdiscovery.h"
#include "veskp2psingleconnectioninfo.h"
#include "veskp2ptransmission.h"
#include "veskpluginlibrary.h"
#include "veskpluginloader.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskprotocolplugin.h"
#include "veskscriptedigd.h"
#include "vesksettingsmanager.h"
#include "vesktest.h"
#include "vesktimescale.h"
#include "veskupnp.h"

#include <QDir>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSet>
#include <QTcpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

namespace {

const char NoRouter[] = "http://127.0.0.1:9/rootDesc.xml";

QString fixturePath(const char *name)
{
    return QStringLiteral(VESK_P2P_FIXTURES "/fixture_%1.jvx").arg(QString::fromLatin1(name));
}

void setGlobal(const char *key, const QString &value)
{
    VeskSettingsManager::getInstance()->writeGlobalSetting(
        VeskField::lineEdit(QString(), QString::fromLatin1(key), value));
}

// Whether a thread of this process runs under that name (Qt names a thread after its
// class, cut to 15 characters).
bool threadRunning(const QByteArray &name)
{
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &task : tasks) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name.left(15))
            return true;
    }
    return false;
}

// A TCP port on loopback whose accept queue is full: a connection to it neither succeeds
// nor fails until its own time runs out.
class HangingPort
{
public:
    HangingPort()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), size) != 0
            || ::listen(m_listener, 0) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &size) != 0)
            return;
        m_port = ntohs(address.sin_port);
        // The one place of a backlog of 0 is taken and never accepted.
        m_filler.connectToHost(QHostAddress::LocalHost, m_port);
        if (!m_filler.waitForConnected(5000))
            m_port = 0;
    }
    ~HangingPort()
    {
        m_filler.abort();
        if (m_listener >= 0)
            ::close(m_listener);
    }
    quint16 port() const { return m_port; }

private:
    int m_listener = -1;
    quint16 m_port = 0;
    QTcpSocket m_filler;
};

// Two accounts of one process on veskd with the real home-network plug-in, the NAT test
// servers on loopback, the P2P core and fixture clients loaded by the standard loader.
struct World
{
    VeskNatTestServer nat;
    VeskNetFixture net;
    VeskAccountConnection *alice = nullptr;
    VeskAccountConnection *bob = nullptr;
    std::unique_ptr<VeskPluginLibrary> core;
    std::vector<std::unique_ptr<VeskPluginLibrary>> clients;

    World()
    {
        const bool started = nat.start();
        Q_ASSERT(started);
        Q_UNUSED(started);
        setGlobal("p2p_nat_server1", VeskNatTestServer::firstAddress());
        setGlobal("p2p_nat_server2", VeskNatTestServer::secondAddress());
        setGlobal("p2p_nat_udp_port1", QString::number(nat.firstUdpPort()));
        setGlobal("p2p_nat_udp_port2", QString::number(nat.secondUdpPort()));
        setGlobal("p2p_nat_tcp_port", QString::number(nat.tcpPort()));
    }
    ~World()
    {
        // The core first, with its dependants, each library released: a loader that goes
        // first would leave them loaded.
        if (core)
            core->unload();
        clients.clear();
        core.reset();
    }

    QString id(const char *uid) { return net.plugin()->toFullId(QString::fromLatin1(uid)); }
    int connectionOf(const char *uid) { return net.server().connectionOf(id(uid)); }

    bool online()
    {
        alice = net.addAccount(QStringLiteral("alice"), QStringLiteral("secret"));
        bob = net.addAccount(QStringLiteral("bob"), QStringLiteral("secret"));
        net.connect(alice);
        net.connect(bob);
        return QTest::qWaitFor([&] { return alice->isLoggedIn() && bob->isLoggedIn(); }, 10000);
    }
    bool loadCore()
    {
        core = std::make_unique<VeskPluginLibrary>(QStringLiteral(VESK_P2P_CORE_PLUGIN));
        return core->load();
    }
    VeskP2PFixtureClient *loadClient(const char *name)
    {
        clients.push_back(std::make_unique<VeskPluginLibrary>(fixturePath(name)));
        if (!clients.back()->load())
            return nullptr;
        return dynamic_cast<VeskP2PFixtureClient *>(clients.back()->plugin());
    }
    // Both accounts logged in, the core loaded, then the plain test client; null on any failure.
    VeskP2PFixtureClient *onlineWithTestClient()
    {
        if (!online() || !loadCore())
            return nullptr;
        return loadClient("p2ptestclient");
    }
    void inject(const char *uid, const QString &stanza) { net.server().inject(stanza.toUtf8(), connectionOf(uid)); }
    // The loaded core itself, for its counters.
    VeskP2PCore *p2pCore() const { return static_cast<VeskP2PCore *>(core->plugin()); }

    // alice's offer of one attempt to bob, for the request under that key.
    void offer(const char *element, const QString &key, int attempt, int method)
    {
        inject("bob",
               QStringLiteral("<iq from='%1/x'><query xmlns='p2p'><%2 i='%3' n='vv' mi='%4' k='%5' s='1' "
                              "v='2' ck='AAAAAAAAAAAAAAAAAAAAAA==' iv='AAAAAAAAAAAAAAA=' ks='16'/></query></iq>")
                   .arg(id("alice"), QString::fromLatin1(element), QString::number(attempt), key,
                        QString::number(method)));
    }
    // True once bob's client has heard everything injected before.
    bool heard(VeskP2PFixtureClient *client)
    {
        inject("bob", QStringLiteral("<iq from='%1/x'><query xmlns='p2p'><marker/></query></iq>").arg(id("alice")));
        ++markers;
        return QTest::qWaitFor([&] { return client->events(QStringLiteral("p2p_message")).size() == markers; }, 5000);
    }
    // bob's answers of one step, to any attempt.
    int answers(const char *element, const char *step)
    {
        int count = 0;
        for (const VeskdElement &stanza :
             vesk_constRange(net.server().received(QStringLiteral("iq"), connectionOf("bob")))) {
            const VeskdElement found = stanza.child(QStringLiteral("query")).child(QString::fromLatin1(element));
            count += !found.isNull() && found.attribute(QStringLiteral("s")) == QLatin1String(step);
        }
        return count;
    }

    int markers = 0;
};

// Clocks fifty times faster until the guard goes, then back to the suite's factor.
auto fasterClocks()
{
    VeskTimeScale::setFactor(0.02);
    return qScopeGuard([] { VeskTimeScale::setFactor(0.1); });
}

QList<int> progressOf(VeskP2PFixtureClient *client, VeskP2PSingleConnectionInfo *record)
{
    QList<int> steps;
    for (const auto &event : vesk_constRange(client->events(QStringLiteral("p2p_connection_progress")))) {
        if (event.args.at(0).toPointer() == record)
            steps << event.args.at(1).toInt() * 10 + event.args.at(2).toInt();
    }
    return steps;
}

int countFor(VeskP2PFixtureClient *client, const QString &signal, VeskP2PSingleConnectionInfo *record)
{
    int count = 0;
    for (const auto &event : vesk_constRange(client->events(signal)))
        count += event.args.at(0).toPointer() == record;
    return count;
}

} // namespace

class TestP2PCore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void loadsWithTheProtocol();
    void loadsBeforeTheProtocol();
    void requestSignalsOfClients();
    void routing_data();
    void routing();
    void laterStepsOnlyFromThePeer();
    void establishedOnBothSides();
    void secondMethodConnects();
    void everyMethodFails_data();
    void everyMethodFails();
    void waitingSideGivesUp();
    void abortEndsTheAttempt();
    void offersAfterAcceptKeepOneAttempt();
    void repeatedOffersKeepOneMapping();
    void accountDisabledEndsItsAttempts();
    void addressRequests();
    void failedMappingAnswersLocally();
    void unloadEndsTransmissions();
    void unloadJoinsThreads();
};

void TestP2PCore::initTestCase()
{
    qRegisterMetaType<VeskP2PTransmission *>();
    VeskTimeScale::setFactor(0.1);
    VeskUpnp::setDiscoveryTimeout(200);
    VeskUpnp::setRouterDescriptionUrl(QString::fromLatin1(NoRouter));
}

void TestP2PCore::cleanup()
{
    delete VeskUpnp::getInstance();
    VeskUpnp::setRouterDescriptionUrl(QString::fromLatin1(NoRouter));
}

// With the home network loaded the core watches its stream at once.
void TestP2PCore::loadsWithTheProtocol()
{
    World world;
    VeskP2PFixtureClient *client = world.onlineWithTestClient();
    QVERIFY(client);
    world.inject("bob",
                 QStringLiteral("<iq from='%1/x'><query xmlns='p2p'><vv i='7'/></query></iq>").arg(world.id("alice")));
    QTRY_COMPARE(client->events(QStringLiteral("p2p_message")).size(), 1);
    world.core->unload();
    QTRY_COMPARE(VeskPluginLoader::heldLoads(QStringLiteral(VESK_P2P_CORE_PLUGIN)), 0);
}

// Without the home network the core still loads (and with it its dependants); it watches
// the stream once the protocol is loaded.
void TestP2PCore::loadsBeforeTheProtocol()
{
    World world;
    QVERIFY(world.online());
    VeskPluginManagerPrivate *manager = VeskPluginManager::getInstance()->d;
    const QString protocolId = world.net.plugin()->getPluginId();
    VeskPlugin *protocol = manager->pluginsById.take(protocolId);
    QVERIFY(protocol);
    QVERIFY(world.loadCore());
    VeskP2PFixtureClient *client = world.loadClient("p2ptestclient");
    QVERIFY(client);
    const QString stanza =
        QStringLiteral("<iq from='%1/x'><query xmlns='p2p'><vv i='7'/></query></iq>").arg(world.id("alice"));
    manager->pluginsById.insert(protocolId, protocol);
    // What the protocol hands on for anyone listening: once bob's stanza is there, the core
    // had its chance to take it.
    VeskBusRecorder listener(QStringLiteral("listener"));
    listener.enterTable();
    auto leave = qScopeGuard([&] { listener.leaveTable(); });
    QVERIFY(listener.connectTo(protocolId, QStringLiteral("xml_protocol_on_node")));
    const auto handedOn = [&] {
        return std::count_if(listener.log->cbegin(), listener.log->cend(), [](const VeskBusRecorder::Call &call) {
            return call.args.size() > 1 && call.args.at(1).toXmlNode().toString().contains(QLatin1String("<vv"));
        });
    };
    world.inject("bob", stanza);
    QTRY_COMPARE(handedOn(), 1);
    QCOMPARE(client->events(QStringLiteral("p2p_message")).size(), 0);
    manager->emitCoreSignal(QStringLiteral("plugin_loaded"),
                            {VeskArg(protocolId), VeskArg(QList<VeskService>()), VeskArg(QStringList())});
    world.inject("bob", stanza);
    QTRY_COMPARE(client->events(QStringLiteral("p2p_message")).size(), 1);
}

// A client offering "p2p" and "dc" reaches the core with all four requests; one lacking
// "p2p_try_connect" with none of the three "p2p" requests.
void TestP2PCore::requestSignalsOfClients()
{
    World world;
    QVERIFY(world.online());
    QVERIFY(world.loadCore());
    VeskP2PFixtureClient *both = world.loadClient("p2pdctestclient");
    VeskP2PFixtureClient *noTry = world.loadClient("p2pnotryclient");
    QVERIFY(both && noTry);

    VeskP2PSingleConnectionInfo *record = both->makeRecord(world.alice, world.id("bob"), QStringLiteral("k1"), 2);
    both->tryConnect(record);
    QCOMPARE(progressOf(both, record), QList<int>({16}));
    // The abort ended the watcher: the next try starts the list again.
    both->abortConnect(record);
    both->tryConnect(record);
    QCOMPARE(progressOf(both, record), QList<int>({16, 16}));
    both->abortConnect(record);
    both->requestAddress(QStringLiteral("r1"), 0);
    QTRY_COMPARE(both->events(QStringLiteral("p2p_assigned_address")).size(), 1);

    // The other hears the offer for its record but its "p2p_init_connection" reaches nobody.
    VeskP2PSingleConnectionInfo *other = noTry->makeRecord(world.bob, world.id("alice"), QStringLiteral("k2"), 2);
    world.inject(
        "bob",
        QStringLiteral("<iq from='%1/x'><query xmlns='p2p'><dcng i='5' n='vv' mi='k2' k='1' s='1'/></query></iq>")
            .arg(world.id("alice")));
    QTRY_COMPARE(other->state, 4);
    QTest::qWait(100); // nothing to wait for: no attempt may start
    QCOMPARE(progressOf(noTry, other), QList<int>());
}

void TestP2PCore::routing_data()
{
    QTest::addColumn<QString>("stanza");
    QTest::addColumn<QString>("signal"); // empty: nothing
    QTest::addColumn<QStringList>("expected"); // incoming: service, key, attempt, method

    const QString from = QStringLiteral("alice@vesk.example/x");
    QTest::newRow("typed iq") << QStringLiteral(
        "<iq type='set'><query xmlns='p2p'><dcng i='1' n='vv' k='5'/></query></iq>")
                              << QString() << QStringList();
    QTest::newRow("no children") << QStringLiteral("<iq/>") << QString() << QStringList();
    QTest::newRow("other namespace") << QStringLiteral(
        "<iq><query xmlns='jabber:iq:version'><dcng i='1' n='vv' k='5'/></query></iq>")
                                     << QString() << QStringList();
    QTest::newRow("two children") << QStringLiteral(
        "<iq><query xmlns='p2p'><dcng i='1' n='vv' k='5'/><vv/></query></iq>")
                                  << QString() << QStringList();
    QTest::newRow("dcng without k") << QStringLiteral("<iq><query xmlns='p2p'><dcng i='1' n='vv' mi='K'/></query></iq>")
                                    << QString() << QStringList();
    QTest::newRow("dcng p2png k 11") << QStringLiteral(
        "<iq><query xmlns='p2png'><dcng i='12' n='vv' mi='K' k='11'/></query></iq>")
                                     << QStringLiteral("p2p_incoming") << QStringList({"vv", "K", "12", "11"});
    QTest::newRow("dc video method 1") << QStringLiteral(
        "<iq><query xmlns='video'><dc i='13' n='video' mi='K'/></query></iq>")
                                       << QStringLiteral("p2p_incoming") << QStringList({"video", "K", "13", "1"});
    QTest::newRow("no mi: sender is the key")
        << QStringLiteral("<iq><query xmlns='p2p'><dcng i='14' n='vs' k='6'/></query></iq>")
        << QStringLiteral("p2p_incoming") << QStringList({"vs", "<from>", "14", "6"});
    QTest::newRow("client message") << QStringLiteral("<iq><query xmlns='p2p'><vv i='3' a='1'/></query></iq>")
                                    << QStringLiteral("p2p_message") << QStringList({"vv"});
    QTest::newRow("later step of no attempt")
        << QStringLiteral("<iq><query xmlns='p2p'><dcng i='99' s='2'/></query></iq>") << QString() << QStringList();
}

// Every case goes to bob from alice; a marker message after it tells when it was handled.
void TestP2PCore::routing()
{
    QFETCH(QString, stanza);
    QFETCH(QString, signal);
    QFETCH(QStringList, expected);

    World world;
    VeskP2PFixtureClient *client = world.onlineWithTestClient();
    QVERIFY(client);
    client->setAnswerOffers(false);
    const QString from = world.id("alice") + QStringLiteral("/x");
    stanza.insert(3, QStringLiteral(" from='%1'").arg(from));
    world.inject("bob", stanza);
    world.inject("bob", QStringLiteral("<iq from='%1'><query xmlns='p2p'><marker/></query></iq>").arg(from));
    QTRY_VERIFY(!client->events().isEmpty()
                && client->events().constLast().args.at(0).toString() == QLatin1String("marker"));
    const auto events = client->events();
    QCOMPARE(events.size(), signal.isEmpty() ? 1 : 2);
    if (signal.isEmpty())
        return;
    const auto &event = events.first();
    QCOMPARE(event.signal, signal);
    if (signal == QLatin1String("p2p_message")) {
        QCOMPARE(event.args.at(0).toString(), expected.at(0));
        QCOMPARE(event.args.at(1).toXmlNode().name(), expected.at(0));
        QCOMPARE(event.args.at(2).toAccount(), world.bob);
        QCOMPARE(event.args.at(3).toString(), from);
        return;
    }
    QCOMPARE(event.args.size(), 7);
    QCOMPARE(event.args.at(0).toString(), expected.at(0));
    QCOMPARE(event.args.at(1).toString(), expected.at(1) == QLatin1String("<from>") ? from : expected.at(1));
    QCOMPARE(event.args.at(2).toString(), expected.at(2));
    QCOMPARE(event.args.at(3).toInt(), expected.at(3).toInt());
    QCOMPARE(event.args.at(4).toXmlNode().getAttribute(QStringLiteral("i")), expected.at(2));
    QCOMPARE(event.args.at(5).toString(), from);
    QCOMPARE(event.args.at(6).toAccount(), world.bob);
}

// Once an offer runs, a later step of its attempt counts only from the record's peer on
// that account: a third account that learned the number is ignored.
void TestP2PCore::laterStepsOnlyFromThePeer()
{
    World world;
    QVERIFY(world.online());
    VeskAccountConnection *eve = world.net.addAccount(QStringLiteral("eve"), QStringLiteral("secret"));
    world.net.connect(eve);
    QTRY_VERIFY(eve->isLoggedIn());
    QVERIFY(world.loadCore());
    VeskP2PFixtureClient *client = world.loadClient("p2ptestclient");
    QVERIFY(client);
    // Driving side on alice with method 6 (UDP): the attempt waits for bob's answers.
    VeskP2PSingleConnectionInfo *record = client->makeRecord(world.alice, world.id("bob"), QStringLiteral("k"), 2);
    client->tryConnect(record);
    QTRY_VERIFY(!world.net.server().received(QStringLiteral("iq"), world.connectionOf("alice")).isEmpty());
    const QString attempt = record->authNumber;
    bool ok = false;
    QVERIFY(attempt.toInt(&ok) > 0 && ok);

    // eve's "failure" step for alice's attempt: veskd sets eve as the sender.
    const int eveConnection = world.connectionOf("eve");
    world.net.server().inject(QStringLiteral("<iq from='%1/x'><query xmlns='p2p'><dcng i='%2' s='99'/></query></iq>")
                                  .arg(world.id("eve"), attempt)
                                  .toUtf8(),
                              world.connectionOf("alice"));
    Q_UNUSED(eveConnection);
    world.inject("alice",
                 QStringLiteral("<iq from='%1/x'><query xmlns='p2p'><marker/></query></iq>").arg(world.id("eve")));
    QTRY_COMPARE(client->events(QStringLiteral("p2p_message")).size(), 1);
    QCOMPARE(countFor(client, QStringLiteral("p2p_connection_failed"), record), 0);
    QCOMPARE(progressOf(client, record), QList<int>({16}));
    client->abortConnect(record);
}

// Method 1 between alice (driving) and bob (waiting): both sides established, packets
// both ways.
void TestP2PCore::establishedOnBothSides()
{
    World world;
    VeskP2PFixtureClient *client = world.onlineWithTestClient();
    QVERIFY(client);
    VeskP2PSingleConnectionInfo *driving = client->makeRecord(world.alice, world.id("bob"), QStringLiteral("K"), 2);
    VeskP2PSingleConnectionInfo *waiting = client->makeRecord(world.bob, world.id("alice"), QStringLiteral("K"), 2);
    client->tryConnect(driving);
    QTRY_VERIFY_WITH_TIMEOUT(client->transmission(driving) && client->transmission(waiting), 20000);
    QCOMPARE(driving->state, 5);
    QCOMPARE(waiting->state, 5);
    QCOMPARE(driving->method, 1);
    QCOMPARE(progressOf(client, driving), QList<int>({16}));
    QCOMPARE(progressOf(client, waiting), QList<int>({16}));

    for (auto pair : {std::make_pair(driving, waiting), std::make_pair(waiting, driving)}) {
        VeskP2PTransmission *from = client->transmission(pair.first);
        QByteArray packet(from->headerSize(), '\0');
        packet += QByteArray("hello ") + pair.first->peerId.toUtf8();
        from->send(packet);
        QTRY_COMPARE(client->received(pair.second).size(), 1);
        QVERIFY(client->received(pair.second).constFirst().endsWith(pair.first->peerId.toUtf8()));
    }
}

// Whether a stanza carries a negotiation element of a connection attempt.
bool isNegotiation(const VeskdElement &stanza)
{
    const VeskdElement query = stanza.child(QStringLiteral("query"));
    return !query.child(QStringLiteral("dc")).isNull() || !query.child(QStringLiteral("dcng")).isNull();
}

// With the direct TCP offers ("dc") dropped on the way, the first attempt times out and
// the second method, UDP with reliable transfer, connects through the NAT test servers.
void TestP2PCore::secondMethodConnects()
{
    World world;
    VeskP2PFixtureClient *client = world.onlineWithTestClient();
    QVERIFY(client);
    world.net.server().options().filter = [](VeskdElement &stanza) {
        return stanza.child(QStringLiteral("query")).child(QStringLiteral("dc")).isNull();
    };
    VeskP2PSingleConnectionInfo *driving = client->makeRecord(world.alice, world.id("bob"), QStringLiteral("K"), 1);
    VeskP2PSingleConnectionInfo *waiting = client->makeRecord(world.bob, world.id("alice"), QStringLiteral("K"), 1);
    client->tryConnect(driving);
    QTRY_VERIFY_WITH_TIMEOUT(client->transmission(driving) && client->transmission(waiting), 30000);
    QCOMPARE(driving->method, 5);
    QCOMPARE(waiting->method, 5);
    QCOMPARE(progressOf(client, driving), QList<int>({16, 26}));
    QCOMPARE(progressOf(client, waiting), QList<int>({16}));
    VeskP2PTransmission *from = client->transmission(driving);
    QByteArray packet(from->headerSize(), '\0');
    packet += "over UDP";
    from->send(packet);
    QTRY_COMPARE(client->received(waiting).size(), 1);
    QVERIFY(client->received(waiting).constFirst().endsWith("over UDP"));
    world.net.server().options().filter = nullptr;
}

void TestP2PCore::everyMethodFails_data()
{
    QTest::addColumn<int>("attemptFlag");
    QTest::addColumn<QList<int>>("methods");
    QTest::newRow("reliable") << 1 << QList<int>({1, 5, 9, 13, 8, 11});
    QTest::newRow("plain") << 2 << QList<int>({1, 6, 10, 12, 8, 11});
}

// With every negotiation element dropped on the way, the driving side tries each method
// of its list in turn, then reports (7, 6), the failure and the statistics report.
void TestP2PCore::everyMethodFails()
{
    QFETCH(int, attemptFlag);
    QFETCH(QList<int>, methods);
    VeskTimeScale::setFactor(0.02);
    auto restore = qScopeGuard([] { VeskTimeScale::setFactor(0.1); });
    World world;
    QVERIFY(world.online());
    setGlobal("p2p_statistics_address", QStringLiteral("stats@vesk.example"));
    QVERIFY(world.loadCore());
    VeskP2PFixtureClient *client = world.loadClient("p2ptestclient");
    QVERIFY(client);
    QList<int> tried;
    world.net.server().options().filter = [&tried](VeskdElement &stanza) {
        const VeskdElement query = stanza.child(QStringLiteral("query"));
        for (const char *name : {"dc", "dcng"}) {
            const VeskdElement element = query.child(QString::fromLatin1(name));
            if (!element.isNull() && element.attribute(QStringLiteral("s")) == QLatin1String("1"))
                tried << element.attribute(QStringLiteral("k")).toInt();
        }
        return !isNegotiation(stanza);
    };
    VeskP2PSingleConnectionInfo *record =
        client->makeRecord(world.alice, world.id("bob"), QStringLiteral("K"), attemptFlag);
    client->tryConnect(record);
    QTRY_COMPARE_WITH_TIMEOUT(countFor(client, QStringLiteral("p2p_connection_failed"), record), 1, 60000);
    QCOMPARE(tried, methods);
    QCOMPARE(progressOf(client, record), QList<int>({16, 26, 36, 46, 56, 66, 76}));
    QCOMPARE(client->events().constLast().signal, QStringLiteral("p2p_connection_failed"));
    QTRY_VERIFY(!world.net.server().received(QStringLiteral("message"), world.connectionOf("alice")).isEmpty());
    const VeskdElement report =
        world.net.server().received(QStringLiteral("message"), world.connectionOf("alice")).last();
    QCOMPARE(report.attribute(QStringLiteral("to")), QStringLiteral("stats@vesk.example"));
    QCOMPARE(report.child(QStringLiteral("r")).attribute(QStringLiteral("t")), QStringLiteral("1"));
    QCOMPARE(report.child(QStringLiteral("r")).attribute(QStringLiteral("data")), QStringLiteral("0"));
    world.net.server().options().filter = nullptr;
}

// The waiting side follows each offer (progress per offer) and fails a scaled 120 s after
// the last one: (n + 1, 6), then the failure.
void TestP2PCore::waitingSideGivesUp()
{
    VeskTimeScale::setFactor(0.02);
    auto restore = qScopeGuard([] { VeskTimeScale::setFactor(0.1); });
    World world;
    VeskP2PFixtureClient *client = world.onlineWithTestClient();
    QVERIFY(client);
    VeskP2PSingleConnectionInfo *waiting = client->makeRecord(world.bob, world.id("alice"), QStringLiteral("K"), 2);
    // Offers from alice for two attempts; nothing else of them ever comes.
    for (const char *attempt : {"11", "12"})
        world.inject(
            "bob",
            QStringLiteral("<iq from='%1/x'><query xmlns='p2p'><dcng i='%2' n='vv' mi='K' k='6' s='1'/></query></iq>")
                .arg(world.id("alice"), QString::fromLatin1(attempt)));
    QTRY_COMPARE(progressOf(client, waiting), QList<int>({16, 26}));
    QElapsedTimer clock;
    clock.start();
    QTRY_COMPARE_WITH_TIMEOUT(countFor(client, QStringLiteral("p2p_connection_failed"), waiting), 1, 20000);
    QVERIFY(clock.elapsed() >= VeskTimeScale::interval(120000) - 500);
    QCOMPARE(progressOf(client, waiting), QList<int>({16, 26, 36}));
}

// An abort mid-attempt ends it at once: nothing more is emitted, nothing of the attempt
// is left, and the record is the client's to delete.
void TestP2PCore::abortEndsTheAttempt()
{
    World world;
    VeskP2PFixtureClient *client = world.onlineWithTestClient();
    QVERIFY(client);
    VeskP2PSingleConnectionInfo *driving = client->makeRecord(world.alice, world.id("bob"), QStringLiteral("K"), 2);
    VeskP2PSingleConnectionInfo *waiting = client->makeRecord(world.bob, world.id("alice"), QStringLiteral("K"), 2);
    // The waiting side aborts while it hears of the accepted offer, before the offer is
    // handled: it never answers.
    client->abortOnProgress(waiting);
    client->tryConnect(driving);
    QTRY_COMPARE(progressOf(client, waiting), QList<int>({16}));
    client->abortConnect(driving);
    const int before = client->events().size();
    QTest::qWait(300); // nothing to wait for: the deferred deletions and stray answers run
    QCOMPARE(client->events().size(), before);
    QCOMPARE(driving->state, 0);
    QCOMPARE(waiting->state, 4);
    for (const VeskdElement &stanza :
         vesk_constRange(world.net.server().received(QStringLiteral("iq"), world.connectionOf("bob"))))
        QVERIFY2(!stanza.toXml().contains("<dc"), stanza.toXml().constData());
    client->deleteRecord(driving);
    client->deleteRecord(waiting);
    // A late offer for the aborted attempt number reaches nothing.
    QTest::qWait(100);
    QCOMPARE(client->events().size(), before);
}

// The waiting side after the user's accept, against a peer that offers without end: a
// direct offer nobody follows ends by its own time-out; a hundred UDP offers leave one
// attempt, one NAT discovery and one answer; offers for six requests run at most four
// discoveries at once; the watchdog ends what is left.
void TestP2PCore::offersAfterAcceptKeepOneAttempt()
{
    const auto restore = fasterClocks();
    World world;
    VeskP2PFixtureClient *client = world.onlineWithTestClient();
    QVERIFY(client);
    VeskP2PCore *core = world.p2pCore();
    auto offer = [&](const char *element, const QString &key, int attempt, int method) {
        world.offer(element, key, attempt, method);
    };
    auto heard = [&] { return world.heard(client); };
    auto answers = [&](const char *element, const char *step) { return world.answers(element, step); };
    auto probingSockets = [&] {
        QSet<quint16> ports;
        for (const VeskNatTestServer::Probe &probe : vesk_constRange(world.nat.probes()))
            ports.insert(probe.fromPort);
        return ports.size();
    };
    QList<VeskP2PSingleConnectionInfo *> records;
    for (const char *key : {"T", "K", "K1", "K2", "K3", "K4", "K5"})
        records << client->makeRecord(world.bob, world.id("alice"), QString::fromLatin1(key), 2);

    // A direct offer answered, then nothing: the attempt ends by its own clock, long before
    // the watchdog.
    offer("dc", QStringLiteral("T"), 500, 1);
    QTRY_COMPARE(answers("dc", "2"), 1);
    QCOMPARE(core->liveConnectionCount(), 1);
    QTRY_COMPARE(core->liveConnectionCount(), 0);
    QCOMPARE(countFor(client, QStringLiteral("p2p_connection_failed"), records.at(0)), 0);

    for (int attempt = 1000; attempt < 1100; ++attempt)
        offer("dcng", QStringLiteral("K"), attempt, 6);
    QVERIFY(heard());
    QCOMPARE(core->liveConnectionCount(), 1);
    QTRY_COMPARE(answers("dcng", "2"), 1);
    QCOMPARE(probingSockets(), 1);

    for (int i = 1; i <= 5; ++i)
        offer("dcng", QStringLiteral("K%1").arg(i), 2000 + i, 6);
    QVERIFY(heard());
    QTRY_COMPARE(answers("dcng", "2"), 1 + VeskNatDiscovery::MaxRunning);
    QVERIFY(heard()); // whatever was still on its way
    QCOMPARE(answers("dcng", "2"), 1 + VeskNatDiscovery::MaxRunning);
    QCOMPARE(probingSockets(), 1 + VeskNatDiscovery::MaxRunning);

    for (VeskP2PSingleConnectionInfo *record : vesk_constRange(records.mid(1)))
        QTRY_COMPARE_WITH_TIMEOUT(countFor(client, QStringLiteral("p2p_connection_failed"), record), 1, 10000);
    QTRY_COMPARE(core->liveConnectionCount(), 0);
    QCOMPARE(core->testerCount(), 0);
}

// A peer that repeats its UDP offer a hundred times: each attempt dropped for the next
// gives its router mapping back, granted before or after it went, so the router never
// holds more than the live attempt's; when the call ends, nothing is left mapped.
void TestP2PCore::repeatedOffersKeepOneMapping()
{
    // Real clocks: the live attempt waits for its mapping however long the router takes
    // over the hundred requests before it.
    VeskTimeScale::setFactor(1);
    auto restore = qScopeGuard([] { VeskTimeScale::setFactor(0.1); });
    VeskScriptedIgd igd;
    QVERIFY(igd.listen());
    VeskUpnp::setRouterDescriptionUrl(igd.descriptionUrl().toString());
    World world;
    VeskP2PFixtureClient *client = world.onlineWithTestClient();
    QVERIFY(client);
    VeskP2PCore *core = world.p2pCore();
    VeskP2PSingleConnectionInfo *record = client->makeRecord(world.bob, world.id("alice"), QStringLiteral("K"), 2);
    for (int attempt = 1000; attempt < 1100; ++attempt)
        world.offer("dcng", QStringLiteral("K"), attempt, 6);
    QVERIFY(world.heard(client));
    QCOMPARE(core->liveConnectionCount(), 1);
    // The live attempt answers once its own mapping came: every request before it is done.
    QTRY_COMPARE_WITH_TIMEOUT(world.answers("dcng", "2"), 1, 30000);
    QCOMPARE(igd.mappings().size(), 1);
    // Replayed from the router's log: never two mappings at once.
    QSet<QByteArray> held;
    int most = 0;
    for (const VeskScriptedIgd::Action &action : vesk_constRange(igd.actions())) {
        const QByteArray key = action.arguments.value("NewProtocol") + ' ' + action.arguments.value("NewExternalPort");
        if (action.name == "AddPortMapping")
            held.insert(key);
        else if (action.name == "DeletePortMapping")
            held.remove(key);
        most = qMax(most, held.size());
    }
    QCOMPARE(most, 1);
    QVERIFY(igd.actions("AddPortMapping").size() >= 100);

    // The user ends the call.
    client->abortConnect(record);
    QTRY_COMPARE(core->liveConnectionCount(), 0);
    QTRY_VERIFY(igd.mappings().isEmpty());
}

// An account disabled while its attempts run: they end at once, nothing more is written
// for them and no signal follows, while the other account's attempt runs on.
void TestP2PCore::accountDisabledEndsItsAttempts()
{
    const auto restore = fasterClocks();
    World world;
    VeskP2PFixtureClient *client = world.onlineWithTestClient();
    QVERIFY(client);
    VeskP2PCore *core = world.p2pCore();
    // Everything of the attempts is dropped on the way: alice's methods time out one by one.
    world.net.server().options().filter = [](VeskdElement &stanza) { return !isNegotiation(stanza); };
    auto clear = qScopeGuard([&] { world.net.server().options().filter = nullptr; });
    VeskP2PSingleConnectionInfo *driving = client->makeRecord(world.alice, world.id("bob"), QStringLiteral("K"), 2);
    VeskP2PSingleConnectionInfo *other = client->makeRecord(world.bob, world.id("alice"), QStringLiteral("L"), 2);
    client->tryConnect(driving);
    client->tryConnect(other);
    QTRY_COMPARE(progressOf(client, driving), QList<int>({16, 26}));
    const int before = client->events().size();
    world.net.disable(world.alice);
    world.alice = nullptr;
    QVERIFY(!driving->account());
    // The other attempt moves on through its methods and reports: by then the disabled
    // account's own clocks have run out several times over.
    QTRY_COMPARE_WITH_TIMEOUT(countFor(client, QStringLiteral("p2p_connection_failed"), other), 1, 30000);
    for (const auto &event : vesk_constRange(client->events().mid(before)))
        QVERIFY(event.args.isEmpty() || event.args.at(0).toPointer() != driving);
    QTRY_COMPARE(core->liveConnectionCount(), 0);
    QCOMPARE(core->testerCount(), 0);
}

// Kind 0 asks the router for a UDP mapping, any other kind for a TCP one; the mapping
// comes back as the answer.
void TestP2PCore::addressRequests()
{
    VeskScriptedIgd igd;
    QVERIFY(igd.listen());
    VeskUpnp::setRouterDescriptionUrl(igd.descriptionUrl().toString());
    World world;
    QVERIFY(world.loadCore());
    VeskP2PFixtureClient *client = world.loadClient("dctestclient");
    QVERIFY(client);
    client->requestAddress(QStringLiteral("udp"), 0);
    QTRY_COMPARE_WITH_TIMEOUT(client->events(QStringLiteral("p2p_assigned_address")).size(), 1, 10000);
    client->requestAddress(QStringLiteral("tcp"), 1);
    QTRY_COMPARE_WITH_TIMEOUT(client->events(QStringLiteral("p2p_assigned_address")).size(), 2, 10000);
    const auto answers = client->events(QStringLiteral("p2p_assigned_address"));
    const auto actions = igd.actions("AddPortMapping");
    QCOMPARE(actions.size(), 2);
    QCOMPARE(actions.at(0).arguments.value("NewProtocol"), QByteArray("UDP"));
    QCOMPARE(actions.at(1).arguments.value("NewProtocol"), QByteArray("TCP"));
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(answers.at(i).args.at(0).toString(), i ? QStringLiteral("tcp") : QStringLiteral("udp"));
        QCOMPARE(answers.at(i).args.at(3).toString(), QStringLiteral("127.0.0.1"));
        QCOMPARE(answers.at(i).args.at(4).toInt(), actions.at(i).arguments.value("NewExternalPort").toInt());
        QVERIFY(answers.at(i).args.at(2).toInt() > 0);
    }
}

// A failed mapping answers every pending request with the local address and port 0, in
// the order they came; once learned, the address answers later requests without a probe.
// The requests answered leave nothing behind for the service to call once the core is gone.
void TestP2PCore::failedMappingAnswersLocally()
{
    VeskScriptedIgd igd;
    QVERIFY(igd.listen());
    igd.setRefuseMappings(true);
    VeskUpnp::setRouterDescriptionUrl(igd.descriptionUrl().toString());
    World world;
    QVERIFY(world.loadCore());
    VeskP2PFixtureClient *client = world.loadClient("dctestclient");
    QVERIFY(client);
    client->requestAddress(QStringLiteral("first"), 0);
    client->requestAddress(QStringLiteral("second"), 1);
    QTRY_COMPARE_WITH_TIMEOUT(client->events(QStringLiteral("p2p_assigned_address")).size(), 2, 10000);
    client->requestAddress(QStringLiteral("third"), 1);
    QTRY_COMPARE_WITH_TIMEOUT(client->events(QStringLiteral("p2p_assigned_address")).size(), 3, 10000);
    QTest::qWait(200); // a late answer for a request already answered must not come
    const auto answers = client->events(QStringLiteral("p2p_assigned_address"));
    QCOMPARE(answers.size(), 3);
    const QStringList ids = {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(answers.at(i).args.at(0).toString(), ids.at(i));
        QCOMPARE(answers.at(i).args.at(1).toString(), QStringLiteral("127.0.0.1"));
        QCOMPARE(answers.at(i).args.at(2).toInt(), 0);
        QCOMPARE(answers.at(i).args.at(3).toString(), QStringLiteral("127.0.0.1"));
        QCOMPARE(answers.at(i).args.at(4).toInt(), 0);
    }
    // Nothing of the core's code stays on the process-wide service: with its library gone
    // the service answers the next requester.
    world.core->unload();
    QTRY_COMPARE(VeskPluginLoader::heldLoads(QStringLiteral(VESK_P2P_CORE_PLUGIN)), 0);
    QSignalSpy failed(VeskUpnp::getInstance(), &VeskUpnp::failedMapping);
    int cookie = 0;
    VeskUpnp::getInstance()->requestMapping(NatMapping::Tcp, &cookie);
    QTRY_COMPARE(failed.size(), 1);
}

// Unloading the core with an established transmission: the client hears disconnected(),
// its guarded pointer is null after it, and the library is released.
void TestP2PCore::unloadEndsTransmissions()
{
    World world;
    VeskP2PFixtureClient *client = world.onlineWithTestClient();
    QVERIFY(client);
    VeskP2PSingleConnectionInfo *driving = client->makeRecord(world.alice, world.id("bob"), QStringLiteral("K"), 2);
    VeskP2PSingleConnectionInfo *waiting = client->makeRecord(world.bob, world.id("alice"), QStringLiteral("K"), 2);
    client->tryConnect(driving);
    QTRY_VERIFY_WITH_TIMEOUT(client->transmission(driving) && client->transmission(waiting), 20000);
    QPointer<VeskP2PTransmission> held = client->transmission(driving);
    QSignalSpy disconnected(held.data(), &VeskP2PTransmission::disconnected);
    bool nullAfterSignal = false;
    QObject::connect(held.data(), &VeskP2PTransmission::disconnected, held.data(),
                     [&] { nullAfterSignal = !held.isNull(); });
    world.core->unload();
    QCOMPARE(disconnected.size(), 1);
    QVERIFY(nullAfterSignal);
    QVERIFY(held.isNull());
    QTRY_COMPARE(VeskPluginLoader::heldLoads(QStringLiteral(VESK_P2P_CORE_PLUGIN)), 0);
}

// Unloading while a TCP method's NAT discovery is still connecting in its thread: the
// thread is joined before unload returns, and the library is released.
void TestP2PCore::unloadJoinsThreads()
{
    // Unscaled, the discovery's connection waits 10 s: far longer than the test.
    VeskTimeScale::setFactor(1);
    auto restore = qScopeGuard([] { VeskTimeScale::setFactor(0.1); });
    HangingPort hanging;
    QVERIFY(hanging.port());
    World world;
    setGlobal("p2p_nat_tcp_port", QString::number(hanging.port()));
    VeskP2PFixtureClient *client = world.onlineWithTestClient();
    QVERIFY(client);
    VeskP2PSingleConnectionInfo *waiting = client->makeRecord(world.bob, world.id("alice"), QStringLiteral("K"), 2);
    QVERIFY(!threadRunning("VeskTcpNatDiscovery"));
    // An offer of method 8 (TCP hole punching) with a key and nonce of zeros.
    world.inject("bob",
                 QStringLiteral("<iq from='%1/x'><query xmlns='p2p'><dcng i='21' n='vv' mi='K' k='8' s='1' "
                                "v='2' ck='AAAAAAAAAAAAAAAAAAAAAA==' iv='AAAAAAAAAAAAAAA=' ks='16'/></query></iq>")
                     .arg(world.id("alice")));
    QTRY_VERIFY_WITH_TIMEOUT(threadRunning("VeskTcpNatDiscovery"), 5000);
    QCOMPARE(waiting->method, 8);
    world.core->unload();
    // Joined, the thread is past its last line of code; the system may take a moment more
    // to let it go. Not joined, it would wait out its 10 s connection.
    QTRY_VERIFY_WITH_TIMEOUT(!threadRunning("VeskTcpNatDiscovery"), 1000);
    QTRY_COMPARE(VeskPluginLoader::heldLoads(QStringLiteral(VESK_P2P_CORE_PLUGIN)), 0);
}

VESK_TEST_MAIN(TestP2PCore)
#include "tst_p2pcore.moc"
