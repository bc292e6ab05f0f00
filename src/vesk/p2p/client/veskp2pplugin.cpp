/*
 * Sits between the P2P core's bus signals and a concrete P2P client. load registers the three
 * signals this plug-in emits and connects the core's message, offer, progress, success and failure
 * signals, plus the core's account_disabled. dispatchMessage sends each negotiation message either
 * to a matching pending record (answerReceived) or to a new incoming record (requestReceived).
 * Records stay in m_records until deleteRecord or unload. The pending hash maps (account, key) to
 * a record only while it is being negotiated, and the connection slots check that a pointer is in
 * pending before they use it.
 */
#include "veskp2pplugin.h"

#include "veskaccountconnection.h"
#include "veskargfit.h"
#include "veskbuddy.h"
#include "veskfield.h"
#include "veskformat.h"
#include "veskp2ptransmission.h"
#include "veskpluginmanager.h"
#include "veskprotocol.h"
#include "veskroster.h"
#include "veskservice.h"
#include "vesksettingsmanager.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace {

const char *const coreId = "VeskPluginLoader.P2PCore";
const char *const protocolName = "VeskNet";

// Removes everything from the first '@' on, e.g. "alice@host/res" gives "alice"; an id without '@'
// comes back unchanged.
QString withoutDomain(const QString &id)
{
    static const QRegularExpression domain(QStringLiteral("@.*"));
    return QString(id).remove(domain);
}

// byDefault is passed as the field's default value.
bool globalCheckBox(const QString &id, bool byDefault)
{
    return VeskSettingsManager::getInstance()
        ->readGlobalSetting(VeskField::checkBox(QString(), id, byDefault))
        .isChecked();
}

// The kinds whose messages carry no request key of their own: the sender is the key.
bool keyedBySender(const QString &kind)
{
    return kind == QLatin1String("vs") || kind == QLatin1String("vid");
}

} // namespace

// An empty watch when the plug-in is null or not loaded, since m_life only exists between load and
// unload.
VeskLifeWatch vesk_watch(const VeskP2PPlugin *plugin)
{
    return plugin && plugin->m_life ? VeskLifeWatch(*plugin->m_life) : VeskLifeWatch();
}

VeskP2PPlugin::VeskP2PPlugin()
{
    addPluginDependency(QStringLiteral("P2PCore"));
}

VeskP2PPlugin::~VeskP2PPlugin() = default;

// Example: "Bob@Host/phone" gives "bob@host".
QString VeskP2PPlugin::bareId(const QString &id)
{
    return id.section(QLatin1Char('/'), 0, 0).toLower();
}

// Defaults shared by outgoing and incoming records: state New and no connect requested yet. It is
// virtual, so a client can return its own subclass.
VeskP2PSingleConnectionInfo *VeskP2PPlugin::newConnectionInfo()
{
    auto *info = new VeskP2PSingleConnectionInfo;
    info->state = VeskP2PSingleConnectionInfo::New;
    info->attemptFlag = 1;
    info->encrypt = 1;
    info->connectRequested = false;
    return info;
}

void VeskP2PPlugin::requestEnded(VeskP2PSingleConnectionInfo *) { }

void VeskP2PPlugin::accountGoing(VeskAccountConnection *) { }

QList<VeskService> VeskP2PPlugin::getProvidedServices() const
{
    return VeskUIPlugin::getProvidedServices()
        << VeskService(QStringLiteral("p2p"), QCoreApplication::translate("translation", "p2p", "service name"),
                       QString(), QString(), VeskPluginAction());
}

QStringList VeskP2PPlugin::getSettingsTags() const
{
    return {};
}

// m_life is renewed on every load, so watches taken during an earlier load stay dead. The slot
// connections are chained with &&, so the first failure skips the rest and load returns false.
bool VeskP2PPlugin::load()
{
    m_life = std::make_unique<VeskLife>();
    if (!VeskUIPlugin::load())
        return false;
    signalRegister(QStringLiteral("p2p_init_connection"), {VeskArg::Pointer, VeskArg::XmlNode});
    signalRegister(QStringLiteral("p2p_try_connect"), {VeskArg::Pointer});
    signalRegister(QStringLiteral("p2p_abort_connect"), {VeskArg::Pointer});
    // Null when the protocol is not loaded yet; sendStanza looks it up again.
    protocol = VeskPluginManager::getInstance()->getProtocolByName(QString::fromLatin1(protocolName));
    const QString core = QString::fromLatin1(coreId);
    return slotConnect(core, QStringLiteral("p2p_message"), static_cast<Slot>(&VeskP2PPlugin::p2pMessageSlot))
        && slotConnect(core, QStringLiteral("p2p_incoming"), static_cast<Slot>(&VeskP2PPlugin::p2pIncomingSlot))
        && slotConnect(core, QStringLiteral("p2p_connection_established"),
                       static_cast<Slot>(&VeskP2PPlugin::p2pConnectionEstablishedSlot))
        && slotConnect(core, QStringLiteral("p2p_connection_failed"),
                       static_cast<Slot>(&VeskP2PPlugin::p2pConnectionFailedSlot))
        && slotConnect(core, QStringLiteral("p2p_connection_progress"),
                       static_cast<Slot>(&VeskP2PPlugin::p2pConnectionProgressSlot))
        && slotConnect(QStringLiteral("__VeskPluginCore"), QStringLiteral("account_disabled"),
                       static_cast<Slot>(&VeskP2PPlugin::accountDisabledSlot));
}

