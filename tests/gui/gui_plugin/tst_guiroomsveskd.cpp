/*
 * Runs the GUI plug-in against a local veskd server through the real protocol plug-in, and checks
 * what conference and chat windows show. init() starts the server, points the protocol plug-in at
 * it, registers and loads it with the plug-in manager, and hooks recorders onto the protocol's
 * conference and message signals and onto the core's notification signal, all writing into one
 * shared log. calls() filters that log by signal and account, while window text is read from the
 * QWebView pages through the test-access class. One test follows a room shared by two accounts.
 * The other feeds in an avatar that declares a huge picture and checks that nothing shows or
 * stores it.
 */
#include "vesktest.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskbuddycontact.h"
#include "veskbusrecorder.h"
#include "veskchatmanager.h"
#include "veskchatwindow.h"
#include "veskconferencechatmanager.h"
#include "veskconferencechatwindow.h"
#include "veskconferencechatwindow_p.h"
#include "veskconstrange.h"
#include "veskd.h"
#include "veskdigest.h"
#include "veskguifixture.h"
#include "veskguiplugin.h"
#include "veskhttpstub.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskprotocolplugin.h"
#include "veskroster.h"
#include "veskstyledchat.h"
#include "vesktestpictures.h"
#include "vesktimescale.h"

#include <QListWidget>
#include <QWebElement>
#include <QWebFrame>
#include <QWebView>

#include <memory>
#include <vector>

// The room window's conversation as text.
class VeskConferenceChatWindowTestAccess
{
public:
    // The room window's private widget as a QWidget, used to find child widgets.
    static QWidget *window(VeskConferenceChatWindow *handle) { return handle->d; }
    static void addMember(VeskConferenceChatWindow *handle, const VeskBuddy &member)
    {
        // Adds a member, passing 0 and an empty string for the remaining arguments.
        handle->addBuddy(member, 0, QString());
    }
    static QString pageText(VeskConferenceChatWindow *handle)
    {
        QWebView *view = handle->d->findChild<QWebView *>();
        // Empty when the window has no web view.
        return view ? view->page()->mainFrame()->documentElement().toPlainText() : QString();
    }
};

using Room = VeskConferenceChatWindowTestAccess;

namespace {

// Bus ids of the protocol plug-in and of the core, used to connect the recorders.
const QString netId = QStringLiteral("VeskNet");
const QString coreId = QStringLiteral("__VeskPluginCore");

int shownEverywhere(const QString &text)
{
    int shown = 0;
    // Counts occurrences across every web view in the application, so a line shown twice in one
    // window, or once in each of two windows, gives 2.
    for (QWidget *widget : vesk_constRange(QApplication::allWidgets())) {
        if (auto *view = qobject_cast<QWebView *>(widget))
            shown += view->page()->mainFrame()->documentElement().toPlainText().count(text);
    }
    return shown;
}

} // namespace

// The GUI plug-in over the home-network protocol and veskd: A's rooms in this program,
// B a second account whose room events are kept from this program's windows, as if
// B ran elsewhere.
class TestGuiRoomsVeskd : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void roomBetweenTwoAccounts();
    void avatarOverPixelBoundShownNowhere();

private:
    VeskAccountConnection *addAccount(const QString &uid);
    QList<VeskBusRecorder::Call> calls(const QString &signal, VeskAccountConnection *account) const;

    std::unique_ptr<VeskGuiFixture> m_world;
    std::unique_ptr<Veskd> m_server;
    // The protocol plug-in's singleton; cleanup deletes it.
    VeskProtocolPlugin *m_plugin = nullptr;
    // Shared by all recorders, filled in the order their signals arrived.
    std::shared_ptr<VeskBusRecorder::Log> m_log;
    std::vector<std::unique_ptr<VeskBusRecorder>> m_recorders;
    // B's account; the recorders' reaction compares against it, so it is set right after creation,
    // before B goes online, and cleared in cleanup.
    VeskAccountConnection *m_b = nullptr;
};

