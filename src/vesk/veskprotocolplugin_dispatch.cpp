// Routing of every stanza of the stream, the iq answers with their query ids, and the
// login answer.
#include "veskprotocolplugin.h"

#include "veskaccountconnection.h"
#include "vesklogindigest.h"
#include "vesknetdefaults.h"
#include "veskprotocolplugin_p.h"

#include <QLoggingCategory>

// Routes each incoming stanza of an account's stream to its handler and pairs iq answers with the
// queries that asked for them. onNode sends chat-room traffic to one parser and everything else by
// element name. parseIqNode handles the login answer, replies to ids from getIdForQuery and roster
// pushes. getIdForQuery records each id in the connection's state twice: in pendingIds and in
// queryIds under a key. parseIqNode rebuilds the same key, so an answer counts only if it carries
// the id last issued for that key. After each call-out, StreamGuard is checked, because the
// connection may be gone by then.
Q_DECLARE_LOGGING_CATEGORY(lcVeskNet)

namespace {

// Roster queries are keyed by this namespace plus the id, so several can wait at once; any other
// namespace keeps only its newest id.
const QString rosterNamespace = QStringLiteral("jabber:iq:roster");

// The stream is read without namespace processing: a namespace is the xmlns attribute.
QString namespaceOf(const VeskXmlNode &node)
{
    const QString uri = node.namespaceUri();
    return uri.isEmpty() ? node.getAttribute(QStringLiteral("xmlns")) : uri;
}

// A "p" element always counts as chat-room traffic. An "m" counts when it has "f" and either no
// "tp" or "tp" equal to "p", or when its "f" contains "/~". An "iq" counts when it has "cn", "x"
// and "n" together, or comes from the conference service or an address at it.
bool isChatRoomTraffic(const VeskXmlNode &node)
{
    const QString name = node.name();
    if (name == QLatin1String("p"))
        return true;
    if (name == QLatin1String("m")) {
        const bool hasFrom = node.hasAttribute(QStringLiteral("f"));
        if (hasFrom && !node.hasAttribute(QStringLiteral("tp")))
            return true;
        if (hasFrom && node.getAttribute(QStringLiteral("tp")) == QLatin1String("p"))
            return true;
        return node.getAttribute(QStringLiteral("f")).contains(QLatin1String("/~"));
    }
    if (name == QLatin1String("iq")) {
        if (node.hasAttribute(QStringLiteral("cn")) && node.hasAttribute(QStringLiteral("x"))
            && node.hasAttribute(QStringLiteral("n")))
            return true;
        const QString from = node.getAttribute(QStringLiteral("from"));
        return from == VeskNetDefaults::conferenceService()
            || from.endsWith(QLatin1Char('@') + VeskNetDefaults::conferenceService());
    }
    return false;
}

} // namespace

// Checks chat-room traffic before the name, so an "m" or "iq" taken by isChatRoomTraffic never
// reaches notifyReceived or parseIqNode. Elements with any other name are dropped.
void VeskProtocolPlugin::onNode(const VeskXmlNode &node, VeskAccountConnection *connection)
{
    if (!connection)
        return;
    if (isChatRoomTraffic(node)) {
        parseChatsNode(node, connection);
        return;
    }
    const QString name = node.name();
    if (name == QLatin1String("iq"))
        parseIqNode(node, connection);
    else if (name == QLatin1String("presence"))
        updatePresence(node, connection);
    else if (name == QLatin1String("m"))
        notifyReceived(node, connection);
    else if (name == QLatin1String("message"))
        parseMessageNode(node, connection);
    else if (name == QLatin1String("avatar"))
        setAvatarToken(node, connection);
    else if (name == QLatin1String("cipher"))
        setupEncryption(node, connection);
    else if (name == QLatin1String("n"))
        notifyAboutNewMail(node, connection);
}

