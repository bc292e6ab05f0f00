/*
 * Runs the peer-to-peer core plug-in. It registers the p2p_* signals, subscribes to the core's
 * plugin_loaded and account_disabled signals and to the home protocol's XML stream, and connects
 * the p2p and dc slots of each plug-in that announces those services. Typeless iq queries in the
 * p2p, p2png or video namespaces become p2p_incoming or p2p_message signals, or are fed to the
 * running connection that matches their account and attempt number. Each connection record gets
 * one tester in testers to drive its attempts. VeskP2PCorePrivate answers address requests from
 * UPnP mappings, or else from the local address of the outward interface. load() creates the
 * private part and the subscriptions; unload() ends every attempt and transmission and frees the
 * private part.
 */
#include "veskp2pcore.h"

#include "veskargfit.h"
#include "veskcallout.h"
#include "veskfield.h"
#include "vesklibrarypin.h"
#include "veskp2pconnection.h"
#include "veskp2pnatdiscovery.h"
#include "veskp2psingleconnection.h"
#include "veskp2psingleconnectioninfo.h"
#include "veskp2ptcpsingleconnection.h"
#include "veskp2ptester.h"
#include "veskp2ptransmission.h"
#include "veskservice.h"
#include "veskupnp.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QUdpSocket>

namespace {

// Plug-in ids whose signals are subscribed to: the application core and the home network protocol.
const char *const coreId = "__VeskPluginCore";
const char *const protocolId = "VeskNet";

QString translated(const char *text, const char *comment)
{
    return QCoreApplication::translate("translation", text, comment);
}

// The bare id of a full one, compared without regard to case.
QString bareId(const QString &id)
{
    // Keeps what comes before the first "/" and lower-cases it: "Ann@Host/phone" gives "ann@host",
    // and an id without "/" is only lower-cased.
    return id.section(QLatin1Char('/'), 0, 0).toLower();
}

// Gives the record pointer carried as the first argument; an empty list or another first type is
// reported through vesk_argsFit and gives null.
VeskP2PSingleConnectionInfo *recordOf(const char *receiver, const QList<VeskArg> &args)
{
    if (args.isEmpty() || args.first().getType() != VeskArg::Pointer) {
        vesk_argsFit(receiver, args, {VeskArg::Pointer});
        return nullptr;
    }
    return static_cast<VeskP2PSingleConnectionInfo *>(args.first().toPointer());
}

// Collects the non-null child nodes into a list of its own, so callers walk a copy rather than the
// element itself.
QList<VeskXmlNode> elementsOf(const VeskXmlNode &node)
{
    QList<VeskXmlNode> elements;
    const QList<VeskXmlNode> children = node.getChildNodes();
    for (const VeskXmlNode &child : children) {
        if (!child.isNull())
            elements.append(child);
    }
    return elements;
}

} // namespace

// Mapping answers arrive queued, so they are handled on a later turn of the event loop rather than
// inside the UPnP call that produced them.
VeskP2PCorePrivate::VeskP2PCorePrivate(VeskP2PCore *owner)
    : core(owner)
{
    VeskUpnp *upnp = VeskUpnp::getInstance();
    connect(upnp, &VeskUpnp::changeStatus, this, &VeskP2PCorePrivate::upnpStatusChanged);
    connect(upnp, &VeskUpnp::getMapping, this, &VeskP2PCorePrivate::getMapping, Qt::QueuedConnection);
    connect(upnp, &VeskUpnp::failedMapping, this, &VeskP2PCorePrivate::failedMapping, Qt::QueuedConnection);
}

VeskP2PCorePrivate::~VeskP2PCorePrivate()
{
    // A mapping granted later for a request that is no longer waiting is given back.
    for (const auto &pending : qAsConst(pendingRequests))
        vesk_natReleaseLateMapping(pending.first);
}

void VeskP2PCorePrivate::requestAddress(const QString &id, int kind)
{
    // The cookie ties the later mapping answer to this request; the list keeps each cookie with
    // the id that must be answered.
    void *cookie = vesk_natMappingCookie();
    pendingRequests.append({cookie, id});
    // Kind 0 asks for a UDP mapping; every other value asks for TCP.
    VeskUpnp::getInstance()->requestMapping(kind == 0 ? NatMapping::Udp : NatMapping::Tcp, cookie);
}

