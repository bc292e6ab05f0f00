/*
 * Holds the XMPP plug-in's descriptive data, its account settings and presets, and the
 * per-connection bookkeeping of issued stanza ids. The constructor registers presence and
 * subscription kinds, account settings and public-directory fields. load hooks the GUI context
 * menu and account disabling, and creates the avatar cache directory. makeIq stamps each iq with
 * an id that makeStanzaId records in the connection's Stream. takeIssuedId later consumes that id
 * only when the answer's sender matches the recorded responder. Per-connection state sits in
 * several hashes keyed by the connection; accountDisabled clears them all, while stream close and
 * socket disconnect clear only part.
 */
#include "veskxmppplugin.h"

#include "veskaccountconnection.h"
#include "veskfacebookchat.h"

#include <QDate>
#include <QDir>
#include <QRandomGenerator>

const char *const VeskXmppPlugin::GTalkHost = "xmpp.gtalk.invalid";
const char *const VeskXmppPlugin::GTalkDomain = "gtalk.invalid";
const char *const VeskXmppPlugin::AqqDomain = "aqq.invalid";
const char *const VeskXmppPlugin::FacebookDomain = vesk_facebookChatDomain;
const char *const VeskXmppPlugin::NkTalkHost = "192.0.2.1";

namespace {

const QString securityGroup()
{
    return VeskXmppPlugin::tr("Security", "security settings in xmpp protocol");
}

// The constructor and predefinedConfiguration both build the server and security settings through
// these helpers, so the ids "host", "port", "allow_plain", "tls" and "tls_req", and their labels,
// stay identical in both places.
VeskField hostField()
{
    return VeskField::lineEdit(VeskXmppPlugin::tr("Host", "xmpp server address"), QStringLiteral("host"), QString(),
                               255, VeskXmppPlugin::tr("Server", "server settings group box"));
}

VeskField portField(int port)
{
    return VeskField::spinBox(VeskXmppPlugin::tr("Port", "server port"), QStringLiteral("port"), 65535, 1, port,
                              VeskXmppPlugin::tr("Server", "server settings group box"));
}

VeskField allowPlainField()
{
    return VeskField::checkBox(VeskXmppPlugin::tr("Allow plaintext authentication without TLS/SSL encryption",
                                                  "security settings in xmpp protocol"),
                               QStringLiteral("allow_plain"), false, securityGroup());
}

VeskField tlsField()
{
    return VeskField::checkBox(VeskXmppPlugin::tr("Use TLS if available", "security settings in xmpp protocol"),
                               QStringLiteral("tls"), true, securityGroup());
}

// Ordinary accounts default to requiring TLS; presets pass false except GTalk and AQQ.
VeskField tlsRequiredField(bool on)
{
    return VeskField::checkBox(VeskXmppPlugin::tr("Require TLS", "security settings in xmpp protocol"),
                               QStringLiteral("tls_req"), on, securityGroup());
}

} // namespace