void VeskP2PPlugin::unload()
{
    // Whatever a client left: no record outlives the unload.
    const QList<VeskP2PSingleConnectionInfo *> left = m_records;
    // Iterates a copy, so a close that changes m_records does not disturb the loop.
    for (VeskP2PSingleConnectionInfo *info : left) {
        if (info->gui.isValid() && !info->gui.isClosed())
            info->gui.close();
    }
    // pending only points at records in m_records, so clearing it first leaves no entry pointing
    // at freed memory.
    pending.clear();
    qDeleteAll(m_records);
    m_records.clear();
    protocol = nullptr;
    // Ends every watch taken during this load, so a call out still on the stack can see the
    // unload.
    m_life.reset();
    VeskUIPlugin::unload();
}

void VeskP2PPlugin::emitSignal(const QString &name, QList<VeskArg> args)
{
    signalEmit(name, args);
}

// Makes an outgoing record and files it in pending under (account, key). For "vs" and "vid" the
// key is the peer id itself and authId is its part before '@'. For other kinds both are one random
// decimal in [1, 0x7fffffff).
VeskP2PSingleConnectionInfo *VeskP2PPlugin::createRequest(VeskAccountConnection *account, const QString &peerId,
                                                          const QString &kind, const QString &service)
{
    VeskP2PSingleConnectionInfo *info = newConnectionInfo();
    m_records.append(info);
    info->outgoing = true;
    info->setAccount(account);
    info->peerId = peerId;
    info->kind = kind;
    info->service = service;
    if (keyedBySender(kind)) {
        info->key = peerId;
        info->authId = withoutDomain(peerId);
    } else {
        // Not secret: the number only tells this side's requests apart.
        const QString number = QString::number(QRandomGenerator::global()->bounded(1, 0x7fffffff));
        info->key = number;
        info->authId = number;
    }
    pending.insert(PendingKey(account, info->key), info);
    return info;
}

// Builds iq(to=peer) / query(xmlns) / element named after the kind, with xmlns "video" for "vid"
// and "p2p" otherwise.
VeskXmlNode VeskP2PPlugin::createStanza(VeskP2PSingleConnectionInfo *info)
{
    VeskXmlNode iq(QStringLiteral("iq"));
    iq.setAttribute(QStringLiteral("to"), info->peerId);
    VeskXmlNode query = iq.addChild(QStringLiteral("query"));
    query.setAttribute(QStringLiteral("xmlns"),
                       info->kind == QLatin1String("vid") ? QStringLiteral("video") : QStringLiteral("p2p"));
    return query.addChild(info->kind);
}

void VeskP2PPlugin::sendStanza(VeskP2PSingleConnectionInfo *info, VeskXmlNode element)
{
    // Every kind but "vid" carries its key in attribute "i", which dispatchMessage uses to find
    // the record.
    if (info->kind != QLatin1String("vid"))
        element.setAttribute(QStringLiteral("i"), info->key);
    // The protocol may have been loaded after this plug-in.
    if (!protocol)
        protocol = VeskPluginManager::getInstance()->getProtocolByName(QString::fromLatin1(protocolName));
    // Without a protocol or an account nothing is sent and nothing is reported.
    if (protocol && info->account())
        protocol->writeData(info->account(), element);
}

// A "vid" request always goes to the core with service "vid".
void VeskP2PPlugin::tryConnect(VeskP2PSingleConnectionInfo *info)
{
    info->connectRequested = true;
    if (info->kind == QLatin1String("vid"))
        info->service = QStringLiteral("vid");
    signalEmit(QStringLiteral("p2p_try_connect"), {VeskArg(static_cast<void *>(info))});
}

void VeskP2PPlugin::abortConnect(VeskP2PSingleConnectionInfo *info)
{
    signalEmit(QStringLiteral("p2p_abort_connect"), {VeskArg(static_cast<void *>(info))});
}

// Erases by value, whatever key the record was filed under; a record that is not pending is left
// as it is.
void VeskP2PPlugin::removeRequest(VeskP2PSingleConnectionInfo *info)
{
    for (auto it = pending.begin(); it != pending.end();) {
        if (it.value() == info)
            it = pending.erase(it);
        else
            ++it;
    }
}