void VeskP2PCorePrivate::getMapping(NatMapping mapping, void *cookie)
{
    // An answer for a cookie that is not pending, because it is unknown or already answered, is
    // ignored.
    for (int i = 0; i < pendingRequests.size(); ++i) {
        if (pendingRequests.at(i).first != cookie)
            continue;
        // A failed mapping leaves the request pending and falls back to the local address, which
        // then answers it along with the rest.
        if (!mapping.success) {
            resolveLocalAddress();
            return;
        }
        // A success answers only this request, with the internal and external address and port,
        // and takes it off the list.
        const QString id = pendingRequests.takeAt(i).second;
        core->emitSignal(QStringLiteral("p2p_assigned_address"),
                         {VeskArg(id), VeskArg(mapping.internalAddress.toString()), VeskArg(int(mapping.internalPort)),
                          VeskArg(mapping.externalAddress.toString()), VeskArg(int(mapping.externalPort))});
        return;
    }
}

void VeskP2PCorePrivate::failedMapping(void *cookie)
{
    // Only a cookie that is still pending starts the fallback.
    for (const auto &pending : qAsConst(pendingRequests)) {
        if (pending.first == cookie) {
            resolveLocalAddress();
            return;
        }
    }
}

void VeskP2PCorePrivate::resolveLocalAddress()
{
    // Once the local address is known, every pending request is answered from it at once.
    if (!localAddress.isEmpty()) {
        answerPendingRequests();
        return;
    }
    if (probeSocket)
        return; // the look-up is under way; it answers every pending request
    probeSocket = new QUdpSocket(this);
    connect(probeSocket, &QUdpSocket::connected, this, &VeskP2PCorePrivate::connectedToTestServer);
    connect(probeSocket, &QAbstractSocket::errorOccurred, this, &VeskP2PCorePrivate::notConnectedToTestServer);
    // A UDP "connection" sends nothing: it only picks the interface that routes outside.
    const VeskNatServers servers = VeskNatServers::fromSettings();
    // The first configured server is preferred; with none set, the look-up address is used, on the
    // look-up port in both cases.
    probeSocket->connectToHost(servers.first.isEmpty() ? servers.lookupAddress : servers.first, servers.lookupPort,
                               QIODevice::ReadWrite);
}

void VeskP2PCorePrivate::connectedToTestServer()
{
    if (!probeSocket)
        return;
    // The address of the interface the system picked for that route is what every pending request
    // receives.
    localAddress = probeSocket->localAddress().toString();
    forgetProbe();
    answerPendingRequests();
}

void VeskP2PCorePrivate::notConnectedToTestServer(QAbstractSocket::SocketError)
{
    // The local address is only set on success, so after a failure the pending requests are
    // answered with an empty address rather than left waiting.
    forgetProbe();
    answerPendingRequests();
}

void VeskP2PCorePrivate::forgetProbe()
{
    // Signals are cut first, so nothing the abort emits reaches these slots; deleteLater keeps the
    // socket alive while its own signal may still be delivering.
    probeSocket->disconnect(this);
    probeSocket->abort();
    probeSocket->deleteLater();
    probeSocket = nullptr;
}

void VeskP2PCorePrivate::answerPendingRequests()
{
    // The list is taken and emptied before any signal goes out, so a request made by a receiver
    // during the loop waits for its own answer and is not answered twice.
    const QList<QPair<void *, QString>> answered = pendingRequests;
    pendingRequests.clear();
    const VeskLifeWatch watch = vesk_watch(this);
    for (const auto &pending : answered) {
        // Each cookie is handed back so that a mapping arriving later for it is released.
        vesk_natReleaseLateMapping(pending.first);
        // A receiver may unload the core; the rest then go unanswered.
        if (!watch.isAlive())
            return;
        // Ports are 0 and the same local address fills both the internal and the external place,
        // since no mapping stands behind it.
        core->emitSignal(
            QStringLiteral("p2p_assigned_address"),
            {VeskArg(pending.second), VeskArg(localAddress), VeskArg(0), VeskArg(localAddress), VeskArg(0)});
    }
}

void VeskP2PCorePrivate::upnpStatusChanged(const QString &text)
{
    core->setStatusText(text);
}

