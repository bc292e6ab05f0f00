/*
 * Tests two notification methods that act on chat windows: the chat window method, which writes a
 * post's text into an open chat window, and the taskbar method, which raises a timed alert on a
 * chat or conference window. Each test gets a fresh roster fixture, archive and alert recorder
 * from init(), and cleanup() tears the manager singletons down again. Posts go through the post()
 * helper, whose args list picks the target: a buddy names a chat window, a string names a
 * conference room, and anything else is ignored.
 */
#include "vesktest.h"

#include "rosterfixture.h"

#include "veskalertrecorder.h"
#include "veskarchivemanager.h"
#include "veskarg.h"
#include "veskchatbrowser.h"
#include "veskchatmanager.h"
#include "veskchatwindow.h"
#include "veskchatwindow_p.h"
#include "veskchatwindownotificationmethod.h"
#include "veskconferencechatmanager.h"
#include "veskconferencechatwindow.h"
#include "veskconferencechatwindow_p.h"
#include "veskfield.h"
#include "veskguiutils.h"
#include "veskpluginaction.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "veskshortcutsmanager.h"
#include "veskstyledchat.h"
#include "vesktaskbarnotificationmethod.h"
#include "vesktestsettings.h"

#include <QWebFrame>

#include <memory>
#include <optional>

namespace {

using VeskTestSettings::store;

// A taskbar rule's config: one spin box with id taskbar_flash_time whose last argument is the
// flash time in seconds; taskbarFlashTimes expects flashFor(7) to end as a 7000 ms alert.
QList<VeskField> flashFor(int seconds)
{
    return {VeskField::spinBox(QString(), QStringLiteral("taskbar_flash_time"), 6400, 0, seconds)};
}

} // namespace

// The windows' insides that show what the methods did.
class VeskChatWindowTestAccess
{
public:
    static VeskChatWindowPrivate *d(VeskChatWindow *window) { return window->d; }
    static int messages(VeskChatWindow *window) { return window->d->m_styledChat->getMessageCount(); }
    static QString page(VeskChatWindow *window) { return window->d->m_chatBrowser->page()->mainFrame()->toPlainText(); }
};
using Access = VeskChatWindowTestAccess;

// The main window's part: it deletes the chat manager.
class VeskChatManagerTestAccess
{
public:
    // Deletes the chat manager singleton; cleanup() calls it so each test starts with no chat
    // manager, which chatWindowNeedsAnOpenWindow checks.
    static void destroy() { delete VeskChatManager::instance; }
};

class VeskConferenceChatWindowTestAccess
{
public:
    static QWidget *d(VeskConferenceChatWindow *window) { return window->d; }
};

class TestChatWindowMethods : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void identities();
    void chatWindowNeedsAnOpenWindow();
    void chatWindowRewritesResourceMarkers();
    void taskbarFlashTimes();
    void taskbarFlashesRooms();

private:
    // Every post uses counter 1, a null notification and a fixed title, so only text, config and
    // args differ between calls.
    void post(VeskNotificationMethod &method, const QString &text, const QList<VeskField> &config,
              const QList<VeskArg> &args)
    {
        method.postNotification(1, nullptr, QStringLiteral("title"), text, QString(), QString(), config,
                                VeskPluginAction(), args);
    }
    // Adds an available contact with both-way subscription to the fixture's roster, using id as
    // its name too.
    VeskBuddyContact contact(const QString &id)
    {
        return m_world->roster->addContact(m_world->account, id, id, m_world->presence(VeskPresence::Available),
                                           QString(), QString(),
                                           VeskSubscriptionType(QStringLiteral("both"), QStringLiteral("both"), 3));
    }

    std::unique_ptr<RosterFixture> m_world;
    // Optional so cleanup() can destroy the recorder before the roster fixture.
    std::optional<VeskAlertRecorder> m_alerts;
};

void TestChatWindowMethods::init()
{
    m_world = std::make_unique<RosterFixture>();
    VeskArchiveManager::load(m_world->profile->dataDir() + QStringLiteral("archive.db"), 30);
    m_alerts.emplace();
}

