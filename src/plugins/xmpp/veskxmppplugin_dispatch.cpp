// Every element the server sends inside its stream goes to one handler from here.
#include "veskxmppplugin.h"

#include "veskaccountconnection.h"
#include "veskconstrange.h"

#include <utility>

namespace {

// SASL success and failure are acted on only when they carry this namespace, while a challenge is
// answered whatever its namespace.
const QString saslNs = QStringLiteral("urn:ietf:params:xml:ns:xmpp-sasl");
const QString discoInfoNs = QStringLiteral("http://jabber.org/protocol/disco#info");
const QString discoItemsNs = QStringLiteral("http://jabber.org/protocol/disco#items");

} // namespace

// Routes one top-level element by its prefix and local name. Unprefixed names cover SASL, TLS and
// the three stanza kinds, and stream features and stream errors come with the "stream" prefix. A
// null node or connection, any other prefix and any unknown name are dropped without a reply.
void VeskXmppPlugin::onNode(const VeskXmlNode &node, VeskAccountConnection *connection)
{
    if (!connection || node.isNull())
        return;
    const QString name = node.name();
    const QString prefix = node.prefix();
    if (prefix.isEmpty()) {
        if (name == QLatin1String("challenge")) {
            sendDigestResponse(connection, node);
        } else if (name == QLatin1String("success")) {
            if (node.namespaceUri() == saslNs) {
                // operator[] creates the stream entry if there is none. After authentication the
                // stream is opened anew over the same connection, with the flag already set.
                streams[connection].authenticated = true;
                openStream(connection);
            }
        } else if (name == QLatin1String("failure")) {
            // A failure without children names no condition and is ignored.
            if (node.hasChildNodes() && node.namespaceUri() == saslNs)
                onSaslFailure(node, connection);
        } else if (name == QLatin1String("iq")) {
            onIq(node, connection);
        } else if (name == QLatin1String("message")) {
            onMessageNode(node, connection);
        } else if (name == QLatin1String("presence")) {
            onPresence(node, connection);
        } else if (name == QLatin1String("proceed")) {
            if (node.namespaceUri() == QLatin1String("urn:ietf:params:xml:ns:xmpp-tls"))
                onProceed(connection);
        }
    } else if (prefix == QLatin1String("stream") && name == QLatin1String("features")) {
        onFeatures(node, connection);
    } else if (prefix == QLatin1String("stream") && name == QLatin1String("error")) {
        onStreamError(node, connection);
    }
}

