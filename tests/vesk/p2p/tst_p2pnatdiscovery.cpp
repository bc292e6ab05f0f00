/*
 * Checks NAT discovery: reading the server list from settings, the UDP discovery's classify and
 * takeAnswer steps on their own, full UDP and TCP runs against a local VeskNatTestServer that can
 * drop probes and report chosen addresses and ports, and UPnP port mappings from a scripted
 * gateway. A discovery reports either through detected, handing over a socket the receiver then
 * owns, or through failed; run and the TCP tests record either outcome in a Result. The VeskUpnp
 * instance is deleted after every test, and its router description URL normally points at a port
 * where nothing listens. Tests that need a gateway delete the instance, aim the URL at a
 * VeskScriptedIgd, and point it back when done.
 */
#include "veskconstrange.h"
#include "veskfield.h"
#include "vesknattestserver.h"
#include "veskp2pnatdiscovery.h"
#include "veskprofilefixture.h"
#include "veskscriptedigd.h"
#include "vesksettingsmanager.h"
#include "vesktest.h"
#include "vesktimescale.h"
#include "veskupnp.h"

#include <QScopeGuard>
#include <QUdpSocket>
#include <QtEndian>

#include <memory>

namespace {

using Answers = VeskUdpNatDiscovery::Answers;

// An answer as the servers write it.
QByteArray answer(int id, const char *address, quint16 port, bool withAddress = true)
{
    // Eight bytes: the probe id, 1 if an address follows, the IPv4 address in network order at
    // offset 2, then the port little-endian at offset 6. For port 40000 (0x9C40), bytes 6 and 7
    // are 0x40 and 0x9C.
    QByteArray out(8, '\0');
    out[0] = char(id);
    out[1] = withAddress ? 1 : 0;
    qToBigEndian(QHostAddress(QString::fromLatin1(address)).toIPv4Address(), out.data() + 2);
    qToLittleEndian(port, out.data() + 6);
    return out;
}

quint32 ip(const char *dotted)
{
    // The host-order value that Answers stores; text that is not an IPv4 address gives 0.
    return QHostAddress(QString::fromLatin1(dotted)).toIPv4Address();
}

// natType -1 together with failed false means no signal has arrived yet. socket takes ownership of
// the socket that detected hands over.
struct Result
{
    std::unique_ptr<QAbstractSocket> socket;
    int natType = -1;
    QString address;
    int port = -1;
    bool failed = false;
};

} // namespace

class TestP2PNatDiscovery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void serversFromSettings();
    void classification_data();
    void classification();
    void answersThatDoNotCount();
    void discoveryAgainstServers_data();
    void discoveryAgainstServers();
    void unansweredProbesGoFourTimes();
    void noServersGiveType1();
    void mappedSocketNeedsNoLookup();
    void tcpPublicPort();
    void tcpDiscovery_data();
    void tcpDiscovery();
    void tcpUnreachableServerFails();
    void tcpUsesTheMappedPort();
    void tcpDeletedWhileRunning();
    void deletedDiscoveryGivesItsMappingBack_data();
    void deletedDiscoveryGivesItsMappingBack();

private:
    // Fills in the test server's two addresses and UDP ports only. tcpPort keeps its default, so
    // the TCP tests set it themselves.
    VeskNatServers servers(const VeskNatTestServer &server) const;
    // When discovery is given, the caller receives and owns the instance; otherwise run deletes
    // it.
    void run(const VeskNatServers &servers, Result *result, VeskNatDiscovery **discovery = nullptr);
};

void TestP2PNatDiscovery::initTestCase()
{
    // Registered so QSignalSpy can record detected's socket argument and tests can read it back
    // with value().
    qRegisterMetaType<QAbstractSocket *>();
    // At factor 1 a probe round is 125 ms of real time; 0.1 cuts that to 12.5 ms.
    VeskTimeScale::setFactor(0.1);
    // No router: a description address where nothing listens.
    VeskUpnp::setRouterDescriptionUrl(QStringLiteral("http://127.0.0.1:9/rootDesc.xml"));
}

