/*
 * Runs an XMPP plug-in against a local prosody server, with small peer clients standing in for the
 * account's contacts, and checks its roster, subscription, presence, blocking, last-activity and
 * message handling. Before each test, init builds a fresh plug-in world and bus listeners. Each
 * test then starts a server, either through startServer or by hand, and logs the account in
 * through logInBob before driving the plug-in. It checks what the plug-in wrote (plugin.sent),
 * what the peers received and which bus signals fired. After each test, cleanup closes leftover
 * windows and releases the listeners, the world and the server in that order, so no state carries
 * into the next test.
 */
#include "vesktest.h"

#include "veskactionrecorder.h"
#include "veskblockinginterface.h"
#include "veskbuslisteners.h"
#include "veskcataloguewatch.h"
#include "veskconstrange.h"
#include "veskprosody.h"
#include "veskservice.h"
#include "vesktestcerts.h"
#include "vesktimescale.h"
#include "veskxmpppeerclient.h"
#include "xmppstanzaworld.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>

#include <memory>
#include <vector>

namespace {

// The account's bare JID, used both as the account id and as the roster target on the server.
const QString bob = QStringLiteral("bob@localhost");
// An attribute fragment that matches stanzas sent from the account's "Vesk" resource. It is paired
// with "<presence" to pick out the account's presences at a peer.
const QString bobFull = QStringLiteral("from='bob@localhost/Vesk'");

// A plug-in offering "blocking" that blocks the ids it is given.
class Blocker : public VeskActionRecorder, public VeskBlockingInterface
{
public:
    // Registers itself in the plugin manager's service map under "blocking", so the plug-in finds
    // it as the blocking provider while this object lives.
    explicit Blocker(const QStringList &ids)
        : VeskActionRecorder(QStringLiteral("TestBlocker"))
        , ids(ids)
    {
        VeskPluginManager::getInstance()->d->serviceProviders.insert(QStringLiteral("blocking"), this);
    }
    // Removes only this object's entry, and only while the private manager instance still exists.
    ~Blocker() override
    {
        if (VeskPluginManagerPrivate::instance)
            VeskPluginManagerPrivate::instance->serviceProviders.remove(QStringLiteral("blocking"), this);
    }
    // The connection argument is ignored. A contact counts as blocked exactly when its id is in
    // ids.
    bool isBlocked(VeskAccountConnection *, const QString &contactId) override { return ids.contains(contactId); }

    // Public, so a test can clear it to stop reporting a block without destroying the provider.
    QStringList ids;
};

// Collects the visible top-level message boxes titled as authorization requests. The tests count
// these to see how many subscription questions are open at once.
QList<QMessageBox *> authorizationBoxes()
{
    QList<QMessageBox *> boxes;
    for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets())) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        // The title only has to contain the phrase; hidden boxes are skipped, so a box being
        // closed no longer counts.
        if (box && box->isVisible() && box->windowTitle().contains(QLatin1String("Authorization request")))
            boxes << box;
    }
    return boxes;
}

// Clicks the first button whose text equals label exactly.
void press(QMessageBox *box, const QString &label)
{
    for (QAbstractButton *button : vesk_constRange(box->buttons())) {
        if (button->text() == label) {
            button->click();
            return;
        }
    }
    // QFAIL returns from this helper, not from the calling test, but the failure is recorded.
    QFAIL(qPrintable(QStringLiteral("no button ") + label));
}

// The last presence the client got from the account's resource.
QString lastPresenceFromBob(const VeskXmppPeerClient &client)
{
    const QStringList presences = client.stanzasWith({QStringLiteral("<presence"), bobFull});
    // The last entry is taken as the newest one. With no presence from the account yet, the result
    // is an empty string.
    return presences.isEmpty() ? QString() : presences.last();
}

bool isUnavailable(const QString &presence)
{
    // Peer stanzas quote attributes with single quotes, while the plug-in's own written nodes use
    // double quotes. This helper is meant for the peer side.
    return presence.contains(QLatin1String("type='unavailable'"));
}

} // namespace

// Roster, subscriptions, presence, privacy lists and last activity against prosody, with
// small clients playing the contacts.
class TestXmppRoster : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before any test.
    void initTestCase();
    // Runs before each test and after initTestCase.
    void init();
    // Runs after each test, even one that failed.
    void cleanup();

    void rosterAndPresences();
    void rosterEditsReachTheServerInOrder();
    void rosterSyncDisabled();
    void subscriptions();
    void subscriptionAnsweredAfterTheAccountWentAway();
    void fiveRequestsOpenAtMost3Questions();
    void blocking();
    void invisibleWithoutPrivacyLists();
    void lastActivity();
    void messages();
    void chatStatesOnlyToThoseOnline();
    void hideAndShowAgain();
    // Supplies the two rows that hidingWithoutPrivacyLists runs with.
    void hidingWithoutPrivacyLists_data();
    void hidingWithoutPrivacyLists();

private:
    // Starts the server with bob and the contacts, each contact in bob's roster and bob in
    // theirs with subscription "both" when mutual.
    bool startServer(const QStringList &contacts, bool privacy = true, bool mutual = true);
    // Returns null if the account cannot be added or does not report a login in time.
    VeskAccountConnection *logInBob(const QMap<QString, bool> &settings = {});
    // Returns null when the peer fails to log in.
    std::unique_ptr<VeskXmppPeerClient> client(const QString &name, bool available = true);
    QStringList sentWith(const QString &text) const;
    QStringList sentPresences() const;
    // Returns a default-constructed action when the plug-in offers no service with that name.
    VeskPluginAction service(const QString &name) const;
    // The plug-in's answer whether the account's server refuses to hide the status.
    bool hideRefused(VeskAccountConnection *account) const;

    // Made by each test, through startServer or by hand, and released last in cleanup.
    std::unique_ptr<VeskProsody> m_server;
    // Rebuilt in each init, so sent nodes, roster and accounts start empty for every test.
    std::unique_ptr<XmppStanzaWorld> m_world;
    // Records the plug-in's own bus signals, keyed by signal name.
    std::unique_ptr<VeskBusListeners> m_signals;
    // Records the core's post_notification calls, which is how error pop-ups are counted.
    std::unique_ptr<VeskBusListeners> m_core;
};

void TestXmppRoster::initTestCase()
{
    // Both settings are process-wide and made once before the first test. Trusting the test
    // certificate for localhost lets the account's connection to the local server be accepted.
    VeskTimeScale::setFactor(0.1);
    VeskSocket::trustCertificates(QStringLiteral("localhost"), {VeskTestCerts::localhostCertificate()});
}

void TestXmppRoster::init()
{
    m_world = std::make_unique<XmppStanzaWorld>();
    // Stops the test at once if the plug-in failed to load into the world.
    QVERIFY(m_world->loaded);
    m_signals = std::make_unique<VeskBusListeners>(m_world->plugin.getPluginId());
    // Only these three signals are recorded by default; messages and chatStatesOnlyToThoseOnline
    // add more on the same recorder.
    m_signals->listen({QStringLiteral("account_logged_in"), QStringLiteral("last_activity_received"),
                       QStringLiteral("xml_protocol_on_node")});
    // Listens under the core's id, separate from the plug-in's, so notifications posted to the
    // core can be counted.
    m_core = std::make_unique<VeskBusListeners>(QStringLiteral("__VeskPluginCore"));
    m_core->listen({QStringLiteral("post_notification")});
}

void TestXmppRoster::cleanup()
{
    // Closes authorization boxes and any other windows a test left open, so they cannot inflate
    // the next test's authorizationBoxes count.
    for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets()))
        widget->close();
    // Flushes pending deleteLater calls so closed widgets are destroyed before the listeners, the
    // world and the server are released.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Listeners go first, then the world; the server, which the world's account connects to, goes
    // last.
    m_core.reset();
    m_signals.reset();
    m_world.reset();
    m_server.reset();
}

