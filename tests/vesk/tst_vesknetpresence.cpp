/*
 * Tests the VeskNet protocol plug-in against a veskd server fixture: how stanzas are routed, the
 * login handshake, the contact presence table and subscription requests. Each test builds a World,
 * in which a RoutingPlugin logs which handler each top-level stanza reaches, the fixture connects
 * accounts to veskd, and bus recorders write the plug-in's signals into one shared log so their
 * relative order can be checked. Server-injected stanzas and client writes arrive asynchronously,
 * so tests call settle (waits until a trailing <n/> has been handled) or flush (waits until a
 * marker iq from the client reaches veskd) before asserting. Authorization requests appear as
 * message boxes, which are found by their title and answered by clicking a button by its label.
 */
#include "vesktest.h"

#include "veskaccountconnection.h"
#include "veskbuddycontact.h"
#include "veskbuddyresource.h"
#include "veskbuslisteners.h"
#include "veskconstrange.h"
#include "veskd.h"
#include "vesknetfixture.h"
#include "veskprotocolplugin.h"
#include "veskroster.h"
#include "vesktimescale.h"
#include "veskxmlnode.h"

#include <QAbstractButton>
#include <QMessageBox>

// A plug-in that records which handler each stanza reaches, and still handles it.
class RoutingPlugin : public VeskProtocolPlugin
{
public:
    using VeskProtocol::getSubscriptionWithId;
    using VeskProtocol::resourceTypeExists;
    using VeskProtocolPlugin::onNode;

    // One entry per handler reached, in arrival order; routing compares the whole list, and settle
    // counts only the "n" entries.
    QStringList calls;
    // Each getAvatar call as "id type digest"; presenceTable checks this instead of any real
    // avatar fetch.
    QStringList avatars;
    // Incremented together with calls, so it always equals calls.size().
    int handled = 0;

protected:
    // These overrides only record and never call the base, so each such stanza adds exactly one
    // entry and nothing further runs.
    void parseChatsNode(const VeskXmlNode &, VeskAccountConnection *) override { record("chats"); }
    void notifyReceived(const VeskXmlNode &, VeskAccountConnection *) override { record("notify"); }
    void parseMessageNode(const VeskXmlNode &, VeskAccountConnection *) override { record("message"); }
    void setAvatarToken(const VeskXmlNode &, VeskAccountConnection *) override { record("avatar"); }
    // The "n" entry is the notice that settle injects and waits for.
    void notifyAboutNewMail(const VeskXmlNode &, VeskAccountConnection *) override { record("n"); }
    void parseQuery(const VeskXmlNode &query, VeskAccountConnection *) override
    {
        // The xmlns is kept in the entry so tests can tell query kinds apart, for example "query
        // jabber:iq:roster" after the roster answer.
        record("query " + query.getAttribute(QStringLiteral("xmlns")));
    }
    void parseConfiguration(const VeskXmlNode &, VeskAccountConnection *) override { record("configuration"); }
    // Records and then defers to the base, so an iq's children can still reach parseQuery or
    // parseConfiguration and add their own entries. An iq with no query child adds only "iq", as
    // the iq rows of routing show.
    void parseIqNode(const VeskXmlNode &node, VeskAccountConnection *connection) override
    {
        record("iq");
        VeskProtocolPlugin::parseIqNode(node, connection);
    }
    void updatePresence(const VeskXmlNode &node, VeskAccountConnection *connection) override
    {
        // The base runs first, so once "presence" is logged the roster has already been updated.
        VeskProtocolPlugin::updatePresence(node, connection);
        record("presence");
    }
    // Overridden to record instead of fetching, so tests can see which digests pass the plug-in's
    // checks.
    void getAvatar(const VeskBuddyContact &contact, const QString &type, const QString &digest) override
    {
        avatars << contact.getId() + QLatin1Char(' ') + type + QLatin1Char(' ') + digest;
    }

private:
    // The only way entries are added, which keeps calls and handled in step.
    void record(const QString &call)
    {
        calls << call;
        ++handled;
    }
};

class TestVeskNetPresence : public QObject
{
    Q_OBJECT

private slots:
    // Supplies one stanza per row and the single route it must take; an empty route means no
    // handler.
    void routing_data();
    void routing();
    void loginAnswerOrder();
    void loginRefusal();
    void loginAnswerOfTypeSet();
    void noRetryAfterRefusal();
    void loginAnswerCountsOnce();
    void disconnectDropsTables();
    void presenceTable();
    void changePresence();
    void mutualSubscription();
    void refusalRemovesContact();
    void oneQuestionPerRequester();
    void answerAfterAccountDisabled();
    void askingOneselfWritesNothing();
    void foreignPushChangesNothing();

private:
    // Defined below; each test builds its own instance, so no state is carried between tests.
    struct World;
};