void TestP2PNatDiscovery::cleanup()
{
    // Each test starts without an instance, so one made later reads whatever description URL is
    // set by then.
    delete VeskUpnp::getInstance();
}

VeskNatServers TestP2PNatDiscovery::servers(const VeskNatTestServer &server) const
{
    VeskNatServers out;
    out.first = VeskNatTestServer::firstAddress();
    out.second = VeskNatTestServer::secondAddress();
    out.firstUdpPort = server.firstUdpPort();
    out.secondUdpPort = server.secondUdpPort();
    return out;
}

void TestP2PNatDiscovery::run(const VeskNatServers &servers, Result *result, VeskNatDiscovery **kept)
{
    // The connections use this as context, so deleting the discovery cuts them. The wait lasts at
    // most 10 s. When nobody keeps the instance it is deleted before QVERIFY, so a timeout still
    // frees it.
    auto *discovery = new VeskUdpNatDiscovery(servers);
    if (kept)
        *kept = discovery;
    connect(discovery, &VeskNatDiscovery::detected, this,
            [result](QAbstractSocket *socket, int natType, const QString &address, int port) {
                result->socket.reset(socket);
                result->natType = natType;
                result->address = address;
                result->port = port;
            });
    connect(discovery, &VeskNatDiscovery::failed, this, [result] { result->failed = true; });
    discovery->startDiscovery();
    const bool done = QTest::qWaitFor([result] { return result->natType >= 0 || result->failed; }, 10000);
    if (!kept)
        delete discovery;
    QVERIFY(done);
}

void TestP2PNatDiscovery::serversFromSettings()
{
    VeskProfileFixture profile;
    VeskNatServers servers = VeskNatServers::fromSettings();
    // With nothing stored, both server addresses are empty.
    QVERIFY(servers.first.isEmpty());
    QVERIFY(servers.second.isEmpty());
    VeskSettingsManager::getInstance()->writeGlobalSetting(
        VeskField::lineEdit(QString(), QStringLiteral("p2p_nat_server1"), QStringLiteral(" 198.51.100.7 ")));
    VeskSettingsManager::getInstance()->writeGlobalSetting(
        VeskField::lineEdit(QString(), QStringLiteral("p2p_nat_server2"), QStringLiteral("198.51.100.8")));
    // Surrounding spaces are trimmed. The ports and the look-up target come back as fixed
    // defaults, unaffected by the two addresses written.
    servers = VeskNatServers::fromSettings();
    QCOMPARE(servers.first, QStringLiteral("198.51.100.7"));
    QCOMPARE(servers.second, QStringLiteral("198.51.100.8"));
    QCOMPARE(servers.firstUdpPort, quint16(8888));
    QCOMPARE(servers.secondUdpPort, quint16(8889));
    QCOMPARE(servers.tcpPort, quint16(9991));
    QCOMPARE(servers.lookupAddress, QStringLiteral("192.0.2.1"));
    QCOMPARE(servers.lookupPort, quint16(80));
}

