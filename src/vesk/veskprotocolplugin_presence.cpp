// The account's own presence, incoming presence, and the authorization handshake.
#include "veskprotocolplugin.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskbuddycontact.h"
#include "veskbuddyresource.h"
#include "veskmessagebox.h"
#include "veskprotocolplugin_p.h"
#include "veskroster.h"

#include <QRegularExpression>

namespace {

// True only for exactly 32 hex digits in either case; an empty digest, or a missing "md5"
// attribute, fails, so no avatar is fetched for it.
bool isAvatarDigest(const QString &digest)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9A-Fa-f]{32}$"));
    return pattern.match(digest).hasMatch();
}

// A presence stanza carrying only an address and a type, used for the "subscribe", "subscribed"
// and "unsubscribed" answers of the authorization handshake.
VeskXmlNode subscriptionPresence(const QString &to, const QString &type)
{
    VeskXmlNode presence(QStringLiteral("presence"));
    presence.setAttribute(QStringLiteral("to"), to);
    presence.setAttribute(QStringLiteral("type"), type);
    return presence;
}

} // namespace

// The ids "invisible" and "unavailable" go out as the stanza's type and any other id as a "show"
// child, so the two kinds never appear together; the description is encoded and sent only when it
// is not empty.
void VeskProtocolPlugin::changePresence(VeskAccountConnection *connection, const VeskPresence &presence)
{
    if (!connection)
        return;
    const QString id = presence.getId();
    VeskXmlNode node(QStringLiteral("presence"));
    if (id == QLatin1String("invisible") || id == QLatin1String("unavailable"))
        node.setAttribute(QStringLiteral("type"), id);
    else
        node.addChild(QStringLiteral("show")).insertData(id);
    if (!presence.getDescription().isEmpty())
        node.addChild(QStringLiteral("status")).insertData(encodeString(presence.getDescription()));
    // The write can end the stream, so the account's change is announced only while the guard
    // still reports it alive.
    const StreamGuard guard(this, connection);
    writeData(connection, node);
    if (guard.alive())
        accountPresenceChanged(connection);
}

// Nothing is sent for an invalid contact, a contact without an account, or the account's own id;
// both ids are compared in full form, so a short and a full spelling of the own id count as equal.
void VeskProtocolPlugin::requestAuthorization(const VeskBuddyContact &contact)
{
    VeskAccountConnection *account = contact.isValid() ? contact.getAccount() : nullptr;
    if (!account || toFullId(contact.getId()) == toFullId(account->getUid()))
        return;
    writeData(account, subscriptionPresence(contact.getId(), QStringLiteral("subscribe")));
}

// A contact already listed with subscription "to" is granted at once, with no question shown. The
// argument list has the same layout the message box's action delivers: granted flag, id,
// connection.
void VeskProtocolPlugin::userRequestedAuthorization(const QString &id, VeskAccountConnection *connection)
{
    const VeskBuddyContact contact = VeskRoster::getInstance()->getContactById(id, connection);
    if (contact.isValid() && contact.getSubscription().getId() == QLatin1String("to")) {
        QList<VeskArg> args {VeskArg(true), VeskArg(id), VeskArg(connection)};
        authorizationReply(args);
        return;
    }
    // One question per requester while it is open: a flood of requests opens no flood of boxes.
    VeskNetConnectionState &entry = state(connection);
    const QString requester = toFullId(id);
    if (entry.openQuestions.contains(requester))
        return;
    // The key is the full id. authorizationReply removes it once the question is answered. Because
    // it lives in the stream's state, a new stream asks again.
    entry.openQuestions.insert(requester);
    VeskMessageBox::askForAuthorization(
        id, connection,
        VeskPluginAction(this, static_cast<VeskPluginAction::Member>(&VeskProtocolPlugin::authorizationReply)));
}

// The arguments are (granted, id, connection), and fewer than three do nothing. A grant adds an
// unknown requester with subscription "subscribe" and an unavailable presence, pushes it to the
// server list and then answers "subscribed". A refusal removes a listed contact and answers
// "unsubscribed". Every roster call may emit signals whose receivers end the stream, so the guard
// is checked after each one and nothing more is sent once the stream is gone.
void VeskProtocolPlugin::authorizationReply(QList<VeskArg> &args)
{
    if (args.size() < 3)
        return;
    const bool granted = args.at(0).toBool();
    const QString id = args.at(1).toString();
    VeskAccountConnection *connection = args.at(2).toAccount();
    // The question can outlive its account.
    if (!connection || !VeskAccountManager::getInstance()->getAccounts().contains(connection))
        return;
    // connections.value returns null when this connection has no stream state, and nothing is
    // created here just to clear the open question.
    if (VeskNetConnectionState *entry = connections.value(connection))
        entry->openQuestions.remove(toFullId(id));

    const StreamGuard guard(this, connection);
    VeskRoster *roster = VeskRoster::getInstance();
    const VeskBuddyContact contact = roster->getContactById(id, connection);
    QString answer;
    if (granted) {
        if (!contact.isValid()) {
            const VeskBuddyContact added =
                roster->addContact(connection, id, id, createPresenceWithFlag(VeskPresence::Unavailable, QString()),
                                   QString(), QString(), getSubscriptionWithId(QStringLiteral("subscribe")));
            if (!guard.alive())
                return;
            addContact(added);
            if (!guard.alive())
                return;
        }
        answer = QStringLiteral("subscribed");
    } else {
        if (contact.isValid()) {
            roster->removeContact(contact);
            if (!guard.alive())
                return;
        }
        answer = QStringLiteral("unsubscribed");
    }
    if (guard.alive())
        writeData(connection, subscriptionPresence(id, answer));
}