// One test's setting: the plug-in (recording its routes) against veskd, and recorders of
// the plug-in's bus signals sharing one log, so their order shows.
struct TestVeskNetPresence::World
{
    // Declaration order matters: plugin is initialized before fixture, which is constructed with
    // it.
    RoutingPlugin *plugin = new RoutingPlugin;
    VeskNetFixture fixture {plugin};
    // Every recorder created through listeners appends to this one log, so calls from different
    // signals keep their true order.
    VeskBusListeners listeners {QStringLiteral("VeskNet")};
    std::shared_ptr<VeskBusRecorder::Log> log = listeners.log;

    World()
    {
        // Each signal is logged under a short receiver name, and tests count and compare those
        // short names.
        const QList<QPair<QString, QString>> watched = {
            {QStringLiteral("account_logged_in"), QStringLiteral("logged_in")},
            {QStringLiteral("account_authorization_error"), QStringLiteral("auth_error")},
            {QStringLiteral("account_presence_changed"), QStringLiteral("presence_changed")},
            {QStringLiteral("xml_protocol_node_sent"), QStringLiteral("sent")}};
        for (const auto &w : watched)
            listeners.listen(w.first, w.second);
    }
    Veskd &server() { return fixture.server(); }
    // Maps an account to veskd's connection index through the full id the plug-in builds from the
    // uid.
    int connectionOf(VeskAccountConnection *account)
    {
        return server().connectionOf(fixture.plugin()->toFullId(account->getUid()));
    }
    // Every account uses the password "secret"; noRetryAfterRefusal relies on the server holding a
    // different one to force a refusal.
    VeskAccountConnection *add(const QString &uid, const QString &resource = QStringLiteral("Home"))
    {
        return fixture.addAccount(uid, QStringLiteral("secret"), resource);
    }
    // Returns false on a 10 s timeout rather than failing here, so callers wrap it in QVERIFY.
    bool online(VeskAccountConnection *account)
    {
        fixture.connect(account);
        return QTest::qWaitFor([account] { return account->isLoggedIn(); }, 10000);
    }
    // Counts log entries by short name; for example, after one successful login count("logged_in")
    // is 1.
    int count(const QString &receiver) const
    {
        int n = 0;
        for (const VeskBusRecorder::Call &call : qAsConst(*log))
            n += call.receiver == receiver;
        return n;
    }
    // Every stanza injected before has been handled once a notice injected after it is.
    bool settle(VeskAccountConnection *account)
    {
        // Taking the count first means earlier notices can't satisfy the wait; only the one
        // injected now can.
        const int before = plugin->calls.count(QStringLiteral("n"));
        server().inject(QByteArray("<n/>"), connectionOf(account));
        return QTest::qWaitFor([&] { return plugin->calls.count(QStringLiteral("n")) > before; }, 10000);
    }
    // Waits until veskd has the client's stanzas up to one the test sends now.
    bool flush(VeskAccountConnection *account)
    {
        const int connection = connectionOf(account);
        // The count is taken before writing, so only the new marker ends the wait.
        const int before = server().received(QStringLiteral("iq"), connection).size();
        VeskXmlNode marker(QStringLiteral("iq"));
        marker.setAttribute(QStringLiteral("type"), QStringLiteral("get"));
        marker.setAttribute(QStringLiteral("id"), QStringLiteral("MARK"));
        // The marker is a real iq that veskd records, so tests counting received iqs must include
        // it, as loginAnswerCountsOnce does.
        plugin->writeData(account, marker);
        return QTest::qWaitFor([&] { return server().received(QStringLiteral("iq"), connection).size() > before; },
                               10000);
    }
    QList<VeskdElement> presencesFrom(VeskAccountConnection *account)
    {
        return server().received(QStringLiteral("presence"), connectionOf(account));
    }
    VeskBuddyContact contact(VeskAccountConnection *account, const QString &id,
                             const QString &subscription = QStringLiteral("none"))
    {
        // The contact is added to the client roster under its id as both id and name, with
        // unavailable presence and the given subscription ("none" unless said).
        return fixture.roster()->addContact(account, id, id,
                                            plugin->createPresenceWithFlag(VeskPresence::Unavailable, QString()),
                                            QString(), QString(), plugin->getSubscriptionWithId(subscription));
    }
    VeskBuddyContact find(VeskAccountConnection *account, const QString &id)
    {
        return fixture.roster()->getContactById(id, account);
    }
};