bool TestXmppRoster::startServer(const QStringList &contacts, bool privacy, bool mutual)
{
    VeskProsody::Options options;
    // Last activity and offline storage are always on: lastActivity and messages need them.
    options.modules << QStringLiteral("lastactivity") << QStringLiteral("offline");
    // Privacy lists are left out when privacy is false, as in the invisible and hiding tests that
    // check behaviour without them.
    if (privacy)
        options.modules << QStringLiteral("privacy_lists");
    m_server = std::make_unique<VeskProsody>(options);
    // Each step returns false at the first failure, so the caller's QVERIFY stops before the
    // server starts.
    if (!m_server->addUser(QStringLiteral("bob"), QStringLiteral("secret")))
        return false;
    for (const QString &contact : contacts) {
        if (!m_server->addUser(contact, QStringLiteral("pw")))
            return false;
        // With mutual false, the contacts exist but neither side has a roster item. For example,
        // startServer({"s1"}, true, false) gives users bob and s1 with empty rosters, which the
        // subscription tests need.
        if (mutual
            && (!m_server->addRosterItem(QStringLiteral("bob"), contact + QStringLiteral("@localhost"),
                                         QStringLiteral("both"))
                || !m_server->addRosterItem(contact, bob, QStringLiteral("both"))))
            return false;
    }
    // Started last, so all users and roster items exist before the account can log in.
    return m_server->start();
}

VeskAccountConnection *TestXmppRoster::logInBob(const QMap<QString, bool> &settings)
{
    // Uses the same "secret" password that startServer gives bob.
    VeskAccountConnection *account =
        m_world->addAccount(bob, QStringLiteral("secret"), QStringLiteral("127.0.0.1"), m_server->port(), settings);
    if (!account)
        return nullptr;
    // Counts earlier logins first, so a login signal from a previous connection is not taken for
    // this one.
    const int before = m_signals->calls(QStringLiteral("account_logged_in")).size();
    // Setting the account available is what makes it connect.
    account->setPresence(VeskPresence::Available, QString());
    // Waits up to 20000 ms for one more account_logged_in call than before. On timeout the caller
    // gets null.
    if (!QTest::qWaitFor([&] { return m_signals->calls(QStringLiteral("account_logged_in")).size() > before; }, 20000))
        return nullptr;
    return account;
}

std::unique_ptr<VeskXmppPeerClient> TestXmppRoster::client(const QString &name, bool available)
{
    auto peer = std::make_unique<VeskXmppPeerClient>();
    // Every contact made by startServer has the password "pw".
    if (!peer->logInAndWait(m_server->port(), name, QStringLiteral("pw")))
        return nullptr;
    // The initial presence makes the peer show as online to the account; with available false, the
    // peer stays unavailable.
    if (available)
        peer->send("<presence/>");
    return peer;
}

QStringList TestXmppRoster::sentWith(const QString &text) const
{
    QStringList found;
    // plugin.sent holds each node the plug-in wrote, in the order written; matching here is a
    // plain substring search.
    for (const QString &node : qAsConst(m_world->plugin.sent)) {
        if (node.contains(text))
            found << node;
    }
    return found;
}

QStringList TestXmppRoster::sentPresences() const
{
    QStringList found;
    for (const QString &node : qAsConst(m_world->plugin.sent)) {
        // The three prefixes accept an element with attributes, a self-closed one and one with
        // children, but not other names that merely begin with "presence". Trimming lets callers
        // compare whole nodes exactly.
        if (node.startsWith(QLatin1String("<presence ")) || node.startsWith(QLatin1String("<presence/"))
            || node.startsWith(QLatin1String("<presence>")))
            found << node.trimmed();
    }
    return found;
}

VeskPluginAction TestXmppRoster::service(const QString &name) const
{
    // The first offered service with a matching name wins.
    for (const VeskService &offered : vesk_constRange(m_world->plugin.getProvidedServices())) {
        if (offered.getService() == name)
            return offered.getAction();
    }
    return VeskPluginAction();
}

bool TestXmppRoster::hideRefused(VeskAccountConnection *account) const
{
    VeskPluginAction query = service(QStringLiteral("hide_refused"));
    QList<VeskArg> args {VeskArg(account)};
    // The action is called with the account as its only argument, and the answer is read from the
    // second slot of the same list.
    query(args);
    // A missing or non-boolean answer counts as not refused.
    return args.value(1).getType() == VeskArg::Bool && args.value(1).toBool();
}