void TestGuiRoomsVeskd::init()
{
    VeskTimeScale::setFactor(0.05);
    m_world = std::make_unique<VeskGuiFixture>();
    m_server = std::make_unique<Veskd>();
    QVERIFY(m_server->listen());
    m_plugin = VeskProtocolPlugin::getInstance();
    // Points the plug-in at the local server's port.
    m_plugin->setCustomHostAndPort(QStringLiteral("127.0.0.1"), m_server->port());
    VeskPluginManagerPrivate *manager = VeskPluginManager::getInstance()->d;
    // Entered by id before load and protocolRegister.
    manager->pluginsById.insert(m_plugin->getPluginId(), m_plugin);
    QVERIFY(m_plugin->load());
    manager->protocolRegister(m_plugin);

    // Connected first, so they run before the GUI plug-in's receivers.
    m_log = std::make_shared<VeskBusRecorder::Log>();
    for (const char *signal : {"conference_started", "conference_buddy_joined", "conference_buddy_left",
                               "conference_message_received", "message_received", "message_sent"}) {
        m_recorders.push_back(std::make_unique<VeskBusRecorder>(QLatin1String(signal), m_log));
        VeskBusRecorder *recorder = m_recorders.back().get();
        recorder->enterTable();
        QVERIFY(recorder->connectTo(netId, QLatin1String(signal)));
        // Empties the arguments of any call whose first argument is B's account. As calls() shows,
        // the log still holds such calls with their arguments.
        recorder->reaction = [this](VeskBusRecorder *, const QString &, QList<VeskArg> &args) {
            if (!args.isEmpty() && args.at(0).getType() == VeskArg::Account && args.at(0).toAccount() == m_b)
                args.clear();
        };
    }
    m_recorders.push_back(std::make_unique<VeskBusRecorder>(QStringLiteral("post_notification"), m_log));
    m_recorders.back()->enterTable();
    QVERIFY(m_recorders.back()->connectTo(coreId, QStringLiteral("post_notification")));
}

void TestGuiRoomsVeskd::cleanup()
{
    for (auto &recorder : m_recorders)
        recorder->leaveTable();
    m_recorders.clear();
    // Unregistering and unloading need the plug-in manager, so both are skipped if it is already
    // gone.
    if (VeskPluginManagerPrivate *manager = VeskPluginManagerPrivate::instance) {
        manager->protocolUnregister(m_plugin);
        m_plugin->unload();
        manager->pluginsById.remove(m_plugin->getPluginId());
    }
    m_b = nullptr;
    delete VeskConferenceChatManager::instance;
    VeskStyledChat::clear();
    // Runs pending deleteLater deletions before the fixture is destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_world.reset();
    delete m_plugin;
    m_plugin = nullptr;
    m_server.reset();
    VeskTimeScale::setFactor(1);
}

VeskAccountConnection *TestGuiRoomsVeskd::addAccount(const QString &uid)
{
    // The server learns the full id and password first, so that the login can succeed.
    m_server->addAccount(m_plugin->toFullId(uid), QStringLiteral("secret"));
    VeskField resource = m_plugin->getAccountSettings().value(0).deepCopy();
    // The first account setting, copied, gets Home selected; the account is created with the
    // plug-in's Available presence.
    resource.setSelectedId(QStringLiteral("Home"));
    return VeskAccountManager::getInstance()->createAccount(
        uid, uid, QStringLiteral("secret"), true, m_plugin,
        m_plugin->createPresenceWithFlag(VeskPresence::Available, QString()), {resource});
}

QList<VeskBusRecorder::Call> TestGuiRoomsVeskd::calls(const QString &signal, VeskAccountConnection *account) const
{
    QList<VeskBusRecorder::Call> found;
    for (const VeskBusRecorder::Call &call : qAsConst(*m_log)) {
        // Recorders are named after their signals, so receiver matches the signal name. value(0)
        // gives an empty argument for an empty list, so such calls are skipped before at(0) is
        // read.
        if (call.receiver == signal && call.args.value(0).getType() == VeskArg::Account
            && call.args.at(0).toAccount() == account)
            found << call;
    }
    return found;
}