namespace {

// Only visible boxes count, so a box that has been answered and closed drops out of the list.
QList<QMessageBox *> authorizationBoxes()
{
    QList<QMessageBox *> boxes;
    for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets())) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (box && box->isVisible() && box->windowTitle().contains(QLatin1String("Authorization request")))
            boxes << box;
    }
    return boxes;
}

// Clicks the first button whose text equals label; QFAIL returns only from this helper, after
// recording the failure.
void answer(QMessageBox *box, const QString &label)
{
    for (QAbstractButton *button : vesk_constRange(box->buttons())) {
        if (button->text() == label) {
            button->click();
            return;
        }
    }
    QFAIL("no such button");
}

} // namespace

void TestVeskNetPresence::routing_data()
{
    QTest::addColumn<QByteArray>("stanza");
    QTest::addColumn<QString>("route");
    // Rows show the rules: a <p> with a room sender, an <m> with f and no tp, tp="p", or a
    // resource starting with "~" go to chats; a user resource with tp="t", or no f at all, goes to
    // notify.
    QTest::newRow("p") << QByteArray("<p f=\"room@c/nick\"/>") << "chats";
    QTest::newRow("m with f, no tp") << QByteArray("<m f=\"room@c/nick\"/>") << "chats";
    QTest::newRow("m tp p") << QByteArray("<m f=\"x\" tp=\"p\"/>") << "chats";
    QTest::newRow("m tilde, tp t") << QByteArray("<m f=\"room@c/~nick\" tp=\"t\"/>") << "chats";
    QTest::newRow("m from a user, tp t") << QByteArray("<m f=\"bob@vesk.example/Home\" tp=\"t\"/>") << "notify";
    QTest::newRow("m without f") << QByteArray("<m tp=\"a\"/>") << "notify";
    // An iq with cn, x and n attributes, or sent from c or room@c whatever its type, is taken as
    // chat traffic.
    QTest::newRow("iq cn x n") << QByteArray("<iq cn=\"1\" x=\"2\" n=\"3\" type=\"result\" id=\"Q\"/>") << "chats";
    QTest::newRow("iq from c, result") << QByteArray("<iq from=\"c\" type=\"result\"/>") << "chats";
    QTest::newRow("iq from c, get") << QByteArray("<iq from=\"c\" type=\"get\"/>") << "chats";
    QTest::newRow("iq from c, no type") << QByteArray("<iq from=\"c\"/>") << "chats";
    QTest::newRow("iq from room@c, error") << QByteArray("<iq from=\"room@c\" type=\"error\"/>") << "chats";
    QTest::newRow("iq from room@c, set") << QByteArray("<iq from=\"room@c\" type=\"set\"/>") << "chats";
    // A sender of "cc" is not taken for the domain c, so this iq falls through to the general iq
    // handler.
    QTest::newRow("iq from cc") << QByteArray("<iq from=\"cc\" type=\"result\"/>") << "iq";
    QTest::newRow("iq") << QByteArray("<iq type=\"result\" id=\"X\"/>") << "iq";
    QTest::newRow("presence") << QByteArray("<presence from=\"nobody\"/>") << "presence";
    QTest::newRow("message") << QByteArray("<message from=\"bob\"/>") << "message";
    QTest::newRow("avatar") << QByteArray("<avatar><t>x</t></avatar>") << "avatar";
    QTest::newRow("n") << QByteArray("<n/>") << "n";
    // An unknown element reaches no handler, so calls must stay empty.
    QTest::newRow("unknown") << QByteArray("<zz/>") << "";
}

// Calls onNode directly, without any network; the account is added but never connected.
void TestVeskNetPresence::routing()
{
    QFETCH(QByteArray, stanza);
    QFETCH(QString, route);
    World world;
    VeskAccountConnection *account = world.add(QStringLiteral("alice"));
    VeskXmlNode node;
    QVERIFY(node.setContent(stanza));
    world.plugin->onNode(node, account);
    // Comparing the whole list makes any second handler fail the row, not just a wrong first one.
    QCOMPARE(world.plugin->calls, route.isEmpty() ? QStringList() : QStringList(route));
}

