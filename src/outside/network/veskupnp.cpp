/*
 * Finds a UPnP Internet gateway and opens and closes port mappings on it for the whole program.
 * The public service queues each request as a lambda on its private worker, which lives on its own
 * thread, so the blocking miniupnpc calls run there one at a time, in the order they were asked,
 * with discovery first. The worker keeps the router's URLs, its LAN and external addresses and the
 * list of granted mappings, and it queues every answer back to the service's thread as a signal.
 * Deleting the service first removes the held mappings. It then lets the worker finish its queue,
 * delivers the answers still pending for the service, and only then deletes the worker.
 */
#include "veskupnp.h"
#include "veskconstrange.h"
#include "veskupnp_p.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QUdpSocket>

#include <miniupnpc/upnpcommands.h>

namespace {
// The one service getInstance hands out. The destructor clears it only when the service being
// deleted is this one.
VeskUpnp *instance = nullptr;
// Each constructor reads it once, so a new value reaches only services made after it. Being
// atomic, it needs no lock.
std::atomic<int> discoveryTimeout {2000};
// Guards routerUrl between setRouterDescriptionUrl and the constructor that copies it.
QMutex routerUrlMutex;  // clazy:exclude=non-pod-global-static used only after main(); no static initialiser reads it
QString routerUrl;  // clazy:exclude=non-pod-global-static used only after main(); no static initialiser reads it

// Gives miniupnpc its protocol argument: Udp becomes "UDP" and every other type becomes "TCP".
const char *protocolName(quint32 type)
{
    return type == NatMapping::Udp ? "UDP" : "TCP";
}

// A port of this address that no local socket of the kind uses right now.
quint16 freeLocalPort(const QHostAddress &address, NatMapping::Type type)
{
    // Binding to port 0 lets the system choose an unused port. The socket closes on return, so the
    // port is only known to be free at the moment it is asked for. A failed bind gives 0.
    if (type == NatMapping::Udp) {
        QUdpSocket socket;
        return socket.bind(address, 0) ? socket.localPort() : 0;
    }
    QTcpServer server;
    return server.listen(address, 0) ? server.serverPort() : 0;
}
} // namespace

VeskUpnpPrivate::VeskUpnpPrivate(VeskUpnp *q)
    : q(q)
{ }

VeskUpnpPrivate::~VeskUpnpPrivate()
{
    // Discover already freed the URLs of every router it rejected. Only the accepted router's URLs
    // remain, and haveUrls marks them.
    if (haveUrls)
        FreeUPNPUrls(&urls);
}

// The signals go out on the service's own thread, where their receivers are made and
// deleted: Qt 5 loses the slot object of a queued connection whose receiver is deleted
// while another thread emits to it, and the receivers here come and go with every attempt.
void VeskUpnpPrivate::announceStatus(const QString &status)
{
    // The lambda captures the service, not the worker, so running it never touches the worker
    // object. Because q is its context, it runs on the service's thread.
    VeskUpnp *service = q;
    QMetaObject::invokeMethod(
        q, [service, status] { emit service->changeStatus(status); }, Qt::QueuedConnection);
}

void VeskUpnpPrivate::answerMapped(const NatMapping &mapping, void *cookie)
{
    VeskUpnp *service = q;
    QMetaObject::invokeMethod(
        q, [service, mapping, cookie] { emit service->getMapping(mapping, cookie); }, Qt::QueuedConnection);
}

void VeskUpnpPrivate::answerFailed(void *cookie)
{
    VeskUpnp *service = q;
    QMetaObject::invokeMethod(
        q, [service, cookie] { emit service->failedMapping(cookie); }, Qt::QueuedConnection);
}