void TestXmppRoster::rosterAndPresences()
{
    // Built by hand rather than through startServer, because contact names and groups are needed
    // and only privacy lists are loaded.
    VeskProsody::Options options;
    options.modules << QStringLiteral("privacy_lists");
    m_server = std::make_unique<VeskProsody>(options);
    QVERIFY(m_server->addUser(QStringLiteral("bob"), QStringLiteral("secret")));
    // Bob is in each contact's roster with "both", so their presences reach the account.
    for (const char *name : {"c1", "c2", "c3"}) {
        QVERIFY(m_server->addUser(QLatin1String(name), QStringLiteral("pw")));
        QVERIFY(m_server->addRosterItem(QLatin1String(name), bob, QStringLiteral("both")));
    }
    // c1 gets a name and one group, to check the display name and the parent group.
    QVERIFY(m_server->addRosterItem(QStringLiteral("bob"), QStringLiteral("c1@localhost"), QStringLiteral("both"),
                                    QStringLiteral("One"), {QStringLiteral("Friends")}));
    // c2's name holds XML special characters to check that they round-trip, and it has two groups.
    QVERIFY(m_server->addRosterItem(QStringLiteral("bob"), QStringLiteral("c2@localhost"), QStringLiteral("both"),
                                    QStringLiteral("a<b>&c\"d"), {QStringLiteral("G1"), QStringLiteral("G2")}));
    // c3 has no name and no group, so its display falls back to the JID.
    QVERIFY(m_server->addRosterItem(QStringLiteral("bob"), QStringLiteral("c3@localhost"), QStringLiteral("both")));
    QVERIFY(m_server->start());
    VeskAccountConnection *account = logInBob();
    QVERIFY(account);

    VeskRoster *roster = m_world->roster;
    // The roster may arrive after login, so the test waits for c3 to appear before reading all
    // three contacts.
    QTRY_VERIFY(VeskBuddyContact(roster->getContactById(QStringLiteral("c3@localhost"), account)).isValid());
    const VeskBuddyContact c1(roster->getContactById(QStringLiteral("c1@localhost"), account));
    const VeskBuddyContact c2(roster->getContactById(QStringLiteral("c2@localhost"), account));
    const VeskBuddyContact c3(roster->getContactById(QStringLiteral("c3@localhost"), account));
    // Before any contact logs in, each one is unavailable but already subscribed both ways.
    for (const VeskBuddyContact &contact : {c1, c2, c3}) {
        QVERIFY(contact.isValid());
        QCOMPARE(contact.getPresence().getFlag(), VeskPresence::Unavailable);
        QCOMPARE(contact.getSubscription().getId(), QStringLiteral("both"));
    }
    QCOMPARE(c1.getDisplay(), QStringLiteral("One"));
    QCOMPARE(c1.getParent().getDisplay(), QStringLiteral("Friends"));
    // Exactly as the server holds it, and in the group the server names first.
    QCOMPARE(c2.getDisplay(), QStringLiteral("a<b>&c\"d"));
    // Keeps the last roster node the plug-in received that mentions c2, to learn which group the
    // server listed first.
    QString rosterResult;
    for (const VeskBusRecorder::Call &call :
         vesk_constRange(m_signals->calls(QStringLiteral("xml_protocol_on_node")))) {
        const QString node = call.args.value(1).toXmlNode().toString();
        if (node.contains(QLatin1String("jabber:iq:roster")) && node.contains(QLatin1String("c2@localhost")))
            rosterResult = node;
    }
    const int c2Item = rosterResult.indexOf(QLatin1String("c2@localhost"));
    // Finds the first group element after c2's item and takes the text after its '>'. For
    // "<group>G1</group><group>G2</group>" this gives "G1"; both group names are two characters
    // long.
    const int group = rosterResult.indexOf(QLatin1Char('>'), rosterResult.indexOf(QLatin1String("<group"), c2Item)) + 1;
    QCOMPARE(c2.getParent().getDisplay(), rosterResult.mid(group, 2));
    QCOMPARE(c3.getDisplay(), QStringLiteral("c3@localhost"));
    // The presence and the server discovery follow the roster.
    QTRY_VERIFY(!sentWith(QStringLiteral("disco#info")).isEmpty());
    QVERIFY(!sentPresences().isEmpty());

    std::unique_ptr<VeskXmppPeerClient> one = client(QStringLiteral("c1"));
    std::unique_ptr<VeskXmppPeerClient> two = client(QStringLiteral("c2"));
    QVERIFY(one && two);
    // c2 goes do-not-disturb with a status text, which the roster should show as the "dnd"
    // presence id.
    two->send("<presence><show>dnd</show><status>busy</status></presence>");
    QTRY_COMPARE(
        VeskBuddyContact(roster->getContactById(QStringLiteral("c1@localhost"), account)).getPresence().getFlag(),
        VeskPresence::Available);
    QTRY_COMPARE(
        VeskBuddyContact(roster->getContactById(QStringLiteral("c2@localhost"), account)).getPresence().getId(),
        QStringLiteral("dnd"));
    // c3 has not logged in yet, so it must still be unavailable.
    QCOMPARE(VeskBuddyContact(roster->getContactById(QStringLiteral("c3@localhost"), account)).getPresence().getFlag(),
             VeskPresence::Unavailable);
    std::unique_ptr<VeskXmppPeerClient> three = client(QStringLiteral("c3"));
    QVERIFY(three);
    QTRY_COMPARE(
        VeskBuddyContact(roster->getContactById(QStringLiteral("c3@localhost"), account)).getPresence().getFlag(),
        VeskPresence::Available);
    // The peers' presences leave the plug-in with a known resource type "peer".
    QVERIFY(m_world->plugin.resourceTypeExists(QStringLiteral("peer")));

    // The account's presence as the contacts see it.
    QVERIFY(one->waitFor({QStringLiteral("<presence"), bobFull}));
    // A plain available presence carries no show element.
    QVERIFY(!lastPresenceFromBob(*one).contains(QLatin1String("<show")));
    // Away with a text must map to show "away" and a status element.
    account->setPresence(VeskPresence::Away, QStringLiteral("lunch"));
    QTRY_VERIFY(lastPresenceFromBob(*one).contains(QLatin1String("<show>away</show>")));
    QVERIFY(lastPresenceFromBob(*one).contains(QLatin1String("<status>lunch</status>")));
    // Going back to available must drop both the show and the status elements.
    account->setPresence(VeskPresence::Available, QString());
    QTRY_VERIFY(!lastPresenceFromBob(*one).contains(QLatin1String("<show")));
    QVERIFY(!lastPresenceFromBob(*one).contains(QLatin1String("<status")));
    QVERIFY(!isUnavailable(lastPresenceFromBob(*one)));

    // Invisible: offline to every contact, though the account stays logged in.
    account->setPresence(VeskPresence::Invisible, QString());
    QTRY_VERIFY(isUnavailable(lastPresenceFromBob(*one)));
    QTRY_VERIFY(isUnavailable(lastPresenceFromBob(*two)));
    QVERIFY(sentWith(QStringLiteral("<show>invisible")).isEmpty());
    // The available presence went out only once the list was active, and was not let through.
    QTRY_COMPARE(sentPresences().constLast().trimmed(), QStringLiteral("<presence/>"));
    // Counts what c1 has seen so far, so a newer presence can be detected after the account
    // becomes visible again.
    const int seen = one->stanzasWith({QStringLiteral("<presence"), bobFull}).size();
    QVERIFY(account->isLoggedIn());

    // One hidden contact sees the account offline while the other sees it online.
    roster->updateContactAttrib(c2, QStringLiteral("hide_status"), VeskArg(true));
    account->setPresence(VeskPresence::Available, QStringLiteral("back"));
    QTRY_VERIFY(lastPresenceFromBob(*one).contains(QLatin1String("<status>back</status>")));
    QVERIFY(one->stanzasWith({QStringLiteral("<presence"), bobFull}).size() > seen);
    // A marker through the server after it: the hidden contact got nothing newer.
    two->send("<iq type='get' id='mark1'><ping xmlns='urn:xmpp:ping'/></iq>");
    QVERIFY(two->waitFor({QStringLiteral("mark1")}));
    QVERIFY(isUnavailable(lastPresenceFromBob(*two)));

    // Going unavailable ends the stream.
    account->setPresence(VeskPresence::Unavailable, QString());
    QTRY_VERIFY(isUnavailable(lastPresenceFromBob(*one)));
    QTRY_VERIFY_WITH_TIMEOUT(!account->isConnectedToHost(), 10000);
    const QStringList sent = m_world->plugin.sent;
    // Takes the last unavailable presence the plug-in wrote, since earlier ones may have gone out
    // while it was invisible.
    int unavailable = -1;
    for (int i = 0; i < sent.size(); ++i) {
        if (sent.at(i).trimmed() == QLatin1String("<presence type=\"unavailable\"/>"))
            unavailable = i;
    }
    // On failure, the message shows the last five written nodes.
    QVERIFY2(unavailable >= 0, qPrintable(sent.mid(sent.size() - 5).join(QLatin1Char('|'))));
    // The stream end must come after that presence, not before it.
    QVERIFY(sent.mid(unavailable).contains(QStringLiteral("</stream:stream>")));
}

void TestXmppRoster::rosterEditsReachTheServerInOrder()
{
    // Only bob exists on this server; the contact is added during the test.
    QVERIFY(startServer({}));
    VeskAccountConnection *account = logInBob();
    QVERIFY(account);
    // A second resource of the same account hears the server's roster pushes.
    VeskXmppPeerClient observer;
    QVERIFY(observer.logInAndWait(m_server->port(), QStringLiteral("bob"), QStringLiteral("secret"),
                                  QStringLiteral("observer")));
    // Under the XMPP roster rules, the server pushes roster changes only to resources that have
    // fetched the roster, so this fetch makes the observer receive them.
    observer.send("<iq type='get' id='fetch'><query xmlns='jabber:iq:roster'/></iq>");
    QVERIFY(observer.waitFor({QStringLiteral("fetch")}));

    VeskRoster *roster = m_world->roster;
    // The name holds XML special characters and the subscription starts as "none"; adding the
    // contact to the local roster alone writes nothing.
    const VeskBuddyContact contact = roster->addContact(
        account, QStringLiteral("new@localhost"), QStringLiteral("x<y>&z"),
        m_world->plugin.createPresenceWithFlag(VeskPresence::Unavailable, QString()), QStringLiteral("Work"), QString(),
        m_world->plugin.getSubscriptionWithId(QStringLiteral("none")));
    QVERIFY(contact.isValid());
    // Adding the contact through the account is what writes the roster item to the server.
    account->addContact(contact);
    QVERIFY(observer.waitFor({QStringLiteral("new@localhost"), QStringLiteral("<group>Work</group>")}));
    // The name came back as it was given.
    QVERIFY2(!observer.stanzasWith({QStringLiteral("x&lt;y&gt;&amp;z")}).isEmpty(),
             qPrintable(observer.stanzas().join(QLatin1Char('\n'))));
    // A rename that keeps the group "Work" must produce its own push, separate from the group
    // change that follows.
    roster->updateContact(contact, QStringLiteral("Renamed"), QStringLiteral("Work"), QString(), {}, {});
    QVERIFY(observer.waitFor({QStringLiteral("name='Renamed'")}));
    roster->changeGroup(contact, QStringLiteral("Home"));
    QVERIFY(observer.waitFor({QStringLiteral("<group>Home</group>")}));
    roster->removeContact(contact);
    QVERIFY(observer.waitFor({QStringLiteral("subscription='remove'")}));

    const QStringList pushes = observer.stanzasWith({QStringLiteral("new@localhost")});
    // Exactly four pushes name the contact, one for each edit, in the order the edits were made:
    // add, rename, regroup, remove.
    QCOMPARE(pushes.size(), 4);
    QVERIFY(pushes.at(0).contains(QLatin1String("<group>Work</group>")));
    QVERIFY(pushes.at(1).contains(QLatin1String("name='Renamed'")));
    QVERIFY(pushes.at(2).contains(QLatin1String("<group>Home</group>")));
    QVERIFY(pushes.at(3).contains(QLatin1String("subscription='remove'")));
    // The removal, then the end of the contact's subscription.
    const QStringList sent = m_world->plugin.sent;
    // The pattern must match the whole node, so it is wrapped in ".*" on both sides.
    const int removal = sent.indexOf(QRegularExpression(QStringLiteral(".*subscription=\"remove\".*")));
    QVERIFY(removal >= 0);
    // The node written right after the removal must be the unsubscribed presence to that contact.
    QVERIFY(sent.value(removal + 1).contains(QLatin1String("type=\"unsubscribed\"")));
    QVERIFY(sent.value(removal + 1).contains(QLatin1String("to=\"new@localhost\"")));
}