void TestP2PNatDiscovery::classification_data()
{
    QTest::addColumn<bool>("answered1");
    QTest::addColumn<bool>("answered2");
    QTest::addColumn<bool>("answered4");
    QTest::addColumn<bool>("answered8");
    QTest::addColumn<int>("port1");
    QTest::addColumn<int>("port2");
    QTest::addColumn<bool>("sameAddress");
    QTest::addColumn<bool>("local");
    QTest::addColumn<int>("type");
    // An unanswered probe 1 gives type 1 whatever else answered. With local set, the result is 2
    // or 3 depending on probe 4. Otherwise an answered probe 4 gives 4. The rest depend on the two
    // reported ports: equal ports give 6 or 7 depending on probe 8, a second port one above the
    // first gives 8, and any other pair, a different address or a missing second answer gives 5.
    QTest::newRow("nothing") << false << true << true << true << 1 << 1 << true << false << 1;
    QTest::newRow("open") << true << true << true << false << 1 << 1 << true << true << 2;
    QTest::newRow("firewall") << true << true << false << true << 1 << 1 << true << true << 3;
    QTest::newRow("full cone whatever else") << true << false << true << false << 40000 << 1 << false << false << 4;
    QTest::newRow("restricted") << true << true << false << true << 40000 << 40000 << true << false << 6;
    QTest::newRow("port restricted") << true << true << false << false << 40000 << 40000 << true << false << 7;
    QTest::newRow("in sequence") << true << true << false << false << 40000 << 40001 << true << false << 8;
    QTest::newRow("one below") << true << true << false << true << 40001 << 40000 << true << false << 5;
    QTest::newRow("other address") << true << true << false << true << 40000 << 40000 << false << false << 5;
    QTest::newRow("no second answer") << true << false << false << true << 40000 << 0 << true << false << 5;
}

void TestP2PNatDiscovery::classification()
{
    Answers answers;
    QFETCH(bool, sameAddress);
    QFETCH(bool, answered1);
    QFETCH(bool, answered2);
    QFETCH(bool, answered4);
    QFETCH(bool, answered8);
    QFETCH(int, port1);
    QFETCH(int, port2);
    answers.answered1 = answered1;
    answers.answered2 = answered2;
    answers.answered4 = answered4;
    answers.answered8 = answered8;
    answers.address1 = ip("203.0.113.7");
    // address2 equals address1 unless the row asks for a different address.
    answers.address2 = sameAddress ? answers.address1 : ip("203.0.113.8");
    answers.port1 = quint16(port1);
    answers.port2 = quint16(port2);
    QFETCH(bool, local);
    QTEST(VeskUdpNatDiscovery::classify(answers, local), "type");
}

void TestP2PNatDiscovery::answersThatDoNotCount()
{
    VeskNatServers servers;
    servers.first = QStringLiteral("127.0.0.1");
    servers.second = QStringLiteral("127.0.0.2");
    VeskUdpNatDiscovery discovery(servers);
    const QHostAddress first(servers.first);
    // A datagram one byte short, one flagged as having no address, and one from an address outside
    // the server list are each refused, and none of them sets an answered flag.
    QVERIFY(!discovery.takeAnswer(answer(1, "203.0.113.7", 40000).left(7), first));
    QVERIFY(!discovery.takeAnswer(answer(1, "203.0.113.7", 40000, false), first));
    QVERIFY(!discovery.takeAnswer(answer(4, "203.0.113.7", 40000), QHostAddress(QStringLiteral("127.0.0.3"))));
    QVERIFY(!discovery.answers().answered1 && !discovery.answers().answered4);
    QVERIFY(discovery.takeAnswer(answer(1, "203.0.113.7", 40000), first));
    // A second answer to probe 1 keeps the first one's port.
    QVERIFY(!discovery.takeAnswer(answer(1, "203.0.113.9", 40005), QHostAddress(servers.second)));
    QCOMPARE(discovery.answers().port1, quint16(40000));
    QCOMPARE(discovery.answers().address1, ip("203.0.113.7"));
    // An id with the 0x40 bit set still counts as an answer to probe 2.
    QVERIFY(discovery.takeAnswer(answer(2 | 0x40, "203.0.113.7", 40001), QHostAddress(servers.second)));
    QCOMPARE(discovery.answers().port2, quint16(40001));
    // 3 is not a probe id, so its answer is refused.
    QVERIFY(!discovery.takeAnswer(answer(3, "203.0.113.7", 1), first));
}