VeskXmppPlugin::VeskXmppPlugin()
    : VeskXmlProtocol(true)
{
    // Nothing here may write or send: the plug-in manager constructs the object to scan it.
    addPresenceType(getProtocolPresenceIcon(QStringLiteral("avail.png")), VeskPresence::Available);
    addPresenceType(getProtocolPresenceIcon(QStringLiteral("away.png")), VeskPresence::Away);
    // The standard kinds take their name and id from the VeskPresence value; these three name
    // their XMPP show value ("chat", "xa", "dnd") explicitly.
    addPresenceType(tr("Chatty", "presence type"), QStringLiteral("chat"),
                    getProtocolPresenceIcon(QStringLiteral("chatty.png")), 9);
    addPresenceType(tr("Extended away", "presence type"), QStringLiteral("xa"),
                    getProtocolPresenceIcon(QStringLiteral("xa.png")), 3);
    addPresenceType(tr("Do not Disturb", "presence type"), QStringLiteral("dnd"),
                    getProtocolPresenceIcon(QStringLiteral("dnd.png")), 2);
    addPresenceType(getProtocolPresenceIcon(QStringLiteral("invis.png")), VeskPresence::Invisible);
    addPresenceType(getProtocolPresenceIcon(QStringLiteral("unavail.png")), VeskPresence::Unavailable);

    const QString unauthorized = getProtocolPresenceIcon(QStringLiteral("unauthorized.png"));
    // "none" and "from" both mean the contact's presence is not shown to the user, so both get the
    // unauthorized icon; "to" and "both" share level 2.
    addSubscriptionType(tr("No authorization", "subscription type"), QStringLiteral("none"), 0, unauthorized);
    addSubscriptionType(tr("No authorization", "subscription  type"), QStringLiteral("from"), 0, unauthorized);
    addSubscriptionType(tr("Awaiting authorization", "subscription  type"), QStringLiteral("subscribe"), 1, QString());
    addSubscriptionType(tr("Authorized", "subscription  type"), QStringLiteral("both"), 2, QString());
    addSubscriptionType(tr("Authorized", "subscription  type"), QStringLiteral("to"), 2, QString());

    addAccountSettingsField(hostField());
    addAccountSettingsField(portField(5222));
    addAccountSettingsField(allowPlainField());
    addAccountSettingsField(tlsField());
    addAccountSettingsField(tlsRequiredField(true));

    auto line = [](const QString &label, const QString &id) {
        return VeskField::lineEdit(label, id, QString(), 32767);
    };
    // Keys are the vCard element names, so a directory answer's elements can be looked up here
    // directly.
    pubdirFields.insert(QStringLiteral("FN"), line(tr("Display name", "xmpp"), QStringLiteral("FN")));
    pubdirFields.insert(QStringLiteral("FAMILY"), line(tr("Surname", "xmpp"), QStringLiteral("FAMILY")));
    pubdirFields.insert(QStringLiteral("GIVEN"), line(tr("Name", "xmpp"), QStringLiteral("GIVEN")));
    pubdirFields.insert(QStringLiteral("NICKNAME"), line(tr("Nickname", "xmpp"), QStringLiteral("NICKNAME")));
    pubdirFields.insert(QStringLiteral("URL"), line(tr("Url", "xmpp"), QStringLiteral("URL")));
    pubdirFields.insert(QStringLiteral("BDAY"),
                        VeskField::date(tr("Birthday", "xmpp"), QStringLiteral("BDAY"), QDate()));
    // The QHash has no useful order, so this list fixes the order of the result columns and the
    // account fields.
    for (const char *key : {"NICKNAME", "FAMILY", "FN", "GIVEN", "BDAY", "URL"}) {
        addPubdirResultColumn(pubdirFields.value(QLatin1String(key)));
        addPubdirAccountField(pubdirFields.value(QLatin1String(key)));
    }

    const QStringList resources = {tr("Vesk", "account resource type"), tr("Home", "account resource type"),
                                   tr("Work", "account resource type"), tr("School", "account resource type")};
    // Each resource name is both the shown item and the stored value, and the first one is the
    // default. Clearing read-only lets the user type a resource of their own.
    VeskField resource = VeskField::comboBox(tr("Resource", "account resource name (xmpp)"), QStringLiteral("resource"),
                                             resources, resources, resources.first());
    resource.setReadOnly(false);
    addAccountSettingsField(resource);
    addAccountSettingsField(VeskField::checkBox(tr("Disable roster synchronization with server", "nc"),
                                                QStringLiteral("disable_roster_sync"), false));
}

VeskXmppPlugin::~VeskXmppPlugin()
{
    closeServicesBrowsers(nullptr);
}

QString VeskXmppPlugin::name() const
{
    return QStringLiteral("XMPP");
}

QString VeskXmppPlugin::icon(int size) const
{
    // Size 0 selects the small icon; any other size gives the big one.
    return size == 0 ? QStringLiteral(":/Xmpp_icon.png") : QStringLiteral(":/Xmpp_icon_big.png");
}

QString VeskXmppPlugin::author() const
{
    return QStringLiteral("Vesk");
}

QString VeskXmppPlugin::description() const
{
    return tr("Xmpp protocol support", "plugin description");
}

int VeskXmppPlugin::version() const
{
    return 2;
}

QString VeskXmppPlugin::web() const
{
    return QStringLiteral("https://vesk.example/");
}

QString VeskXmppPlugin::email() const
{
    return QStringLiteral("support@vesk.example");
}