// The stored subscription is always updated, but the plug-in reacts only to a change. Becoming
// "from" asks the contact for authorization back, and becoming "none" runs the same cleanup as an
// incoming "unsubscribed". The old value is read before the update for that reason. Contacts that
// are not listed are ignored.
void VeskProtocolPlugin::userSubscriptionChange(const QString &id, VeskAccountConnection *connection,
                                                const QString &subscription, const QString &)
{
    const VeskBuddyContact contact = VeskRoster::getInstance()->getContactById(id, connection);
    if (!contact.isValid())
        return;
    const QString before = contact.getSubscription().getId();
    const StreamGuard guard(this, connection);
    VeskRoster::getInstance()->updateContactSubscription(contact, getSubscriptionWithId(subscription));
    if (!guard.alive())
        return;
    if (subscription == QLatin1String("from") && before != QLatin1String("from"))
        requestAuthorization(contact);
    else if (subscription == QLatin1String("none") && before != QLatin1String("none"))
        userUnsubscribed(id, connection);
}

// Three steps in order: drop the contact's resources, mark it unavailable with an empty resource,
// set its subscription to "none". The work stops as soon as a step ends the stream.
void VeskProtocolPlugin::userUnsubscribed(const QString &id, VeskAccountConnection *connection)
{
    VeskRoster *roster = VeskRoster::getInstance();
    const VeskBuddyContact contact = roster->getContactById(id, connection);
    if (!contact.isValid())
        return;
    const StreamGuard guard(this, connection);
    roster->clearContactResources(contact);
    if (!guard.alive())
        return;
    roster->updateContactPresence(contact, createPresenceWithFlag(VeskPresence::Unavailable, QString()),
                                  VeskBuddyResource());
    if (!guard.alive())
        return;
    roster->updateContactSubscription(contact, getSubscriptionWithId(QStringLiteral("none")));
}

// Confirmations of the user's own subscription requests change nothing.
void VeskProtocolPlugin::userSubscribed(const QString &, VeskAccountConnection *) { }

// "from" is split at '/', and only the first two pieces are used, so "a@b/x/y" gives the id "a@b"
// and the resource "x". For a typed presence, "subscribe" opens the handshake, "unsubscribe" and
// "subscribed" are dropped, and "unsubscribed" clears the contact. Any other type becomes the
// presence id. Presence from ids not in the roster is ignored from here on.
void VeskProtocolPlugin::updatePresence(const VeskXmlNode &node, VeskAccountConnection *connection)
{
    if (node.name() != QLatin1String("presence"))
        return;
    const QString from = node.getAttribute(QStringLiteral("from"));
    QString id = from;
    QString resourceName;
    if (from.contains(QLatin1Char('/'))) {
        const QStringList parts = from.split(QLatin1Char('/'));
        id = parts.at(0);
        resourceName = parts.at(1);
    }

    QString presenceId;
    if (node.hasAttribute(QStringLiteral("type"))) {
        const QString type = node.getAttribute(QStringLiteral("type"));
        if (type == QLatin1String("subscribe")) {
            userRequestedAuthorization(id, connection);
            return;
        }
        if (type == QLatin1String("unsubscribe") || type == QLatin1String("subscribed"))
            return;
        if (type == QLatin1String("unsubscribed")) {
            userUnsubscribed(id, connection);
            return;
        }
        presenceId = type;
    }

    VeskRoster *roster = VeskRoster::getInstance();
    const VeskBuddyContact contact = roster->getContactById(id, connection);
    if (!contact.isValid())
        return;
    // An unknown resource name is registered before the resource is created for it below.
    if (!resourceName.isEmpty() && !resourceTypeExists(resourceName))
        addResourceType(resourceName, QString());
    const VeskXmlNode show = node.getChild(QStringLiteral("show"));
    // "show" counts only when there is no type, so a typed presence keeps its type as its id even
    // if it also carries "show".
    if (!show.isNull() && !node.hasAttribute(QStringLiteral("type")))
        presenceId = show.getData();
    const VeskXmlNode status = node.getChild(QStringLiteral("status"));
    const QString description = status.isNull() ? QString() : decodeString(status.getData());

    // A missing avatar element removes the contact's server avatar, but only if one is set. A
    // well-formed digest is passed on in lower case, so one picture always maps to one cache name.
    // Both calls may end the stream, which the guard checks before the presence is applied.
    const StreamGuard guard(this, connection);
    const VeskXmlNode avatar = node.getChild(QStringLiteral("avatar"));
    if (avatar.isNull()) {
        if (!contact.getServerAvatarPath().isEmpty())
            roster->removeContactAvatar(contact);
    } else {
        const VeskXmlNode picture = avatar.getChild(QStringLiteral("a"));
        const QString digest = picture.isNull() ? QString() : picture.getAttribute(QStringLiteral("md5"));
        // The digest names a file in the cache: only a well-formed one is used.
        if (isAvatarDigest(digest))
            getAvatar(contact, picture.getAttribute(QStringLiteral("type")), digest.toLower());
    }
    if (!guard.alive())
        return;

    const VeskPresence presence = createPresenceWithId(presenceId, description);
    roster->updateContactPresence(contact, presence, createResourceWithId(resourceName, presence));
}
