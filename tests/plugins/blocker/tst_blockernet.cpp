/*
 * Tests the blocker plug-in against two live servers: the VeskNet fixture server and a local
 * prosody XMPP server. Each message test writes a blocked list to blocker.config in the settings
 * folder and only then loads the plug-in. The plug-in sits between two bus recorders on the
 * protocol's message_received: "before" is connected ahead of the load and "after" behind it, and
 * both share one log. The expected lines show the blocked message still reaching "after", but with
 * an empty sender, and leaving no archive line or chat window. The last test checks that the
 * blocker's hide-status entry is disabled and says why on a server that keeps no privacy lists.
 */
#include "vesktest.h"

#include "../../gui/gui_plugin/guiarchive.h"

#include "../xmpp/xmppworld.h"
#include "veskaccountconnection.h"
#include "veskbusrecorder.h"
#include "veskchatmanager.h"
#include "veskcontextmenu.h"
#include "veskd.h"
#include "veskguifixture.h"
#include "vesknetfixture.h"
#include "veskpluginlibrary.h"
#include "veskprosody.h"
#include "veskprotocolplugin.h"
#include "veskroster.h"
#include "vesksettingsmanager.h"
#include "veskstyledchat.h"
#include "vesktestcerts.h"
#include "veskxmpppeerclient.h"

#include <QFile>

#include <memory>

namespace {

// Alice's account on prosody (which keeps no privacy lists) through the XMPP plug-in
// library, with each contact and her in each other's roster; alice is null when anything
// failed.
struct AliceOnProsody
{
    // Each step returns at once when it fails, so alice stays null and the test's
    // QVERIFY(setup.alice) stops it. Users and roster items are added before the server is
    // started.
    explicit AliceOnProsody(const QStringList &contacts)
    {
        // Makes the client accept the test certificate for localhost, the host every account here
        // connects to.
        VeskSocket::trustCertificates(QStringLiteral("localhost"), {VeskTestCerts::localhostCertificate()});
        if (!server.addUser(QStringLiteral("alice"), QStringLiteral("secret")))
            return;
        for (const QString &name : contacts) {
            // Each contact gets the password "pw". The roster entries go both ways with
            // subscription "both", so alice and the contact each list the other.
            if (!server.addUser(name, QStringLiteral("pw"))
                || !server.addRosterItem(QStringLiteral("alice"), name + QStringLiteral("@localhost"),
                                         QStringLiteral("both"))
                || !server.addRosterItem(name, QStringLiteral("alice@localhost"), QStringLiteral("both")))
                return;
        }
        if (!server.start())
            return;
        // The plug-in world is built only after the server runs, and is left unloaded-checked: a
        // world whose plug-ins failed to load leaves alice null.
        world = std::make_unique<XmppWorld>();
        if (!world->loaded)
            return;
        world->gui.signalRegister(QStringLiteral("chat_window_created"), {VeskArg::Pointer});
        // alice is assigned last, so a non-null alice means every earlier step succeeded.
        alice = world->addAccount(QStringLiteral("alice@localhost"), QStringLiteral("secret"), server.port());
    }

    // Declared before world, so the world and its account are destroyed before the server they
    // talk to.
    VeskProsody server;
    std::unique_ptr<XmppWorld> world;
    VeskAccountConnection *alice = nullptr;
};

} // namespace

// The blocker on the home network: a blocked contact's one-to-one message reaches the
// filter with the contact's bare id, and nothing later sees who sent it.
class TestBlockerNet : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void blockedContactOnVeskNet();
    void blockedContactOnXmpp();
    void hideMarkedWhereTheServerRefusesIt();
};