void TestGuiRoomsVeskd::roomBetweenTwoAccounts()
{
    VeskAccountConnection *a = addAccount(QStringLiteral("alice"));
    m_b = addAccount(QStringLiteral("bob"));
    a->setPresence(VeskPresence::Available, QString());
    m_b->setPresence(VeskPresence::Available, QString());
    // Real network logins, so the wait is allowed up to 10 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(a->isLoggedIn() && m_b->isLoggedIn(), 10000);
    QVERIFY(m_plugin->protocolFeatures() & 0x02);

    // A makes the room: its window opens here. B enters; B's own start stays elsewhere.
    m_plugin->createConferenceRoom(a, QStringLiteral("Salon"), QString(), m_plugin->roomConfiguration(), QString());
    // Only A's start opens a window here.
    QTRY_COMPARE(VeskConferenceChatManager::getInstance()->listConferences().size(), 1);
    const QString room = VeskConferenceChatManager::getInstance()->listConferences().first();
    VeskConferenceChatWindow *window = VeskConferenceChatManager::getInstance()->getConferenceChatWindow(room);
    m_plugin->enterConference(m_b, QStringLiteral("Salon"), QStringLiteral("bob"));
    // B's start is in the log, yet its emptied call opens no second room here, as the
    // conference-list check below shows.
    QTRY_COMPARE(calls(QStringLiteral("conference_started"), m_b).size(), 1);
    // At least two joins seen by A; the last of them is later taken as B's.
    QTRY_VERIFY(calls(QStringLiteral("conference_buddy_joined"), a).size() >= 2);
    QCOMPARE(VeskConferenceChatManager::getInstance()->listConferences(), QStringList {room});

    // B writes while A's window is in the background.
    QWidget other;
    other.show();
    // Another active window puts the room into the background, which the notification checked
    // below depends on.
    QApplication::setActiveWindow(&other);
    QTRY_VERIFY(!window->hasFocus());
    m_plugin->sendConferenceMessage(m_b, room, QStringLiteral("Dzien dobry"), {});
    QTRY_VERIFY(Room::pageText(window).contains(QStringLiteral("Dzien dobry")));
    // B's own copy of the line reaches B only.
    QTRY_COMPARE(calls(QStringLiteral("conference_message_received"), m_b).size(), 1);
    // B's copy is logged for B, yet the room shows the line just once.
    QCOMPARE(Room::pageText(window).count(QStringLiteral("Dzien dobry")), 1);
    QList<VeskArg> post;
    // The last post_notification recorded is the one for B's line.
    for (const VeskBusRecorder::Call &call : qAsConst(*m_log)) {
        if (call.receiver == QLatin1String("post_notification"))
            post = call.args;
    }
    QCOMPARE(post.value(0).toString(), QStringLiteral("conf_message_bg_received"));

    // A's own line comes back from the room once.
    VeskPluginManagerPrivate::instance->emitCoreSignal(
        QStringLiteral("conference_message_about_to_send"),
        {VeskArg(a), VeskArg(room), VeskArg(QStringLiteral("Smacznego")), VeskArg(QList<VeskTextFormat>())});
    QTRY_VERIFY([&] {
        for (const VeskBusRecorder::Call &call :
             vesk_constRange(calls(QStringLiteral("conference_message_received"), a))) {
            if (call.args.at(3).toString() == QLatin1String("Smacznego"))
                return true;
        }
        return false;
    }());
    // Received for A and shown exactly once in the room.
    QCOMPARE(Room::pageText(window).count(QStringLiteral("Smacznego")), 1);

    // A's private line to B: one own line in A's chat with B.
    const QString bobId = calls(QStringLiteral("conference_buddy_joined"), a).constLast().args.at(2).toString();
    VeskPluginManagerPrivate::instance->emitCoreSignal(
        QStringLiteral("conference_private_message_about_to_send"),
        {VeskArg(a), VeskArg(room), VeskArg(bobId), VeskArg(QStringLiteral("Psst")), VeskArg(QList<VeskTextFormat>())});
    const VeskBuddy bob = VeskRoster::getInstance()->getContactById(bobId, a);
    QVERIFY(bob.isValid());
    // The private line opens A's chat window with that contact.
    QVERIFY(VeskChatManager::getInstance()->getChatWindow(bob));
    QTRY_COMPARE(shownEverywhere(QStringLiteral("Psst")), 1);
    QTRY_VERIFY([&] {
        for (const VeskBusRecorder::Call &call : vesk_constRange(calls(QStringLiteral("message_received"), m_b))) {
            if (call.args.at(2).toString() == QLatin1String("Psst"))
                return true;
        }
        return false;
    }());
    // Checked again after B has received it, so that no second copy appeared meanwhile.
    QCOMPARE(shownEverywhere(QStringLiteral("Psst")), 1);
}