VeskP2PCore::VeskP2PCore()
{
    // The label's key is the "upnp_status" preference that setStatusText writes, so UPnP progress
    // shows in the settings.
    addPluginSettingsField(VeskField::label(translated("searching upnp...", "p2p"), QStringLiteral("upnp_status")));
    // addConnection passes this preference to each TCP connection it makes.
    addPluginSettingsField(
        VeskField::spinBox(translated("listen on port", "p2p"), QStringLiteral("listen_port"), 65535, 0, 0));
}

VeskP2PCore::~VeskP2PCore() = default;

QString VeskP2PCore::name() const
{
    return QStringLiteral("P2PCore");
}

QString VeskP2PCore::friendlyName() const
{
    return translated("P2P Core", "friendly plugin name");
}

QString VeskP2PCore::icon(int) const
{
    return QStringLiteral(":/P2PCore_icon.png");
}

QString VeskP2PCore::author() const
{
    return QStringLiteral("Vesk");
}

QString VeskP2PCore::description() const
{
    return translated("P2P connections over Vesk protocol", "plugin description");
}

int VeskP2PCore::version() const
{
    return 1;
}

QString VeskP2PCore::web() const
{
    return QStringLiteral("https://vesk.example");
}

QString VeskP2PCore::email() const
{
    return QStringLiteral("support@vesk.example");
}

bool VeskP2PCore::load()
{
    // The arguments are id, internal address, internal port, external address and external port,
    // in the order both answer paths emit them.
    signalRegister(QStringLiteral("p2p_assigned_address"),
                   {VeskArg::String, VeskArg::String, VeskArg::Int, VeskArg::String, VeskArg::Int});
    // The sender and the account follow the five arguments older clients read.
    signalRegister(QStringLiteral("p2p_incoming"),
                   {VeskArg::String, VeskArg::String, VeskArg::String, VeskArg::Int, VeskArg::XmlNode, VeskArg::String,
                    VeskArg::Account});
    signalRegister(QStringLiteral("p2p_message"),
                   {VeskArg::String, VeskArg::XmlNode, VeskArg::Account, VeskArg::String});
    signalRegister(QStringLiteral("p2p_connection_established"), {VeskArg::Pointer, VeskArg::Pointer});
    signalRegister(QStringLiteral("p2p_connection_failed"), {VeskArg::Pointer});
    signalRegister(QStringLiteral("p2p_connection_progress"), {VeskArg::Pointer, VeskArg::Int, VeskArg::Int});

    // Both core subscriptions must succeed for the load to count, and the second is not tried if
    // the first fails.
    const bool subscribed = slotConnect(QString::fromLatin1(coreId), QStringLiteral("plugin_loaded"),
                                        static_cast<Slot>(&VeskP2PCore::pluginLoaded))
        && slotConnect(QString::fromLatin1(coreId), QStringLiteral("account_disabled"),
                       static_cast<Slot>(&VeskP2PCore::accountDisabledSlot));
    // Without the home network the core still serves address requests; it watches the
    // stream once the protocol is loaded.
    protocolWatched = false;
    // Tried now in case the protocol plug-in is already loaded; otherwise pluginLoaded tries again
    // when it appears.
    watchProtocol();
    // Created whatever the subscriptions' outcome, so address requests are served either way.
    d = new VeskP2PCorePrivate(this);
    // loaded gates tryConnect, initConnection, initConnectionAndConnect and the handling of the
    // XML stream; a failed subscription leaves it false.
    loaded = subscribed;
    return subscribed;
}

void VeskP2PCore::watchProtocol()
{
    // Connects at most once per load; protocolWatched keeps only a success, so a failed attempt is
    // tried again later.
    if (!protocolWatched)
        protocolWatched = slotConnect(QString::fromLatin1(protocolId), QStringLiteral("xml_protocol_on_node"),
                                      static_cast<Slot>(&VeskP2PCore::xmlProtocolNodeSlot));
}