void TestVeskNetPresence::loginAnswerOrder()
{
    World world;
    VeskAccountConnection *alice = world.add(QStringLiteral("alice"));
    // Bob is online as well, so filtering the log by account is shown to keep only Alice's
    // entries.
    VeskAccountConnection *bob = world.add(QStringLiteral("bob"));
    QVERIFY(world.online(alice));
    QVERIFY(world.online(bob));
    // The flush marker ends up as the last "iq " entry, which has no to attribute.
    QVERIFY(world.flush(alice));

    // Alice's own writes and announcements from her login answer on, in order.
    QStringList order;
    bool afterLogin = false;
    for (const VeskBusRecorder::Call &call : qAsConst(*world.log)) {
        // The first argument of every watched signal is the account.
        if (call.args.value(0).toAccount() != alice)
            continue;
        if (call.receiver == QLatin1String("sent")) {
            const VeskXmlNode node = call.args.value(1).toXmlNode();
            // Anything Alice sends before the login iq is ignored; from it on, writes and signals
            // are collected.
            if (node.name() == QLatin1String("iq") && node.getAttribute(QStringLiteral("type")) == QLatin1String("set"))
                afterLogin = true; // the login itself
            else if (afterLogin)
                order << node.name() + QLatin1Char(' ') + node.getAttribute(QStringLiteral("to"));
        } else if (afterLogin) {
            order << call.receiver;
        }
    }
    // After the login come, in order: the roster request, the first presence, both signals, the
    // configuration request to tcfg, and the flush marker.
    QCOMPARE(order, QStringList({"iq ", "presence ", "presence_changed", "logged_in", "iq tcfg", "iq "}));
    // veskd's iq list for Alice is login (0), roster (1) and configuration (2), followed by the
    // marker.
    const QList<VeskdElement> requests = world.server().received(QStringLiteral("iq"), world.connectionOf(alice));
    QCOMPARE(requests.at(1).child(QStringLiteral("query")).attribute(QStringLiteral("xmlns")),
             QStringLiteral("jabber:iq:roster"));
    QCOMPARE(requests.at(2).child(QStringLiteral("query")).child(QStringLiteral("t")).name, QStringLiteral("t"));
    // The first presence after login is plain availability, with no type or status.
    QCOMPARE(world.presencesFrom(alice).value(0).toXml(), QByteArray("<presence><show>available</show></presence>"));
    QVERIFY(bob->isLoggedIn());
}

void TestVeskNetPresence::loginRefusal()
{
    World world;
    // veskd answers the login with an error iq.
    world.server().options().loginAnswer = Veskd::AnswerError;
    VeskAccountConnection *alice = world.add(QStringLiteral("alice"));
    world.fixture.connect(alice);
    QTRY_COMPARE(world.count(QStringLiteral("auth_error")), 1);
    QVERIFY(!alice->isLoggedIn());
    QCOMPARE(world.count(QStringLiteral("logged_in")), 0);
    // A second error answer on the stream is no second refusal.
    world.server().inject(VeskdElement::make(QStringLiteral("iq"),
                                             {{QStringLiteral("type"), QStringLiteral("error")},
                                              {QStringLiteral("id"), world.server().sessionId(0)}}),
                          0);
    // Alice is the only client, so she is on connection 0; once this notice is handled, the second
    // error iq before it has been handled too.
    world.server().inject(QByteArray("<n/>"), 0);
    QTRY_COMPARE(world.plugin->calls.count(QStringLiteral("n")), 1);
    QCOMPARE(world.count(QStringLiteral("auth_error")), 1);
}

void TestVeskNetPresence::noRetryAfterRefusal()
{
    // Scales the client's delays to a hundredth so reconnects happen quickly; Restore resets the
    // factor even when a check returns early.
    VeskTimeScale::setFactor(0.01);
    struct Restore
    {
        ~Restore() { VeskTimeScale::setFactor(1); }
    } restore;
    World world;
    // The control: a dropped account that was accepted comes back by itself.
    VeskAccountConnection *bob = world.add(QStringLiteral("bob"));
    QVERIFY(world.online(bob));
    // connectionAccepted is the signal that a client has come back after a drop.
    QSignalSpy accepted(&world.server(), &Veskd::connectionAccepted);
    world.server().drop(world.connectionOf(bob));
    QVERIFY(accepted.wait());
    QTRY_VERIFY(bob->isLoggedIn());

    VeskAccountConnection *alice = world.add(QStringLiteral("alice"));
    // The server holds a password for alice that differs from the "secret" the client sends, so
    // her login is refused.
    world.server().addAccount(QStringLiteral("alice"), QStringLiteral("not the same"));
    world.fixture.connect(alice);
    QTRY_COMPARE(world.count(QStringLiteral("auth_error")), 1);
    // Cleared so that Bob's earlier reconnect doesn't count.
    accepted.clear();
    // Alice's is the newest connection, so its index is the last one.
    world.server().drop(world.server().connectionCount() - 1);
    // Forty times the retry delay: a refused account does not try again by itself.
    QVERIFY(!accepted.wait(1600));
    QVERIFY(!alice->isLoggedIn());
}

