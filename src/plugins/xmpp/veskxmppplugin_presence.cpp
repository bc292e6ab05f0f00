// The account's own presence, with invisibility and hiding through the privacy list
// "invisible" (XEP-0016, XEP-0126), and the presences of contacts.
#include "veskxmppplugin.h"

#include "veskaccountconnection.h"
#include "veskconstrange.h"
#include "veskroster.h"

#include <QFileInfo>

namespace {

const QString privacyNs = QStringLiteral("jabber:iq:privacy");

} // namespace

// Collects the account's contacts whose hide_status attribute is a Bool set to true. An attribute
// of any other type counts as not hidden.
QStringList VeskXmppPlugin::hiddenContacts(VeskAccountConnection *connection)
{
    QStringList hidden;
    for (const VeskBuddy &buddy : vesk_constRange(VeskRoster::getInstance()->getBuddiesForAccount(connection))) {
        if (buddy.getType() != VeskBuddy::Contact)
            continue;
        const VeskBuddyContact contact(buddy);
        const VeskArg flag = contact.getAttrib(QStringLiteral("hide_status"));
        if (contact.isValid() && flag.getType() == VeskArg::Bool && flag.toBool())
            hidden << contact.getId();
    }
    return hidden;
}

// Writes the privacy list "invisible", then a separate request that makes it active, and returns
// the activation's id, or an empty string if the connection did not survive. The items are a
// message deny per blocked JID, then either one deny of all outgoing presence or one per hidden
// contact, then a closing allow-all. For example, two blocks and one hidden contact while visible
// give orders 1 and 2 for messages, 3 for presence-out and 4 for the allow.
QString VeskXmppPlugin::writeActiveList(VeskAccountConnection *connection, bool invisible, const QStringList &hidden)
{
    VeskXmlNode iq = makeIqSet(connection);
    VeskXmlNode list = iq.addChild(QStringLiteral("query"), privacyNs).addChild(QStringLiteral("list"));
    list.setAttributeExact(QStringLiteral("name"), QStringLiteral("invisible"));
    int order = 0;
    // An empty jid leaves out type and value, so the item matches everyone. An empty stanza leaves
    // out the child, so the item covers every stanza kind.
    auto addItem = [&](const QString &action, const QString &jid, const QString &stanza) {
        VeskXmlNode item = list.addChild(QStringLiteral("item"));
        if (!jid.isEmpty()) {
            item.setAttributeExact(QStringLiteral("type"), QStringLiteral("jid"));
            item.setAttributeExact(QStringLiteral("value"), jid);
        }
        item.setAttributeExact(QStringLiteral("action"), action);
        item.setAttributeExact(QStringLiteral("order"), QString::number(++order));
        if (!stanza.isEmpty())
            item.addChild(stanza);
    };
    QStringList blocked = blockedJids.value(connection).values();
    // Sorting gives the set's entries a fixed order, so the same blocks always produce the same
    // list.
    blocked.sort();
    for (const QString &jid : qAsConst(blocked))
        addItem(QStringLiteral("deny"), jid, QStringLiteral("message"));
    if (invisible) {
        addItem(QStringLiteral("deny"), QString(), QStringLiteral("presence-out"));
    } else {
        for (const QString &jid : hidden)
            addItem(QStringLiteral("deny"), jid, QStringLiteral("presence-out"));
    }
    addItem(QStringLiteral("allow"), QString(), QString());
    const VeskLifeWatch watch = vesk_watch(connection);
    writeData(connection, iq);
    if (!watch.isAlive())
        return QString();

    // A defined list does nothing until it is the active one.
    VeskXmlNode activate = makeIqSet(connection);
    activate.addChild(QStringLiteral("query"), privacyNs)
        .addChild(QStringLiteral("active"))
        .setAttributeExact(QStringLiteral("name"), QStringLiteral("invisible"));
    // Each new activation replaces the stored id, so only the answer to the latest one is acted on
    // in onIq and onIqError.
    const QString id = activate.getAttribute(QStringLiteral("id"));
    // An invisible presence still waiting goes out once this later activation is accepted.
    streams[connection].activeListId = id;
    writeData(connection, activate);
    return watch.isAlive() ? id : QString();
}

