/*
 * Tests how the VeskNet plug-in keeps the roster in step with a local veskd server. This covers
 * pairing roster answers with pending query ids, applying and removing roster items, and what
 * local adds, renames and removals write. It also covers the pxs storage service that keeps meta
 * groups, tags and extra details. World registers a second test protocol so meta contacts can span
 * protocols, and offers two barriers: settle injects a <n/> notice the plug-in counts in markers,
 * and flush writes a marker iq and waits for the server to receive it. Most tests add an account,
 * bring it online, act, flush or settle, then inspect the server's stanzas or the roster.
 */
#include "vesktest.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskbuddycontact.h"
#include "veskbuddygroup.h"
#include "veskbuddymeta.h"
#include "veskbusrecorder.h"
#include "veskconstrange.h"
#include "veskd.h"
#include "vesknetfixture.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskprotocolplugin.h"
#include "veskroster.h"
#include "vesksettingsmanager.h"
#include "vesktestprotocol.h"
#include "veskxmlnode.h"

#include <QFile>
#include <QRegularExpression>
#include <QUrl>

// The plug-in with its request writers in reach, counting the mail notices the tests use
// as markers in the stream.
class RosterPlugin : public VeskProtocolPlugin
{
public:
    using VeskProtocol::getSubscriptionWithId;
    using VeskProtocolPlugin::getIdForQuery;
    using VeskProtocolPlugin::lastStorageReply;
    // Incremented by notifyAboutNewMail below; settle() compares it before and after injecting a
    // notice.
    int markers = 0;

    // Issues a storage get for the three keys the plug-in stores, as a test-driven read besides
    // the one sent at login.
    void requestStorage(VeskAccountConnection *connection)
    {
        writeStorageRequest(connection, QStringLiteral("get"),
                            {QStringLiteral("MetaGroups"), QStringLiteral("Tags"), QStringLiteral("ExtraInfo")});
    }

protected:
    // Replaces new-mail handling so that a <n/> notice only counts, giving tests an in-stream
    // marker.
    void notifyAboutNewMail(const VeskXmlNode &, VeskAccountConnection *) override { ++markers; }
};

// A second protocol whose accounts' contacts may sit in meta contacts with ours.
class SecondProtocol : public VeskTestProtocol
{
public:
    SecondProtocol()
        : VeskTestProtocol(QStringLiteral("Second"))
    {
        addStandardTypes();
    }
    QString getProtocolUrl() override { return QStringLiteral("second"); }
};

class TestVeskNetRoster : public QObject
{
    Q_OBJECT

private slots:
    void queryPairing();
    void rosterAnswers();
    void disabledSync();
    void writesOfAddAndRemove();
    void grantingAddsBeforeSubscribed();
    void storageRoundTrip();
    void storageRepliesChecked();
    void loginWithManyMetasWritesNothingBack();
    void accountDisabledWhileApplying();

private:
    struct World;
};

// Per-test environment. second is registered with the plug-in manager in the constructor, and the
// destructor unregisters it only if the manager instance still exists.
struct TestVeskNetRoster::World
{
    RosterPlugin *plugin = new RosterPlugin;
    VeskNetFixture fixture {plugin};
    SecondProtocol second;

    World()
    {
        second.enterTable();
        // Registration lets the tests create accounts of the Second protocol through the account
        // manager.
        VeskPluginManager::getInstance()->d->protocolRegister(&second);
    }
    ~World()
    {
        if (VeskPluginManagerPrivate *manager = VeskPluginManagerPrivate::instance)
            manager->protocolUnregister(&second);
    }