void TestVeskNetPresence::loginAnswerOfTypeSet()
{
    World world;
    // A login answer of type set instead of result still completes the login.
    world.server().options().loginAnswer = Veskd::AnswerSet;
    VeskAccountConnection *alice = world.add(QStringLiteral("alice"));
    QVERIFY(world.online(alice));
    QCOMPARE(world.count(QStringLiteral("logged_in")), 1);
}

void TestVeskNetPresence::loginAnswerCountsOnce()
{
    World world;
    VeskAccountConnection *alice = world.add(QStringLiteral("alice"));
    QVERIFY(world.online(alice));
    const int connection = world.connectionOf(alice);
    const QString sid = world.server().sessionId(connection);
    // All three reuse the login's id; the checks below show none of them causes another login,
    // refusal, roster or configuration request, or presence.
    for (const char *type : {"result", "set", "error"})
        world.server().inject(
            VeskdElement::make(QStringLiteral("iq"),
                               {{QStringLiteral("type"), QLatin1String(type)}, {QStringLiteral("id"), sid}}),
            connection);
    // Settle makes sure the client has handled the injected answers, and flush makes sure anything
    // it wrote in response has reached veskd.
    QVERIFY(world.settle(alice));
    QVERIFY(world.flush(alice));
    QCOMPARE(world.count(QStringLiteral("logged_in")), 1);
    QCOMPARE(world.count(QStringLiteral("auth_error")), 0);
    QVERIFY(alice->isLoggedIn());
    // One roster request, one configuration request, one presence.
    QCOMPARE(world.server().received(QStringLiteral("iq"), connection).size(), 4); // login, roster, tcfg, marker
    QCOMPARE(world.presencesFrom(alice).size(), 1);
}

void TestVeskNetPresence::disconnectDropsTables()
{
    World world;
    // Gives the server a configuration entry, so the configuration answer reaches
    // parseConfiguration.
    world.server().addConfigurationLink(QStringLiteral("mini-mail"), QStringLiteral("msg"), QString(),
                                        QStringLiteral("http://127.0.0.1/"));
    VeskAccountConnection *alice = world.add(QStringLiteral("alice"));
    QVERIFY(world.online(alice));
    QTRY_COMPARE(world.plugin->calls.count(QStringLiteral("configuration")), 1);
    QTRY_COMPARE(world.plugin->calls.count(QStringLiteral("query jabber:iq:roster")), 1);

    const int first = world.connectionOf(alice);
    world.server().drop(first);
    QTRY_VERIFY(!alice->isLoggedIn());

    // Logs in again by hand, which gives a new connection; it must differ from the dropped one.
    world.plugin->loginAccount(alice);
    QTRY_VERIFY(alice->isLoggedIn());
    const int second = world.connectionOf(alice);
    QVERIFY(second != first);
    QTRY_COMPARE(world.plugin->calls.count(QStringLiteral("configuration")), 2);

    // The answer to a query of the old stream is not taken on the new one.
    const QString oldId = world.server().received(QStringLiteral("iq"), first).at(2).attribute(QStringLiteral("id"));
    world.server().inject(QByteArray("<iq type=\"result\" from=\"tcfg\" id=\"") + oldId.toLatin1() + "\"><query/></iq>",
                          second);
    QVERIFY(world.settle(alice));
    // Still 2: the old id's answer did not reach parseConfiguration on the new stream.
    QCOMPARE(world.plugin->calls.count(QStringLiteral("configuration")), 2);
}