// Maps a presence to a stanza. The id "unavailable" sets the type, Available and Invisible send no
// show, and any other flag sends its id as show. A non-empty description becomes the status.
VeskXmlNode VeskXmppPlugin::makePresence(const VeskPresence &presence)
{
    VeskXmlNode node(QStringLiteral("presence"));
    const QString id = presence.getId();
    if (id == QLatin1String("unavailable")) {
        node.setAttributeExact(QStringLiteral("type"), QStringLiteral("unavailable"));
    } else if (presence.getFlag() != VeskPresence::Available && presence.getFlag() != VeskPresence::Invisible) {
        // Invisibility is the active list's business, not a show value a server knows.
        node.addChild(QStringLiteral("show")).insertData(id);
    }
    if (!presence.getDescription().isEmpty())
        node.addChild(QStringLiteral("status")).insertData(presence.getDescription());
    return node;
}

// Sends the account's presence and rewrites the active list each time, so blocks and hidden
// contacts go out again with every change. Invisible first goes offline and holds the presence
// back until onActiveListResult; otherwise the presence follows the list at once. A change to
// Unavailable also closes the stream.
void VeskXmppPlugin::changePresence(VeskAccountConnection *connection, const VeskPresence &presence)
{
    if (!connection)
        return;
    const bool invisible = presence.getFlag() == VeskPresence::Invisible;
    const QStringList hidden = hiddenContacts(connection);
    const VeskLifeWatch watch = vesk_watch(connection);
    if (invisible) {
        // Offline to everyone first; the available presence waits for the list to be active.
        VeskXmlNode unavailable(QStringLiteral("presence"));
        unavailable.setAttributeExact(QStringLiteral("type"), QStringLiteral("unavailable"));
        writeData(connection, unavailable);
        if (!watch.isAlive())
            return;
    }
    writeActiveList(connection, invisible, hidden);
    if (!watch.isAlive())
        return;
    Stream &stream = streams[connection];
    // A new presence replaces one still waiting for the list.
    stream.invisiblePending = invisible;
    if (invisible) {
        stream.pendingPresence = presence;
    } else {
        writeData(connection, makePresence(presence));
        if (!watch.isAlive())
            return;
    }
    accountPresenceChanged(connection);
    if (!watch.isAlive())
        return;
    if (presence.getFlag() == VeskPresence::Unavailable)
        writeData(connection, QByteArrayLiteral("</stream:stream>"), -1);
}

// The server accepted the activation. The refusal state is cleared and a presence held back for
// invisibility is sent now.
void VeskXmppPlugin::onActiveListResult(VeskAccountConnection *connection)
{
    Stream &stream = streams[connection];
    stream.activeListId.clear();
    stream.privacyRefused = false;
    stream.hideAsked = false;
    if (!stream.invisiblePending)
        return;
    stream.invisiblePending = false;
    writeData(connection, makePresence(stream.pendingPresence));
}

// Applies a roster contact's presence. Subscription types go to onSubscription first, and only
// when it returns true, as after subscribed, is the stanza read on as an available presence.
// Presences from JIDs that are not in the roster are dropped.
void VeskXmppPlugin::onPresence(const VeskXmlNode &node, VeskAccountConnection *connection)
{
    if (node.name() != QLatin1String("presence"))
        return;
    const QString from = node.getAttribute(QStringLiteral("from"));
    const QString jid = from.section(QLatin1Char('/'), 0, 0);
    // Only the part between the first slash and any second one is kept, so "a@b/x/y" gives the
    // resource "x".
    const QString resource = from.contains(QLatin1Char('/')) ? from.section(QLatin1Char('/'), 1, 1) : QString();
    QString type = node.getAttribute(QStringLiteral("type"));
    if (node.hasAttribute(QStringLiteral("type"))) {
        if (type == QLatin1String("subscribe") || type == QLatin1String("unsubscribe")
            || type == QLatin1String("unsubscribed") || type == QLatin1String("subscribed")) {
            if (!onSubscription(type, jid, connection))
                return;
            type.clear();
        }
    }
    VeskRoster *roster = VeskRoster::getInstance();
    const VeskBuddyContact contact(roster->getContactById(jid, connection));
    if (!contact.isValid())
        return;
    // An unseen resource name is registered as a resource type before it is used.
    if (!resource.isEmpty() && !resourceTypeExists(resource))
        addResourceType(resource, QString());
    if (type.isEmpty()) {
        const VeskXmlNode show = node.getChild(QStringLiteral("show"));
        if (!show.isNull())
            type = show.getData();
    }
    const QString description = node.getChild(QStringLiteral("status")).getData();
    // A missing type and show, or a show of invisible, mean available, and an error presence means
    // the contact is unavailable. Any other value passes through as a presence id.
    if (type.isEmpty() || type == QLatin1String("invisible"))
        type = QStringLiteral("available");
    if (type == QLatin1String("error"))
        type = QStringLiteral("unavailable");

    const VeskLifeWatch watch = vesk_watch(connection);
    // The first vcard-temp:x:update child with a photo hash decides. When there is no stored
    // avatar or its base name differs from the hash, the contact is looked up again.
    for (const VeskXmlNode &x : vesk_constRange(node.getChildNodes())) {
        if (x.isNull() || x.name() != QLatin1String("x") || x.namespaceUri() != QLatin1String("vcard-temp:x:update"))
            continue;
        const QString photo = x.getChild(QStringLiteral("photo")).getData();
        if (photo.isEmpty())
            continue;
        const QString avatar = contact.getServerAvatarPath();
        if (avatar.isEmpty() || QFileInfo(avatar).completeBaseName() != photo)
            searchPubdir(connection, contact.getId());
        if (!watch.isAlive())
            return;
        break;
    }
    const VeskPresence presence = createPresenceWithId(type, description);
    roster->updateContactPresence(contact, presence, createResourceWithId(resource, presence));
}