// A pointer not in m_records, already deleted or never made here, is ignored, so a second call
// with it does nothing.
void VeskP2PPlugin::deleteRecord(VeskP2PSingleConnectionInfo *info)
{
    if (!m_records.removeOne(info))
        return;
    removeRequest(info);
    delete info;
}

// Needs the "<name>_accept" setting, off by default, and a roster contact that is not Temporary.
bool VeskP2PPlugin::isAutoAccepted(VeskP2PSingleConnectionInfo *info) const
{
    if (!globalCheckBox(name() + QStringLiteral("_accept"), false))
        return false;
    const VeskBuddy buddy = VeskRoster::getInstance()->getContactById(bareId(info->peerId), info->account());
    return buddy.isValid() && buddy.getType() != VeskBuddy::Temporary;
}

// On by default: with "<name>_deny" set, a peer missing from the roster or only Temporary is
// refused.
bool VeskP2PPlugin::isAutoDenied(VeskP2PSingleConnectionInfo *info) const
{
    if (!globalCheckBox(name() + QStringLiteral("_deny"), true))
        return false;
    const VeskBuddy buddy = VeskRoster::getInstance()->getContactById(bareId(info->peerId), info->account());
    return !buddy.isValid() || buddy.getType() == VeskBuddy::Temporary;
}

VeskP2PSingleConnectionInfo *VeskP2PPlugin::pendingRequest(VeskAccountConnection *account, const QString &key) const
{
    return pending.value(PendingKey(account, key));
}

// Compares addresses only and never dereferences info, so a stale pointer from the core can be
// tested.
bool VeskP2PPlugin::isPending(const void *info) const
{
    for (const VeskP2PSingleConnectionInfo *record : pending) {
        if (record == info)
            return true;
    }
    return false;
}

// Returns the first pending sender-keyed record on this account whose peer matches without regard
// to resource or case; QHash order decides among several.
VeskP2PSingleConnectionInfo *VeskP2PPlugin::pendingOfPeer(VeskAccountConnection *account, const QString &peer) const
{
    for (auto it = pending.constBegin(); it != pending.constEnd(); ++it) {
        if (it.key().first == account && keyedBySender(it.value()->kind) && samePeer(it.value()->peerId, peer))
            return it.value();
    }
    return nullptr;
}

// Args: kind, element, account, sender. Kinds outside handledKinds are ignored.
void VeskP2PPlugin::p2pMessageSlot(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskP2PPlugin::p2pMessageSlot", args,
                      {VeskArg::String, VeskArg::XmlNode, VeskArg::Account, VeskArg::String}))
        return;
    const QString kind = args.at(0).toString();
    if (!handledKinds().contains(kind))
        return;
    dispatchMessage(kind, args.at(1).toXmlNode(), args.at(2).toAccount(), args.at(3).toString());
}

// A message with "i", other than "vs", is matched by that key. Otherwise the key is the sender's
// full id, with any sender-keyed record of the same peer as a fallback. Example: our "vid" request
// to "bob@host" is filed under "bob@host"; the answer from "bob@host/pc" misses that key and is
// found by pendingOfPeer.
void VeskP2PPlugin::dispatchMessage(const QString &kind, const VeskXmlNode &element, VeskAccountConnection *account,
                                    const QString &from)
{
    if (!account || from.isEmpty())
        return;
    QString key;
    QString authId;
    VeskP2PSingleConnectionInfo *info = nullptr;
    if (element.hasAttribute(QStringLiteral("i")) && kind != QLatin1String("vs")) {
        key = element.getAttribute(QStringLiteral("i"));
        authId = key;
        info = pendingRequest(account, key);
    } else {
        key = from;
        // Both sides derive the same authId from the receiver's id: the requester in createRequest
        // uses withoutDomain(peer), and the receiver here uses withoutDomain(its own uid), e.g.
        // "bob" for a request to bob@host.
        authId = withoutDomain(account->getUid());
        // Our own request to this peer is keyed by the id it was asked under, without the
        // resource its answer comes from.
        info = pendingRequest(account, key);
        if (!info)
            info = pendingOfPeer(account, from);
    }
    if (info) {
        // Only the record's peer answers for it: anyone else who learned the key is ignored.
        if (samePeer(info->peerId, from) && info->kind == kind)
            answerReceived(element, info);
        return;
    }
    // Nothing matched, so the message opens a new incoming request filed under the key found
    // above.
    info = newConnectionInfo();
    m_records.append(info);
    info->kind = kind;
    info->peerId = from;
    info->setAccount(account);
    info->key = key;
    info->authId = authId;
    info->outgoing = false;
    pending.insert(PendingKey(account, key), info);
    requestReceived(element, info);
}