void TestP2PNatDiscovery::discoveryAgainstServers_data()
{
    QTest::addColumn<QString>("reportedAddress");
    QTest::addColumn<QList<int>>("dropped");
    QTest::addColumn<int>("port1");
    QTest::addColumn<int>("port2");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("publicPort"); // -1: the socket's own port
    // publicPort 0 with all four probes dropped; the reported address is then 0.0.0.0.
    QTest::newRow("1 blocked") << QString() << QList<int> {1, 2, 4, 8} << 0 << 0 << 1 << 0;
    QTest::newRow("2 open") << QString() << QList<int> {} << 0 << 0 << 2 << -1;
    QTest::newRow("3 firewall") << QString() << QList<int> {4} << 0 << 0 << 3 << -1;
    QTest::newRow("4 full cone") << "203.0.113.7" << QList<int> {} << 0 << 0 << 4 << -1;
    // The public port follows the second reported port, plus one when it comes straight after the
    // first: 40001 then 40000 gives 40000, and 40000 then 40001 gives 40002.
    QTest::newRow("5 symmetric") << "203.0.113.7" << QList<int> {4} << 40001 << 40000 << 5 << 40000;
    QTest::newRow("6 restricted") << "203.0.113.7" << QList<int> {4} << 40000 << 40000 << 6 << 40000;
    QTest::newRow("7 port restricted") << "203.0.113.7" << QList<int> {4, 8} << 40000 << 40000 << 7 << 40000;
    QTest::newRow("8 in sequence") << "203.0.113.7" << QList<int> {4} << 40000 << 40001 << 8 << 40002;
}

void TestP2PNatDiscovery::discoveryAgainstServers()
{
    QFETCH(QString, reportedAddress);
    QFETCH(QList<int>, dropped);
    QFETCH(int, port1);
    QFETCH(int, port2);
    VeskNatTestServer server;
    QVERIFY(server.start());
    if (!reportedAddress.isEmpty())
        server.setReportedAddress(QHostAddress(reportedAddress));
    for (int id : dropped)
        server.setDropped(id);
    if (port1)
        server.setReportedPort(1, quint16(port1));
    if (port2)
        server.setReportedPort(2, quint16(port2));
    Result result;
    run(servers(server), &result);
    QVERIFY(!result.failed);
    QTEST(result.natType, "type");
    QVERIFY(result.socket);
    const quint16 ownPort = result.socket->localPort();
    QVERIFY(ownPort != 0);
    // The probes came from the socket handed over.
    QVERIFY(!server.probes().isEmpty());
    for (const VeskNatTestServer::Probe &probe : vesk_constRange(server.probes()))
        QCOMPARE(probe.fromPort, ownPort);
    QFETCH(int, publicPort);
    QCOMPARE(result.port, publicPort < 0 ? int(ownPort) : publicPort);
    const QString expectedAddress = dropped.contains(2) ? QStringLiteral("0.0.0.0")
        : reportedAddress.isEmpty()                     ? QStringLiteral("127.0.0.1")
                                                        : reportedAddress;
    QCOMPARE(result.address, expectedAddress);
}

void TestP2PNatDiscovery::unansweredProbesGoFourTimes()
{
    // With probes 4 and 8 dropped, the result is Firewalled. Each unanswered probe is sent four
    // times and each answered probe once.
    VeskNatTestServer server;
    QVERIFY(server.start());
    server.setDropped(4);
    server.setDropped(8);
    // Real 125 ms rounds, so an answer surely arrives before the next round.
    VeskTimeScale::setFactor(1);
    Result result;
    run(servers(server), &result);
    // Restored before the checks, because a failing QCOMPARE returns at once and would leave the
    // factor at 1 for later tests.
    VeskTimeScale::setFactor(0.1);
    QCOMPARE(result.natType, int(VeskUdpNatDiscovery::Firewalled));
    QCOMPARE(server.probeCount(1), 1);
    QCOMPARE(server.probeCount(2), 1);
    QCOMPARE(server.probeCount(4), 4);
    QCOMPARE(server.probeCount(8), 4);
    for (const VeskNatTestServer::Probe &probe : vesk_constRange(server.probes())) {
        // Flags per probe: id 1 carries 0, id 8 carries 4, and ids 2 and 4 carry 6. Only probe 2
        // goes to the second server.
        const int expected = probe.id == 1 ? 0 : probe.id == 8 ? 4 : 6;
        QCOMPARE(probe.flags, expected);
        QCOMPARE(probe.server, probe.id == 2 ? 2 : 1);
    }
}