void TestXmppRoster::rosterSyncDisabled()
{
    QVERIFY(startServer({QStringLiteral("c1")}));
    // With disable_roster_sync set, the plug-in still fetches the roster but must not apply it or
    // write to it.
    VeskAccountConnection *account = logInBob({{QStringLiteral("disable_roster_sync"), true}});
    QVERIFY(account);
    std::unique_ptr<VeskXmppPeerClient> one = client(QStringLiteral("c1"));
    QVERIFY(one);
    // The presence still goes out, and the discovery request with it.
    QVERIFY(one->waitFor({QStringLiteral("<presence"), bobFull}));
    QTRY_VERIFY(!sentWith(QStringLiteral("disco#info")).isEmpty());
    // The fetched roster is not applied.
    QVERIFY(m_world->roster->getBuddiesForAccount(account).isEmpty());
    // Nothing is written to the server roster.
    const VeskBuddyContact contact = m_world->roster->addContact(
        account, QStringLiteral("c1@localhost"), QStringLiteral("C"),
        m_world->plugin.createPresenceWithFlag(VeskPresence::Unavailable, QString()), QStringLiteral("G"), QString(),
        m_world->plugin.getSubscriptionWithId(QStringLiteral("both")));
    account->addContact(contact);
    m_world->roster->removeContact(contact);
    const QStringList rosterWrites = sentWith(QStringLiteral("jabber:iq:roster"));
    // The only roster node written is the initial fetch.
    QCOMPARE(rosterWrites.size(), 1);
    QVERIFY(rosterWrites.first().contains(QLatin1String("type=\"get\"")));
}

void TestXmppRoster::subscriptions()
{
    // Non-mutual, so each subscription starts from empty rosters on both sides.
    QVERIFY(startServer({QStringLiteral("s1"), QStringLiteral("s2"), QStringLiteral("s3")}, true, false));
    VeskAccountConnection *account = logInBob();
    QVERIFY(account);
    VeskRoster *roster = m_world->roster;

    // Asked once although the request comes five times.
    std::unique_ptr<VeskXmppPeerClient> one = client(QStringLiteral("s1"));
    QVERIFY(one);
    // The same request arrives five times in a row.
    for (int i = 0; i < 5; ++i)
        one->send("<presence to='bob@localhost' type='subscribe'/>");
    // The server delivers one client's stanzas in order, so once this marker reaches the plug-in,
    // all five requests before it have been handled.
    one->send("<message to='bob@localhost' id='after'><body>m</body></message>");
    QTRY_VERIFY(!authorizationBoxes().isEmpty());
    // The lambda is called inside the macro, so it is evaluated again on each retry.
    QTRY_VERIFY([&] {
        for (const VeskBusRecorder::Call &call :
             vesk_constRange(m_signals->calls(QStringLiteral("xml_protocol_on_node")))) {
            if (call.args.value(1).toXmlNode().getAttribute(QStringLiteral("id")) == QLatin1String("after"))
                return true;
        }
        return false;
    }());
    // Five identical requests must open a single question.
    QCOMPARE(authorizationBoxes().size(), 1);
    QMessageBox *box = authorizationBoxes().constFirst();
    // No button is the default, so neither answer is preselected.
    QVERIFY(box->defaultButton() == nullptr);
    // Authorize: the account answers and asks back; the contact grants it.
    press(box, QStringLiteral("Authorize"));
    // On failure, the message shows what the peer received and the last six nodes the plug-in
    // wrote.
    QVERIFY2(one->waitFor({QStringLiteral("type='subscribed'"), QStringLiteral("from='bob@localhost'")}),
             qPrintable(one->stanzas().join(QLatin1Char('\n')) + QStringLiteral("\n---\n")
                        + m_world->plugin.sent.mid(m_world->plugin.sent.size() - 6).join(QLatin1Char('\n'))));
    // After authorizing, the account asks for the contact's presence in return.
    QVERIFY(one->waitFor({QStringLiteral("type='subscribe'"), QStringLiteral("from='bob@localhost'")}));
    one->send("<presence to='bob@localhost' type='subscribed'/>");
    // Once the contact grants it, the local subscription becomes "both".
    QTRY_COMPARE(
        VeskBuddyContact(roster->getContactById(QStringLiteral("s1@localhost"), account)).getSubscription().getId(),
        QStringLiteral("both"));
    // s1's own roster on the server must also show "both".
    one->send("<iq type='get' id='check1'><query xmlns='jabber:iq:roster'/></iq>");
    QVERIFY(one->waitFor({QStringLiteral("check1"), QStringLiteral("subscription='both'")}));

    // Asking first: the contact's own request is then accepted without a question.
    const VeskBuddyContact second = roster->addContact(
        account, QStringLiteral("s2@localhost"), QStringLiteral("S2"),
        m_world->plugin.createPresenceWithFlag(VeskPresence::Unavailable, QString()), QStringLiteral("G"), QString(),
        m_world->plugin.getSubscriptionWithId(QStringLiteral("none")));
    // The account asks s2 first, so s2's later request is answered without a question.
    m_world->plugin.requestAuthorization(second);
    std::unique_ptr<VeskXmppPeerClient> two = client(QStringLiteral("s2"));
    QVERIFY(two);
    QVERIFY(two->waitFor({QStringLiteral("type='subscribe'"), QStringLiteral("from='bob@localhost'")}));
    two->send("<presence to='bob@localhost' type='subscribe'/>");
    QVERIFY(two->waitFor({QStringLiteral("type='subscribed'"), QStringLiteral("from='bob@localhost'")}));
    QCOMPARE(authorizationBoxes().size(), 0);

    // Deny: refused, and the roster is left as it was.
    std::unique_ptr<VeskXmppPeerClient> three = client(QStringLiteral("s3"));
    QVERIFY(three);
    three->send("<presence to='bob@localhost' type='subscribe'/>");
    QTRY_COMPARE(authorizationBoxes().size(), 1);
    press(authorizationBoxes().constFirst(), QStringLiteral("Deny"));
    QVERIFY(three->waitFor({QStringLiteral("type='unsubscribed'"), QStringLiteral("from='bob@localhost'")}));
    QVERIFY(!VeskBuddyContact(roster->getContactById(QStringLiteral("s3@localhost"), account)).isValid());
}

void TestXmppRoster::subscriptionAnsweredAfterTheAccountWentAway()
{
    // The account is disabled while its authorization question is still open.
    QVERIFY(startServer({QStringLiteral("s1")}, true, false));
    VeskAccountConnection *account = logInBob();
    QVERIFY(account);
    std::unique_ptr<VeskXmppPeerClient> one = client(QStringLiteral("s1"));
    QVERIFY(one);
    one->send("<presence to='bob@localhost' type='subscribe'/>");
    QTRY_COMPARE(authorizationBoxes().size(), 1);
    VeskAccountManager::getInstance()->disableAccount(bob, m_world->plugin.name());
    // Counts written nodes after disabling, so anything an answer would write shows up as a
    // difference.
    const int written = m_world->plugin.sent.size();
    // Disabling may already have closed the box, so it is pressed only if it is still open.
    if (!authorizationBoxes().isEmpty())
        press(authorizationBoxes().constFirst(), QStringLiteral("Authorize"));
    QCOMPARE(m_world->plugin.sent.size(), written);
    // The plug-in must keep no per-account state once the account is gone.
    QVERIFY(!m_world->plugin.holdsState(account));
}