bool VeskXmppPlugin::load()
{
    // Only the context-menu hook decides the result; a failed "account_disabled" hook does not
    // make load fail.
    const bool connected = slotConnect(QStringLiteral("__VeskPluginGui"), QStringLiteral("context_menu_requested"),
                                       static_cast<Slot>(&VeskXmppPlugin::contextMenuRequested));
    // A connection of a disabled account is deleted without a disconnect call.
    slotConnect(QStringLiteral("__VeskPluginCore"), QStringLiteral("account_disabled"),
                static_cast<Slot>(&VeskXmppPlugin::accountDisabled));
    // mkpath also creates missing parent directories; its result is ignored, so load still
    // succeeds when the cache cannot be made.
    QDir().mkpath(getCacheDir() + QStringLiteral("avatars/"));
    return connected;
}

void VeskXmppPlugin::unload()
{
    closeServicesBrowsers(nullptr);
}

int VeskXmppPlugin::protocolFeatures() const
{
    return 40;
}

QStringList VeskXmppPlugin::predefinedConfigurations()
{
    return {QStringLiteral("Facebook"), QStringLiteral("GTalk"), QStringLiteral("AQQ"), QStringLiteral("NKTalk")};
}

QList<VeskField> VeskXmppPlugin::predefinedConfiguration(const QString &name)
{
    // An unknown name yields an empty list. For example, "AQQ" gives login "@aqq.invalid", host
    // "aqq.invalid", port 5223 and TLS required, while "NKTalk" keeps an empty login, port 5222
    // and TLS not required.
    QString login;
    QString host;
    int port = 5222;
    bool tlsRequired = false;
    if (name == QLatin1String("GTalk")) {
        login = QLatin1Char('@') + QLatin1String(GTalkDomain);
        host = QLatin1String(GTalkHost);
        tlsRequired = true;
    } else if (name == QLatin1String("AQQ")) {
        login = QLatin1Char('@') + QLatin1String(AqqDomain);
        host = QLatin1String(AqqDomain);
        port = 5223;
        tlsRequired = true;
    } else if (name == QLatin1String("Facebook")) {
        login = QLatin1Char('@') + QLatin1String(FacebookDomain);
        host = QLatin1String(FacebookDomain);
    } else if (name == QLatin1String("NKTalk")) {
        host = QLatin1String(NkTalkHost);
    } else {
        return {};
    }
    // hostField starts with empty text, so the preset's host is set afterwards.
    VeskField hostSetting = hostField();
    hostSetting.setText(host);
    return {VeskField::lineEdit(tr("Login", "nc"), QStringLiteral("login"), login, 32767),
            hostSetting,
            portField(port),
            allowPlainField(),
            tlsField(),
            tlsRequiredField(tlsRequired)};
}

QString VeskXmppPlugin::getProtocolUrl()
{
    return QStringLiteral("xmpp");
}

int VeskXmppPlugin::maxDescriptionLength()
{
    return 255;
}

QString VeskXmppPlugin::makeStanzaId(VeskAccountConnection *connection, const QString &prefix, const QString &responder)
{
    // operator[] creates an empty Stream when the connection has none yet, so ids can be issued
    // before the socket connects.
    Stream &stream = streams[connection];
    QString id;
    do {
        // The id is the prefix plus 16 lower-case hex digits of a random 64-bit value, zero-padded
        // on the left. For example, prefix "get" and value 0xabc give "get0000000000000abc". A
        // fresh value is drawn while the id is still outstanding on this stream.
        id =
            prefix + QString::number(QRandomGenerator::global()->generate64(), 16).rightJustified(16, QLatin1Char('0'));
    } while (stream.issued.contains(id));
    stream.issued.insert(id, responder);
    return id;
}

bool VeskXmppPlugin::takeIssuedId(VeskAccountConnection *connection, const QString &id, const QString &from)
{
    // find is used rather than operator[], so an answer on an unknown connection creates no
    // Stream.
    auto stream = streams.find(connection);
    if (stream == streams.end())
        return false;
    auto issued = stream->issued.find(id);
    if (issued == stream->issued.end())
        return false;
    const QString responder = issued.value();
    // A named responder must match exactly, including case. An empty one defers to isFromServer.
    const bool matches = responder.isEmpty() ? isFromServer(connection, from) : from == responder;
    if (!matches) {
        qWarning() << "xmpp: answer to" << id << "from an unexpected sender dropped";
        return false;
    }
    // The id is removed only on a match, so a forged answer leaves the real one still acceptable.
    stream->issued.erase(issued);
    return true;
}