// No test servers (the default): the look-up alone picks the local address, nothing is
// probed, and the result is type 1 with no public address.
void TestP2PNatDiscovery::noServersGiveType1()
{
    // No server addresses at all, only a look-up target.
    VeskNatServers servers;
    // A loopback look-up, so the route exists wherever the test runs.
    servers.lookupAddress = QStringLiteral("127.0.0.1");
    QUdpSocket watch;
    QVERIFY(watch.bind(QHostAddress::LocalHost, 0));
    servers.lookupPort = watch.localPort();
    Result result;
    run(servers, &result);
    QVERIFY(!result.failed);
    QCOMPARE(result.natType, int(VeskUdpNatDiscovery::Blocked));
    QCOMPARE(result.address, QStringLiteral("0.0.0.0"));
    QCOMPARE(result.port, 0);
    QVERIFY(result.socket);
    QCOMPARE(result.socket->localAddress(), QHostAddress(QHostAddress::LocalHost));
    // Nothing was sent to the look-up port, yet the handed-over socket is bound to the loopback
    // address the look-up routes through.
    QVERIFY(!watch.hasPendingDatagrams());
}

void TestP2PNatDiscovery::mappedSocketNeedsNoLookup()
{
    VeskScriptedIgd igd;
    QVERIFY(igd.listen());
    // The old instance goes first, so the next one reads the scripted gateway's URL.
    delete VeskUpnp::getInstance();
    VeskUpnp::setRouterDescriptionUrl(igd.descriptionUrl().toString());
    VeskNatTestServer server;
    QVERIFY(server.start());
    VeskNatDiscovery *discovery = nullptr;
    Result result;
    run(servers(server), &result, &discovery);
    std::unique_ptr<VeskNatDiscovery> owner(discovery);
    // Pointed back right after the run, before any check that could return early.
    VeskUpnp::setRouterDescriptionUrl(QStringLiteral("http://127.0.0.1:9/rootDesc.xml"));
    QVERIFY(result.socket);
    QCOMPARE(result.natType, int(VeskUdpNatDiscovery::Open));
    const NatMapping mapping = discovery->mapping();
    QVERIFY(mapping.success);
    QCOMPARE(mapping.type, quint32(NatMapping::Udp));
    QCOMPARE(result.socket->localPort(), mapping.internalPort);
    QCOMPARE(result.socket->localAddress(), mapping.internalAddress);
    // The socket handed over sits on the mapping's internal address and port, and exactly one
    // mapping was requested.
    QCOMPARE(igd.actions("AddPortMapping").size(), 1);
}

void TestP2PNatDiscovery::tcpPublicPort()
{
    // A second port one above the first gives that port plus one (50001 gives 50002); any other
    // pair gives the second port, as 50007 and 50000 show.
    QCOMPARE(VeskTcpNatDiscovery::publicPort(50000, 50001), 50002);
    QCOMPARE(VeskTcpNatDiscovery::publicPort(50000, 50007), 50007);
    QCOMPARE(VeskTcpNatDiscovery::publicPort(50001, 50000), 50000);
}

void TestP2PNatDiscovery::tcpDiscovery_data()
{
    QTest::addColumn<int>("secondPort");
    QTest::addColumn<int>("publicPort");
    QTest::newRow("in sequence") << 50001 << 50002;
    QTest::newRow("apart") << 50007 << 50007;
}