    Veskd &server() { return fixture.server(); }
    VeskRoster *roster() { return fixture.roster(); }
    int connectionOf(VeskAccountConnection *account)
    {
        return server().connectionOf(plugin->toFullId(account->getUid()));
    }
    // Creates the account on the server and then locally. Every plug-in setting is deep-copied, so
    // setting disable_roster_sync does not touch the plug-in's own field list.
    VeskAccountConnection *add(const QString &uid, bool syncDisabled = false)
    {
        server().addAccount(plugin->toFullId(uid), QStringLiteral("secret"));
        QList<VeskField> settings;
        for (const VeskField &field : vesk_constRange(plugin->getAccountSettings())) {
            VeskField copy = field.deepCopy();
            if (copy.getId() == QLatin1String("disable_roster_sync"))
                copy.setChecked(syncDisabled);
            settings << copy;
        }
        return VeskAccountManager::getInstance()->createAccount(
            uid, uid, QStringLiteral("secret"), true, plugin,
            plugin->createPresenceWithFlag(VeskPresence::Available, QString()), settings);
    }
    // Second-protocol accounts get no password and no settings; they only own contacts used in
    // meta groups and tags.
    VeskAccountConnection *addSecond(const QString &uid)
    {
        return VeskAccountManager::getInstance()->createAccount(
            uid, uid, QString(), false, &second, second.createPresenceWithFlag(VeskPresence::Available, QString()), {});
    }
    // Logged in, the roster answered and the storage read answered.
    bool online(VeskAccountConnection *account)
    {
        fixture.connect(account);
        if (!QTest::qWaitFor([account] { return account->isLoggedIn(); }, 10000))
            return false;
        // Waits for the storage get, which the login sends after the roster, then settles so that
        // the reply to it has been applied too.
        return QTest::qWaitFor([&] { return !storageRequests(account).isEmpty(); }, 10000) && settle(account);
    }
    // Every stanza injected or answered before has been handled once a notice injected
    // after it is.
    bool settle(VeskAccountConnection *account)
    {
        const int before = plugin->markers;
        // The notice travels on the same connection as earlier injections, so the plug-in handles
        // it after them.
        server().inject(QByteArray("<n/>"), connectionOf(account));
        return QTest::qWaitFor([&] { return plugin->markers > before; }, 10000);
    }
    // Waits until veskd has every stanza the client wrote before.
    bool flush(VeskAccountConnection *account)
    {
        const int connection = connectionOf(account);
        // Counts the iq received before the marker; any growth afterwards is taken as the marker's
        // arrival, with everything written earlier already in.
        const int before = server().received(QStringLiteral("iq"), connection).size();
        VeskXmlNode marker(QStringLiteral("iq"));
        marker.setAttribute(QStringLiteral("type"), QStringLiteral("get"));
        marker.setAttribute(QStringLiteral("id"), QStringLiteral("MARK"));
        plugin->writeData(account, marker);
        return QTest::qWaitFor([&] { return server().received(QStringLiteral("iq"), connection).size() > before; },
                               10000);
    }
    // Storage requests are iq to pxs whose store element carries the op: get, set or del.
    QList<VeskdElement> storageRequests(VeskAccountConnection *account, const QString &op = QStringLiteral("get"))
    {
        QList<VeskdElement> requests;
        for (const VeskdElement &iq : vesk_constRange(server().received(QStringLiteral("iq"), connectionOf(account)))) {
            if (iq.attribute(QStringLiteral("to")) == QLatin1String("pxs")
                && iq.child(QStringLiteral("store")).attribute(QStringLiteral("op")) == op)
                requests << iq;
        }
        return requests;
    }
    // Keeps the roster sets the client wrote; the server records only what it received, so its own
    // pushes are not among them.
    QList<VeskdElement> rosterSets(VeskAccountConnection *account)
    {
        QList<VeskdElement> sets;
        for (const VeskdElement &iq : vesk_constRange(server().received(QStringLiteral("iq"), connectionOf(account)))) {
            if (iq.attribute(QStringLiteral("type")) == QLatin1String("set")
                && iq.child(QStringLiteral("query")).attribute(QStringLiteral("xmlns"))
                    == QLatin1String("jabber:iq:roster"))
                sets << iq;
        }
        return sets;
    }
    VeskBuddyContact local(VeskAccountConnection *account, const QString &id, const QString &group = QString(),
                           const QString &meta = QString())
    {
        VeskProtocol *protocol = account->getProtocol();
        // Adds a contact straight to the local roster, unavailable and with subscription both from
        // its own protocol; this alone writes no roster set.
        return roster()->addContact(account, id, id,
                                    protocol->createPresenceWithFlag(VeskPresence::Unavailable, QString()), group, meta,
                                    protocol == plugin ? plugin->getSubscriptionWithId(QStringLiteral("both"))
                                                       : second.getSubscriptionWithId(QStringLiteral("both")));
    }
    VeskBuddyContact find(VeskAccountConnection *account, const QString &id)
    {
        return roster()->getContactById(id, account);
    }
    // A roster answer to a pending roster query, crafted.
    void answer(VeskAccountConnection *account, const QString &id, const QByteArray &items,
                const QByteArray &type = "result")
    {
        // The id must match a pending roster query, and the type must be result, for the items to
        // be applied.
        server().inject("<iq type=\"" + type + "\" id=\"" + id.toLatin1() + "\"><query xmlns=\"jabber:iq:roster\">"
                            + items + "</query></iq>",
                        connectionOf(account));
    }
    QString rosterId(VeskAccountConnection *account)
    {
        // Takes a roster query id from the plug-in; tests use it both for hand-written requests
        // and as the id of a crafted answer.
        return plugin->getIdForQuery(QStringLiteral("jabber:iq:roster"), account, 6);
    }
};

namespace {

// Empty when the contact does not sit in a meta contact.
QString metaName(const VeskBuddyContact &contact)
{
    const VeskBuddy parent = contact.getParent();
    return parent.getType() == VeskBuddy::Meta ? parent.getDisplay() : QString();
}

QString groupName(const VeskBuddyContact &contact)
{
    const VeskBuddy parent = contact.getParent();
    // For a meta member the group is the meta contact's group; otherwise it is the contact's
    // parent itself.
    return parent.getType() == VeskBuddy::Meta ? VeskBuddyMeta(parent).getGroup().getDisplay() : parent.getDisplay();
}

// Returns the text of the extra-info field with this id, or an empty string if there is none.
QString fieldValue(const VeskBuddyContact &contact, const QString &id)
{
    for (const VeskField &field : vesk_constRange(contact.getExtraInfo())) {
        if (field.getId() == id)
            return field.getText();
    }
    return QString();
}

// A key document as every writer of the format stores it.
QByteArray storeReply(const QString &id, const QList<QPair<QString, QString>> &keys,
                      const QString &result = QStringLiteral("ok"), const QString &from = QStringLiteral("pxs"))
{
    // result and from let tests forge a refused reply or one from another sender; an empty id
    // leaves the attribute out.
    QByteArray xml = "<iq from=\"" + from.toLatin1() + "\"><store result=\"" + result.toLatin1() + "\"";
    if (!id.isEmpty())
        xml += " id=\"" + id.toLatin1() + "\"";
    xml += ">";
    // Each value is percent-encoded, as the server stores it, and marked with code 200.
    for (const auto &key : keys)
        xml +=
            "<key name=\"" + key.first.toLatin1() + "\" code=\"200\">" + QUrl::toPercentEncoding(key.second) + "</key>";
    return xml + "</store></iq>";
}

QString rosterFile(VeskAccountConnection *account)
{
    // The account's local roster file; rosterAnswers deletes it to see that a removal saves the
    // roster again.
    return VeskSettingsManager::getInstance()->getAccountsDir() + QStringLiteral("roster/") + account->getUid()
        + QStringLiteral(".vesknet.blist");
}

} // namespace

