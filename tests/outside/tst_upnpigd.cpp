/*
 * Runs VeskUpnp against a VeskScriptedIgd gateway on loopback. The gateway records every action it
 * receives, with its arguments, and keeps a table of the mappings it currently holds. init starts
 * a fresh gateway and points the service at its description address before a test first asks for
 * the singleton. cleanup deletes the singleton while the gateway is still listening, then clears
 * the address and stops the gateway. Each test checks both what the service signals and what the
 * gateway recorded.
 */
#include "vesktest.h"

#include "veskscriptedigd.h"
#include "veskupnp.h"

// The port-mapping service against the kit's scripted gateway, named by its description
// address so that no search goes out.
class TestUpnpIgd : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void grantedMappingAndRemoval();
    void releasedRequestsGiveTheirMappingsBack();
    void refusedMapping();
    void gatewayWithoutOutsideConnection();

private:
    // Recreated in every init, so no recorded action or mapping carries over from one test to the
    // next.
    std::unique_ptr<VeskScriptedIgd> m_igd;
};

void TestUpnpIgd::init()
{
    m_igd = std::make_unique<VeskScriptedIgd>();
    QVERIFY(m_igd->listen());
    // Must be set before getInstance, which each test calls after init.
    VeskUpnp::setRouterDescriptionUrl(m_igd->descriptionUrl().toString());
}

void TestUpnpIgd::cleanup()
{
    // Deleted first, so that the DeletePortMapping requests it sends while shutting down still
    // reach the gateway. The next getInstance builds a new service.
    delete VeskUpnp::getInstance();
    // Cleared so that nothing later points at a gateway that is about to stop.
    VeskUpnp::setRouterDescriptionUrl(QString());
    m_igd.reset();
}

// Two requests, TCP then UDP, are granted and answered in request order, each with its own cookie.
// changeStatus fires twice, the second time naming the external address. Each reported mapping
// must match the AddPortMapping arguments the gateway recorded, with equal external and internal
// ports on loopback.
void TestUpnpIgd::grantedMappingAndRemoval()
{
    VeskUpnp *upnp = VeskUpnp::getInstance();
    QSignalSpy status(upnp, &VeskUpnp::changeStatus);
    QSignalSpy mapped(upnp, &VeskUpnp::getMapping);
    QSignalSpy failed(upnp, &VeskUpnp::failedMapping);
    int tcpCookie = 0;
    int udpCookie = 0;
    upnp->requestMapping(NatMapping::Tcp, &tcpCookie);
    upnp->requestMapping(NatMapping::Udp, &udpCookie);
    QTRY_COMPARE(mapped.count(), 2);
    QCOMPARE(failed.count(), 0);
    QVERIFY(upnp->upnpAvailable());
    QCOMPARE(status.count(), 2);
    QCOMPARE(status.at(1).at(0).toString(), QStringLiteral("UPnP router found, external address 127.0.0.1"));

    const QList<VeskScriptedIgd::Action> added = m_igd->actions("AddPortMapping");
    QCOMPARE(added.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const NatMapping mapping = mapped.at(i).at(0).value<NatMapping>();
        // The cookie passed with each request comes back unchanged as the second signal argument.
        // This is how a requester recognizes its own answer.
        QCOMPARE(mapped.at(i).at(1).value<void *>(), i == 0 ? static_cast<void *>(&tcpCookie) : &udpCookie);
        QVERIFY(mapping.success);
        QCOMPARE(mapping.type, quint32(i == 0 ? NatMapping::Tcp : NatMapping::Udp));
        QCOMPARE(mapping.externalAddress, QHostAddress(QHostAddress::LocalHost));
        QCOMPARE(mapping.internalAddress, QHostAddress(QHostAddress::LocalHost));
        QVERIFY(mapping.internalPort != 0);
        QCOMPARE(mapping.externalPort, mapping.internalPort);
        // What the gateway was asked for is what the service reports.
        const auto &arguments = added.at(i).arguments;
        // Arguments are compared as the raw bytes the gateway received: the protocol in upper
        // case, the ports as decimal text.
        QCOMPARE(arguments.value("NewProtocol"), QByteArray(i == 0 ? "TCP" : "UDP"));
        QCOMPARE(arguments.value("NewExternalPort").toUShort(), mapping.externalPort);
        QCOMPARE(arguments.value("NewInternalPort").toUShort(), mapping.internalPort);
        QCOMPARE(arguments.value("NewInternalClient"), QByteArray("127.0.0.1"));
    }
    // Two requests, two mappings held by the gateway.
    QCOMPARE(m_igd->mappings().size(), 2);

    // removeMapping reaches the gateway; what is still held goes when the service does.
    upnp->removeMapping(mapped.at(0).at(0).value<NatMapping>());
    QTRY_COMPARE(m_igd->actions("DeletePortMapping").size(), 1);
    QCOMPARE(m_igd->mappings().size(), 1);
    // delete returns only after the service has removed the mapping it still held. The second
    // DeletePortMapping is checked right away, with no QTRY.
    delete upnp;
    QCOMPARE(m_igd->actions("DeletePortMapping").size(), 2);
    QVERIFY(m_igd->mappings().isEmpty());
}