// Five contacts ask at once: three questions open, the others wait and open one by one as
// questions are answered; every request is answered once.
void TestXmppRoster::fiveRequestsOpenAtMost3Questions()
{
    const QStringList names {"q1", "q2", "q3", "q4", "q5"};
    QVERIFY(startServer(names, true, false));
    VeskAccountConnection *account = logInBob();
    QVERIFY(account);
    std::vector<std::unique_ptr<VeskXmppPeerClient>> peers;
    for (const QString &name : names) {
        peers.push_back(client(name));
        QVERIFY(peers.back());
    }
    // Each peer sends its request and then a marker; each marker reaching the plug-in shows that
    // peer's request was handled.
    for (auto &peer : peers) {
        peer->send("<presence to='bob@localhost' type='subscribe'/>");
        peer->send("<message to='bob@localhost' id='after'><body>m</body></message>");
    }
    // Counts marker messages; each comparison adds 0 or 1.
    const auto arrived = [&] {
        int markers = 0;
        for (const VeskBusRecorder::Call &call :
             vesk_constRange(m_signals->calls(QStringLiteral("xml_protocol_on_node"))))
            markers += call.args.value(1).toXmlNode().getAttribute(QStringLiteral("id")) == QLatin1String("after");
        return markers;
    };
    // All five requests are in before the open questions are counted.
    QTRY_COMPARE(arrived(), 5);
    QCOMPARE(authorizationBoxes().size(), 3);
    QStringList asked;
    // Denies the first open box and waits for it to be destroyed. One of the waiting requests may
    // then open, but there are never more than three open at once.
    while (!authorizationBoxes().isEmpty()) {
        QMessageBox *box = authorizationBoxes().constFirst();
        asked << box->text();
        // The QPointer turns null when the box is deleted, which the wait below relies on.
        QPointer<QMessageBox> guard(box);
        press(box, QStringLiteral("Deny"));
        QTRY_VERIFY(guard.isNull());
        QVERIFY(authorizationBoxes().size() <= 3);
    }
    // Five answered boxes in total, one per request.
    QCOMPARE(asked.size(), 5);
    for (auto &peer : peers)
        QVERIFY(peer->waitFor({QStringLiteral("type='unsubscribed'"), QStringLiteral("from='bob@localhost'")}));
    // The filter matches the contact's JID in the box text; each contact must be asked exactly
    // once.
    for (const QString &name : names)
        QCOMPARE(asked.filter(name + QStringLiteral("@localhost")).size(), 1);
}

void TestXmppRoster::blocking()
{
    QVERIFY(startServer({QStringLiteral("c1"), QStringLiteral("c2")}));
    VeskAccountConnection *account = logInBob();
    QVERIFY(account);
    std::unique_ptr<VeskXmppPeerClient> one = client(QStringLiteral("c1"));
    std::unique_ptr<VeskXmppPeerClient> two = client(QStringLiteral("c2"));
    QVERIFY(one && two);
    QVERIFY(one->waitFor({QStringLiteral("<presence"), bobFull}));

    // Searches the nodes the plug-in received for a message element with the given id.
    auto received = [&](const QString &id) {
        for (const VeskBusRecorder::Call &call :
             vesk_constRange(m_signals->calls(QStringLiteral("xml_protocol_on_node")))) {
            const VeskXmlNode node = call.args.value(1).toXmlNode();
            if (node.name() == QLatin1String("message") && node.getAttribute(QStringLiteral("id")) == id)
                return true;
        }
        return false;
    };
    // Builds a chat message to the account's "Vesk" resource carrying the given id.
    auto message = [](const QByteArray &id) -> QByteArray {
        return "<message to='bob@localhost/Vesk' type='chat' id='" + id + "'><body>hi</body></message>";
    };

    // The server has accepted the latest activation of the list: it applies from here on.
    auto activeListAccepted = [&] {
        const QString sent = sentWith(QStringLiteral("<active")).constLast();
        // Captures the first id attribute in the node.
        const QString id = QRegularExpression(QStringLiteral("id=\"([^\"]*)\"")).match(sent).captured(1);
        QString answer;
        // The lambda keeps the last matching node in answer; the failure message names the id
        // being waited for.
        QTRY_VERIFY2(
            [&] {
                for (const VeskBusRecorder::Call &call :
                     vesk_constRange(m_signals->calls(QStringLiteral("xml_protocol_on_node")))) {
                    const VeskXmlNode node = call.args.value(1).toXmlNode();
                    if (node.getAttribute(QStringLiteral("id")) == id)
                        answer = node.toString();
                }
                return !answer.isEmpty();
            }(),
            qPrintable(id));
        QVERIFY2(answer.contains(QLatin1String("type=\"result\"")), qPrintable(answer));
    };

    // The arguments are the contact id, true to block, and the account.
    QList<VeskArg> block {VeskArg(QStringLiteral("c1@localhost")), VeskArg(true), VeskArg(account)};
    m_world->plugin.setBlocked(block);
    // The written list must hold an item named after the blocked contact.
    QVERIFY(!sentWith(QStringLiteral("block_c1@localhost")).isEmpty());
    activeListAccepted();
    one->send(message("blocked1"));
    // Once the list is active, the server bounces c1's message with an error instead of delivering
    // it.
    QVERIFY(one->waitFor({QStringLiteral("blocked1"), QStringLiteral("type='error'")}));
    two->send(message("free1"));
    QTRY_VERIFY(received(QStringLiteral("free1")));
    QVERIFY(!received(QStringLiteral("blocked1")));

    // A new connection of the account knows nothing of that block; the blocker plug-in
    // reports it at the roster, and the list carries it again.
    Blocker blocker({QStringLiteral("c1@localhost")});
    VeskAccountManager::getInstance()->disableAccount(bob, m_world->plugin.name());
    QVERIFY(!m_world->plugin.holdsState(account));
    // What the old connection wrote on its way out never reached the server.
    const int activations = sentWith(QStringLiteral("<active")).size();
    VeskAccountManager::getInstance()->enableAccount(bob, m_world->plugin.name());
    // After re-enabling, the account is taken again as the first account listed.
    account = VeskAccountManager::getInstance()->getAccounts().value(0);
    QVERIFY(account);
    const int logins = m_signals->calls(QStringLiteral("account_logged_in")).size();
    account->setPresence(VeskPresence::Available, QString());
    QTRY_VERIFY_WITH_TIMEOUT(m_signals->calls(QStringLiteral("account_logged_in")).size() > logins, 20000);
    // The new connection writes a fresh activation, and the latest invisible list again names c1
    // from the blocker's report.
    QTRY_VERIFY(sentWith(QStringLiteral("<active")).size() > activations);
    QVERIFY(sentWith(QStringLiteral("<list name=\"invisible\"")).constLast().contains(QLatin1String("c1@localhost")));
    activeListAccepted();
    one->send(message("blocked2"));
    QVERIFY(one->waitFor({QStringLiteral("blocked2"), QStringLiteral("type='error'")}));

    // Cleared first, so the blocker no longer reports c1 when the unblock rebuilds the list.
    blocker.ids.clear();
    QList<VeskArg> unblock {VeskArg(QStringLiteral("c1@localhost")), VeskArg(false), VeskArg(account)};
    m_world->plugin.setBlocked(unblock);
    activeListAccepted();
    one->send(message("free2"));
    QTRY_VERIFY(received(QStringLiteral("free2")));
    // The messages bounced earlier must never reach the plug-in, even after the unblock.
    QVERIFY(!received(QStringLiteral("blocked1")));
    QVERIFY(!received(QStringLiteral("blocked2")));

    // A block while an invisible presence waits for its list: the presence still goes out
    // once the later list is accepted.
    account->setPresence(VeskPresence::Invisible, QString());
    QList<VeskArg> again {VeskArg(QStringLiteral("c2@localhost")), VeskArg(true), VeskArg(account)};
    m_world->plugin.setBlocked(again);
    activeListAccepted();
    // Once the later list is accepted, the bare available presence must still go out.
    QTRY_COMPARE(sentPresences().constLast(), QStringLiteral("<presence/>"));
}