void TestVeskNetRoster::queryPairing()
{
    World world;
    VeskAccountConnection *alice = world.add(QStringLiteral("alice"));
    // The server holds bob for alice, so the login's roster answer is not empty.
    world.server().setRoster(QStringLiteral("alice@vesk.example"),
                             {{QStringLiteral("bob@vesk.example"), QStringLiteral("Bob")}});
    QVERIFY(world.online(alice));
    // Storage reads so far, including the login's own; each applied roster answer adds one more.
    const int reads = world.storageRequests(alice).size();

    // Two roster requests outstanding: each answer is applied and followed by its own read.
    for (int i = 0; i < 2; ++i) {
        // A roster get written by hand under a plug-in id, so the server's answer pairs with it.
        VeskXmlNode request(QStringLiteral("iq"));
        request.setAttribute(QStringLiteral("type"), QStringLiteral("get"));
        request.setAttribute(QStringLiteral("id"), world.rosterId(alice));
        // A handle: the write reaches the shared node.
        request.addChild(QStringLiteral("query"))  // clazy:exclude=writing-to-temporary
            .setAttribute(QStringLiteral("xmlns"), QStringLiteral("jabber:iq:roster"));
        world.plugin->writeData(alice, request);
    }
    // Two answers, so two more reads.
    QTRY_COMPARE(world.storageRequests(alice).size(), reads + 2);

    // A "set" under a pending id is no answer: the id stays pending for the real one.
    const QString pending = world.rosterId(alice);
    world.answer(alice, pending, "<item jid=\"set@vesk.example\"/>", "set");
    // settle makes sure the set was handled before checking that it added no contact.
    QVERIFY(world.settle(alice));
    QVERIFY(!world.find(alice, QStringLiteral("set@vesk.example")).isValid());
    // The real result under the same id is applied.
    world.answer(alice, pending, "<item jid=\"set@vesk.example\"/>");
    QTRY_VERIFY(world.find(alice, QStringLiteral("set@vesk.example")).isValid());

    // An answer without a query only clears its id.
    const QString bare = world.rosterId(alice);
    // A result with no query clears the id, so the answer with items under the same id that
    // follows is dropped.
    world.server().inject("<iq type=\"result\" id=\"" + bare.toLatin1() + "\"/>", world.connectionOf(alice));
    world.answer(alice, bare, "<item jid=\"late@vesk.example\"/>");
    QVERIFY(world.settle(alice));
    QVERIFY(!world.find(alice, QStringLiteral("late@vesk.example")).isValid());

    // After a reconnect an id of the old stream is refused.
    const QString old = world.rosterId(alice);
    // The spy is attached before the drop so the re-login cannot be missed.
    QSignalSpy loggedIn(&world.server(), &Veskd::loggedIn);
    world.server().drop(world.connectionOf(alice));
    QTRY_VERIFY(!alice->isLoggedIn());
    world.fixture.connect(alice);
    QVERIFY(loggedIn.wait());
    QTRY_VERIFY(alice->isLoggedIn());
    // old was issued on the dropped stream, and its answer on the new stream adds nothing.
    world.answer(alice, old, "<item jid=\"stale@vesk.example\"/>");
    QVERIFY(world.settle(alice));
    QVERIFY(!world.find(alice, QStringLiteral("stale@vesk.example")).isValid());
}

void TestVeskNetRoster::rosterAnswers()
{
    World world;
    VeskAccountConnection *alice = world.add(QStringLiteral("alice"));
    QVERIFY(world.online(alice));

    // Crafted items: a bare uid with a form-encoded name and two groups, an item without
    // subscription, one with an empty jid, and an element that is not an item.
    world.answer(alice, world.rosterId(alice),
                 "<item jid=\"Bob\" name=\"Bob+the+%3Cbuilder%3E\"><group>first</group><group>Second+one</group></item>"
                 "<item jid=\"carol@vesk.example\"/>"
                 "<item jid=\"\" name=\"nobody\"/>"
                 "<other jid=\"dave@vesk.example\"/>");
    QTRY_VERIFY(world.find(alice, QStringLiteral("carol@vesk.example")).isValid());
    const VeskBuddyContact bob = world.find(alice, QStringLiteral("bob@vesk.example"));
    QVERIFY(bob.isValid());
    // The bare Bob is completed to the full, lowercase id.
    QCOMPARE(bob.getId(), QStringLiteral("bob@vesk.example"));
    // The name is form-decoded: + becomes a space, %3C and %3E become angle brackets.
    QCOMPARE(bob.getDisplay(), QStringLiteral("Bob the <builder>"));
    // Of the two groups, the contact ends up in the last one.
    QCOMPARE(groupName(bob), QStringLiteral("Second one"));
    // Without a subscription attribute the contact gets none.
    QCOMPARE(world.find(alice, QStringLiteral("carol@vesk.example")).getSubscription().getId(), QStringLiteral("none"));
    // Only item elements are read, so dave is not added.
    QVERIFY(!world.find(alice, QStringLiteral("dave@vesk.example")).isValid());

    // "remove" takes the contact out without telling the server back, and saves the file,
    // also when the contact is unknown.
    QFile::remove(rosterFile(alice));
    // Baselines for presences and roster sets on this connection, so any write caused by the
    // removals would show.
    const int presences = world.server().received(QStringLiteral("presence"), world.connectionOf(alice)).size();
    const int sets = world.rosterSets(alice).size();
    world.answer(alice, world.rosterId(alice),
                 "<item jid=\"carol@vesk.example\" subscription=\"remove\"/>"
                 "<item jid=\"nobody@vesk.example\" subscription=\"remove\"/>");
    QTRY_VERIFY(!world.find(alice, QStringLiteral("carol@vesk.example")).isValid());
    QVERIFY(QFile::exists(rosterFile(alice)));
    // flush makes the comparisons below see anything the removals wrote.
    QVERIFY(world.flush(alice));
    QCOMPARE(world.server().received(QStringLiteral("presence"), world.connectionOf(alice)).size(), presences);
    QCOMPARE(world.rosterSets(alice).size(), sets);

    QFile::remove(rosterFile(alice));
    // Removing only an unknown contact still writes the file.
    world.answer(alice, world.rosterId(alice), "<item jid=\"nobody@vesk.example\" subscription=\"remove\"/>");
    QTRY_VERIFY(QFile::exists(rosterFile(alice)));
}