void TestChatWindowMethods::cleanup()
{
    delete VeskConferenceChatManager::instance;
    VeskChatManagerTestAccess::destroy();
    // Destroys objects queued with deleteLater now, while the archive manager, alert recorder,
    // shortcuts manager and fixture deleted below still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete VeskArchiveManager::getInstance();
    m_alerts.reset();
    delete VeskShortcutsManager::instance;
    m_world.reset();
}

void TestChatWindowMethods::identities()
{
    VeskChatWindowNotificationMethod chat;
    VeskTaskbarNotificationMethod taskbar;
    QCOMPARE(chat.getId(), QStringLiteral("vesk_chat_window_notification_method"));
    QCOMPARE(taskbar.getId(), QStringLiteral("vesk_taskbar_notification_method"));
    QVERIFY(chat.getNotificationsConfigFields().isEmpty());
    const QList<VeskField> fields = taskbar.getNotificationsConfigFields();
    QCOMPARE(fields.size(), 1);
    QCOMPARE(fields.at(0).getId(), QStringLiteral("taskbar_flash_time"));
    // The single flash-time field starts at 0.
    QCOMPARE(fields.at(0).getIntValue(), 0);
    // Copies keep the defaults.
    VeskTaskbarNotificationMethod copy(taskbar);
    QCOMPARE(copy.getDefaultNotificationConfig(QStringLiteral("message_received_initial")).size(), 1);
    // value(0) yields a default field when the list is empty, so this passes whether
    // message_received has no default or only one without an id.
    QVERIFY(copy.getDefaultNotificationConfig(QStringLiteral("message_received")).value(0).getId().isEmpty());
}

// No window, or one the user closed: nothing is written and nothing is opened.
void TestChatWindowMethods::chatWindowNeedsAnOpenWindow()
{
    store()->writeGlobalSetting(VeskField::checkBox(QString(), QStringLiteral("chat_tabs"), false));
    VeskChatWindowNotificationMethod method;
    const VeskBuddyContact ann = contact(QStringLiteral("ann@host"));
    post(method, QStringLiteral("Ann is away"), {}, {VeskArg(VeskBuddy(ann))});
    // Posting before any chat manager exists must not create the singleton.
    QVERIFY(!VeskChatManager::instance);

    VeskChatManager *chats = VeskChatManager::getInstance();
    post(method, QStringLiteral("Ann is away"), {}, {VeskArg(VeskBuddy(ann))});
    // With a manager but no window for ann, the method must not open one.
    QVERIFY(chats->getExistingChatWindows().isEmpty());

    VeskChatWindow *window = chats->createChatWindow(ann);
    window->show();
    QVERIFY(Access::d(window)->close());
    QVERIFY(window->isClosed());
    const int before = Access::messages(window);
    post(method, QStringLiteral("Ann is away"), {}, {VeskArg(VeskBuddy(ann))});
    // A window closed through its private part counts as closed and receives nothing.
    QCOMPARE(Access::messages(window), before);

    // Only a buddy names a chat window.
    window->show();
    QVERIFY(!window->isClosed());
    post(method, QStringLiteral("room line"), {}, {VeskArg(QStringLiteral("ann@host"))});
    post(method, QStringLiteral("no one"), {}, {});
    QCOMPARE(Access::messages(window), before);
    post(method, QStringLiteral("Ann is away"), {}, {VeskArg(VeskBuddy(ann))});
    // A string argument and an empty args list are both ignored; only the buddy argument adds
    // exactly one message, to the existing window.
    QCOMPARE(Access::messages(window), before + 1);
    QCOMPARE(chats->getExistingChatWindows().size(), 1);
}

