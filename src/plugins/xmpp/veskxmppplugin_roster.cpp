// The server roster, presence subscriptions, blocking and last activity.
#include "veskxmppplugin.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskblockinginterface.h"
#include "veskbuddygroup.h"
#include "veskbuddymeta.h"
#include "veskconstrange.h"
#include "veskmessagebox.h"
#include "veskpluginaction.h"
#include "veskroster.h"

#include <QDebug>

namespace {

const QString rosterNs = QStringLiteral("jabber:iq:roster");
const QString privacyNs = QStringLiteral("jabber:iq:privacy");

} // namespace

// Checks that the pointer is still among the manager's accounts, for callbacks such as answered
// questions that can run after the account is gone.
bool VeskXmppPlugin::accountExists(VeskAccountConnection *connection)
{
    return connection && VeskAccountManager::getInstance()->getAccounts().contains(connection);
}

// While disable_roster_sync is on, roster items are not applied and roster sets are not sent.
bool VeskXmppPlugin::rosterSyncDisabled(VeskAccountConnection *connection)
{
    return setting(connection, QStringLiteral("disable_roster_sync"));
}

// Asks for the roster with an id made by makeStanzaId under the "roster" prefix. The answer
// reaches onRosterResult through onIq and onQueryResult.
void VeskXmppPlugin::requestRoster(VeskAccountConnection *connection)
{
    VeskXmlNode iq(QStringLiteral("iq"));
    iq.setAttributeExact(QStringLiteral("type"), QStringLiteral("get"));
    iq.setAttributeExact(QStringLiteral("id"), makeStanzaId(connection, QStringLiteral("roster")));
    iq.addChild(QStringLiteral("query"), rosterNs);
    writeData(connection, iq);
}

// Completes login in order. It applies roster items unless sync is disabled and gathers every
// contact blocked by any plug-in. It then sends the desired presence, which writes the active list
// with those blocks, and finally asks the server domain for its disco#info features.
void VeskXmppPlugin::onRosterResult(const VeskXmlNode &query, VeskAccountConnection *connection)
{
    const VeskLifeWatch watch = vesk_watch(connection);
    if (!rosterSyncDisabled(connection)) {
        for (const VeskXmlNode &item : vesk_constRange(query.getChildNodes())) {
            if (item.isNull())
                continue;
            onRosterItem(item, connection);
            if (!watch.isAlive())
                return;
        }
    }
    // Blocks the blocker keeps outlive the stream: the list below carries them again.
    QSet<QString> &blocked = blockedJids[connection];
    // The blocked set is only added to here, so blocks set earlier through setBlocked stay in it.
    for (const VeskBuddy &buddy : vesk_constRange(VeskRoster::getInstance()->getBuddiesForAccount(connection))) {
        if (buddy.getType() != VeskBuddy::Contact)
            continue;
        const QString id = VeskBuddyContact(buddy).getId();
        if (VeskBlockingInterface::blockedByAnyPlugin(connection, id))
            blocked.insert(id);
        if (!watch.isAlive())
            return;
    }
    changePresence(connection, connection->getDesiredPresence());
    if (!watch.isAlive())
        return;
    VeskXmlNode iq = makeIqGet(connection, serverDomain(connection));
    iq.addChild(QStringLiteral("query"), QStringLiteral("http://jabber.org/protocol/disco#info"));
    writeData(connection, iq);
}

// Applies one roster item. Entries not named item or without a jid are ignored, and "remove"
// deletes the contact and saves the roster. Anything else adds or updates the contact as
// unavailable with its subscription, where a missing subscription counts as none.
void VeskXmppPlugin::onRosterItem(const VeskXmlNode &item, VeskAccountConnection *connection)
{
    const QString jid = item.getAttribute(QStringLiteral("jid"));
    if (item.name() != QLatin1String("item") || jid.isEmpty())
        return;
    QString subscription = item.getAttribute(QStringLiteral("subscription"));
    if (subscription.isEmpty())
        subscription = QStringLiteral("none");
    VeskRoster *roster = VeskRoster::getInstance();
    const VeskLifeWatch watch = vesk_watch(connection);
    if (subscription == QLatin1String("remove")) {
        const VeskBuddyContact contact(roster->getContactById(jid, connection));
        if (contact.isValid())
            roster->removeContact(contact);
        if (watch.isAlive())
            roster->saveRoster(connection);
        return;
    }
    // Only the first group counts.
    const QString group = item.getChild(QStringLiteral("group")).getData();
    QString display = item.getAttribute(QStringLiteral("name"));
    // With no name, the jid is shown.
    if (display.isEmpty())
        display = jid;
    const VeskBuddyContact contact =
        roster->addContact(connection, jid, display, createPresenceWithFlag(VeskPresence::Unavailable, QString()),
                           group, QString(), getSubscriptionWithId(subscription));
    // A contact without a server avatar gets its vCard looked up.
    if (watch.isAlive() && contact.isValid() && contact.getServerAvatarPath().isEmpty())
        searchPubdir(connection, jid);
}