void TestVeskNetPresence::presenceTable()
{
    World world;
    VeskAccountConnection *alice = world.add(QStringLiteral("alice"));
    QVERIFY(world.online(alice));
    // Bob starts with subscription both, so subscription words in presences can be seen to leave
    // it unchanged.
    VeskBuddyContact bob = world.contact(alice, QStringLiteral("bob@vesk.example"), QStringLiteral("both"));
    const int connection = world.connectionOf(alice);
    // Each injection is followed by settle, so every assertion sees the presence already handled.
    auto inject = [&](const QByteArray &stanza) {
        world.server().inject(stanza, connection);
        return world.settle(alice);
    };

    // A resource goes unavailable: its type is registered.
    QVERIFY(!world.plugin->resourceTypeExists(QStringLiteral("Desk")));
    QVERIFY(inject("<presence from=\"bob@vesk.example/Desk\"><show>chat</show></presence>"));
    QVERIFY(world.plugin->resourceTypeExists(QStringLiteral("Desk")));
    // After available on Desk, Bob's presence id is chat, taken from the show child.
    QCOMPARE(world.find(alice, QStringLiteral("bob")).getPresence().getId(), QStringLiteral("chat"));
    QVERIFY(inject("<presence from=\"bob@vesk.example/Desk\" type=\"unavailable\"/>"));
    QCOMPARE(world.find(alice, QStringLiteral("bob")).getPresence().getFlag(), VeskPresence::Unavailable);

    // The type beats the show child; the description is decoded.
    QVERIFY(inject("<presence from=\"bob@vesk.example\" type=\"away\"><show>dnd</show><status>two+words</status>"
                   "</presence>"));
    // Both type and show are present here; type="away" wins over <show>dnd</show>, and the status
    // "two+words" becomes "two words".
    QCOMPARE(world.find(alice, QStringLiteral("bob")).getPresence().getId(), QStringLiteral("away"));
    QCOMPARE(world.find(alice, QStringLiteral("bob")).getPresence().getDescription(), QStringLiteral("two words"));

    // Subscription words other than the two handled change nothing.
    QVERIFY(inject("<presence from=\"bob@vesk.example\" type=\"subscribed\"/>"));
    QVERIFY(inject("<presence from=\"bob@vesk.example\" type=\"unsubscribe\"/>"));
    // After subscribed and unsubscribe, Bob's presence and subscription are both left as they
    // were.
    QCOMPARE(world.find(alice, QStringLiteral("bob")).getPresence().getId(), QStringLiteral("away"));
    QCOMPARE(world.find(alice, QStringLiteral("bob")).getSubscription().getId(), QStringLiteral("both"));

    // Neither type nor show: the invalid presence.
    QVERIFY(inject("<presence from=\"bob@vesk.example\"/>"));
    // A presence with neither type nor show gives an empty presence id.
    QCOMPARE(world.find(alice, QStringLiteral("bob")).getPresence().getId(), QString());

    // A stranger changes nothing, avatar or not.
    QVERIFY(inject("<presence from=\"mallory@vesk.example\"><show>chat</show><avatar><a type=\"0\" md5=\""
                   + QByteArray(32, 'a') + "\"/></avatar></presence>"));
    // Mallory is not on the roster, so no contact is created and no avatar is requested.
    QVERIFY(!world.find(alice, QStringLiteral("mallory")).isValid());
    QVERIFY(world.plugin->avatars.isEmpty());

    // Avatar digests: 32 digits pass lower-cased; others leave the avatar alone.
    const QByteArray upper = "0123456789ABCDEF0123456789ABCDEF";
    QVERIFY(inject("<presence from=\"bob@vesk.example\"><avatar><a type=\"1\" md5=\"" + upper
                   + "\"/></avatar></presence>"));
    QCOMPARE(world.plugin->avatars, QStringList("bob@vesk.example 1 " + QString::fromLatin1(upper).toLower()));
    // An empty digest, a 31-character one and a digest with a prefix added are all skipped, so
    // avatars stays at one entry.
    for (const QByteArray &bad :
         vesk_constRange(QList<QByteArray>({QByteArray(), upper.left(31), "../../../etc/passwd" + upper})))
        QVERIFY(inject("<presence from=\"bob@vesk.example\"><avatar><a type=\"1\" md5=\"" + bad
                       + "\"/></avatar></presence>"));
    QCOMPARE(world.plugin->avatars.size(), 1);

    // No avatar child removes a server avatar.
    world.fixture.roster()->updateContactAvatar(bob, QStringLiteral("/tmp/none.png"));
    // Sets up a server avatar path first, so its removal below can be seen.
    QVERIFY(!world.find(alice, QStringLiteral("bob")).getServerAvatarPath().isEmpty());
    QVERIFY(inject("<presence from=\"bob@vesk.example\"><show>xa</show></presence>"));
    QVERIFY(world.find(alice, QStringLiteral("bob")).getServerAvatarPath().isEmpty());

    // Two slashes: the first part after the id is the resource.
    QVERIFY(inject("<presence from=\"bob@vesk.example/Work/extra\"><show>dnd</show></presence>"));
    QStringList resources;
    for (const VeskBuddyResource &r : vesk_constRange(world.find(alice, QStringLiteral("bob")).getResources()))
        resources << r.getName();
    QVERIFY(resources.contains(QStringLiteral("Work")));
    QVERIFY(!resources.contains(QStringLiteral("extra")));
}