// Markers of compiled-in pictures get the chat view's "qrc/" form; others stay as written.
// The pictures named do not exist, so the view shows each marker as its text.
void TestChatWindowMethods::chatWindowRewritesResourceMarkers()
{
    VeskChatWindowNotificationMethod method;
    const VeskBuddyContact ann = contact(QStringLiteral("ann@host"));
    VeskChatWindow *window = VeskChatManager::getInstance()->createChatWindow(ann);
    post(method,
         QStringLiteral("a image>:/gone/one.png<image b image>:/gone/two.png<image c image>/gone/three.png<image "
                        "d image>qrc/gone/four.png<image e IMAGE>:/gone/five.png<image"),
         {}, {VeskArg(VeskBuddy(ann))});
    // Waits for the posted line to reach the browser page before reading it.
    QTRY_VERIFY(Access::page(window).contains(QStringLiteral("a image>")));
    const QString page = Access::page(window);
    for (const char *kept :
         {"image>qrc/gone/one.png<image", "image>qrc/gone/two.png<image", "image>/gone/three.png<image",
          "image>qrc/gone/four.png<image", "IMAGE>:/gone/five.png<image"})
        QVERIFY2(page.contains(QLatin1String(kept)), kept);
    // No lowercase marker keeps the ':/' form.
    QVERIFY(!page.contains(QStringLiteral("image>:/")));
}

// Seconds become milliseconds at the chat window's alert; a rule without the field does nothing.
void TestChatWindowMethods::taskbarFlashTimes()
{
    store()->writeGlobalSetting(VeskField::checkBox(QString(), QStringLiteral("chat_tabs"), false));
    VeskTaskbarNotificationMethod method;
    const VeskBuddyContact ann = contact(QStringLiteral("ann@host"));
    post(method, QString(), flashFor(3), {VeskArg(VeskBuddy(ann))});
    // No chat window for ann yet, so no alert.
    QVERIFY(m_alerts->alerts.isEmpty());

    VeskChatWindow *window = VeskChatManager::getInstance()->createChatWindow(ann);
    post(method, QString(), flashFor(0), {VeskArg(VeskBuddy(ann))});
    post(method, QString(), flashFor(7), {VeskArg(VeskBuddy(ann))});
    post(method, QString(), {VeskField::spinBox(QString(), QStringLiteral("other"), 10, 0, 5)},
         {VeskArg(VeskBuddy(ann))});
    post(method, QString(), flashFor(5), {});
    post(method, QString(), flashFor(5), {VeskArg(42)});
    QWidget *own = Access::d(window);
    // Of five posts only two hit: 0 s gives 0 ms and 7 s gives 7000 ms, both on the window's
    // private widget; the other-field rule, the empty args and the int argument add nothing.
    QCOMPARE(m_alerts->alerts, (QList<QPair<QWidget *, int>>({qMakePair(own, 0), qMakePair(own, 7000)})));
}

void TestChatWindowMethods::taskbarFlashesRooms()
{
    VeskTaskbarNotificationMethod method;
    VeskChatWindowNotificationMethod chat;
    post(method, QString(), flashFor(2), {VeskArg(QStringLiteral("room@conf"))});
    // A room argument before any conference manager exists raises nothing and does not create the
    // manager.
    QVERIFY(!VeskConferenceChatManager::instance);
    VeskConferenceChatWindow *room = VeskConferenceChatManager::getInstance()->createConferenceChatWindow(
        m_world->account, QStringLiteral("room@conf"), QStringLiteral("me"), QStringLiteral("Room"), QString(), {});
    post(method, QString(), flashFor(2), {VeskArg(QStringLiteral("other@conf"))});
    QVERIFY(m_alerts->alerts.isEmpty());
    post(method, QString(), flashFor(2), {VeskArg(QStringLiteral("room@conf"))});
    // Only the matching room alerts: 2 s becomes 2000 ms, on the room window's private widget.
    QCOMPARE(m_alerts->alerts, (QList<QPair<QWidget *, int>>({qMakePair(VeskConferenceChatWindowTestAccess::d(room), 2000)})));
}

VESK_TEST_MAIN(TestChatWindowMethods)
#include "tst_chatwindowmethods.moc"