QStringList VeskUpnpPrivate::searchRouters(int timeoutMs)
{
    // SSDP by hand rather than upnpDiscover, which waits at least a second per device
    // type whatever it is told.
    static const char *const searchTargets[] = {"urn:schemas-upnp-org:device:InternetGatewayDevice:1",
                                                "urn:schemas-upnp-org:device:InternetGatewayDevice:2"};
    // The standard SSDP multicast group; the searches go to its port 1900.
    const QHostAddress group(QStringLiteral("239.255.255.250"));
    QUdpSocket socket;
    if (!socket.bind(QHostAddress::AnyIPv4, 0))
        return QStringList();
    // A multicast TTL of 2 keeps the search close to the local network.
    socket.setSocketOption(QAbstractSocket::MulticastTtlOption, 2);
    // MX asks devices to spread their answers over that many seconds, kept between 1 and 5. For
    // example, 2000 ms gives 2, 500 ms gives 1 and 9000 ms gives 5.
    const int mx = qBound(1, timeoutMs / 1000, 5);
    bool sent = false;
    for (const char *target : searchTargets) {
        const QByteArray search = "M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\nMX: "
            + QByteArray::number(mx) + "\r\nST: " + target + "\r\n\r\n";
        // The write comes before "|| sent", so both searches are always sent. sent ends true when
        // at least one went out whole.
        sent = socket.writeDatagram(search, group, 1900) == search.size() || sent;
    }
    QStringList locations;
    if (!sent)
        return locations;
    QDeadlineTimer deadline(timeoutMs);
    // All answers share one deadline, so a stream of answers cannot stretch the search. The loop
    // also ends as soon as a wait passes with nothing arriving.
    while (!deadline.hasExpired() && socket.waitForReadyRead(int(deadline.remainingTime()))) {
        while (socket.hasPendingDatagrams()) {
            const QByteArray answer = socket.receiveDatagram(8192).data();
            for (const QByteArray &line : vesk_constRange(answer.split('\n'))) {
                const int colon = line.indexOf(':');
                // Header names are matched without regard to case or surrounding spaces. colon > 0
                // skips lines that have no name before a colon.
                if (colon > 0 && line.left(colon).trimmed().toLower() == "location") {
                    const QString location = QString::fromLatin1(line.mid(colon + 1).trimmed());
                    // Only http locations are kept, each once and in order of arrival, so a router
                    // that answers both search targets is tried once.
                    if (location.startsWith(QLatin1String("http://")) && !locations.contains(location))
                        locations << location;
                }
            }
        }
    }
    return locations;
}

// Tries each location in turn and accepts the first router that reports a usable external address.
// It leaves urls, igd and both addresses filled for addMapping. When descriptionUrl is set, that
// address is the only candidate and no search is made.
void VeskUpnpPrivate::discover(int timeoutMs, const QString &descriptionUrl)
{
    announceStatus(VeskUpnp::tr("searching for a UPnP router..."));
    const QStringList locations = descriptionUrl.isEmpty() ? searchRouters(timeoutMs) : QStringList(descriptionUrl);
    for (const QString &location : locations) {
        char lan[64] = {};
        char external[64] = {};
        // When miniupnpc cannot read a router from this location, the next one is tried.
        if (!UPNP_GetIGDFromUrl(location.toLatin1().constData(), &urls, &igd, lan, sizeof lan))
            continue;
        if (UPNP_GetExternalIPAddress(urls.controlURL, igd.first.servicetype, external) == UPNPCOMMAND_SUCCESS) {
            lanAddress = QHostAddress(QString::fromLatin1(lan));
            externalAddress = QHostAddress(QString::fromLatin1(external));
            // A router without an outside connection reports 0.0.0.0.
            if (!lanAddress.isNull() && !externalAddress.isNull() && externalAddress != QHostAddress::AnyIPv4) {
                haveUrls = true;
                break;
            }
        }
        // A rejected candidate's URLs and addresses are dropped, so the next try starts empty and
        // haveUrls stays false.
        FreeUPNPUrls(&urls);
        lanAddress.clear();
        externalAddress.clear();
    }
    if (!haveUrls) {
        announceStatus(VeskUpnp::tr("no UPnP router found"));
        return;
    }
    // Set only after haveUrls and the addresses, because upnpAvailable reads it from the service's
    // thread.
    available = true;
    announceStatus(VeskUpnp::tr("UPnP router found, external address %1").arg(externalAddress.toString()));
}

// Answers every request exactly once. It fails at once when no router was found or quit was
// called. Otherwise it maps a free local port to the same external port and, if the router refuses
// that, to up to three random ports between 1024 and 65535. For example, local port 40000 is first
// asked as external port 40000.
void VeskUpnpPrivate::addMapping(NatMapping::Type type, void *cookie)
{
    if (!available || quitting) {
        answerFailed(cookie);
        return;
    }
    NatMapping mapping;
    mapping.type = type;
    mapping.internalAddress = lanAddress;
    mapping.externalAddress = externalAddress;
    mapping.internalPort = freeLocalPort(lanAddress, type);
    const QByteArray client = lanAddress.toString().toLatin1();
    const QByteArray internalPort = QByteArray::number(mapping.internalPort);
    // The same port outside when the router has it free, else a few random ones.
    for (int attempt = 0; attempt < 4 && mapping.internalPort != 0 && !mapping.success; ++attempt) {
        mapping.externalPort =
            attempt == 0 ? mapping.internalPort : quint16(QRandomGenerator::global()->bounded(1024, 65536));
        // A lease of "0" asks the router for a mapping without expiry, so it stays until
        // deleteMapping removes it.
        const int result = UPNP_AddPortMapping(
            urls.controlURL, igd.first.servicetype, QByteArray::number(mapping.externalPort).constData(),
            internalPort.constData(), client.constData(), "vesk", protocolName(type), nullptr, "0");
        mapping.success = result == UPNPCOMMAND_SUCCESS;
    }
    if (!mapping.success) {
        answerFailed(cookie);
        return;
    }
    // The mapping is stored with its cookie so that deleteMappingFor can find it later.
    mappings.append({mapping, cookie});
    answerMapped(mapping, cookie);
}