void TestVeskNetPresence::changePresence()
{
    World world;
    VeskAccountConnection *alice = world.add(QStringLiteral("alice"));
    QVERIFY(world.online(alice));
    const int before = world.count(QStringLiteral("presence_changed"));
    // The count is checked at once, with no wait, so presence_changed is emitted during
    // changePresence itself.
    world.plugin->changePresence(
        alice, world.plugin->createPresenceWithId(QStringLiteral("away"), QStringLiteral("two words")));
    QCOMPARE(world.count(QStringLiteral("presence_changed")), before + 1);
    // Invisible is written as a type attribute, not a show child.
    world.plugin->changePresence(alice, world.plugin->createPresenceWithFlag(VeskPresence::Invisible, QString()));
    QVERIFY(world.flush(alice));
    const QList<VeskdElement> presences = world.presencesFrom(alice);
    // The away presence is the second-to-last, just before the invisible one.
    QCOMPARE(presences.at(presences.size() - 2).toXml(),
             QByteArray("<presence><show>away</show><status>two+words</status></presence>"));
    QCOMPARE(presences.last().toXml(), QByteArray("<presence type=\"invisible\"/>"));
    // A null account with an empty presence must return without writing anything.
    world.plugin->changePresence(nullptr, VeskPresence()); // nothing, no crash
}

void TestVeskNetPresence::mutualSubscription()
{
    World world;
    VeskAccountConnection *alice = world.add(QStringLiteral("alice"));
    VeskAccountConnection *bob = world.add(QStringLiteral("bob"));
    // Both server rosters start at none, so the final both on each side comes only from the
    // exchange.
    world.server().setRoster(QStringLiteral("alice"), {{QStringLiteral("bob"), {}, QStringLiteral("none"), {}, {}}});
    world.server().setRoster(QStringLiteral("bob"), {{QStringLiteral("alice"), {}, QStringLiteral("none"), {}, {}}});
    QVERIFY(world.online(alice));
    QVERIFY(world.online(bob));
    const VeskBuddyContact bobOfAlice = world.contact(alice, QStringLiteral("bob"));
    world.contact(bob, QStringLiteral("alice"));

    // Alice asks; the box that appears is Bob's, and it names Alice.
    world.plugin->requestAuthorization(bobOfAlice);
    QTRY_COMPARE(authorizationBoxes().size(), 1);
    QMessageBox *box = authorizationBoxes().constFirst();
    QVERIFY(box->text().contains(QLatin1String("alice@vesk.example")));
    // With no default button, pressing Enter can't answer the question by accident.
    QVERIFY(!box->defaultButton());
    answer(box, QStringLiteral("Authorize"));

    // Bob's grant, the server's pushes, Bob asking back and Alice granting at once.
    QTRY_COMPARE(world.find(alice, QStringLiteral("bob")).getSubscription().getId(), QStringLiteral("both"));
    QTRY_COMPARE(world.find(bob, QStringLiteral("alice")).getSubscription().getId(), QStringLiteral("both"));
    QCOMPARE(world.server().rosterItem(QStringLiteral("alice"), QStringLiteral("bob")).subscription,
             QStringLiteral("both"));
    QCOMPARE(world.server().rosterItem(QStringLiteral("bob"), QStringLiteral("alice")).subscription,
             QStringLiteral("both"));
    QVERIFY(authorizationBoxes().isEmpty());
}

void TestVeskNetPresence::refusalRemovesContact()
{
    World world;
    VeskAccountConnection *alice = world.add(QStringLiteral("alice"));
    VeskAccountConnection *bob = world.add(QStringLiteral("bob"));
    QVERIFY(world.online(alice));
    QVERIFY(world.online(bob));
    world.contact(bob, QStringLiteral("alice"));
    world.plugin->requestAuthorization(world.contact(alice, QStringLiteral("bob")));
    QTRY_COMPARE(authorizationBoxes().size(), 1);
    // Bob refuses Alice's request.
    answer(authorizationBoxes().constFirst(), QStringLiteral("Deny"));
    QVERIFY(world.flush(bob));
    // Refusing removes Alice from Bob's roster, and his last presence is unsubscribed, addressed
    // to her.
    QVERIFY(!world.find(bob, QStringLiteral("alice")).isValid());
    const VeskdElement refusal = world.presencesFrom(bob).constLast();
    QCOMPARE(refusal.attribute(QStringLiteral("to")), QStringLiteral("alice@vesk.example"));
    QCOMPARE(refusal.attribute(QStringLiteral("type")), QStringLiteral("unsubscribed"));
}

