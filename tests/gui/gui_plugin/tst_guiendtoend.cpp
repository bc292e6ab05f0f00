/*
 * Checks that the GUI plug-in, loaded for real by a network fixture, carries events between two
 * logged-in accounts of one profile into chat windows, the chat archive and the notification
 * module, whose output a RecordingMethod collects per kind. Bob's message opens Alice's window.
 * Alice then replies from it, and the test watches the bus for the moment the protocol reports the
 * reply written. Typing notices, an alert and a connection lost mid-send follow. Later steps reuse
 * the window, the roster buddies and the reply counter, so the sections must stay in this order.
 * The test-access class reads and drives the window through its private part and can splice a hook
 * in ahead of the chat manager.
 */
#include "vesktest.h"
#include "veskconstrange.h"

#include "../notify/recordingmethod.h"
#include "guiarchive.h"

#include "veskaccountconnection.h"
#include "veskbuddycontact.h"
#include "veskbusrecorder.h"
#include "veskchatmanager.h"
#include "veskchatmanager_p.h"
#include "veskchatmessage.h"
#include "veskchatwindow.h"
#include "veskchatwindow_p.h"
#include "veskd.h"
#include "veskguifixture.h"
#include "veskguiplugin.h"
#include "vesknetfixture.h"
#include "vesknotificationmodule.h"
#include "veskprotocolplugin.h"
#include "veskroster.h"
#include "veskstyledchat.h"
#include "vesktextedit.h"

#include <QTimer>

#include <functional>
#include <memory>

// Reads what a chat window shows, as only the chat manager's friends may.
class VeskChatWindowTestAccess
{
public:
    // Counts the messages the styled chat view holds; the send checks compare it before, during
    // and after the protocol's report to see when a line is added.
    static int lines(VeskChatWindow *window) { return window->d->m_styledChat->getMessageCount(); }
    // Typing is taken as shown while the window's typing indication timer is active, so stopping
    // that timer is what "hides" it here.
    static bool typingShown(VeskChatWindow *window) { return window->d->m_typingIndicationTimer->isActive(); }
    static void send(VeskChatWindow *window, const QString &text)
    {
        // Fills the input and calls the same step the send button uses, so the real send path
        // runs; the input is left as is or emptied by that path, which is what the checks below
        // read.
        window->d->m_input->setPlainText(text);
        window->d->beforeSendMessage();
    }
    static QString input(VeskChatWindow *window) { return window->d->m_input->toPlainText(); }
    static QStringList notices(VeskChatWindow *window)
    {
        QStringList texts;
        // Keeps only lines rendered in the InfoMessage style, so the count of such notices shows
        // whether a send added a "Not connected" line.
        for (const VeskChatMessage &line : vesk_constRange(window->d->m_styledChat->getRenderedMessages())) {
            if (line.style == VeskChatWindow::InfoMessage)
                texts << line.text;
        }
        return texts;
    }
    // Runs `first` when the window sends, ahead of the chat manager that hands the message on.
    static void beforeHandOver(VeskChatWindow *window, const std::function<void()> &first)
    {
        VeskChatWindowPrivate *d = window->d;
        VeskChatManagerPrivate *manager = VeskChatManagerPrivate::instance;
        // Removing every connection of this signal to the manager and reconnecting in order makes
        // `first` run before the manager's own slot, since Qt calls slots in connection order;
        // without the disconnect the manager would hand the message on before the hook. The
        // manager is the lambda's context object, so the hook goes with it.
        QObject::disconnect(d, &VeskChatWindowPrivate::messageAboutToBeSend, manager, nullptr);
        QObject::connect(d, &VeskChatWindowPrivate::messageAboutToBeSend, manager, first);
        QObject::connect(d, &VeskChatWindowPrivate::messageAboutToBeSend, manager,
                         &VeskChatManagerPrivate::messageAboutToBeSend);
    }
};
using Access = VeskChatWindowTestAccess;

// The GUI plug-in on the home network: two accounts of one profile talk through veskd, and
// everything each side hears goes through the real plug-in into windows, archive and the
// notification module.
class TestGuiEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void twoAccountsOfOneProfile();
};