// A contact's avatar of a few kilobytes that declares 20000 x 20000 pixels, while a chat
// with the contact is open and the contact is in a room: it is not kept, the windows show
// the default picture and nothing decodes it (the memory's peak stays).
void TestGuiRoomsVeskd::avatarOverPixelBoundShownNowhere()
{
    VeskHttpStub http;
    QVERIFY(http.listen());
    // The configuration links point mini-mail's base at the HTTP stub; the avatar-get pattern is
    // filled from login, type and token.
    m_server->addConfigurationLink(QStringLiteral("mini-mail"), QStringLiteral("base"), QString(),
                                   http.url(QStringLiteral("/")).toString());
    m_server->addConfigurationLink(QStringLiteral("mini-mail"), QStringLiteral("login"), QString(),
                                   QStringLiteral("/login"));
    m_server->addConfigurationLink(QStringLiteral("mini-mail"), QStringLiteral("avatar-get"), QString(),
                                   QStringLiteral("avatar/^login^/^type^/^token^"));
    const QString aliceId = m_plugin->toFullId(QStringLiteral("alice"));
    const QString bobId = m_plugin->toFullId(QStringLiteral("bob"));
    VeskdRosterItem item;
    item.jid = bobId;
    item.name = QStringLiteral("bob");
    item.subscription = QStringLiteral("both");
    // A's server roster holds B with a both-way subscription, so B shows up in A's roster after
    // login.
    m_server->setRoster(aliceId, {item});
    VeskAccountConnection *a = addAccount(QStringLiteral("alice"));
    a->setPresence(VeskPresence::Available, QString());
    QTRY_VERIFY_WITH_TIMEOUT(a->isLoggedIn(), 10000);
    QTRY_VERIFY(VeskRoster::getInstance()->getContactById(bobId, a).isValid());
    const VeskBuddy bob = VeskRoster::getInstance()->getContactById(bobId, a);

    // The chat with bob and a room, both on screen.
    VeskChatWindow *chat = VeskChatManager::getInstance()->createChatWindow(bob);
    QVERIFY(chat);
    m_plugin->createConferenceRoom(a, QStringLiteral("Salon"), QString(), m_plugin->roomConfiguration(), QString());
    QTRY_COMPARE(VeskConferenceChatManager::getInstance()->listConferences().size(), 1);
    VeskConferenceChatWindow *room = VeskConferenceChatManager::getInstance()->getConferenceChatWindow(
        VeskConferenceChatManager::getInstance()->listConferences().first());
    QVERIFY(room);
    auto *members = Room::window(room)->findChild<QListWidget *>();
    QVERIFY(members);
    // Processes events and grabs every visible top-level window, so that each one is actually
    // painted.
    const auto shown = [&] {
        QApplication::processEvents();
        for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets())) {
            if (widget->isVisible())
                widget->grab();
        }
    };
    shown();

    // A small file that declares 20000 by 20000 pixels; decoded at four bytes per pixel it would
    // need about 1.6 GB, far above the 64 MiB growth allowed below.
    const QByteArray huge = vesk_hugePng(20000, 20000);
    QVERIFY(!huge.isEmpty());
    // The path is the avatar-get pattern with login bob, type 1 from the presence below and token
    // TOK from the first injection.
    http.queue(QStringLiteral("/avatar/bob/1/TOK"), VeskHttpStub::Answer::ok(huge, "image/png"));
    const qint64 before = vesk_peakMemoryKiB();
    const int connection = m_server->connectionOf(aliceId);
    m_server->inject(QByteArray("<avatar><t>TOK</t></avatar>"), connection);
    // The presence announces B's avatar by type and by the MD5 of the huge file.
    m_server->inject("<presence from=\"" + bobId.toLatin1() + "\"><avatar><a type=\"1\" md5=\""
                         + getArrayMd5(huge).toLatin1() + "\"/></avatar></presence>",
                     connection);
    // The file is fetched once and the download list empties, whatever became of the picture.
    QTRY_COMPARE(http.requestCount(), 1);
    QTRY_VERIFY(m_plugin->avatarDownloads.isEmpty());

    // Bob writes, and enters the room.
    m_server->inject(QByteArray("<message type=\"chat\" from=\"") + bobId.toLatin1()
                         + "/Work/x\"><body>Hej</body></message>",
                     connection);
    QTRY_COMPARE(shownEverywhere(QStringLiteral("Hej")), 1);
    const int listed = members->count();
    // B joins the member list, which must then show an avatar for B as well.
    Room::addMember(room, VeskRoster::getInstance()->getContactById(bobId, a));
    QCOMPARE(members->count(), listed + 1);
    shown();

    // Peak memory may grow by less than 64 × 1024 KiB; on failure the message gives the actual
    // growth.
    QVERIFY2(vesk_peakMemoryKiB() - before < 64 * 1024, qPrintable(QString::number(vesk_peakMemoryKiB() - before)));
    // No avatar path is set for B, and the plug-in's avatar cache holds no file.
    QVERIFY(VeskBuddyContact(VeskRoster::getInstance()->getContactById(bobId, a)).getAvatarPath().isEmpty());
    QVERIFY(QDir(m_plugin->avatarCacheDir()).entryList(QDir::Files).isEmpty());
}

QTEST_MAIN(TestGuiRoomsVeskd)
#include "tst_guiroomsveskd.moc"