void TestVeskNetRoster::disabledSync()
{
    World world;
    // true turns on disable_roster_sync for this account.
    VeskAccountConnection *alice = world.add(QStringLiteral("alice"), true);
    world.server().setRoster(QStringLiteral("alice@vesk.example"),
                             {{QStringLiteral("bob@vesk.example"), QStringLiteral("Bob")}});
    world.fixture.connect(alice);
    QTRY_VERIFY(alice->isLoggedIn());
    // The request still goes out; its answer changes nothing and no read follows.
    // (the login's own iq comes first).
    QTRY_VERIFY(world.server().received(QStringLiteral("iq"), world.connectionOf(alice)).size() >= 2);
    // The second iq on the connection is the roster query.
    QCOMPARE(world.server()
                 .received(QStringLiteral("iq"), world.connectionOf(alice))
                 .at(1)
                 .child(QStringLiteral("query"))
                 .attribute(QStringLiteral("xmlns")),
             QStringLiteral("jabber:iq:roster"));
    // After flush the server has the query and has answered it; settle then makes sure that answer
    // was handled.
    QVERIFY(world.flush(alice));
    QVERIFY(world.settle(alice));
    QVERIFY(!world.find(alice, QStringLiteral("bob@vesk.example")).isValid());
    QVERIFY(world.flush(alice));
    // No storage read at all while sync is disabled.
    QVERIFY(world.storageRequests(alice).isEmpty());

    // The user's own changes stay local too.
    const VeskBuddyContact carol = world.local(alice, QStringLiteral("carol@vesk.example"), QStringLiteral("Friends"));
    // addContact and a local removal write no roster set.
    world.plugin->addContact(carol);
    world.roster()->removeContact(carol);
    QVERIFY(world.flush(alice));
    QVERIFY(world.rosterSets(alice).isEmpty());
}

void TestVeskNetRoster::writesOfAddAndRemove()
{
    World world;
    VeskAccountConnection *alice = world.add(QStringLiteral("alice"));
    QVERIFY(world.online(alice));

    // Never the account itself, in either form.
    world.plugin->addContact(world.local(alice, QStringLiteral("alice")));
    // The bare uid and the full id in another case are both recognised as the account itself, and
    // an invalid contact is skipped.
    world.plugin->addContact(world.local(alice, QStringLiteral("ALICE@vesk.example")));
    world.plugin->addContact(VeskBuddyContact());
    QVERIFY(world.flush(alice));
    QVERIFY(world.rosterSets(alice).isEmpty());

    // A group with markup characters checks the encoding.
    world.plugin->addContact(world.local(alice, QStringLiteral("bob@vesk.example"), QStringLiteral("My <friends>")));
    const VeskBuddyContact carol =
        world.local(alice, QStringLiteral("carol@vesk.example"), QStringLiteral("Work"), QStringLiteral("Carol"));
    world.plugin->addContact(carol);
    QVERIFY(world.flush(alice));
    const QList<VeskdElement> sets = world.rosterSets(alice);
    QCOMPARE(sets.size(), 2);
    const VeskdElement bob = sets.at(0).child(QStringLiteral("query")).child(QStringLiteral("item"));
    QCOMPARE(bob.attribute(QStringLiteral("jid")), QStringLiteral("bob@vesk.example"));
    // The group is form-encoded on the wire.
    QCOMPARE(bob.child(QStringLiteral("group")).text, QStringLiteral("My+%3Cfriends%3E"));
    // A meta member goes with the group of its meta contact.
    QCOMPARE(
        sets.at(1).child(QStringLiteral("query")).child(QStringLiteral("item")).child(QStringLiteral("group")).text,
        QStringLiteral("Work"));
    // The server decodes it back to the original text.
    QCOMPARE(world.server().rosterItem(QStringLiteral("alice@vesk.example"), QStringLiteral("bob@vesk.example")).group,
             QStringLiteral("My <friends>"));

    // A display name travels coded.
    world.roster()->renameBuddy(carol, QStringLiteral("Carol <C> Smith"));
    QVERIFY(world.flush(alice));
    const VeskdElement renamed =
        world.rosterSets(alice).constLast().child(QStringLiteral("query")).child(QStringLiteral("item"));
    // The rename writes a roster set whose name is form-encoded.
    QCOMPARE(renamed.attribute(QStringLiteral("name")), QStringLiteral("Carol+%3CC%3E+Smith"));

    // Removal: "unsubscribed" first, then the roster removal; a contact out of the roster
    // goes without a group.
    const int connection = world.connectionOf(alice);
    // A baseline over every stanza kind, since the removal writes a presence as well as an iq.
    const int before = world.server().stanzasReceived(connection).size();
    world.roster()->removeContact(carol);
    QVERIFY(world.flush(alice));
    const QList<VeskdElement> written = world.server().stanzasReceived(connection).mid(before);
    QVERIFY(written.size() >= 2);
    QCOMPARE(written.at(0).name, QStringLiteral("presence"));
    QCOMPARE(written.at(0).attribute(QStringLiteral("type")), QStringLiteral("unsubscribed"));
    QCOMPARE(written.at(0).attribute(QStringLiteral("to")), QStringLiteral("carol@vesk.example"));
    const VeskdElement removal = written.at(1).child(QStringLiteral("query")).child(QStringLiteral("item"));
    QCOMPARE(removal.attribute(QStringLiteral("subscription")), QStringLiteral("remove"));
    QCOMPARE(removal.attribute(QStringLiteral("jid")), QStringLiteral("carol@vesk.example"));

    // carol is out of the roster now, so adding her again writes a set with no group.
    world.plugin->addContact(carol);
    QVERIFY(world.flush(alice));
    const VeskdElement detached =
        world.rosterSets(alice).constLast().child(QStringLiteral("query")).child(QStringLiteral("item"));
    QCOMPARE(detached.attribute(QStringLiteral("jid")), QStringLiteral("carol@vesk.example"));
    QVERIFY(detached.child(QStringLiteral("group")).isNull());
}