// Adding and updating send the same roster set.
void VeskXmppPlugin::addContact(const VeskBuddyContact &contact)
{
    updateContact(contact);
}

// Sends a roster set with the jid, display name and group. The group comes from a parent group or
// a meta contact's group, and under any other parent nothing is sent. An empty group name sends no
// group element.
void VeskXmppPlugin::updateContact(const VeskBuddyContact &contact)
{
    VeskAccountConnection *connection = contact.getAccount();
    if (!contact.isValid() || !connection || rosterSyncDisabled(connection))
        return;
    const VeskBuddy parent = contact.getParent();
    QString group;
    if (parent.getType() == VeskBuddy::Group)
        group = parent.getDisplay();
    else if (parent.getType() == VeskBuddy::Meta)
        group = VeskBuddyMeta(parent).getGroup().getDisplay();
    else
        return;
    VeskXmlNode iq = makeIqSet(connection);
    VeskXmlNode item = iq.addChild(QStringLiteral("query"), rosterNs).addChild(QStringLiteral("item"));
    item.setAttributeExact(QStringLiteral("jid"), contact.getId());
    item.setAttributeExact(QStringLiteral("name"), contact.getDisplay());
    if (!group.isEmpty())
        item.addChild(QStringLiteral("group")).insertData(group);
    writeData(connection, iq);
}

// Removes the contact from the server roster, then sends unsubscribed to withdraw the contact's
// subscription to this account's presence.
void VeskXmppPlugin::removeContact(const VeskBuddyContact &contact)
{
    VeskAccountConnection *connection = contact.getAccount();
    if (!connection || rosterSyncDisabled(connection))
        return;
    VeskXmlNode iq = makeIqSet(connection);
    // The id that makeIqSet made is taken out of the issued set and replaced by one with the
    // "roster" prefix.
    streams[connection].issued.remove(iq.getAttribute(QStringLiteral("id")));
    iq.setAttributeExact(QStringLiteral("id"), makeStanzaId(connection, QStringLiteral("roster")));
    VeskXmlNode item = iq.addChild(QStringLiteral("query"), rosterNs).addChild(QStringLiteral("item"));
    item.setAttributeExact(QStringLiteral("subscription"), QStringLiteral("remove"));
    item.setAttributeExact(QStringLiteral("jid"), contact.getId());
    const VeskLifeWatch watch = vesk_watch(connection);
    writeData(connection, iq);
    if (!watch.isAlive())
        return;
    VeskXmlNode presence(QStringLiteral("presence"));
    presence.setAttributeExact(QStringLiteral("to"), contact.getId());
    presence.setAttributeExact(QStringLiteral("type"), QStringLiteral("unsubscribed"));
    writeData(connection, presence);
}

// Marks the contact as "subscribe" locally before sending the request. A later subscribe from that
// contact is then accepted without a question in onSubscription.
void VeskXmppPlugin::requestAuthorization(const VeskBuddyContact &contact)
{
    VeskAccountConnection *connection = contact.getAccount();
    if (!contact.isValid() || !connection)
        return;
    const VeskLifeWatch watch = vesk_watch(connection);
    VeskRoster::getInstance()->updateContactSubscription(contact, getSubscriptionWithId(QStringLiteral("subscribe")));
    if (!watch.isAlive())
        return;
    VeskXmlNode presence(QStringLiteral("presence"));
    presence.setAttributeExact(QStringLiteral("to"), contact.getId());
    presence.setAttributeExact(QStringLiteral("type"), QStringLiteral("subscribe"));
    writeData(connection, presence);
}