// Requests (get, set) are always answered through answerRequest. Results and errors count only
// when takeIssuedId accepts their id and sender, so a repeated answer to an id already taken is
// dropped.
void VeskXmppPlugin::onIq(const VeskXmlNode &iq, VeskAccountConnection *connection)
{
    const QString id = iq.getAttribute(QStringLiteral("id"));
    const QString type = iq.getAttribute(QStringLiteral("type"));
    const QString from = iq.getAttribute(QStringLiteral("from"));
    if (type == QLatin1String("get") || type == QLatin1String("set")) {
        answerRequest(iq, connection);
        return;
    }
    // Handlers called below may end the connection, so each later step checks this watch before it
    // touches the connection or the streams map again.
    const VeskLifeWatch watch = vesk_watch(connection);
    if (type == QLatin1String("error")) {
        // An error answers the request as a result would (a ping's error is its pong too):
        // the id is spent either way.
        const bool issued = takeIssuedId(connection, id, from);
        // The vCard request for the id is taken only for ids this connection issued, the same as
        // on the result path below.
        if (issued)
            takeVCardRequest(connection, id);
        if (!watch.isAlive())
            return;
        auto stream = streams.find(connection);
        // Both remove calls also take the id out of their sets. The item-not-found case applies
        // only to reads of the account's own vCard (ownReads), and avatarRead records whether that
        // read was for the picture.
        if (issued && stream != streams.end() && stream->ownReads.remove(id)) {
            const bool avatarRead = stream->avatarReads.remove(id);
            // A server without a vCard for the account may answer so (XEP-0054): the entry
            // is empty, and a new picture must still be published.
            if (!iq.getChild(QStringLiteral("error/item-not-found")).isNull()) {
                // An empty sender and an empty vcard-temp vCard element stand for the account's
                // own blank entry, handled as if the server had returned it.
                onVCardResult(QString(), VeskXmlNode(QStringLiteral("vCard"), QStringLiteral("vcard-temp")),
                              connection, avatarRead);
                return;
            }
        }
        // All other errors go to onIqError, including item-not-found on reads that were not for
        // the own vCard.
        onIqError(iq, connection, issued);
        return;
    }
    // Results whose id takeIssuedId does not accept are dropped here, before any handler runs.
    if (type != QLatin1String("result") || !takeIssuedId(connection, id, from))
        return;
    // A contact's vCard counts only as the answer to the request to that contact.
    const bool contactVCard = takeVCardRequest(connection, id);
    if (!watch.isAlive())
        return;
    auto stream = streams.find(connection);
    // Both sets lose the id whatever the payload holds, so answered reads do not pile up in them.
    const bool avatarRead = stream != streams.end() && stream->avatarReads.remove(id);
    if (stream != streams.end())
        stream->ownReads.remove(id);
    // Only non-null children count. For example, <iq type='result' id='session1'/> has none, and
    // because its id starts with "session" it is taken as the session being established.
    bool hasChildren = false;
    for (const VeskXmlNode &child : vesk_constRange(iq.getChildNodes()))
        hasChildren = hasChildren || !child.isNull();
    if (!hasChildren && id.startsWith(QLatin1String("session"))) {
        onSessionEstablished(id, connection);
        return;
    }
    // An empty result whose id matches the stored activation id means the server accepted the list
    // activated by writeActiveList. streams.value gives a default Stream when there is no entry.
    if (!hasChildren && id == streams.value(connection).activeListId) {
        onActiveListResult(connection);
        return;
    }
    // Each child goes to its handler. A vCard is accepted only if it answers a request made to
    // that contact or comes from the account's own JID.
    for (const VeskXmlNode &child : vesk_constRange(iq.getChildNodes())) {
        if (child.isNull())
            continue;
        const QString name = child.name();
        if (name == QLatin1String("bind"))
            onBindResult(child, connection);
        else if (name == QLatin1String("session"))
            onSessionEstablished(id, connection);
        else if (name == QLatin1String("query"))
            onQueryResult(child, connection, from, id);
        else if (name == QLatin1String("vCard") && (contactVCard || isOwnJid(connection, from)))
            onVCardResult(from, child, connection, avatarRead);
        // If a handler ended the connection, the loop stops before the next child.
        if (!watch.isAlive())
            return;
    }
}

// Builds one result reply that keeps the request's id, is addressed back to the sender when there
// is one, and is sent from the bound JID once there is one. Only a ping, a disco#info get and a
// roster set that isFromServer accepts are answered as results. Every other request, including a
// roster set from anyone else, gets a cancel error with service-unavailable.
void VeskXmppPlugin::answerRequest(const VeskXmlNode &iq, VeskAccountConnection *connection)
{
    const QString id = iq.getAttribute(QStringLiteral("id"));
    const QString type = iq.getAttribute(QStringLiteral("type"));
    const QString from = iq.getAttribute(QStringLiteral("from"));
    const VeskXmlNode payload = iq.getChild(QString());
    // A request without a payload leaves both strings empty, so it falls to the error branch.
    const QString payloadName = payload.isNull() ? QString() : payload.name();
    const QString payloadNs = payload.isNull() ? QString() : payload.namespaceUri();

    VeskXmlNode reply(QStringLiteral("iq"), QStringLiteral("jabber:client"));
    reply.setAttributeExact(QStringLiteral("type"), QStringLiteral("result"));
    reply.setAttributeExact(QStringLiteral("id"), id);
    if (!from.isEmpty())
        reply.setAttributeExact(QStringLiteral("to"), from);
    // Without a bound JID the from attribute is left out rather than set empty.
    if (boundJids.contains(connection))
        reply.setAttributeExact(QStringLiteral("from"), boundJids.value(connection));

    if (type == QLatin1String("get") && payloadName == QLatin1String("ping")
        && payloadNs == QLatin1String("urn:xmpp:ping")) {
        // An empty result is the whole answer.
    } else if (type == QLatin1String("get") && payloadName == QLatin1String("query") && payloadNs == discoInfoNs) {
        VeskXmlNode query = reply.addChild(QStringLiteral("query"), discoInfoNs);
        // An info result must name at least one identity (XEP-0030 3.1).
        VeskXmlNode identity = query.addChild(QStringLiteral("identity"));
        identity.setAttributeExact(QStringLiteral("category"), QStringLiteral("client"));
        identity.setAttributeExact(QStringLiteral("type"), QStringLiteral("pc"));
        identity.setAttributeExact(QStringLiteral("name"), QStringLiteral("Vesk"));
        // The advertised features are the ones this code sends or answers: attention and chat
        // states in messages, vCard requests, and the ping answered above.
        for (const char *feature :
             {"urn:xmpp:attention:0", "http://jabber.org/protocol/chatstates", "vcard-temp", "urn:xmpp:ping"}) {
            VeskXmlNode child = query.addChild(QStringLiteral("feature"));
            child.setAttributeExact(QStringLiteral("var"), QLatin1String(feature));
        }
    } else if (type == QLatin1String("set") && payloadName == QLatin1String("query")
               && payloadNs == QLatin1String("jabber:iq:roster") && isFromServer(connection, from)) {
        // Roster pushes are acknowledged; the roster itself is read at login.
    } else {
        // The reply built above becomes an error but keeps its id and addresses.
        reply.setAttributeExact(QStringLiteral("type"), QStringLiteral("error"));
        VeskXmlNode error = reply.addChild(QStringLiteral("error"));
        error.setAttributeExact(QStringLiteral("type"), QStringLiteral("cancel"));
        error.addChild(QStringLiteral("service-unavailable"), QStringLiteral("urn:ietf:params:xml:ns:xmpp-stanzas"));
    }
    writeData(connection, reply);
}