bool VeskXmppPlugin::isFromServer(VeskAccountConnection *connection, const QString &from)
{
    // An answer without "from", or from the domain that serverDomain gives, counts as the
    // server's.
    if (from.isEmpty() || from == serverDomain(connection))
        return true;
    // Falls back to the account uid until a JID is bound. The full form appends only the text
    // between the first and second '/' of getUidWithResource. Both comparisons ignore case.
    const QString bare = boundJids.value(connection, connection->getUid());
    return from.compare(bare, Qt::CaseInsensitive) == 0
        || from.compare(bare + QLatin1Char('/') + connection->getUidWithResource().section(QLatin1Char('/'), 1),
                        Qt::CaseInsensitive)
        == 0;
}

VeskXmlNode VeskXmppPlugin::makeIq(VeskAccountConnection *connection, const QString &type, const QString &to)
{
    // The type doubles as the id prefix, so ids begin with "get" or "set". The target is recorded
    // as the responder, and an empty target means the own server.
    VeskXmlNode iq(QStringLiteral("iq"), QStringLiteral("jabber:client"));
    iq.setAttributeExact(QStringLiteral("id"), makeStanzaId(connection, type, to));
    iq.setAttributeExact(QStringLiteral("type"), type);
    // "from" is added only after a JID has been bound on this connection.
    if (boundJids.contains(connection))
        iq.setAttributeExact(QStringLiteral("from"), boundJids.value(connection));
    if (!to.isEmpty())
        iq.setAttributeExact(QStringLiteral("to"), to);
    return iq;
}

VeskXmlNode VeskXmppPlugin::makeIqGet(VeskAccountConnection *connection, const QString &to)
{
    return makeIq(connection, QStringLiteral("get"), to);
}

VeskXmlNode VeskXmppPlugin::makeIqSet(VeskAccountConnection *connection, const QString &to)
{
    return makeIq(connection, QStringLiteral("set"), to);
}

QString VeskXmppPlugin::serverDomain(VeskAccountConnection *connection)
{
    const QStringList parts = connection->getUid().split(QLatin1Char('@'));
    if (parts.size() == 2)
        return parts.at(1);
    return connection->getAccountSetting(QStringLiteral("host")).getText();
}

bool VeskXmppPlugin::holdsState(VeskAccountConnection *connection) const
{
    // Covers every per-connection container except the services browsers.
    return streams.contains(connection) || boundJids.contains(connection) || pendingAvatarAccounts.contains(connection)
        || blockedJids.contains(connection) || openQuestions.contains(connection)
        || queuedQuestions.contains(connection);
}

void VeskXmppPlugin::accountDisabled(const QString &, QList<VeskArg> &args)
{
    // Every per-connection container is cleared here, including the blocked list and subscription
    // questions that otherwise survive between streams. This prevents them from holding a deleted
    // connection.
    VeskAccountConnection *connection = args.value(0).toAccount();
    closeServicesBrowsers(connection);
    streams.remove(connection);
    boundJids.remove(connection);
    pendingAvatarAccounts.removeAll(connection);
    blockedJids.remove(connection);
    openQuestions.remove(connection);
    queuedQuestions.remove(connection);
}

void VeskXmppPlugin::onRootOpen(const VeskXmlNode &root, VeskAccountConnection *connection)
{
    // The id attribute of the server's stream header is kept as the connection's session id.
    connection->setSID(root.getAttribute(QStringLiteral("id")));
}

void VeskXmppPlugin::onRootClose(const VeskXmlNode &, VeskAccountConnection *connection)
{
    // With the bound JID gone, makeIq stops adding "from" until the next bind. The Stream itself
    // stays until the socket disconnects.
    boundJids.remove(connection);
}

void VeskXmppPlugin::onError(VeskXmlProtocol::Error, VeskAccountConnection *) { }

void VeskXmppPlugin::socketDisconnected(VeskAccountConnection *connection)
{
    // Dropping the Stream discards its issued ids, vCard queues and negotiation flags. The bound
    // JID, blocked list and subscription questions stay.
    streams.remove(connection);
}

void VeskXmppPlugin::socketError(VeskAccountConnection *, VeskSocket::Error) { }

// The directory cannot be searched by form.
void VeskXmppPlugin::searchPubdir(VeskAccountConnection *, const QList<VeskField> &, int) { }