void TestVeskNetRoster::grantingAddsBeforeSubscribed()
{
    World world;
    VeskAccountConnection *alice = world.add(QStringLiteral("alice"));
    QVERIFY(world.online(alice));
    const int connection = world.connectionOf(alice);
    const int before = world.server().stanzasReceived(connection).size();
    // Arguments: the grant flag, the requesting id, the account.
    QList<VeskArg> args {VeskArg(true), VeskArg(QStringLiteral("dave@vesk.example")), VeskArg(alice)};
    // Granting adds the contact locally and writes the roster set before the subscribed presence.
    world.plugin->authorizationReply(args);
    QVERIFY(world.flush(alice));
    QVERIFY(world.find(alice, QStringLiteral("dave@vesk.example")).isValid());
    const QList<VeskdElement> written = world.server().stanzasReceived(connection).mid(before);
    QVERIFY(written.size() >= 2);
    QCOMPARE(
        written.at(0).child(QStringLiteral("query")).child(QStringLiteral("item")).attribute(QStringLiteral("jid")),
        QStringLiteral("dave@vesk.example"));
    QCOMPARE(written.at(1).name, QStringLiteral("presence"));
    QCOMPARE(written.at(1).attribute(QStringLiteral("type")), QStringLiteral("subscribed"));
}