// Returns whether onPresence should go on to read the stanza as a presence: true after subscribed
// if the connection survives, false for the other three subscription types. A subscribe from the
// own JID is ignored; that JID is compared without case and taken from the account's uid while
// none is bound. Otherwise the user is asked at most once per JID, ignoring case, and new requests
// are dropped once the queue holds maxQueuedSubscriptionRequests.
bool VeskXmppPlugin::onSubscription(const QString &type, const QString &jid, VeskAccountConnection *connection)
{
    if (type == QLatin1String("subscribe")) {
        // The own account needs no question (and a forged one gets none).
        if (jid.compare(boundJids.value(connection, connection->getUid()), Qt::CaseInsensitive) == 0)
            return false;
        const VeskBuddyContact contact(VeskRoster::getInstance()->getContactById(jid, connection));
        if (contact.isValid() && contact.getSubscription().getId() == QLatin1String("subscribe")) {
            // The user asked this contact first.
            QList<VeskArg> args {VeskArg(true), VeskArg(contact.getId()), VeskArg(connection)};
            answerSubscriptionRequest(args);
            return false;
        }
        // Servers repeat a request until it is answered: one question is enough.
        QStringList &waiting = queuedQuestions[connection];
        if (openQuestions[connection].contains(jid.toLower()) || waiting.contains(jid, Qt::CaseInsensitive))
            return false;
        if (waiting.size() >= maxQueuedSubscriptionRequests) {
            qInfo() << "xmpp: a subscription request was dropped: too many wait";
            return false;
        }
        waiting.append(jid);
        askWaitingSubscriptions(connection);
        return false;
    }
    if (type == QLatin1String("unsubscribe"))
        return false;
    if (type == QLatin1String("subscribed")) {
        const VeskLifeWatch watch = vesk_watch(connection);
        markSubscribed(jid, connection);
        return watch.isAlive();
    }
    if (type == QLatin1String("unsubscribed")) {
        markUnsubscribed(jid, connection);
        return false;
    }
    return true;
}

// Moves queued JIDs into the open set and shows a question for each, until the queue is empty or
// maxOpenSubscriptionQuestions are open. openingQuestions keeps a nested call from starting a
// second loop, and the outer loop then picks up whatever the nested answer freed.
void VeskXmppPlugin::askWaitingSubscriptions(VeskAccountConnection *connection)
{
    // A refusal given at once (a blocking plug-in) answers inside the loop and comes back here.
    if (openingQuestions)
        return;
    openingQuestions = true;
    const VeskLifeWatch watch = vesk_watch(connection);
    // The references are taken anew on each pass, because answers given inside the loop change
    // these maps.
    while (watch.isAlive() && queuedQuestions.contains(connection)) {
        QStringList &waiting = queuedQuestions[connection];
        QSet<QString> &open = openQuestions[connection];
        if (waiting.isEmpty() || open.size() >= maxOpenSubscriptionQuestions)
            break;
        const QString jid = waiting.takeFirst();
        open.insert(jid.toLower());
        VeskMessageBox::askForAuthorization(
            jid, connection,
            VeskPluginAction(this, static_cast<VeskPluginAction::Member>(&VeskXmppPlugin::answerSubscriptionRequest),
                             {}));
    }
    openingQuestions = false;
}

// A subscribed from a roster contact sets the subscription to both, and unknown JIDs are ignored.
void VeskXmppPlugin::markSubscribed(const QString &jid, VeskAccountConnection *connection)
{
    const VeskBuddyContact contact(VeskRoster::getInstance()->getContactById(jid, connection));
    if (contact.isValid())
        VeskRoster::getInstance()->updateContactSubscription(contact, getSubscriptionWithId(QStringLiteral("both")));
}

// Clears the contact's resources, shows it as unavailable and sets its subscription to none,
// stopping if the connection goes in between.
void VeskXmppPlugin::markUnsubscribed(const QString &jid, VeskAccountConnection *connection)
{
    VeskRoster *roster = VeskRoster::getInstance();
    const VeskBuddyContact contact(roster->getContactById(jid, connection));
    if (!contact.isValid())
        return;
    const VeskLifeWatch watch = vesk_watch(connection);
    roster->clearContactResources(contact);
    if (watch.isAlive())
        roster->updateContactPresence(contact, createPresenceWithFlag(VeskPresence::Unavailable, QString()),
                                      VeskBuddyResource());
    if (watch.isAlive())
        roster->updateContactSubscription(contact, getSubscriptionWithId(QStringLiteral("none")));
}