// Matches a mapping by external port and protocol only, and removes the first match from both the
// router and the list. A mapping that is not in the list, for example one already removed, makes
// no router call.
void VeskUpnpPrivate::deleteMapping(const NatMapping &mapping)
{
    for (int i = 0; i < mappings.size(); ++i) {
        const NatMapping &held = mappings.at(i).first;
        if (held.externalPort != mapping.externalPort || held.type != mapping.type)
            continue;
        UPNP_DeletePortMapping(urls.controlURL, igd.first.servicetype,
                               QByteArray::number(held.externalPort).constData(), protocolName(held.type), nullptr);
        mappings.removeAt(i);
        return;
    }
}

void VeskUpnpPrivate::deleteAllMappings()
{
    // Each pass removes the first entry, which always matches itself, so the list shrinks until it
    // is empty.
    while (!mappings.isEmpty())
        deleteMapping(mappings.first().first);
}

void VeskUpnpPrivate::deleteMappingFor(void *cookie)
{
    // Work here goes in call order: the request was answered before, and a mapping granted
    // for it is held here.
    for (int i = 0; i < mappings.size(); ++i) {
        if (mappings.at(i).second == cookie) {
            // The mapping is copied because deleteMapping removes the entry that a reference would
            // point into.
            const NatMapping granted = mappings.at(i).first;
            deleteMapping(granted);
            return;
        }
    }
}

// Registers NatMapping so that it can travel through queued signals, and moves the worker to its
// thread before starting that thread. The timeout and router URL are read once here. Discovery is
// queued before any request can be, so every request waits for it.
VeskUpnp::VeskUpnp()
    : d(new VeskUpnpPrivate(this))
{
    qRegisterMetaType<NatMapping>("NatMapping");
    d->moveToThread(&d->thread);
    d->thread.setObjectName(QStringLiteral("upnp"));
    d->thread.start();
    const int timeout = discoveryTimeout;
    QString descriptionUrl;
    {
        QMutexLocker lock(&routerUrlMutex);
        descriptionUrl = routerUrl;
    }
    QMetaObject::invokeMethod(
        d, [this, timeout, descriptionUrl] { d->discover(timeout, descriptionUrl); }, Qt::QueuedConnection);
}

// The order matters: quit queues the removal of all mappings, the thread's quit is queued behind
// it, and wait blocks until the worker's queue is empty. Only then is the worker deleted.
VeskUpnp::~VeskUpnp()
{
    quit();
    // Queued behind the work already asked for, so every request is answered first.
    QMetaObject::invokeMethod(
        d, [this] { d->thread.quit(); }, Qt::QueuedConnection);
    d->thread.wait();
    // The answers the worker gave last still go out, before the service does.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    delete d;
    // A service that is not the registered instance leaves the pointer unchanged.
    if (instance == this)
        instance = nullptr;
}

VeskUpnp *VeskUpnp::existingInstance()
{
    return instance;
}

VeskUpnp *VeskUpnp::getInstance()
{
    // The service is made on the first call, and its constructor starts the router search.
    if (!instance)
        instance = new VeskUpnp;
    return instance;
}

void VeskUpnp::requestMapping(NatMapping::Type type, void *cookie)
{
    QMetaObject::invokeMethod(
        d, [this, type, cookie] { d->addMapping(type, cookie); }, Qt::QueuedConnection);
}

void VeskUpnp::removeMapping(const NatMapping &mapping)
{
    // A failed mapping was never granted, so there is nothing to remove.
    if (!mapping.success)
        return;
    QMetaObject::invokeMethod(
        d, [this, mapping] { d->deleteMapping(mapping); }, Qt::QueuedConnection);
}

void VeskUpnp::releaseLateMapping(void *cookie)
{
    // A null cookie is ignored.
    if (!cookie)
        return;
    // This is queued after the addMapping of the same request, so when it runs, any mapping
    // granted to that cookie is already in the list.
    QMetaObject::invokeMethod(
        d, [this, cookie] { d->deleteMappingFor(cookie); }, Qt::QueuedConnection);
}

bool VeskUpnp::upnpAvailable() const
{
    // An atomic read, usable from any thread. It stays false until discover accepts a router.
    return d->available;
}

void VeskUpnp::quit()
{
    // The exchange lets only the first call act, so the destructor's quit after an explicit one
    // does nothing. Requests still queued run after quitting is set and fail.
    if (d->quitting.exchange(true))
        return;
    QMetaObject::invokeMethod(
        d, [this] { d->deleteAllMappings(); }, Qt::QueuedConnection);
}

void VeskUpnp::setDiscoveryTimeout(int milliseconds)
{
    // Only services made after this call see the new timeout.
    discoveryTimeout = milliseconds;
}

void VeskUpnp::setRouterDescriptionUrl(const QString &url)
{
    // Only services made after this call see the new URL.
    QMutexLocker lock(&routerUrlMutex);
    routerUrl = url;
}