void TestVeskNetRoster::storageRoundTrip()
{
    World world;
    VeskAccountConnection *alice = world.add(QStringLiteral("alice"));
    // bob comes from the server roster in group Friends.
    world.server().setRoster(QStringLiteral("alice@vesk.example"),
                             {{QStringLiteral("bob@vesk.example"), QStringLiteral("Bob"), QStringLiteral("both"),
                               QString(), QStringLiteral("Friends")}});
    // An account of the Second protocol; its contact yan shares a meta contact with bob below.
    VeskAccountConnection *other = world.addSecond(QStringLiteral("zed@elsewhere"));
    QVERIFY(other);
    QVERIFY(world.online(alice));
    const VeskBuddyContact bob = world.find(alice, QStringLiteral("bob@vesk.example"));
    QVERIFY(bob.isValid());
    const VeskBuddyContact friendOfZed = world.local(other, QStringLiteral("yan"), QStringLiteral("Friends"));

    // Bob and yan in one meta contact whose name holds markup characters; tags; details.
    const QList<VeskField> none;
    // The meta name a<b tests markup escaping, and the tags include an empty one to check it
    // survives.
    world.roster()->updateContact(bob, bob.getDisplay(), QStringLiteral("Friends"), QStringLiteral("a<b"),
                                  bob.getExtraInfo(), {QStringLiteral("x"), QString(), QStringLiteral("y z")});
    world.roster()->updateContact(friendOfZed, friendOfZed.getDisplay(), QStringLiteral("Friends"),
                                  QStringLiteral("a<b"), none, {});
    // Fresh extra-info fields from the plug-in, with only city filled, using non-ASCII and markup
    // characters.
    QList<VeskField> details = world.plugin->getBuddyExtraInfo();
    for (VeskField &field : details) {
        if (field.getId() == QLatin1String("city"))
            field.setText(QStringLiteral("Łódź & <Warsaw>"));
    }
    world.roster()->updateContact(bob, details);
    QCOMPARE(metaName(bob), QStringLiteral("a<b"));
    QCOMPARE(fieldValue(bob, QStringLiteral("city")), QStringLiteral("Łódź & <Warsaw>"));

    // Exports all three kinds; flush and settle then wait for the writes and the server's replies.
    for (VeskProtocol::InfoType type :
         {VeskProtocol::MetaGroups, VeskProtocol::ContactTags, VeskProtocol::ContactsExtraInfo})
        world.plugin->exportAdditionalContactsInfo(type, alice);
    QVERIFY(world.flush(alice));
    QVERIFY(world.settle(alice));
    // Every stored value must be fully percent-encoded: only unreserved characters and %.
    const QRegularExpression unreserved(QStringLiteral("^[A-Za-z0-9._~%-]*$"));
    for (const QString &key : {QStringLiteral("MetaGroups"), QStringLiteral("Tags"), QStringLiteral("ExtraInfo")}) {
        const QString value = world.server().storedKey(QStringLiteral("alice@vesk.example"), key);
        QVERIFY2(!value.isEmpty(), qPrintable(key));
        QVERIFY2(unreserved.match(value).hasMatch(), qPrintable(value));
    }
    VeskXmlNode metas;
    // The decoded meta groups hold one MetaGroup with two items; the second is yan's, with
    // protocol SECOND and account zed@elsewhere.
    QVERIFY(metas.setContent(QByteArray::fromPercentEncoding(
        world.server().storedKey(QStringLiteral("alice@vesk.example"), QStringLiteral("MetaGroups")).toUtf8())));
    const VeskXmlNode items = metas.getChild(QStringLiteral("MetaGroup"));
    QCOMPARE(items.getChildNodes().size(), 2);
    QCOMPARE(items.getChildNodes().at(1).getAttribute(QStringLiteral("p")), QStringLiteral("SECOND"));
    QCOMPARE(items.getChildNodes().at(1).getAttribute(QStringLiteral("account")), QStringLiteral("zed@elsewhere"));

    // Cleared locally, everything comes back at the next login.
    world.roster()->updateContact(bob, bob.getDisplay(), QStringLiteral("Friends"), QString(),
                                  world.plugin->getBuddyExtraInfo(), {});
    // Both members leave the meta contact, and tags and details are cleared; the checks below
    // confirm the local state is empty.
    world.roster()->updateContact(friendOfZed, friendOfZed.getDisplay(), QStringLiteral("Friends"), QString(), none,
                                  {});
    world.roster()->updateContact(bob, world.plugin->getBuddyExtraInfo());
    QVERIFY(metaName(bob).isEmpty());
    QVERIFY(bob.getTags().isEmpty());
    QVERIFY(fieldValue(bob, QStringLiteral("city")).isEmpty());

    // Reconnecting triggers the login's storage read, which brings back the meta contact, the tags
    // including the empty one, and city.
    QSignalSpy loggedIn(&world.server(), &Veskd::loggedIn);
    world.server().drop(world.connectionOf(alice));
    QTRY_VERIFY(!alice->isLoggedIn());
    world.fixture.connect(alice);
    QVERIFY(loggedIn.wait());
    QTRY_COMPARE(metaName(bob), QStringLiteral("a<b"));
    QTRY_COMPARE(fieldValue(bob, QStringLiteral("city")), QStringLiteral("Łódź & <Warsaw>"));
    // The other protocol's contact rejoins the meta contact as well.
    QCOMPARE(metaName(friendOfZed), QStringLiteral("a<b"));
    QCOMPARE(bob.getTags(), QStringList({QStringLiteral("x"), QString(), QStringLiteral("y z")}));

    // Nothing left to store: metas are deleted, tags stored as an empty root.
    world.roster()->updateContact(bob, bob.getDisplay(), QStringLiteral("Friends"), QString(), bob.getExtraInfo(), {});
    // Both members leave the meta contact again, then metas and tags are exported.
    world.roster()->updateContact(friendOfZed, friendOfZed.getDisplay(), QStringLiteral("Friends"), QString(), none,
                                  {});
    world.plugin->exportAdditionalContactsInfo(VeskProtocol::MetaGroups, alice);
    world.plugin->exportAdditionalContactsInfo(VeskProtocol::ContactTags, alice);
    QVERIFY(world.flush(alice));
    // With no meta contact left, the MetaGroups key is deleted: exactly one del request.
    QCOMPARE(world.storageRequests(alice, QStringLiteral("del")).size(), 1);
    QCOMPARE(world.storageRequests(alice, QStringLiteral("del"))
                 .constFirst()
                 .child(QStringLiteral("store"))
                 .child(QStringLiteral("key"))
                 .attribute(QStringLiteral("name")),
             QStringLiteral("MetaGroups"));
    // Tags are stored instead, as an empty ContactTags root.
    const VeskdElement tags =
        world.storageRequests(alice, QStringLiteral("set")).constLast().child(QStringLiteral("store"));
    QCOMPARE(tags.child(QStringLiteral("key")).attribute(QStringLiteral("name")), QStringLiteral("Tags"));
    VeskXmlNode emptyTags;
    QVERIFY(emptyTags.setContent(QByteArray::fromPercentEncoding(tags.child(QStringLiteral("key")).text.toUtf8())));
    QCOMPARE(emptyTags.name(), QStringLiteral("ContactTags"));
    QVERIFY(!emptyTags.hasChildNodes());
}