void TestXmppRoster::invisibleWithoutPrivacyLists()
{
    // No privacy lists, so invisibility can only be shown as unavailable.
    QVERIFY(startServer({QStringLiteral("c1")}, false));
    VeskAccountConnection *account = logInBob();
    QVERIFY(account);
    std::unique_ptr<VeskXmppPeerClient> one = client(QStringLiteral("c1"));
    QVERIFY(one);
    QVERIFY(one->waitFor({QStringLiteral("<presence"), bobFull}));
    account->setPresence(VeskPresence::Invisible, QString());
    QTRY_VERIFY(isUnavailable(lastPresenceFromBob(*one)));
    // Exactly one notification, of kind "error_notify", and its fourth argument is the plug-in's
    // icon.
    QTRY_COMPARE(m_core->calls(QStringLiteral("post_notification")).size(), 1);
    QCOMPARE(m_core->calls(QStringLiteral("post_notification")).first().args.value(0).toString(),
             QStringLiteral("error_notify"));
    // The pop-up shows whose error it is.
    QCOMPARE(m_core->calls(QStringLiteral("post_notification")).first().args.value(3).toString(),
             m_world->plugin.icon(1));
    // The icon must load as a real image.
    QVERIFY(!QImage(m_world->plugin.icon(1)).isNull());
    // Nothing more went out: the contact keeps seeing the account offline.
    one->send("<iq type='get' id='mark2'><ping xmlns='urn:xmpp:ping'/></iq>");
    QVERIFY(one->waitFor({QStringLiteral("mark2")}));
    QVERIFY(isUnavailable(lastPresenceFromBob(*one)));
    // The last presence written is still the unavailable one; no available presence followed.
    QCOMPARE(sentPresences().constLast().trimmed(), QStringLiteral("<presence type=\"unavailable\"/>"));
}

void TestXmppRoster::lastActivity()
{
    QVERIFY(startServer({QStringLiteral("c1"), QStringLiteral("c2"), QStringLiteral("c3")}));
    {
        // c1 logs in and out before the account connects, so the server holds c1's last-activity
        // record.
        std::unique_ptr<VeskXmppPeerClient> gone = client(QStringLiteral("c1"));
        QVERIFY(gone);
        gone->close();
    }
    VeskAccountConnection *account = logInBob();
    QVERIFY(account);
    // Asks for the bare JID, which the server answers with the seconds since c1 logged out.
    m_world->plugin.getLastActivity(account, QStringLiteral("c1@localhost"));
    QTRY_COMPARE(m_signals->calls(QStringLiteral("last_activity_received")).size(), 1);
    const VeskBusRecorder::Call offline = m_signals->calls(QStringLiteral("last_activity_received")).first();
    QCOMPARE(offline.args.value(1).toString(), QStringLiteral("c1@localhost"));
    // Accepts 0 up to 599 seconds.
    QVERIFY(offline.args.value(2).toInt() >= 0);
    QVERIFY(offline.args.value(2).toInt() < 600);

    // A client that answers itself: a forged answer from another JID and one with an unknown
    // id raise nothing; the right one does.
    std::unique_ptr<VeskXmppPeerClient> two = client(QStringLiteral("c2"), true);
    std::unique_ptr<VeskXmppPeerClient> three = client(QStringLiteral("c3"), true);
    QVERIFY(two && three);
    // Asks for c2's full JID, so the server routes the query to the client c2 itself to answer.
    m_world->plugin.getLastActivity(account, two->jid());
    QVERIFY(two->waitFor({QStringLiteral("jabber:iq:last")}));
    const QString request = two->stanzasWith({QStringLiteral("jabber:iq:last")}).last();
    // The query's id, read from the single-quoted attribute.
    const QByteArray id = QRegularExpression(QStringLiteral("id='([^']*)'")).match(request).captured(1).toLatin1();
    QVERIFY(!id.isEmpty());
    // c3 answers with the right id but from the wrong JID, and must be ignored.
    three->send("<iq type='result' to='bob@localhost/Vesk' id='" + id
                + "'><query xmlns='jabber:iq:last' seconds='99'/></iq>");
    // An answer from the right JID with an id never sent must also be ignored.
    two->send("<iq type='result' to='bob@localhost/Vesk' id='unknown7'><query xmlns='jabber:iq:last' "
              "seconds='98'/></iq>");
    two->send("<iq type='result' to='bob@localhost/Vesk' id='" + id
              + "'><query xmlns='jabber:iq:last' seconds='7'/></iq>");
    // Only the genuine answer adds a signal, carrying c2's JID and 7 seconds.
    QTRY_COMPARE(m_signals->calls(QStringLiteral("last_activity_received")).size(), 2);
    const VeskBusRecorder::Call answered = m_signals->calls(QStringLiteral("last_activity_received")).last();
    QCOMPARE(answered.args.value(1).toString(), two->jid());
    QCOMPARE(answered.args.value(2).toInt(), 7);
}