// A requester that goes before its answer (or before reading it) releases the cookie: the
// mapping granted for it goes again, whichever came first; the others stay.
void TestUpnpIgd::releasedRequestsGiveTheirMappingsBack()
{
    // early is released before its answer arrives and late after it. Both mappings are then
    // deleted at the gateway, in request order, while kept's mapping stays.
    VeskUpnp *upnp = VeskUpnp::getInstance();
    QSignalSpy mapped(upnp, &VeskUpnp::getMapping);
    int early = 0;
    int kept = 0;
    int late = 0;
    upnp->requestMapping(NatMapping::Tcp, &early);
    upnp->releaseLateMapping(&early);
    upnp->requestMapping(NatMapping::Udp, &kept);
    upnp->requestMapping(NatMapping::Tcp, &late);
    // All three answers are emitted, including the one for the cookie already released. Releasing
    // returns the mapping; it does not suppress the signal.
    QTRY_COMPARE(mapped.count(), 3);
    upnp->releaseLateMapping(&late);
    // A null cookie matches no request, so the gateway must still hold exactly one mapping
    // afterwards.
    upnp->releaseLateMapping(nullptr);
    QTRY_COMPARE(m_igd->actions("DeletePortMapping").size(), 2);
    const QList<VeskScriptedIgd::Action> deleted = m_igd->actions("DeletePortMapping");
    QList<quint16> released;
    for (const VeskScriptedIgd::Action &action : deleted)
        released << action.arguments.value("NewExternalPort").toUShort();
    QList<quint16> expected;
    // Indexes 0 and 2 are the answers for early and late, because answers follow request order.
    for (int i : {0, 2})
        expected << mapped.at(i).at(0).value<NatMapping>().externalPort;
    QCOMPARE(released, expected);
    QCOMPARE(m_igd->mappings().size(), 1);
    QCOMPARE(mapped.at(1).at(1).value<void *>(), static_cast<void *>(&kept));
}

// With the gateway refusing every mapping, the single request fails with its cookie and nothing is
// mapped. The service still counts the router as available. Four AddPortMapping attempts are
// recorded, the first asking for the internal port as the external one.
void TestUpnpIgd::refusedMapping()
{
    m_igd->setRefuseMappings(true);
    VeskUpnp *upnp = VeskUpnp::getInstance();
    QSignalSpy mapped(upnp, &VeskUpnp::getMapping);
    QSignalSpy failed(upnp, &VeskUpnp::failedMapping);
    int cookie = 0;
    upnp->requestMapping(NatMapping::Tcp, &cookie);
    QTRY_COMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).value<void *>(), static_cast<void *>(&cookie));
    QCOMPARE(mapped.count(), 0);
    // The gateway is there, only the mapping is refused: the same port, then others.
    QVERIFY(upnp->upnpAvailable());
    const QList<VeskScriptedIgd::Action> added = m_igd->actions("AddPortMapping");
    QCOMPARE(added.size(), 4);
    QCOMPARE(added.at(0).arguments.value("NewExternalPort"), added.at(0).arguments.value("NewInternalPort"));
    delete upnp;
    // Nothing was granted, so deleting the service sends no DeletePortMapping.
    QVERIFY(m_igd->actions("DeletePortMapping").isEmpty());
}

void TestUpnpIgd::gatewayWithoutOutsideConnection()
{
    m_igd->setExternalAddress("0.0.0.0");
    VeskUpnp *upnp = VeskUpnp::getInstance();
    QSignalSpy status(upnp, &VeskUpnp::changeStatus);
    QSignalSpy failed(upnp, &VeskUpnp::failedMapping);
    int cookie = 0;
    upnp->requestMapping(NatMapping::Udp, &cookie);
    QTRY_COMPARE(failed.count(), 1);
    QVERIFY(!upnp->upnpAvailable());
    QCOMPARE(status.last().at(0).toString(), QStringLiteral("no UPnP router found"));
    QCOMPARE(m_igd->actions("GetExternalIPAddress").size(), 1);
    QVERIFY(m_igd->actions("AddPortMapping").isEmpty());
}

VESK_TEST_MAIN(TestUpnpIgd)
#include "tst_upnpigd.moc"