// Runs after each test. It clears the styled chat's state and delivers pending deleteLater calls,
// so no widget or object from one test lives on into the next.
void TestBlockerNet::cleanup()
{
    VeskStyledChat::clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestBlockerNet::blockedContactOnVeskNet()
{
    // The GUI maker gives the profile a VeskGuiFixture, so the chat manager has a GUI world when
    // the test later asks for bob's window.
    VeskNetFixture net(nullptr, VeskNetFixture::GuiMaker([](VeskProfileFixture &profile) {
                           return VeskNetFixture::GuiWorld(std::make_shared<VeskGuiFixture>(profile));
                       }));
    QVERIFY(net.loadResult());
    VeskProtocolPlugin *protocol = net.plugin();
    // The ids come from the protocol plug-in, so they match those the server's rosters and the
    // message arguments carry.
    const QString aliceId = protocol->toFullId(QStringLiteral("alice"));
    const QString bobId = protocol->toFullId(QStringLiteral("bob"));
    const QString carolId = protocol->toFullId(QStringLiteral("carol"));
    VeskdRosterItem bobItem;
    bobItem.jid = bobId;
    bobItem.name = QStringLiteral("Bob");
    bobItem.subscription = QStringLiteral("both");
    // bobItem serves as the template, so all three items share the subscription "both" and differ
    // only in id and name.
    VeskdRosterItem carolItem = bobItem;
    carolItem.jid = carolId;
    carolItem.name = QStringLiteral("Carol");
    VeskdRosterItem aliceItem = bobItem;
    aliceItem.jid = aliceId;
    aliceItem.name = QStringLiteral("Alice");
    // Alice's roster holds bob and carol, and each of them holds alice, so every message goes
    // between mutual contacts.
    net.server().setRoster(aliceId, {bobItem, carolItem});
    net.server().setRoster(bobId, {aliceItem});
    net.server().setRoster(carolId, {aliceItem});
    VeskAccountConnection *alice = net.addAccount(QStringLiteral("alice"), QStringLiteral("secret"));
    VeskAccountConnection *bob = net.addAccount(QStringLiteral("bob"), QStringLiteral("secret"));
    VeskAccountConnection *carol = net.addAccount(QStringLiteral("carol"), QStringLiteral("secret"));
    for (VeskAccountConnection *account : {alice, bob, carol})
        net.connect(account);
    // Waits up to 10 s for all three logins. The connections run in parallel, so no order between
    // them is assumed.
    QTRY_VERIFY_WITH_TIMEOUT(alice->isLoggedIn() && bob->isLoggedIn() && carol->isLoggedIn(), 10000);
    VeskRoster *roster = VeskRoster::getInstance();
    // Waits until alice's roster has delivered bob as a real contact before any message is sent.
    QTRY_VERIFY(roster->getContactById(bobId, alice).getType() == VeskBuddy::Contact);

    // Bob is on the blocked list the plug-in reads at its load.
    QFile file(VeskSettingsManager::getInstance()->getSettingsDir() + QStringLiteral("blocker.config"));
    // WriteOnly truncates any list left from an earlier run. The entry pairs the protocol's name
    // with bob's full id, the same id the message arguments carry.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<blocked><buddy><protocol>" + alice->getProtocolName().toUtf8() + "</protocol><id>" + bobId.toUtf8()
               + "</id></buddy></blocked>");
    file.close();

    // What the protocol says before the blocker, and what the receivers after it hear.
    auto log = std::make_shared<VeskBusRecorder::Log>();
    // Both recorders append to one shared log, so the order of their calls across both receivers
    // is kept.
    VeskBusRecorder before(QStringLiteral("before"), log);
    VeskBusRecorder after(QStringLiteral("after"), log);
    before.enterTable();
    after.enterTable();
    // The guard runs leaveTable on every way out of the test, including a failed QVERIFY's early
    // return.
    auto leave = qScopeGuard([&] {
        before.leaveTable();
        after.leaveTable();
    });
    // "before" is connected while the blocker is still unloaded. "after" is connected only once it
    // is loaded, which puts the blocker's receiver between them.
    QVERIFY(before.connectTo(protocol->getPluginId(), QStringLiteral("message_received")));
    VeskPluginLibrary blocker(QStringLiteral(VESK_BLOCKER_PLUGIN));
    QVERIFY(blocker.load());
    QVERIFY(after.connectTo(protocol->getPluginId(), QStringLiteral("message_received")));

    // Keeps only calls made for alice's account, formatted as receiver, sender id and text.
    // Argument 0 is the account, 1 the sender and 2 the text. For example, bob's blocked message
    // heard by "after" gives "after  spam", with two spaces because the sender is empty.
    const auto heard = [&] {
        QStringList lines;
        for (const VeskBusRecorder::Call &call : qAsConst(*log)) {
            if (call.args.at(0).toAccount() == alice)
                lines << call.receiver + QLatin1Char(' ') + call.args.at(1).toString() + QLatin1Char(' ')
                        + call.args.at(2).toString();
        }
        return lines;
    };
    // One after the other: the two senders' connections keep no order between them.
    bob->sendMessage(aliceId, QStringLiteral("spam"), QString(), QString());
    // Each message yields two log lines, one per recorder, so the waits are for 2 and then 4.
    QTRY_COMPARE_WITH_TIMEOUT(heard().size(), 2, 10000);
    carol->sendMessage(aliceId, QStringLiteral("hello"), QString(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(heard().size(), 4, 10000);
    QCOMPARE(heard(),
             QStringList({"before " + bobId + " spam", "after  spam", "before " + carolId + " hello",
                          "after " + carolId + " hello"}));
    // Alice's archive keeps Carol's line and not Bob's (Bob's own account keeps what it sent).
    const auto receivedLine = [&](const QString &from, const QString &text) {
        // An archive line is sender, alice's uid, protocol name, "0" and text, joined by '|'.
        return QStringList {from, alice->getUid(), alice->getProtocolName(), QStringLiteral("0"), text}.join(
            QLatin1Char('|'));
    };
    // Waits for carol's line to appear. Bob's message was handled first, so its absence can then
    // be checked once.
    QTRY_VERIFY(archivedChatLines().contains(receivedLine(carolId, QStringLiteral("hello"))));
    QVERIFY(!archivedChatLines().contains(receivedLine(bobId, QStringLiteral("spam"))));
    // A blocked message must not open a chat window for bob.
    QVERIFY(!VeskChatManager::getInstance()->getChatWindow(roster->getContactById(bobId, alice)));
    blocker.unload();
}

// On XMPP the contact writes from a full JID; the filter hears the bare one and swallows it.
void TestBlockerNet::blockedContactOnXmpp()
{
    // Bob and carol log in later as raw XMPP peers. Only alice goes through the plug-in library.
    AliceOnProsody setup({QStringLiteral("bob"), QStringLiteral("carol")});
    QVERIFY(setup.alice);
    XmppWorld &world = *setup.world;
    VeskAccountConnection *alice = setup.alice;
    VeskProsody &server = setup.server;

    QFile file(VeskSettingsManager::getInstance()->getSettingsDir() + QStringLiteral("blocker.config"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Here the entry is the bare JID, without a resource, because the filter hears the bare id.
    file.write("<blocked><buddy><protocol>" + alice->getProtocolName().toUtf8()
               + "</protocol><id>bob@localhost</id></buddy></blocked>");
    file.close();

    auto log = std::make_shared<VeskBusRecorder::Log>();
    VeskBusRecorder before(QStringLiteral("before"), log);
    VeskBusRecorder after(QStringLiteral("after"), log);
    before.enterTable();
    after.enterTable();
    auto leave = qScopeGuard([&] {
        before.leaveTable();
        after.leaveTable();
    });
    const QString protocolId = world.protocol()->getPluginId();
    // The same before/after order as in the VeskNet test: "after" is connected only once the
    // blocker is loaded.
    QVERIFY(before.connectTo(protocolId, QStringLiteral("message_received")));
    VeskPluginLibrary blocker(QStringLiteral(VESK_BLOCKER_PLUGIN));
    QVERIFY(blocker.load());
    QVERIFY(after.connectTo(protocolId, QStringLiteral("message_received")));

    // Alice goes online only after the blocker and both recorders are in place, so no early
    // message escapes the log.
    alice->setPresence(VeskPresence::Available, QString());
    QTRY_VERIFY_WITH_TIMEOUT(alice->isLoggedIn(), 20000);
    VeskXmppPeerClient bob;
    VeskXmppPeerClient carol;
    // Bob and carol use the resources "home" and "desk", which turn up as argument 4 of each call.
    QVERIFY(bob.logInAndWait(server.port(), QStringLiteral("bob"), QStringLiteral("pw"), QStringLiteral("home")));
    QVERIFY(carol.logInAndWait(server.port(), QStringLiteral("carol"), QStringLiteral("pw"), QStringLiteral("desk")));
    // The log is not filtered by account: alice is the only account here. value() yields an empty
    // string for a missing argument instead of asserting.
    const auto heard = [&] {
        QStringList lines;
        for (const VeskBusRecorder::Call &call : qAsConst(*log))
            lines << call.receiver + QLatin1Char(' ') + call.args.value(1).toString() + QLatin1Char(' ')
                    + call.args.value(2).toString() + QLatin1Char(' ') + call.args.value(4).toString();
        return lines;
    };
    // The stanza names no sender. The server stamps it with bob's full JID, bob@localhost/home.
    bob.send("<message to='alice@localhost' type='chat'><body>spam</body></message>");
    QTRY_COMPARE_WITH_TIMEOUT(heard().size(), 2, 10000);
    carol.send("<message to='alice@localhost' type='chat'><body>hello</body></message>");
    QTRY_COMPARE_WITH_TIMEOUT(heard().size(), 4, 10000);
    // The sender arrives bare in argument 1 and the resource in argument 4. The blocker empties
    // only the sender for "after"; the text and the resource stay.
    QCOMPARE(heard(),
             QStringList({"before bob@localhost spam home", "after  spam home", "before carol@localhost hello desk",
                          "after carol@localhost hello desk"}));
    blocker.unload();
}

// A server without privacy lists cannot hide the status: the contact's menu says so on that
// account instead of offering what does nothing.
void TestBlockerNet::hideMarkedWhereTheServerRefusesIt()
{
    // Prosody keeps no privacy lists, so this account cannot hide its status from bob.
    AliceOnProsody setup({QStringLiteral("bob")});
    QVERIFY(setup.alice);
    XmppWorld &world = *setup.world;
    VeskAccountConnection *alice = setup.alice;
    VeskPluginLibrary blocker(QStringLiteral(VESK_BLOCKER_PLUGIN));
    QVERIFY(blocker.load());
    // Unloads the plug-in on every way out, including failed checks.
    auto unload = qScopeGuard([&] { blocker.unload(); });

    // The blocker's entry for hiding the status in bob's menu.
    const auto hideEntry = [&]() -> VeskAction {
        const VeskBuddy bob = world.roster->getContactById(QStringLiteral("bob@localhost"), alice);
        VeskContextMenu menu(QStringLiteral("roster_contact_items"), QString(), QString(), {VeskArg(bob)});
        QList<VeskArg> args {VeskArg(static_cast<void *>(&menu)), VeskArg(0), VeskArg(0)};
        world.gui.signalEmit(QStringLiteral("context_menu_requested"), args);
        const VeskContextMenu *entries = menu.getSubmenu(QStringLiteral("blocker_menu"));
        if (!entries || entries->actionsCount() != 5)
            return VeskAction();
        return *entries->actionList().constLast();
    };
    alice->setPresence(VeskPresence::Available, QString());
    QTRY_VERIFY_WITH_TIMEOUT(alice->isLoggedIn(), 20000);
    // The menu is built for bob's roster entry, so the test waits until it exists as a real
    // contact.
    QTRY_VERIFY(world.roster->getContactById(QStringLiteral("bob@localhost"), alice).getType() == VeskBuddy::Contact);
    // The label may change once the server answers about privacy lists, so the check retries until
    // the entry appears.
    QTRY_VERIFY(hideEntry().getLabel().startsWith(QLatin1String("Hide status (")));
    const VeskAction entry = hideEntry();
    // On this account the entry is disabled, and its label says hiding is not possible. The label
    // is printed on failure.
    QVERIFY(!entry.isEnabled());
    QVERIFY2(entry.getLabel().contains(QLatin1String("not possible")), qPrintable(entry.getLabel()));
}

VESK_TEST_MAIN(TestBlockerNet)
#include "tst_blockernet.moc"