void TestVeskNetRoster::storageRepliesChecked()
{
    World world;
    // The server leaves storage reads unanswered, so the test replies by hand.
    world.server().options().answerStorage = false;
    VeskAccountConnection *alice = world.add(QStringLiteral("alice"));
    world.server().setRoster(QStringLiteral("alice@vesk.example"),
                             {{QStringLiteral("bob@vesk.example"), QStringLiteral("Bob")}});
    world.fixture.connect(alice);
    QTRY_VERIFY(alice->isLoggedIn());
    // The login's read goes out once; its id is the one a genuine reply must carry.
    QTRY_COMPARE(world.storageRequests(alice).size(), 1);
    const QString pending =
        world.storageRequests(alice).constFirst().child(QStringLiteral("store")).attribute(QStringLiteral("id"));
    const VeskBuddyContact bob = world.find(alice, QStringLiteral("bob@vesk.example"));
    QVERIFY(bob.isValid());
    // A tags document giving bob the tag t, used in the replies below.
    const QString tags = QStringLiteral("<ContactTags><ContactTag id=\"bob@vesk.example\" proto=\"VeskNet\" "
                                        "account=\"alice\" tags=\"t\"/></ContactTags>");
    const int connection = world.connectionOf(alice);

    // Another sender, an id that is not pending, a refused result: nothing changes.
    world.server().inject(
        storeReply(pending, {{QStringLiteral("Tags"), tags}}, QStringLiteral("ok"), QStringLiteral("pxs.evil")),
        connection);
    // Besides the wrong sender above: an id that is not pending, then an error result for the
    // pending id.
    world.server().inject(storeReply(QStringLiteral("NOTOURS"), {{QStringLiteral("Tags"), tags}}), connection);
    world.server().inject(storeReply(pending, {{QStringLiteral("Tags"), tags}}, QStringLiteral("error")), connection);
    // The refusal used up the read: a good reply after it has no read to answer.
    world.server().inject(storeReply(QString(), {{QStringLiteral("Tags"), tags}}), connection);
    // All four are handled before checking that bob has no tags and that no reply was kept.
    QVERIFY(world.settle(alice));
    QVERIFY(bob.getTags().isEmpty());
    QVERIFY(world.plugin->lastStorageReply.isNull());

    // A broken key skips only itself; a reply without an id answers the oldest read.
    world.plugin->requestStorage(alice);
    // A new read is pending. The reply has no id and pairs a truncated MetaGroups value with a
    // good Tags value.
    world.server().inject(storeReply(QString(),
                                     {{QStringLiteral("MetaGroups"), QStringLiteral("<MetaGroups><Meta")},
                                      {QStringLiteral("Tags"), tags}}),
                          connection);
    // Tags are applied, the meta is not, and the reply is kept.
    QTRY_COMPARE(bob.getTags(), QStringList {QStringLiteral("t")});
    QVERIFY(metaName(bob).isEmpty());
    QVERIFY(!world.plugin->lastStorageReply.isNull());

    // An account enabled later gets the kept reply.
    VeskAccountConnection *dave = world.add(QStringLiteral("dave"));
    // dave gets erin in the local roster, saved to file, and is then disabled so he is not active
    // when the reply arrives.
    world.local(dave, QStringLiteral("erin@vesk.example"));
    world.roster()->saveRoster(dave);
    world.fixture.disable(dave);
    const QString daveTags = QStringLiteral("<ContactTags><ContactTag id=\"erin@vesk.example\" proto=\"VeskNet\" "
                                            "account=\"dave\" tags=\"late,comer\"/></ContactTags>");
    // A reply carrying dave's tags is applied while he is disabled; settle makes sure it was
    // handled.
    world.plugin->requestStorage(alice);
    world.server().inject(storeReply(QString(), {{QStringLiteral("Tags"), daveTags}}), connection);
    QVERIFY(world.settle(alice));
    // Enabling gives a new connection object, so it is fetched again; its contact then gets the
    // two tags, split at the comma.
    VeskAccountManager::getInstance()->enableAccount(QStringLiteral("dave"), QStringLiteral("VeskNet"));
    dave = VeskAccountManager::getInstance()->getAccount(QStringLiteral("dave"), QStringLiteral("VeskNet"));
    QVERIFY(dave);
    QTRY_COMPARE(world.find(dave, QStringLiteral("erin@vesk.example")).getTags(),
                 QStringList({QStringLiteral("late"), QStringLiteral("comer")}));
}

void TestVeskNetRoster::loginWithManyMetasWritesNothingBack()
{
    World world;
    VeskAccountConnection *alice = world.add(QStringLiteral("alice"));
    // 100 contacts, each in group G, with its own meta group m0..m99 and tag t0..t99, all stored
    // before login.
    QList<VeskdRosterItem> items;
    QString metas = QStringLiteral("<MetaGroups>");
    QString tags = QStringLiteral("<ContactTags>");
    for (int i = 0; i < 100; ++i) {
        const QString id = QStringLiteral("c%1@vesk.example").arg(i);
        items.append({id, QStringLiteral("C %1").arg(i), QStringLiteral("both"), QString(), QStringLiteral("G")});
        // account is empty in each meta item.
        metas += QStringLiteral("<MetaGroup expanded=\"0\" MainText=\"m%1\"><Item i=\"%2\" p=\"VESK\" account=\"\"/>"
                                "</MetaGroup>")
                     .arg(i)
                     .arg(id);
        tags +=
            QStringLiteral("<ContactTag id=\"%1\" proto=\"VeskNet\" account=\"alice\" tags=\"t%2\"/>").arg(id).arg(i);
    }
    // The roster and both keys are in place before the account connects.
    world.server().setRoster(QStringLiteral("alice@vesk.example"), items);
    world.server().setStoredKey(QStringLiteral("alice@vesk.example"), QStringLiteral("MetaGroups"),
                                QString::fromLatin1(QUrl::toPercentEncoding(metas + QStringLiteral("</MetaGroups>"))));
    world.server().setStoredKey(QStringLiteral("alice@vesk.example"), QStringLiteral("Tags"),
                                QString::fromLatin1(QUrl::toPercentEncoding(tags + QStringLiteral("</ContactTags>"))));
    QVERIFY(world.online(alice));
    const VeskBuddyContact last = world.find(alice, QStringLiteral("c99@vesk.example"));
    // c99 is the last entry, so once its meta name appears the whole document has been applied.
    QTRY_COMPARE(metaName(last), QStringLiteral("m99"));
    QCOMPARE(last.getTags(), QStringList {QStringLiteral("t99")});
    QCOMPARE(groupName(last), QStringLiteral("G"));
    // Applying the stored data must write no roster set back.
    QVERIFY(world.flush(alice));
    QVERIFY(world.rosterSets(alice).isEmpty());
}