void TestXmppRoster::messages()
{
    QVERIFY(startServer({QStringLiteral("c1")}));
    // Adds message and typing signals to those recorded since init.
    m_signals->listen({QStringLiteral("message_received"), QStringLiteral("message_sent"),
                       QStringLiteral("typing_notify"), QStringLiteral("alert_received")});
    // Sent while the account was away: the server keeps it and stamps it.
    std::unique_ptr<VeskXmppPeerClient> one = client(QStringLiteral("c1"));
    QVERIFY(one);
    // Takes the time one second early, since the stamp has only whole seconds.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    // Sent before the account logs in, so the server's offline storage keeps it and adds a delay
    // stamp.
    one->send("<message to='bob@localhost' type='chat'><body>offline</body></message>");
    VeskAccountConnection *account = logInBob();
    QVERIFY(account);
    QTRY_VERIFY(!m_signals->calls(QStringLiteral("message_received")).isEmpty());
    const QList<VeskArg> offline = m_signals->calls(QStringLiteral("message_received")).value(0).args;
    QCOMPARE(offline.value(2).toString(), QStringLiteral("offline"));
    // The stamp is 14 digits long: 2 for the day, 2 for the month, 4 for the year, then 2 each for
    // hour, minute and second.
    QVERIFY2(offline.value(3).toString().size() == 14, qPrintable(offline.value(3).toString()));
    QDateTime stampUtc = QDateTime::fromString(offline.value(3).toString(), QStringLiteral("ddMMyyyyHHmmss"));
    // The stamp is read as UTC, then must fall between the moment taken before sending and now.
    stampUtc.setTimeSpec(Qt::UTC);
    QVERIFY2(stampUtc >= before.addSecs(-1) && stampUtc <= QDateTime::currentDateTimeUtc(),
             qPrintable(offline.value(3).toString()));

    // Both ways, with and without a resource.
    const QString text = QStringLiteral("Zażółć gęślą jaźń <&>");
    // Sent with resource "peer" and no subject; the next message has no resource but does have a
    // subject.
    m_world->plugin.sendMessage(account, QStringLiteral("c1@localhost"), text, QStringLiteral("peer"), QString());
    QVERIFY(one->waitFor({QStringLiteral("<body>Zażółć gęślą jaźń &lt;&amp;"), QStringLiteral("type='chat'")}));
    m_world->plugin.sendMessage(account, QStringLiteral("c1@localhost"), QStringLiteral("second"), QString(),
                                QStringLiteral("Subject <1>"));
    QVERIFY(one->waitFor({QStringLiteral("<subject>Subject &lt;1&gt;</subject>"), QStringLiteral("second")}));
    // Each send reports message_sent, with the resource as its fourth argument, empty when none
    // was given.
    const QList<VeskBusRecorder::Call> sent = m_signals->calls(QStringLiteral("message_sent"));
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.at(0).args.value(1).toString(), QStringLiteral("c1@localhost"));
    QCOMPARE(sent.at(0).args.value(2).toString(), text);
    QCOMPARE(sent.at(0).args.value(3).toString(), QStringLiteral("peer"));
    QCOMPARE(sent.at(1).args.value(3).toString(), QString());

    // Chat states go only to a contact known to be online.
    const VeskBuddy contact = m_world->roster->getContactById(QStringLiteral("c1@localhost"), account);
    // Chat states go only to a contact known to be online, so the test waits for that first.
    QTRY_COMPARE(VeskBuddyContact(contact).getPresence().getFlag(), VeskPresence::Available);
    m_world->plugin.sendTypingNotify(account, QStringLiteral("c1@localhost"), VeskProtocol::TypingStarted,
                                     QStringLiteral("peer"));
    QVERIFY(one->waitFor({QStringLiteral("<composing")}));
    // An alert goes out as an attention element.
    m_world->plugin.sendAlert(account, QStringLiteral("c1@localhost"), QStringLiteral("peer"));
    QVERIFY(one->waitFor({QStringLiteral("urn:xmpp:attention:0")}));

    // Incoming chat with a subject and an escaped body. Its arguments are the account, the
    // sender's bare JID, the unescaped body, an empty stamp for a live message, the resource and
    // the subject.
    one->send("<message to='bob@localhost/Vesk' type='chat'><subject>Temat</subject>"
              "<body>Zażółć &lt;&amp;&gt;</body></message>");
    QTRY_COMPARE(m_signals->calls(QStringLiteral("message_received")).size(), 2);
    const QList<VeskArg> got = m_signals->calls(QStringLiteral("message_received")).value(1).args;
    QVERIFY(got.value(0).toAccount() == account);
    QCOMPARE(got.value(1).toString(), QStringLiteral("c1@localhost"));
    QCOMPARE(got.value(2).toString(), QStringLiteral("Zażółć <&>"));
    QCOMPARE(got.value(3).toString(), QString());
    QCOMPARE(got.value(4).toString(), QStringLiteral("peer"));
    QCOMPARE(got.value(5).toString(), QStringLiteral("Temat"));
    // Without a type: a normal message.
    one->send("<message to='bob@localhost'><body>plain</body></message>");
    QTRY_COMPARE(m_signals->calls(QStringLiteral("message_received")).size(), 3);
    QCOMPARE(m_signals->calls(QStringLiteral("message_received")).value(2).args.value(2).toString(),
             QStringLiteral("plain"));

    // Counts typing signals already recorded, so only the new ones are read.
    const int typing = m_signals->calls(QStringLiteral("typing_notify")).size();
    // Composing maps to TypingStarted and paused to TypingStopped; the attention element becomes
    // an alert.
    one->send("<message to='bob@localhost/Vesk' type='chat'>"
              "<composing xmlns='http://jabber.org/protocol/chatstates'/></message>");
    one->send("<message to='bob@localhost/Vesk' type='chat'>"
              "<paused xmlns='http://jabber.org/protocol/chatstates'/></message>");
    one->send("<message to='bob@localhost/Vesk' type='chat'><attention xmlns='urn:xmpp:attention:0'/></message>");
    // All three come from the same sender in order, so the alert's arrival means both state
    // messages were handled.
    QTRY_COMPARE(m_signals->calls(QStringLiteral("alert_received")).size(), 1);
    const QList<VeskBusRecorder::Call> states = m_signals->calls(QStringLiteral("typing_notify")).mid(typing);
    QCOMPARE(states.size(), 2);
    QCOMPARE(states.at(0).args.value(2).toInt(), int(VeskProtocol::TypingStarted));
    QCOMPARE(states.at(1).args.value(2).toInt(), int(VeskProtocol::TypingStopped));
    QCOMPARE(m_signals->calls(QStringLiteral("alert_received")).value(0).args.value(2).toString(),
             QStringLiteral("peer"));

    // Logged out: nothing leaves and nothing is reported sent.
    account->setPresence(VeskPresence::Unavailable, QString());
    QTRY_VERIFY(!account->isLoggedIn());
    const int written = m_world->plugin.sent.size();
    // A send while logged out writes nothing and reports nothing.
    m_world->plugin.sendMessage(account, QStringLiteral("c1@localhost"), QStringLiteral("lost"), QString(), QString());
    QCOMPARE(m_world->plugin.sent.size(), written);
    QCOMPARE(m_signals->calls(QStringLiteral("message_sent")).size(), 2);
}

void TestXmppRoster::hideAndShowAgain()
{
    QVERIFY(startServer({QStringLiteral("c1")}));
    VeskAccountConnection *account = logInBob();
    QVERIFY(account);
    QTRY_VERIFY(VeskBuddyContact(m_world->roster->getContactById(QStringLiteral("c1@localhost"), account)).isValid());
    const VeskBuddyContact contact(m_world->roster->getContactById(QStringLiteral("c1@localhost"), account));
    // The arguments are the contact and true to hide or false to show.
    VeskPluginAction hide = service(QStringLiteral("hide"));
    QVERIFY(hide.isValid());
    const int presences = sentPresences().size();
    QList<VeskArg> on {VeskArg(VeskBuddy(contact)), VeskArg(true)};
    hide(on);
    // Hiding sets both attributes, and the last invisible list written names c1.
    QCOMPARE(contact.getAttrib(QStringLiteral("hide_status")).toBool(), true);
    QCOMPARE(contact.getAttrib(QStringLiteral("italic")).toBool(), true);
    QVERIFY(sentWith(QStringLiteral("<list name=\"invisible\"")).constLast().contains(QLatin1String("c1@localhost")));
    QList<VeskArg> off {VeskArg(VeskBuddy(contact)), VeskArg(false)};
    hide(off);
    QCOMPARE(contact.getAttrib(QStringLiteral("hide_status")).toBool(), false);
    QCOMPARE(contact.getAttrib(QStringLiteral("italic")).toBool(), false);
    QVERIFY(!sentWith(QStringLiteral("<list name=\"invisible\"")).constLast().contains(QLatin1String("c1@localhost")));
    // Each change writes one presence: two in total.
    QCOMPARE(sentPresences().size(), presences + 2);
    // A server that keeps the lists is not reported as refusing them.
    QVERIFY(service(QStringLiteral("hide_refused")).isValid());
    QVERIFY(!hideRefused(account));
    QVERIFY(m_core->calls(QStringLiteral("post_notification")).isEmpty());
}