void VeskP2PCore::unload()
{
    loaded = false;
    // Every attempt ends here and every transmission goes, handed out or not: a client
    // hears disconnected() first and must hold it by QPointer.
    const QList<VeskP2PTester *> running = testers.values();
    // The testers are walked from a copy and the map is cleared afterwards, rather than edited
    // while walked.
    for (VeskP2PTester *tester : running) {
        tester->shutDown();
        delete tester;
    }
    testers.clear();
    connections.clear();
    for (const QPointer<VeskP2PTransmission> &transmission : qAsConst(madeTransmissions)) {
        if (!transmission)
            continue;
        transmission->sendClose();
        // A receiver of disconnected() may delete the transmission itself; the guarded pointer and
        // vesk_callOut's result decide whether it is deleted here.
        if (vesk_callOut(transmission.data(), [&] { emit transmission->disconnected(); }))
            delete transmission.data();
    }
    madeTransmissions.clear();
    // Deleting a null QPointer's data does nothing, so connections already gone are passed over.
    for (const QPointer<VeskP2PConnection> &connection : qAsConst(madeConnections))
        delete connection.data();
    madeConnections.clear();
    // Deleting the private part hands back every mapping still waiting.
    delete d;
    d = nullptr;
    // Cleared so that the next load() connects to the stream again.
    protocolWatched = false;
    // Deferred deletions of this library's objects run on the next turn of the event loop.
    VeskLibraryPin::holdUntilIdle(this);
}

void VeskP2PCore::emitSignal(const QString &name, const QList<VeskArg> &args)
{
    signalEmit(name, args);
}

void VeskP2PCore::setStatusText(const QString &text)
{
    setPluginPref(QStringLiteral("upnp_status"), VeskArg(text), true);
}

void VeskP2PCore::pluginLoaded(const QString &, QList<VeskArg> &args)
{
    // Expects the plug-in's id and then its services; any other shape is reported and ignored.
    if (args.size() < 2 || args.at(0).getType() != VeskArg::String || args.at(1).getType() != VeskArg::ServiceList) {
        vesk_argsFit("VeskP2PCore::pluginLoaded", args, {VeskArg::String, VeskArg::ServiceList});
        return;
    }
    const QString id = args.at(0).toString();
    // When the protocol plug-in loads after this core, its XML stream can be watched from then on.
    if (id == QLatin1String(protocolId))
        watchProtocol();
    const QList<VeskService> services = args.at(1).toServiceList();
    for (const VeskService &service : services) {
        if (service.getService() == QLatin1String("p2p")) {
            // The three p2p slots are connected in order, and the chain stops at the first one
            // that fails.
            slotConnect(id, QStringLiteral("p2p_try_connect"), static_cast<Slot>(&VeskP2PCore::p2pTryConnectSlot))
                && slotConnect(id, QStringLiteral("p2p_abort_connect"),
                               static_cast<Slot>(&VeskP2PCore::p2pAbortConnectSlot))
                && slotConnect(id, QStringLiteral("p2p_init_connection"),
                               static_cast<Slot>(&VeskP2PCore::p2pInitConnectionSlot));
        } else if (service.getService() == QLatin1String("dc")) {
            // A plug-in with the "dc" service can only ask for addresses.
            slotConnect(id, QStringLiteral("p2p_request_address"),
                        static_cast<Slot>(&VeskP2PCore::p2pRequestAddressSlot));
        }
    }
}

void VeskP2PCore::xmlProtocolNodeSlot(const QString &, QList<VeskArg> &args)
{
    // Only an account followed by an XML node is handled; any other shape is dropped without a
    // report.
    if (args.size() < 2 || args.at(0).getType() != VeskArg::Account || args.at(1).getType() != VeskArg::XmlNode)
        return;
    const VeskXmlNode iq = args.at(1).toXmlNode();
    // Only iq elements without a type attribute are taken.
    if (iq.isNull() || iq.name() != QLatin1String("iq") || iq.hasAttribute(QStringLiteral("type")))
        return;
    VeskAccountConnection *account = args.at(0).toAccount();
    const QString from = iq.getAttribute(QStringLiteral("from"));
    // Copied first: a receiver may change the element while the core walks it.
    const QList<VeskXmlNode> children = elementsOf(iq);
    for (const VeskXmlNode &query : children) {
        if (query.name() != QLatin1String("query"))
            continue;
        const QString space = query.namespaceUri();
        if (space == QLatin1String("p2p") || space == QLatin1String("p2png") || space == QLatin1String("video")) {
            // The walk stops once the core has unloaded, or when vesk_callOut reports that the
            // private part did not come through handling this query.
            if (!loaded || !vesk_callOut(d, [&] { parseP2P(query, account, from); }))
                return;
        }
    }
}