// Args: service, key, auth number, method, element, sender, account. On a match the record takes
// the offer's auth number, method and service, and p2p_init_connection hands it to the core with
// the element.
void VeskP2PPlugin::p2pIncomingSlot(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskP2PPlugin::p2pIncomingSlot", args,
                      {VeskArg::String, VeskArg::String, VeskArg::String, VeskArg::Int, VeskArg::XmlNode,
                       VeskArg::String, VeskArg::Account}))
        return;
    const QString sender = args.at(5).toString();
    VeskAccountConnection *account = args.at(6).toAccount();
    VeskP2PSingleConnectionInfo *info = pendingRequest(account, args.at(1).toString());
    // The driving side of a request keyed by sender names it by our own id.
    if (!info)
        info = pendingOfPeer(account, sender);
    if (!info || !samePeer(info->peerId, sender))
        return;
    // Only a request this user accepted and now waits to be connected takes an offer: the
    // peer chose the key itself and could otherwise learn our addresses, and start our
    // media, while the user is still being asked. Nothing goes back, as for an unknown key:
    // a refusal of the request would end the call the user may still accept.
    if (info->outgoing || info->state != VeskP2PSingleConnectionInfo::Connecting) {
        qWarning("P2P: an offer from %s for a request not accepted here is dropped",
                 qPrintable(singleLineText(bareId(sender))));
        return;
    }
    info->authNumber = args.at(2).toString();
    info->method = args.at(3).toInt();
    info->service = args.at(0).toString();
    signalEmit(QStringLiteral("p2p_init_connection"), {VeskArg(static_cast<void *>(info)), args.at(4)});
}

// The record leaves pending, so later progress or failure signals for it are ignored; it stays in
// m_records for the client.
void VeskP2PPlugin::p2pConnectionEstablishedSlot(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskP2PPlugin::p2pConnectionEstablishedSlot", args, {VeskArg::Pointer, VeskArg::Pointer}))
        return;
    // Compared before it is read: the pointer may name a record that is gone.
    if (!isPending(args.at(0).toPointer()))
        return;
    auto *info = static_cast<VeskP2PSingleConnectionInfo *>(args.at(0).toPointer());
    info->state = VeskP2PSingleConnectionInfo::Established;
    removeRequest(info);
    connectionEstablished(info, static_cast<VeskP2PTransmission *>(args.at(1).toPointer()));
}

// The record leaves pending before connectionFailed is called, since that call may delete it; the
// record's state is not changed here.
void VeskP2PPlugin::p2pConnectionFailedSlot(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskP2PPlugin::p2pConnectionFailedSlot", args, {VeskArg::Pointer})
        || !isPending(args.at(0).toPointer()))
        return;
    auto *info = static_cast<VeskP2PSingleConnectionInfo *>(args.at(0).toPointer());
    removeRequest(info);
    connectionFailed(info);
}

void VeskP2PPlugin::p2pConnectionProgressSlot(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskP2PPlugin::p2pConnectionProgressSlot", args, {VeskArg::Pointer, VeskArg::Int, VeskArg::Int})
        || !isPending(args.at(0).toPointer()))
        return;
    connectionProgress(static_cast<VeskP2PSingleConnectionInfo *>(args.at(0).toPointer()), args.at(1).toInt(),
                       args.at(2).toInt());
}

// accountGoing runs first. Each record of the account that is not yet Established then ends: a
// Connecting one has its attempt aborted through the core, and a record whose handle is still
// valid afterwards leaves pending and goes to requestEnded.
void VeskP2PPlugin::accountDisabledSlot(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskP2PPlugin::accountDisabledSlot", args, {VeskArg::Account}))
        return;
    VeskAccountConnection *account = args.at(0).toAccount();
    accountGoing(account);
    const VeskLifeWatch watch = vesk_watch(this);
    const QList<VeskP2PSingleConnectionInfo *> left = m_records;
    for (VeskP2PSingleConnectionInfo *info : left) {
        // A receiver of an earlier record may have deleted this one, or unloaded us.
        if (!watch.isAlive())
            return;
        if (!m_records.contains(info) || info->account() != account
            || info->state >= VeskP2PSingleConnectionInfo::Established)
            continue;
        // Taken before the abort, so a deletion of the record during the call out shows as an
        // invalid handle instead of a dangling pointer.
        const VeskP2PSingleConnectionInfo::Handle handle = info->handle();
        // A false result from the call out ends the slot without reading any member.
        if (info->state == VeskP2PSingleConnectionInfo::Connecting && !vesk_callOut(this, [&] { abortConnect(info); }))
            return;
        if (!handle.isValid())
            continue;
        removeRequest(info);
        requestEnded(info);
    }
}