// Routes a query result by its namespace and ignores any other namespace. from is used only for
// last activity, and id only for disco#items.
void VeskXmppPlugin::onQueryResult(const VeskXmlNode &query, VeskAccountConnection *connection, const QString &from,
                                   const QString &id)
{
    if (query.name() != QLatin1String("query"))
        return;
    const QString ns = query.namespaceUri();
    if (ns == QLatin1String("jabber:iq:roster"))
        onRosterResult(query, connection);
    else if (ns == discoItemsNs)
        onServicesItems(query, connection, id);
    else if (ns == discoInfoNs)
        onServicesInfo(query, connection);
    else if (ns == QLatin1String("jabber:iq:last"))
        onLastActivity(connection, from, query.getAttribute(QStringLiteral("seconds")));
}

// When the error answers the latest privacy list activation, the stored id is cleared, the server
// is marked as refusing lists, and any presence held back for invisibility is dropped unsent.
// Unless that branch returned, the disco#items child of any error is passed on afterwards.
void VeskXmppPlugin::onIqError(const VeskXmlNode &iq, VeskAccountConnection *connection, bool issued)
{
    const QString id = iq.getAttribute(QStringLiteral("id"));
    auto stream = streams.find(connection);
    if (issued && stream != streams.end() && !stream->activeListId.isEmpty() && id == stream->activeListId) {
        stream->activeListId.clear();
        stream->privacyRefused = true;
        // std::exchange reads and clears each flag in one step, so both are reset before the calls
        // that may end the connection.
        const bool invisible = std::exchange(stream->invisiblePending, false);
        const bool hideAsked = std::exchange(stream->hideAsked, false);
        // A pending hide request makes the user hear of the refusal. When vesk_callOut returns
        // false, nothing more is done.
        if (hideAsked && !vesk_callOut(connection, [&] { tellHideRefused(connection); }))
            return;
        // The unavailable presence that changePresence already wrote stays in force, because
        // pendingPresence is never sent.
        if (invisible) {
            // The server cannot hide the account: it stays offline to every contact.
            postError(tr("The server cannot hide your presence; the account stays offline to your contacts: ", "xmpp")
                      + connection->getUid());
            return;
        }
    }
    // An error that carries a disco#items query goes to onServicesItems with its id, as a result
    // would.
    for (const VeskXmlNode &child : vesk_constRange(iq.getChildNodes())) {
        if (!child.isNull() && child.name() == QLatin1String("query") && child.namespaceUri() == discoItemsNs)
            onServicesItems(child, connection, id);
    }
}