// The arguments are the accept flag, the jid and the account. Accepting adds the contact if it is
// missing, asks back for its presence and answers subscribed; refusing answers unsubscribed. If
// the question was open, its freed slot lets the next queued question be asked.
void VeskXmppPlugin::answerSubscriptionRequest(QList<VeskArg> &args)
{
    const bool accepted = args.value(0).toBool();
    const QString jid = args.value(1).toString();
    VeskAccountConnection *connection = args.value(2).toAccount();
    // The question may outlive the account.
    if (!accountExists(connection) || jid.isEmpty())
        return;
    auto open = openQuestions.find(connection);
    // remove returns false for answers given without a question, such as the automatic accept in
    // onSubscription.
    const bool wasOpen = open != openQuestions.end() && open->remove(jid.toLower());
    const VeskLifeWatch watch = vesk_watch(connection);
    QString answer = QStringLiteral("unsubscribed");
    if (accepted) {
        VeskRoster *roster = VeskRoster::getInstance();
        VeskBuddyContact contact(roster->getContactById(jid, connection));
        if (!contact.isValid()) {
            contact =
                roster->addContact(connection, jid, jid, createPresenceWithFlag(VeskPresence::Unavailable, QString()),
                                   QString(), QString(), getSubscriptionWithId(QStringLiteral("subscribe")));
            if (!watch.isAlive())
                return;
        }
        // Ask back at once, so both sides see each other.
        requestAuthorization(contact);
        if (!watch.isAlive())
            return;
        answer = QStringLiteral("subscribed");
    }
    VeskXmlNode presence(QStringLiteral("presence"));
    presence.setAttributeExact(QStringLiteral("to"), jid);
    presence.setAttributeExact(QStringLiteral("type"), answer);
    writeData(connection, presence);
    if (wasOpen && watch.isAlive())
        askWaitingSubscriptions(connection);
}

// The arguments are the id, the block flag and the account. The local block set changes even while
// offline, so the next login carries it. When logged in, a list "block_<id>" is written, for
// example "block_x@y" denying messages from x@y, or left empty to unblock, and the active list is
// rewritten with every block.
void VeskXmppPlugin::setBlocked(QList<VeskArg> &args)
{
    const QString id = args.value(0).toString();
    const bool block = args.value(1).toBool();
    VeskAccountConnection *connection = args.value(2).toAccount();
    if (!accountExists(connection) || id.isEmpty())
        return;
    if (block)
        blockedJids[connection].insert(id);
    else
        blockedJids[connection].remove(id);
    if (!connection->isLoggedIn())
        return;
    VeskXmlNode iq = makeIqSet(connection);
    VeskXmlNode list = iq.addChild(QStringLiteral("query"), privacyNs).addChild(QStringLiteral("list"));
    list.setAttributeExact(QStringLiteral("name"), QStringLiteral("block_") + id);
    if (block) {
        VeskXmlNode item = list.addChild(QStringLiteral("item"));
        item.setAttributeExact(QStringLiteral("order"), QStringLiteral("1"));
        item.setAttributeExact(QStringLiteral("action"), QStringLiteral("deny"));
        item.setAttributeExact(QStringLiteral("type"), QStringLiteral("jid"));
        item.setAttributeExact(QStringLiteral("value"), id);
        item.addChild(QStringLiteral("message"));
    }
    const VeskLifeWatch watch = vesk_watch(connection);
    writeData(connection, iq);
    if (!watch.isAlive())
        return;
    // The list the server applies carries every block.
    writeActiveList(connection, connection->getDesiredPresence().getFlag() == VeskPresence::Invisible,
                    hiddenContacts(connection));
}

// Sends a jabber:iq:last get to id. The answer comes back through onQueryResult to onLastActivity.
void VeskXmppPlugin::getLastActivity(VeskAccountConnection *connection, const QString &id)
{
    if (!connection)
        return;
    VeskXmlNode iq = makeIqGet(connection, id);
    iq.addChild(QStringLiteral("query"), QStringLiteral("jabber:iq:last"));
    writeData(connection, iq);
}

// toInt yields 0 for a missing or non-numeric seconds attribute.
void VeskXmppPlugin::onLastActivity(VeskAccountConnection *connection, const QString &from, const QString &seconds)
{
    lastActivityReceived(connection, from, seconds.toInt());
}