void VeskProtocolPlugin::parseIqNode(const VeskXmlNode &node, VeskAccountConnection *connection)
{
    // An untyped iq is used only when it comes from the storage service; its "store" child is then
    // handed on.
    if (!node.hasAttribute(QStringLiteral("type"))) {
        if (node.getAttribute(QStringLiteral("from")) == VeskNetDefaults::storageService())
            storageReplyReceived(node.getChild(QStringLiteral("store")), connection);
        return;
    }
    const QString type = node.getAttribute(QStringLiteral("type"));
    const QString id = node.getAttribute(QStringLiteral("id"));
    const QString sid = connection->getSID();
    VeskNetConnectionState &entry = state(connection);

    if (type == QLatin1String("error")) {
        // Only the session id's error is the login refused, and only as the first answer.
        if (!sid.isEmpty() && id == sid && !entry.loginAnswered && !connection->isLoggedIn()) {
            entry.loginAnswered = true;
            accountAuthorizationError(connection);
        }
        return;
    }
    // A "get" or any other type is not answered here.
    if (type != QLatin1String("result") && type != QLatin1String("set"))
        return;

    if (!sid.isEmpty() && id == sid) {
        if (entry.loginAnswered || connection->isLoggedIn())
            return;
        entry.loginAnswered = true;
        // Every step calls out; the connection may be gone after any of them.
        const StreamGuard guard(this, connection);
        importRoster(connection);
        if (!guard.alive())
            return;
        changePresence(connection, connection->getDesiredPresence());
        if (!guard.alive())
            return;
        accountLoggedIn(connection);
        if (!guard.alive())
            return;
        getConfiguration(connection);
        return;
    }

    // Only a query child whose key still maps to this id is handled. The key is built the same way
    // as in getIdForQuery, except that a reply from the configuration service is keyed by that
    // service whatever its namespace.
    if (!id.isEmpty() && entry.pendingIds.contains(id)) {
        const StreamGuard guard(this, connection);
        const bool fromDirectory = node.getAttribute(QStringLiteral("from")) == VeskNetDefaults::directoryService();
        const bool fromConfiguration =
            node.getAttribute(QStringLiteral("from")) == VeskNetDefaults::configurationService();
        const QList<VeskXmlNode> children = node.getChildNodes();
        for (VeskXmlNode child : children) {
            if (child.name() != QLatin1String("query"))
                continue;
            const QString childNamespace = namespaceOf(child);
            const QString key = childNamespace == rosterNamespace ? rosterNamespace + QLatin1Char(':') + id
                : fromConfiguration                               ? VeskNetDefaults::configurationService()
                                                                  : childNamespace;
            // The directory's "n" attribute is copied onto the query before parseQuery sees it.
            if (fromDirectory && node.hasAttribute(QStringLiteral("n")))
                child.setAttribute(QStringLiteral("n"), node.getAttribute(QStringLiteral("n")));
            // The state is looked up again on each pass rather than using entry, since the
            // call-outs run in between.
            VeskNetConnectionState &current = state(connection);
            if (current.queryIds.value(key) != id)
                continue;
            // A request from the server under one of our ids is not an answer.
            if (type == QLatin1String("set"))
                return;
            current.queryIds.remove(key);
            if (key == VeskNetDefaults::configurationService())
                parseConfiguration(child, connection);
            else
                parseQuery(child, connection);
            if (!guard.alive())
                return;
        }
        // Reached only when no "set" returned early. The id then stops being pending, even if no
        // child matched.
        state(connection).pendingIds.removeAll(id);
        return;
    }

    if (id.isEmpty() && type == QLatin1String("set") && node.hasChildNodes()) {
        // Roster pushes come from the server itself: no sender, or the account's own id.
        const QString from = node.getAttribute(QStringLiteral("from"));
        // The bare part of the sender, before any "/", is compared without regard to case, both
        // sides passed through toFullId.
        if (!from.isEmpty()
            && toFullId(from.section(QLatin1Char('/'), 0, 0))
                    .compare(toFullId(connection->getUid()), Qt::CaseInsensitive)
                != 0) {
            qCWarning(lcVeskNet).noquote()
                << "account" << connection->getUid() << "drops a roster push from another sender";
            return;
        }
        const StreamGuard guard(this, connection);
        const QList<VeskXmlNode> children = node.getChildNodes();
        for (const VeskXmlNode &child : children) {
            if (child.name() != QLatin1String("query") || namespaceOf(child) != rosterNamespace)
                continue;
            const QList<VeskXmlNode> items = child.getChildNodes();
            if (items.isEmpty())
                continue;
            // Only the first item of each roster query is read, and removals are skipped.
            const VeskXmlNode item = items.first();
            if (item.getAttribute(QStringLiteral("subscription")) == QLatin1String("remove"))
                continue;
            userSubscriptionChange(item.getAttribute(QStringLiteral("jid")), connection,
                                   item.getAttribute(QStringLiteral("subscription")),
                                   item.getAttribute(QStringLiteral("ask")));
            if (!guard.alive())
                return;
        }
    }
}

// Draws random alphanumeric ids until one is non-empty and not already pending. Issuing a second
// id for the same non-roster namespace overwrites the first, so a late answer to the older query
// is then ignored.
QString VeskProtocolPlugin::getIdForQuery(const QString &nameSpace, VeskAccountConnection *connection, int length)
{
    VeskNetConnectionState &entry = state(connection);
    QString id = randomAlnumString(length);
    while (id.isEmpty() || entry.pendingIds.contains(id))
        id = randomAlnumString(6);
    entry.pendingIds.append(id);
    const QString key = nameSpace == rosterNamespace ? nameSpace + QLatin1Char(':') + id : nameSpace;
    entry.queryIds.insert(key, id);
    return id;
}

// The id is registered under the configuration service. The reply is recognised by its sender, so
// it is matched whatever namespace its query carries.
void VeskProtocolPlugin::getConfiguration(VeskAccountConnection *connection)
{
    VeskXmlNode iq(QStringLiteral("iq"));
    iq.setAttribute(QStringLiteral("to"), VeskNetDefaults::configurationService());
    iq.setAttribute(QStringLiteral("type"), QStringLiteral("get"));
    iq.setAttribute(QStringLiteral("id"), getIdForQuery(VeskNetDefaults::configurationService(), connection, 6));
    iq.addChild(QStringLiteral("query")).addChild(QStringLiteral("t"));
    writeData(connection, iq);
}