// A chat state stored for an offline contact would show as typing at its next login.
void TestXmppRoster::chatStatesOnlyToThoseOnline()
{
    VeskProtocol::TypingNotify typing = VeskProtocol::TypingStarted;
    VeskProtocol::TypingNotify stopped = VeskProtocol::TypingStopped;
    // Only offline storage, so a chat state sent to an offline contact could be kept by the
    // server.
    VeskProsody::Options options;
    options.modules << QStringLiteral("offline");
    m_server = std::make_unique<VeskProsody>(options);
    for (const char *name : {"c1", "c2"})
        QVERIFY(m_server->addUser(QLatin1String(name), QStringLiteral("pw")));
    QVERIFY(m_server->addUser(QStringLiteral("bob"), QStringLiteral("secret")));
    QVERIFY(m_server->addRosterItem(QStringLiteral("bob"), QStringLiteral("c1@localhost"), QStringLiteral("both")));
    QVERIFY(m_server->addRosterItem(QStringLiteral("c1"), bob, QStringLiteral("both")));
    // No subscription: the account never learns whether c2 is online.
    QVERIFY(m_server->addRosterItem(QStringLiteral("bob"), QStringLiteral("c2@localhost"), QStringLiteral("none")));
    QVERIFY(m_server->start());
    VeskAccountConnection *account = logInBob();
    QVERIFY(account);
    std::unique_ptr<VeskXmppPeerClient> one = client(QStringLiteral("c1"));
    std::unique_ptr<VeskXmppPeerClient> two = client(QStringLiteral("c2"));
    QVERIFY(one && two);
    VeskRoster *roster = m_world->roster;
    // Reads the flag of the contact's current presence in the account's roster.
    auto presenceOf = [&](const QString &id) {
        return VeskBuddyContact(roster->getContactById(id, account)).getPresence().getFlag();
    };
    QTRY_COMPARE(presenceOf(QStringLiteral("c1@localhost")), VeskPresence::Available);
    QVERIFY(VeskBuddyContact(roster->getContactById(QStringLiteral("c2@localhost"), account)).isValid());
    // Chat-state nodes written to the given JID; matching the start of the to attribute also
    // catches full JIDs.
    auto chatStatesTo = [&](const QString &id) {
        QStringList found;
        for (const QString &node : vesk_constRange(sentWith(QStringLiteral("chatstates")))) {
            if (node.contains(QStringLiteral("to=\"") + id))
                found << node;
        }
        return found;
    };

    // Online: the contact hears it.
    m_world->plugin.sendTypingNotify(account, QStringLiteral("c1@localhost"), typing, QString());
    QVERIFY(one->waitFor({QStringLiteral("<composing")}));

    // Presence unknown: silent until the contact shows it speaks chat states.
    m_world->plugin.sendTypingNotify(account, QStringLiteral("c2@localhost"), typing, QString());
    m_world->plugin.sendTypingNotify(account, QStringLiteral("c2@localhost"), stopped, QString());
    QVERIFY2(chatStatesTo(QStringLiteral("c2@localhost")).isEmpty(),
             qPrintable(chatStatesTo(QStringLiteral("c2@localhost")).join(QLatin1Char('\n'))));
    m_signals->listen({QStringLiteral("message_received")});
    // A message carrying an active state shows that c2 speaks chat states, after which composing
    // is sent to it.
    two->send("<message to='bob@localhost/Vesk' type='chat'><body>hi</body>"
              "<active xmlns='http://jabber.org/protocol/chatstates'/></message>");
    QTRY_COMPARE(m_signals->calls(QStringLiteral("message_received")).size(), 1);
    m_world->plugin.sendTypingNotify(account, QStringLiteral("c2@localhost"), typing, QString());
    QVERIFY(two->waitFor({QStringLiteral("<composing")}));

    // Offline: nothing for the server to keep beside the message.
    one->close();
    QTRY_COMPARE(presenceOf(QStringLiteral("c1@localhost")), VeskPresence::Unavailable);
    const int toOne = chatStatesTo(QStringLiteral("c1@localhost")).size();
    // A state, then a message, then a state: only the message may be written to c1.
    m_world->plugin.sendTypingNotify(account, QStringLiteral("c1@localhost"), typing, QString());
    m_world->plugin.sendMessage(account, QStringLiteral("c1@localhost"), QStringLiteral("later"), QString(), QString());
    m_world->plugin.sendTypingNotify(account, QStringLiteral("c1@localhost"), stopped, QString());
    QCOMPARE(chatStatesTo(QStringLiteral("c1@localhost")).size(), toOne);
    one = client(QStringLiteral("c1"));
    QVERIFY(one);
    // The stored message is delivered when c1 logs in again.
    QVERIFY(one->waitFor({QStringLiteral("<body>later</body>")}));
    // After the ping reply, nothing more stored can still be on its way, so no chat state was
    // kept.
    one->send("<iq type='get' id='mark3'><ping xmlns='urn:xmpp:ping'/></iq>");
    QVERIFY(one->waitFor({QStringLiteral("mark3")}));
    QVERIFY2(one->stanzasWith({QStringLiteral("chatstates")}).isEmpty(),
             qPrintable(one->stanzas().join(QLatin1Char('\n'))));
}

// Without privacy lists on the server nothing hides the status: the user is told once, in
// his language, and the plug-in answers that hiding is refused on the account.
void TestXmppRoster::hidingWithoutPrivacyLists_data()
{
    // In the true row, the hide is made at the moment the refusal arrives, before the plug-in
    // reads it; in the false row, after it.
    QTest::addColumn<bool>("beforeTheAnswer");
    QTest::newRow("hidden after the server refused the list") << false;
    QTest::newRow("hidden while the server's answer is on its way") << true;
}

void TestXmppRoster::hidingWithoutPrivacyLists()
{
    QFETCH(bool, beforeTheAnswer);
    // Loaded for the whole test, so the notification text comes out in Polish.
    const VeskPolishCatalogue polish;
    QVERIFY(polish.isLoaded());
    QVERIFY(startServer({QStringLiteral("c1"), QStringLiteral("c2")}, false));
    VeskPluginAction hide = service(QStringLiteral("hide"));
    // Calls the hide service with the account's contact and the on flag.
    auto hideFrom = [&](VeskAccountConnection *account, const QString &id, bool on) {
        QList<VeskArg> args {VeskArg(m_world->roster->getContactById(id, account)), VeskArg(on)};
        hide(args);
    };
    // Hides c1 when the refusal of the list written at login arrives, before the plug-in
    // reads it: the list of that hide is the one whose refusal tells.
    VeskBusRecorder early(QStringLiteral("early"));
    early.enterTable();
    auto leave = qScopeGuard([&] { early.leaveTable(); });
    QVERIFY(early.connectTo(m_world->plugin.getPluginId(), QStringLiteral("xml_protocol_on_node")));
    bool hiddenEarly = false;
    // Acts only in the true row, only once, and only on an error node whose id is in the last
    // activation written.
    early.reaction = [&](VeskBusRecorder *, const QString &, QList<VeskArg> &args) {
        const VeskXmlNode node = args.value(1).toXmlNode();
        const QStringList activations = sentWith(QStringLiteral("<active"));
        if (!beforeTheAnswer || hiddenEarly || node.getAttribute(QStringLiteral("type")) != QLatin1String("error")
            || activations.isEmpty() || !activations.constLast().contains(node.getAttribute(QStringLiteral("id"))))
            return;
        hiddenEarly = true;
        // At that moment the plug-in has not yet read the refusal.
        QVERIFY(!hideRefused(args.value(0).toAccount()));
        hideFrom(args.value(0).toAccount(), QStringLiteral("c1@localhost"), true);
    };
    VeskAccountConnection *account = logInBob();
    QVERIFY(account);
    // Either way, the refusal is eventually recorded for the account.
    QTRY_VERIFY(hideRefused(account));
    QCOMPARE(hiddenEarly, beforeTheAnswer);
    if (!beforeTheAnswer) {
        // In the false row, nothing has been posted before the first hide.
        QVERIFY(m_core->calls(QStringLiteral("post_notification")).isEmpty());
        hideFrom(account, QStringLiteral("c1@localhost"), true);
    }
    // Exactly one notification, naming the server and the account in Polish.
    QTRY_COMPARE(m_core->calls(QStringLiteral("post_notification")).size(), 1);
    const QList<VeskArg> told = m_core->calls(QStringLiteral("post_notification")).first().args;
    QCOMPARE(told.value(0).toString(), QStringLiteral("error_notify"));
    const QString text = told.value(2).toString();
    QVERIFY2(text.contains(QLatin1String("Serwer")) && text.contains(bob), qPrintable(text));

    // Once is enough: more hiding, and showing again, say nothing more.
    hideFrom(account, QStringLiteral("c2@localhost"), true);
    hideFrom(account, QStringLiteral("c1@localhost"), false);
    hideFrom(account, QStringLiteral("c1@localhost"), true);
    QVERIFY(hideRefused(account));
    QCOMPARE(m_core->calls(QStringLiteral("post_notification")).size(), 1);
}

VESK_TEST_MAIN(TestXmppRoster)
#include "tst_xmpproster.moc"