void TestVeskNetPresence::oneQuestionPerRequester()
{
    World world;
    VeskAccountConnection *alice = world.add(QStringLiteral("alice"));
    QVERIFY(world.online(alice));
    // Five identical requests from Carol, while her first question is still open, give a single
    // box.
    for (int i = 0; i < 5; ++i)
        world.server().inject(QByteArray("<presence from=\"carol@vesk.example\" type=\"subscribe\"/>"),
                              world.connectionOf(alice));
    QVERIFY(world.settle(alice));
    QCOMPARE(authorizationBoxes().size(), 1);
    answer(authorizationBoxes().constFirst(), QStringLiteral("Deny"));
    // Answered: the next request asks again.
    world.server().inject(QByteArray("<presence from=\"carol@vesk.example\" type=\"subscribe\"/>"),
                          world.connectionOf(alice));
    // After the answer, a new request from Carol opens a new box.
    QTRY_COMPARE(authorizationBoxes().size(), 1);
    answer(authorizationBoxes().constFirst(), QStringLiteral("Deny"));

    // A contact that already gave its own authorization is granted without a question.
    world.contact(alice, QStringLiteral("dave"), QStringLiteral("to"));
    world.server().inject(QByteArray("<presence from=\"dave@vesk.example\" type=\"subscribe\"/>"),
                          world.connectionOf(alice));
    QVERIFY(world.settle(alice));
    QVERIFY(authorizationBoxes().isEmpty());
    QVERIFY(world.flush(alice));
    const VeskdElement grant = world.presencesFrom(alice).constLast();
    QCOMPARE(grant.attribute(QStringLiteral("to")), QStringLiteral("dave@vesk.example"));
    QCOMPARE(grant.attribute(QStringLiteral("type")), QStringLiteral("subscribed"));
}

void TestVeskNetPresence::answerAfterAccountDisabled()
{
    World world;
    VeskAccountConnection *alice = world.add(QStringLiteral("alice"));
    QVERIFY(world.online(alice));
    const int connection = world.connectionOf(alice);
    world.server().inject(QByteArray("<presence from=\"carol@vesk.example\" type=\"subscribe\"/>"), connection);
    QTRY_COMPARE(authorizationBoxes().size(), 1);
    QPointer<QMessageBox> box = authorizationBoxes().constFirst();
    // Disabling Alice closes her connection; the presence count is taken once it is closed.
    world.fixture.disable(alice);
    QTRY_VERIFY(!world.server().isConnected(connection));
    const int presences = world.server().received(QStringLiteral("presence"), connection).size();
    // The question goes with the account it was asked of, so there is nothing left to answer.
    QTRY_VERIFY(box.isNull());
    QVERIFY(authorizationBoxes().isEmpty());
    QCOMPARE(world.server().received(QStringLiteral("presence"), connection).size(), presences);
}

void TestVeskNetPresence::askingOneselfWritesNothing()
{
    World world;
    VeskAccountConnection *alice = world.add(QStringLiteral("alice"));
    QVERIFY(world.online(alice));
    // The id differs from Alice's own only in case, and an invalid contact follows; neither may
    // lead to a subscribe presence.
    world.plugin->requestAuthorization(world.contact(alice, QStringLiteral("ALICE@vesk.example")));
    world.plugin->requestAuthorization(VeskBuddyContact());
    QVERIFY(world.flush(alice));
    for (const VeskdElement &presence : vesk_constRange(world.presencesFrom(alice)))
        QVERIFY(presence.attribute(QStringLiteral("type")) != QLatin1String("subscribe"));
}

void TestVeskNetPresence::foreignPushChangesNothing()
{
    World world;
    VeskAccountConnection *alice = world.add(QStringLiteral("alice"));
    QVERIFY(world.online(alice));
    world.contact(alice, QStringLiteral("bob"));
    const int connection = world.connectionOf(alice);
    // A roster push from another user must not change Bob's subscription.
    world.server().inject(QByteArray("<iq type=\"set\" from=\"mallory@vesk.example\"><query xmlns=\"jabber:iq:roster\">"
                                     "<item jid=\"bob@vesk.example\" subscription=\"both\"/></query></iq>"),
                          connection);
    // A push with no sender and an empty query has no items, so Bob stays at none.
    world.server().inject(QByteArray("<iq type=\"set\"><query xmlns=\"jabber:iq:roster\"/></iq>"), connection);
    QVERIFY(world.settle(alice));
    QCOMPARE(world.find(alice, QStringLiteral("bob")).getSubscription().getId(), QStringLiteral("none"));
    // The same push from the server itself, or from the account's own id, is taken.
    world.server().inject(
        QByteArray("<iq type=\"set\" from=\"Alice@vesk.example/Home\"><query xmlns=\"jabber:iq:roster\">"
                   "<item jid=\"bob@vesk.example\" subscription=\"to\"/></query></iq>"),
        connection);
    // A sender differing in case and carrying a resource still counts as the account's own id, so
    // the push is applied.
    QVERIFY(world.settle(alice));
    QCOMPARE(world.find(alice, QStringLiteral("bob")).getSubscription().getId(), QStringLiteral("to"));
}

VESK_TEST_MAIN(TestVeskNetPresence)
#include "tst_vesknetpresence.moc"