void VeskP2PCore::parseP2P(const VeskXmlNode &query, VeskAccountConnection *account, const QString &from)
{
    const QList<VeskXmlNode> inner = elementsOf(query);
    // The query must hold exactly one element; empty queries and queries with several elements are
    // ignored.
    if (inner.size() != 1)
        return;
    const VeskXmlNode element = inner.first();
    const QString name = element.name();
    // Elements other than dc and dcng go out as p2p_message with their name, the element, the
    // account and the sender.
    if (name != QLatin1String("dc") && name != QLatin1String("dcng")) {
        emitSignal(QStringLiteral("p2p_message"), {VeskArg(name), VeskArg(element), VeskArg(account), VeskArg(from)});
        return;
    }
    const QString attempt = element.getAttribute(QStringLiteral("i"));
    // An "n" attribute marks a new offer, which is announced as p2p_incoming rather than routed to
    // a running attempt.
    if (element.hasAttribute(QStringLiteral("n"))) {
        // dc offers use method 1; a dcng offer must carry a base-10 "k", so k="2" gives method 2,
        // and a missing or non-numeric "k" drops the offer.
        int method = 1;
        if (name == QLatin1String("dcng")) {
            if (!element.hasAttribute(QStringLiteral("k")))
                return;
            bool ok = false;
            method = element.getAttribute(QStringLiteral("k")).toInt(&ok, 10);
            if (!ok)
                return;
        }
        // The "mi" attribute, when present, takes the sender's place as the second argument.
        const QString key =
            element.hasAttribute(QStringLiteral("mi")) ? element.getAttribute(QStringLiteral("mi")) : from;
        emitSignal(QStringLiteral("p2p_incoming"),
                   {VeskArg(element.getAttribute(QStringLiteral("n"))), VeskArg(key), VeskArg(attempt), VeskArg(method),
                    VeskArg(element), VeskArg(from), VeskArg(account)});
        return;
    }
    // A later step counts only from the peer the attempt was made with.
    const Attempt running = connections.value({account, attempt});
    // An empty bare sender never matches, not even a peer recorded as empty.
    if (running.connection && !bareId(from).isEmpty() && bareId(from) == running.peer)
        running.connection->processNode(element);
}

void VeskP2PCore::p2pTryConnectSlot(const QString &, QList<VeskArg> &args)
{
    if (VeskP2PSingleConnectionInfo *record = recordOf("VeskP2PCore::p2pTryConnectSlot", args))
        tryConnect(record);
}

void VeskP2PCore::p2pAbortConnectSlot(const QString &, QList<VeskArg> &args)
{
    if (VeskP2PSingleConnectionInfo *record = recordOf("VeskP2PCore::p2pAbortConnectSlot", args))
        abortConnect(record);
}

void VeskP2PCore::p2pInitConnectionSlot(const QString &, QList<VeskArg> &args)
{
    VeskP2PSingleConnectionInfo *record = recordOf("VeskP2PCore::p2pInitConnectionSlot", args);
    // Needs both the record and the offer node; a missing node is dropped without a report.
    if (!record || args.size() < 2 || args.at(1).getType() != VeskArg::XmlNode)
        return;
    initConnection(record, args.at(1).toXmlNode());
}

void VeskP2PCore::p2pRequestAddressSlot(const QString &, QList<VeskArg> &args)
{
    // Requests that arrive while unloaded, with no private part, are dropped.
    if (!vesk_argsFit("VeskP2PCore::p2pRequestAddressSlot", args, {VeskArg::String, VeskArg::Int}) || !d)
        return;
    d->requestAddress(args.at(0).toString(), args.at(1).toInt());
}

void VeskP2PCore::accountDisabledSlot(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskP2PCore::accountDisabledSlot", args, {VeskArg::Account}))
        return;
    // The connection is deleted right after this signal: every attempt made through it
    // ends now, and no entry keeps its address for another account to be taken for.
    VeskAccountConnection *account = args.at(0).toAccount();
    const QList<VeskP2PTester *> running = testers.values();
    for (VeskP2PTester *tester : running) {
        // A tester whose record is gone is aborted too, whichever account it served.
        VeskP2PSingleConnectionInfo *record = tester->record();
        if (!record || record->account() == account)
            tester->abort();
    }
    // Entries are keyed by account and attempt number, so every attempt of the disabled account
    // loses its routing.
    for (auto it = connections.begin(); it != connections.end();) {
        if (it.key().first == account)
            it = connections.erase(it);
        else
            ++it;
    }
}