void TestGuiEndToEnd::twoAccountsOfOneProfile()
{
    // Each profile the network fixture makes gets a VeskGuiFixture, which is what brings the real
    // GUI plug-in into the run.
    VeskNetFixture net(nullptr, VeskNetFixture::GuiMaker([](VeskProfileFixture &profile) {
                           return VeskNetFixture::GuiWorld(std::make_shared<VeskGuiFixture>(profile));
                       }));
    QVERIFY(net.loadResult());
    QVERIFY(VeskGuiPlugin::instance);
    VeskProtocolPlugin *protocol = net.plugin();

    RecordingMethod method;
    VeskNotificationModule *module = VeskNotificationModule::getInstance();
    module->installNotificationMethod(&method);
    // The guard asks for existingInstance rather than getInstance so that teardown, if the module
    // is already gone, does not create a new one just to uninstall.
    auto uninstall = qScopeGuard([&] {
        if (VeskNotificationModule *existing = VeskNotificationModule::existingInstance())
            existing->uninstallNotificationMethod(&method);
    });
    // One rule per kind routes that kind to the recording method; the checks below read titles
    // only for these six kinds.
    for (const char *kind : {"message_received_initial", "message_received", "message_received_background",
                             "message_sent", "typing_started_notify", "alert_received_notify"}) {
        QList<VeskField> config = method.getNotificationsConfigFields();
        QVERIFY(module->addNotificationRule(QLatin1String(kind), method.getId(), config));
    }
    // Titles recorded for a kind; each check compares them with the sender's display name as
    // Alice's roster shows it.
    const auto posted = [&method](const QString &kind) { return method.titlesOf(kind); };

    const QString aliceId = protocol->toFullId(QStringLiteral("alice"));
    const QString bobId = protocol->toFullId(QStringLiteral("bob"));
    // Both rosters are on the server, with "both" subscriptions, before the accounts log in, so
    // each side sees the other as a contact and not a temporary buddy.
    VeskdRosterItem bobItem;
    bobItem.jid = bobId;
    bobItem.name = QStringLiteral("Bob");
    bobItem.subscription = QStringLiteral("both");
    VeskdRosterItem aliceItem;
    aliceItem.jid = aliceId;
    aliceItem.name = QStringLiteral("Alice");
    aliceItem.subscription = QStringLiteral("both");
    net.server().setRoster(aliceId, {bobItem});
    net.server().setRoster(bobId, {aliceItem});
    VeskAccountConnection *alice = net.addAccount(QStringLiteral("alice"), QStringLiteral("secret"));
    VeskAccountConnection *bob = net.addAccount(QStringLiteral("bob"), QStringLiteral("secret"));
    net.connect(alice);
    net.connect(bob);
    QTRY_VERIFY_WITH_TIMEOUT(alice->isLoggedIn() && bob->isLoggedIn(), 10000);
    VeskRoster *roster = VeskRoster::getInstance();
    // Logged in is not enough: the roster entries arrive afterwards, so the test waits until each
    // side holds a Contact.
    QTRY_VERIFY(roster->getContactById(bobId, alice).getType() == VeskBuddy::Contact);
    QTRY_VERIFY(roster->getContactById(aliceId, bob).getType() == VeskBuddy::Contact);
    const VeskBuddy bobAtAlice = roster->getContactById(bobId, alice);
    VeskChatManager *chats = VeskChatManager::getInstance();

    // B writes: A's chat window opens with the line, the archive keeps it, A is notified.
    bob->sendMessage(aliceId, QStringLiteral("Dzień dobry"), QString(), QString());
    QTRY_VERIFY_WITH_TIMEOUT(chats->getChatWindow(bobAtAlice), 10000);
    VeskChatWindow *window = chats->getChatWindow(bobAtAlice);
    // An archived line is buddy id, account uid, protocol name, direction flag and text joined
    // with '|': here Bob's full id|Alice's uid|VeskNet|0|Dzień dobry, where 0 marks a received
    // line and 1 a sent one in these checks.
    const QString received = QStringList {bobId, alice->getUid(), QStringLiteral("VeskNet"), QStringLiteral("0"),
                                          QStringLiteral("Dzień dobry")}
                                 .join(QLatin1Char('|'));
    QTRY_VERIFY(archivedChatLines().contains(received));
    // The first message that opens a window is posted as message_received_initial, not
    // message_received.
    QTRY_COMPARE(posted(QStringLiteral("message_received_initial")), QStringList({bobAtAlice.getDisplay()}));
    QVERIFY(Access::lines(window) >= 1);

    // A answers from that window. When the protocol reports the message written, it is
    // neither archived nor shown yet; then it is kept first and shown after.
    const QString sent =
        QStringList {bobId, alice->getUid(), QStringLiteral("VeskNet"), QStringLiteral("1"), QStringLiteral("Cześć")}
            .join(QLatin1Char('|'));
    VeskBusRecorder watcher(QStringLiteral("Watcher"));
    watcher.enterTable();
    auto leave = qScopeGuard([&] { watcher.leaveTable(); });
    QVERIFY(watcher.connectTo(protocol->name(), QStringLiteral("message_sent")));
    const int linesBefore = Access::lines(window);
    int aliceReports = 0;
    // Starts true so that, if the reaction never ran, the !keptTooEarly check fails as well as the
    // count.
    bool keptTooEarly = true;
    int linesAtReport = -1;
    watcher.reaction = [&](VeskBusRecorder *, const QString &, QList<VeskArg> &args) {
        // The first bus argument is the account; reports for Bob's account are ignored so that
        // only Alice's reply is counted.
        if (args.at(0).toAccount() != alice)
            return;
        ++aliceReports;
        // Captures the archive and the line count at the instant of the report; the checks after
        // the wait compare them with the state once the send has finished.
        keptTooEarly = archivedChatLines().contains(sent);
        linesAtReport = Access::lines(window);
    };
    Access::send(window, QStringLiteral("Cześć"));
    QTRY_COMPARE_WITH_TIMEOUT(aliceReports, 1, 10000);
    QVERIFY(!keptTooEarly);
    QCOMPARE(linesAtReport, linesBefore);
    QVERIFY(archivedChatLines().contains(sent));
    QCOMPARE(Access::lines(window), linesBefore + 1);
    QVERIFY(Access::input(window).isEmpty());
    QVERIFY(posted(QStringLiteral("message_sent")).contains(bobAtAlice.getDisplay()));
    // B hears it: a chat window of B's and B's own archive entry.
    const VeskBuddy aliceAtBob = roster->getContactById(aliceId, bob);
    QTRY_VERIFY_WITH_TIMEOUT(chats->getChatWindow(aliceAtBob), 10000);
    QTRY_VERIFY(archivedChatLines().contains(
        QStringList {aliceId, bob->getUid(), QStringLiteral("VeskNet"), QStringLiteral("0"), QStringLiteral("Cześć")}
            .join(QLatin1Char('|'))));

    // B types: A's window shows it until B stops.
    protocol->sendTypingNotify(bob, aliceId, VeskProtocol::TypingStarted, QString());
    QTRY_VERIFY_WITH_TIMEOUT(Access::typingShown(window), 10000);
    QVERIFY(posted(QStringLiteral("typing_started_notify")).contains(bobAtAlice.getDisplay()));
    protocol->sendTypingNotify(bob, aliceId, VeskProtocol::TypingStopped, QString());
    QTRY_VERIFY_WITH_TIMEOUT(!Access::typingShown(window), 10000);

    // B's alert reaches A's notifications.
    protocol->sendAlert(bob, aliceId, QString());
    QTRY_COMPARE_WITH_TIMEOUT(posted(QStringLiteral("alert_received_notify")), QStringList({bobAtAlice.getDisplay()}),
                              10000);

    // A's connection drops while A sends: the protocol sends and reports nothing, nothing is
    // kept, and the text stays in A's input with the window's notice.
    Access::beforeHandOver(window, [&] {
        net.server().drop(net.server().connectionOf(aliceId));
        QVERIFY(QTest::qWaitFor([&] { return !alice->isLoggedIn(); }, 10000));
    });
    const QStringList noticesBefore = Access::notices(window);
    Access::send(window, QStringLiteral("Jesteś?"));
    QVERIFY(!alice->isLoggedIn());
    QCOMPARE(Access::input(window), QStringLiteral("Jesteś?"));
    // Still 1: no message_sent report came for the failed send.
    QCOMPARE(aliceReports, 1);
    QVERIFY(!archivedChatLines().join(QLatin1Char('\n')).contains(QStringLiteral("Jesteś?")));
    const QStringList noticesAfter = Access::notices(window);
    QCOMPARE(noticesAfter.size(), noticesBefore.size() + 1);
    QVERIFY(noticesAfter.last().startsWith(QStringLiteral("Not connected")));
}

// The class is declared in this .cpp, so its moc output is included below.
VESK_TEST_MAIN(TestGuiEndToEnd)
#include "tst_guiendtoend.moc"