// A receiver of the roster's signals disables an account while a storage reply is applied:
// the entries after it that name the account are skipped, nothing touches it (ASan).
void TestVeskNetRoster::accountDisabledWhileApplying()
{
    World world;
    VeskAccountConnection *alice = world.add(QStringLiteral("alice"));
    world.server().setRoster(
        QStringLiteral("alice@vesk.example"),
        {{QStringLiteral("bob@vesk.example"), QStringLiteral("Bob"), QStringLiteral("both"), QString(), QString()},
         {QStringLiteral("cid@vesk.example"), QStringLiteral("Cid"), QStringLiteral("both"), QString(), QString()}});
    QVERIFY(world.online(alice));
    const VeskBuddyContact bob = world.find(alice, QStringLiteral("bob@vesk.example"));
    const VeskBuddyContact cid = world.find(alice, QStringLiteral("cid@vesk.example"));
    QVERIFY(bob.isValid() && cid.isValid());
    // carol owns dan, and erin owns fay and gus: the entries the documents below name.
    world.local(world.addSecond(QStringLiteral("carol")), QStringLiteral("dan"));
    VeskAccountConnection *erin = world.addSecond(QStringLiteral("erin"));
    world.local(erin, QStringLiteral("fay"));
    world.local(erin, QStringLiteral("gus"));

    // Disables the account named next at the first roster signal after it is armed.
    QString victim;
    VeskBusRecorder receiver(QStringLiteral("disabler"));
    receiver.enterTable();
    // Runs on every connected signal; clearing victim first means one disable per arming.
    receiver.reaction = [&](VeskBusRecorder *, const QString &, QList<VeskArg> &) {
        if (victim.isEmpty())
            return;
        const QString uid = victim;
        victim.clear();
        // Disables by uid within the Second protocol.
        VeskAccountManager::getInstance()->disableAccount(uid, world.second.name());
    };
    // Any of these roster signals can trigger the disable; the QVERIFY fails if a connection
    // cannot be made.
    for (const char *signal : {"contact_changed", "meta_added", "meta_child_added", "group_child_added"})
        QVERIFY(receiver.connectTo(QStringLiteral("__VeskPluginRoster"), QLatin1String(signal)));
    const int connection = world.connectionOf(alice);

    // Meta groups: the list of enabled accounts is taken before the first group is applied.
    victim = QStringLiteral("carol");
    // The document puts bob in m1, and dan with cid in m2. carol is disabled at the first roster
    // signal once applying has begun.
    world.plugin->requestStorage(alice);
    world.server().inject(
        storeReply(QString(),
                   {{QStringLiteral("MetaGroups"),
                     QStringLiteral("<MetaGroups><MetaGroup expanded=\"0\" MainText=\"m1\"><Item "
                                    "i=\"bob@vesk.example\" p=\"VESK\" account=\"alice\"/></MetaGroup>"
                                    "<MetaGroup expanded=\"0\" MainText=\"m2\"><Item i=\"dan\" p=\"SECOND\" "
                                    "account=\"carol\"/><Item i=\"cid@vesk.example\" p=\"VESK\" "
                                    "account=\"alice\"/></MetaGroup></MetaGroups>")}}),
        connection);
    // cid still lands in m2 and bob in m1, even though carol was disabled along the way.
    QTRY_COMPARE(metaName(cid), QStringLiteral("m2"));
    QCOMPARE(metaName(bob), QStringLiteral("m1"));
    QVERIFY(victim.isEmpty());
    // The disable did happen: carol no longer exists as a Second account.
    QVERIFY(!VeskAccountManager::getInstance()->getAccount(QStringLiteral("carol"), world.second.name()));

    // Tags: one account's look-up serves its following entries only while it lives.
    victim = QStringLiteral("erin");
    world.plugin->requestStorage(alice);
    // fay and gus are erin's and bob is alice's. erin is disabled at the first signal, and bob's
    // tag must still be applied.
    world.server().inject(storeReply(QString(),
                                     {{QStringLiteral("Tags"),
                                       QStringLiteral("<ContactTags><ContactTag id=\"fay\" proto=\"Second\" "
                                                      "account=\"erin\" tags=\"f\"/><ContactTag id=\"gus\" "
                                                      "proto=\"Second\" account=\"erin\" tags=\"g\"/><ContactTag "
                                                      "id=\"bob@vesk.example\" proto=\"VeskNet\" account=\"alice\" "
                                                      "tags=\"b\"/></ContactTags>")}}),
                          connection);
    QTRY_COMPARE(bob.getTags(), QStringList {QStringLiteral("b")});
    QVERIFY(victim.isEmpty());
    QVERIFY(!VeskAccountManager::getInstance()->getAccount(QStringLiteral("erin"), world.second.name()));
    receiver.leaveTable();
}

// Generates main(), which runs every private slot as a test.
QTEST_MAIN(TestVeskNetRoster)
#include "tst_vesknetroster.moc"