void TestP2PNatDiscovery::tcpDiscovery()
{
    QFETCH(int, secondPort);
    VeskNatTestServer server;
    QVERIFY(server.start());
    server.setReportedAddress(QHostAddress(QStringLiteral("203.0.113.7")));
    // The two TCP answers report 50000 and then the row's second port; the public port follows the
    // publicPort rule.
    server.setReportedTcpPort(1, 50000);
    server.setReportedTcpPort(2, quint16(secondPort));
    VeskNatServers servers = this->servers(server);
    servers.tcpPort = server.tcpPort();
    VeskTcpNatDiscovery discovery(servers);
    Result result;
    // The discovery lives on the stack and outlives these connections' use, so capturing result by
    // reference is enough.
    connect(&discovery, &VeskNatDiscovery::detected, this,
            [&result](QAbstractSocket *socket, int natType, const QString &address, int port) {
                result.socket.reset(socket);
                result.natType = natType;
                result.address = address;
                result.port = port;
            });
    connect(&discovery, &VeskNatDiscovery::failed, this, [&result] { result.failed = true; });
    discovery.startDiscovery();
    QTRY_VERIFY_WITH_TIMEOUT(result.natType >= 0 || result.failed, 15000);
    QVERIFY(!result.failed);
    // TCP discovery reports natType 0.
    QCOMPARE(result.natType, 0);
    QCOMPARE(result.address, QStringLiteral("203.0.113.7"));
    QTEST(result.port, "publicPort");
    // Both connections left from one local port; the second one is handed over open.
    const QList<QPair<int, quint16>> requests = server.tcpRequests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.at(0).first, 1);
    QCOMPARE(requests.at(1).first, 2);
    QCOMPARE(requests.at(0).second, requests.at(1).second);
    QCOMPARE(result.socket->localPort(), requests.at(1).second);
    QCOMPARE(result.socket->state(), QAbstractSocket::ConnectedState);
    QCOMPARE(result.socket->peerAddress(), QHostAddress(VeskNatTestServer::secondAddress()));
}

void TestP2PNatDiscovery::tcpUnreachableServerFails()
{
    VeskNatTestServer server;
    QVERIFY(server.start());
    VeskNatServers servers = this->servers(server);
    servers.tcpPort = server.tcpPort();
    // The first server answers, so exactly one request is recorded before the second connection
    // fails and failed is emitted once, with no detected.
    servers.second = QStringLiteral("127.0.0.3"); // nothing listens there
    VeskTcpNatDiscovery discovery(servers);
    QSignalSpy failed(&discovery, &VeskNatDiscovery::failed);
    QSignalSpy detected(&discovery, &VeskNatDiscovery::detected);
    discovery.startDiscovery();
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 15000);
    QCOMPARE(detected.count(), 0);
    QCOMPARE(server.tcpRequests().size(), 1);
}

void TestP2PNatDiscovery::tcpUsesTheMappedPort()
{
    VeskScriptedIgd igd;
    QVERIFY(igd.listen());
    delete VeskUpnp::getInstance();
    VeskUpnp::setRouterDescriptionUrl(igd.descriptionUrl().toString());
    VeskNatTestServer server;
    QVERIFY(server.start());
    VeskNatServers servers = this->servers(server);
    servers.tcpPort = server.tcpPort();
    VeskTcpNatDiscovery discovery(servers);
    QSignalSpy detected(&discovery, &VeskNatDiscovery::detected);
    QSignalSpy failed(&discovery, &VeskNatDiscovery::failed);
    discovery.startDiscovery();
    // Pointed back after the wait, before the checks that could return early.
    QTRY_VERIFY_WITH_TIMEOUT(detected.count() + failed.count() > 0, 15000);
    VeskUpnp::setRouterDescriptionUrl(QStringLiteral("http://127.0.0.1:9/rootDesc.xml"));
    QCOMPARE(detected.count(), 1);
    // The socket from detected's first argument, owned from here on.
    std::unique_ptr<QAbstractSocket> socket(detected.at(0).at(0).value<QAbstractSocket *>());
    const NatMapping mapping = discovery.mapping();
    QVERIFY(mapping.success);
    QCOMPARE(mapping.type, quint32(NatMapping::Tcp));
    QCOMPARE(socket->localPort(), mapping.internalPort);
    // Every request to the server left from the mapped internal port.
    for (const auto &request : vesk_constRange(server.tcpRequests()))
        QCOMPARE(request.second, mapping.internalPort);
}