void VeskP2PCore::tryConnect(VeskP2PSingleConnectionInfo *info)
{
    // While unloaded, no tester is made or advanced.
    if (!loaded)
        return;
    // The tester is made on first use, and each call moves it on to its next try.
    if (VeskP2PTester *tester = getP2PTester(info))
        tester->tryNext();
}

void VeskP2PCore::abortConnect(VeskP2PSingleConnectionInfo *info)
{
    // A record without a running attempt has nothing to abort.
    if (VeskP2PTester *tester = getP2PTester(info, false))
        tester->abort();
}

void VeskP2PCore::initConnection(VeskP2PSingleConnectionInfo *info, const VeskXmlNode &offer)
{
    if (!loaded || !info)
        return;
    // getP2PTester makes a tester when none exists, and info is not null here, so tester is never
    // null.
    VeskP2PTester *tester = getP2PTester(info);
    // One attempt per request at a time: the peer has moved on to this offer, so the one
    // still running goes rather than wait for its own time-out.
    tester->dropAttempts();
    VeskP2PConnection *connection = addConnection(info);
    const QPointer<VeskP2PConnection> watch(connection);
    // The progress signal may abort the attempt, or unload the core.
    if (vesk_callOut(tester, [&] { tester->attach(connection); }) && !tester->isEnded() && watch)
        watch->processNode(offer);
}

void VeskP2PCore::initConnectionAndConnect(VeskP2PSingleConnectionInfo *info, VeskP2PTester *tester)
{
    if (!loaded || !info || !tester)
        return;
    // Drawn fresh for every attempt; nothing seeds the generator.
    info->authNumber = QString::number(QRandomGenerator::global()->bounded(1, 0x7fffffff));
    VeskP2PConnection *connection = addConnection(info);
    const QPointer<VeskP2PConnection> watch(connection);
    if (vesk_callOut(tester, [&] { tester->attach(connection); }) && !tester->isEnded() && watch)
        watch->start();
}

VeskP2PConnection *VeskP2PCore::addConnection(VeskP2PSingleConnectionInfo *info)
{
    VeskP2PConnection *connection = nullptr;
    // Method 1 is TCP on the configured listen port; every other method uses the single connection
    // type.
    if (info->method == 1)
        connection = new VeskP2PTcpSingleConnection(info, getPluginPref(QStringLiteral("listen_port")).getIntValue());
    else
        connection = new VeskP2PSingleConnection(info);
    // Keyed by account and attempt number, with the peer's bare id kept for parseP2P to check
    // senders against; a repeated key replaces the older entry.
    connections.insert({info->account(), info->authNumber}, {connection, bareId(info->peerId)});
    madeConnections.append(connection);
    if (VeskP2PTransmission *transmission = connection->transmission())
        madeTransmissions.append(transmission);
    // Lists of guarded pointers shed their null entries now and then.
    if (madeConnections.size() > 64) {
        madeConnections.removeAll(QPointer<VeskP2PConnection>());
        madeTransmissions.removeAll(QPointer<VeskP2PTransmission>());
    }
    return connection;
}

void VeskP2PCore::removeConnection(VeskP2PConnection *connection)
{
    // Also drops entries whose connection has already been deleted.
    for (auto it = connections.begin(); it != connections.end();) {
        if (!it->connection || it->connection == connection)
            it = connections.erase(it);
        else
            ++it;
    }
}

VeskP2PTester *VeskP2PCore::getP2PTester(VeskP2PSingleConnectionInfo *info, bool create)
{
    VeskP2PTester *tester = testers.value(info);
    // A tester found under this address whose record differs is stale; it is aborted, and a fresh
    // one is made only when creation is allowed.
    if (tester && tester->record() != info) {
        // The record it watched is gone and a new one took its address.
        tester->abort();
        tester = nullptr;
    }
    // With create false or a null record, no tester is made and null can come back.
    if (tester || !create || !info)
        return tester;
    tester = new VeskP2PTester(info, this);
    testers.insert(info, tester);
    return tester;
}

void VeskP2PCore::testerEnded(VeskP2PTester *tester)
{
    // Every entry that points at the tester is removed, whatever its key.
    for (auto it = testers.begin(); it != testers.end();) {
        if (it.value() == tester)
            it = testers.erase(it);
        else
            ++it;
    }
}