// Publishes hide, block and hide_refused as plug-in services, each bound to a member function of
// this plug-in.
QList<VeskService> VeskXmppPlugin::getProvidedServices() const
{
    const VeskPlugin *receiver = static_cast<const VeskProtocol *>(this);
    const QString protocol = name();
    return {
        VeskService(
            QStringLiteral("hide"), QString(), QString(), protocol,
            VeskPluginAction(receiver, static_cast<VeskPluginAction::Member>(&VeskXmppPlugin::hideStatusAction))),
        VeskService(QStringLiteral("block"), QString(), QString(), protocol,
                    VeskPluginAction(receiver, static_cast<VeskPluginAction::Member>(&VeskXmppPlugin::setBlocked))),
        VeskService(
            QStringLiteral("hide_refused"), QString(), QString(), protocol,
            VeskPluginAction(receiver, static_cast<VeskPluginAction::Member>(&VeskXmppPlugin::hideRefusedAction))),
    };
}

// Answers by appending one Bool, which is true only when the first argument is an existing account
// whose server refused the privacy list.
void VeskXmppPlugin::hideRefusedAction(QList<VeskArg> &args)
{
    VeskAccountConnection *connection = args.value(0).getType() == VeskArg::Account ? args.at(0).toAccount() : nullptr;
    args.append(VeskArg(accountExists(connection) && streams.value(connection).privacyRefused));
}

// Posts the refusal once per stream entry, since hideRefusalTold stays set while the entry lives.
void VeskXmppPlugin::tellHideRefused(VeskAccountConnection *connection)
{
    Stream &stream = streams[connection];
    if (stream.hideRefusalTold)
        return;
    stream.hideRefusalTold = true;
    postError(tr("The server of %1 keeps no privacy lists: your status cannot be hidden from single contacts.", "xmpp")
                  .arg(connection->getUid()));
}

// Takes a contact and a Bool, and stores hide_status together with the matching italic mark. When
// the stream is logged in, it rewrites the active list through changePresence with the current
// presence, whether the contact is being hidden or shown.
void VeskXmppPlugin::hideStatusAction(QList<VeskArg> &args)
{
    const VeskBuddy item = args.value(0).toBuddy();
    if (!item.isValid() || item.getType() != VeskBuddy::Contact)
        return;
    const VeskBuddyContact contact(item);
    VeskAccountConnection *connection = contact.getAccount();
    if (!accountExists(connection))
        return;
    const bool hide = args.value(1).toBool();
    VeskRoster *roster = VeskRoster::getInstance();
    const VeskLifeWatch watch = vesk_watch(connection);
    roster->updateContactAttrib(contact, QStringLiteral("hide_status"), hide);
    roster->updateContactAttrib(contact, QStringLiteral("italic"), hide);
    // A stream that is not up sends its hidden contacts at the next login.
    if (!watch.isAlive() || !streams.value(connection).loggedIn)
        return;
    // While the refusal is still unknown, hideAsked lets the error answer tell the user. Once it
    // is known, the user is told at once.
    if (hide) {
        // Unknown yet: the answer to the list written below tells.
        if (!streams[connection].privacyRefused)
            streams[connection].hideAsked = true;
        else if (!vesk_callOut(connection, [&] { tellHideRefused(connection); }))
            return;
    }
    changePresence(connection, connection->getPresence());
}