void TestP2PNatDiscovery::tcpDeletedWhileRunning()
{
    // A server that never accepts: the connect waits until the discovery goes.
    VeskTimeScale::setFactor(1);
    VeskNatServers servers;
    servers.first = QStringLiteral("192.0.2.1");
    servers.second = QStringLiteral("192.0.2.2");
    auto *discovery = new VeskTcpNatDiscovery(servers);
    QSignalSpy failed(discovery, &VeskNatDiscovery::failed);
    discovery->startDiscovery();
    // Waits until the discovery has started running, or has already failed.
    QTRY_VERIFY(discovery->isRunning() || failed.count() > 0);
    delete discovery; // joins the thread; nothing follows
    VeskTimeScale::setFactor(0.1);
    // Gives any signal still queued a chance to arrive after the delete.
    QTest::qWait(50);
}

void TestP2PNatDiscovery::deletedDiscoveryGivesItsMappingBack_data()
{
    QTest::addColumn<bool>("tcp");
    QTest::addColumn<bool>("answered");
    // Each of UDP and TCP, deleted either after the gateway granted the mapping or before its
    // answer could arrive.
    QTest::newRow("udp, before the answer") << false << false;
    QTest::newRow("udp, after the answer") << false << true;
    QTest::newRow("tcp, before the answer") << true << false;
    QTest::newRow("tcp, after the answer") << true << true;
}

// A discovery that goes, whether its mapping was granted already or only later, leaves
// nothing mapped at the router.
void TestP2PNatDiscovery::deletedDiscoveryGivesItsMappingBack()
{
    QFETCH(bool, tcp);
    QFETCH(bool, answered);
    VeskScriptedIgd igd;
    QVERIFY(igd.listen());
    delete VeskUpnp::getInstance();
    VeskUpnp::setRouterDescriptionUrl(igd.descriptionUrl().toString());
    auto restore =
        qScopeGuard([] { VeskUpnp::setRouterDescriptionUrl(QStringLiteral("http://127.0.0.1:9/rootDesc.xml")); });
    // No test servers: the UDP discovery probes nobody, the TCP one fails its connection.
    VeskNatDiscovery *discovery = tcp ? static_cast<VeskNatDiscovery *>(new VeskTcpNatDiscovery(VeskNatServers()))
                                      : new VeskUdpNatDiscovery(VeskNatServers());
    // Deletes any handed-over socket, since the test has no other use for it.
    connect(discovery, &VeskNatDiscovery::detected, this, [](QAbstractSocket *socket) { delete socket; });
    discovery->startDiscovery();
    if (answered)
        QTRY_VERIFY_WITH_TIMEOUT(discovery->mapping().success, 10000);
    // Otherwise gone before the event loop could bring it the answer.
    delete discovery;
    // In every row the gateway sees one DeletePortMapping and holds no mapping afterwards, and
    // only one AddPortMapping was ever sent.
    QTRY_COMPARE_WITH_TIMEOUT(igd.actions("DeletePortMapping").size(), 1, 10000);
    QVERIFY(igd.mappings().isEmpty());
    QCOMPARE(igd.actions("AddPortMapping").size(), 1);
}

VESK_TEST_MAIN(TestP2PNatDiscovery)
#include "tst_p2pnatdiscovery.moc"
