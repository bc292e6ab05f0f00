/*
 * Tests how the GUI plug-in handles conferences. Protocol signals create room windows and feed
 * events into them. Incoming room messages raise notifications, which a bus listener records from
 * the core's post_notification. Sends and invites appear as requests on the test protocol.
 * Conference and chat-room entries are kept as custom roster buddies. Each test starts from init,
 * which builds a fixture with one account and a listener, and cleanup tears them down in order.
 * The access classes read private window and browser state through the d-pointer.
 */
#include "vesktest.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskbuddycontact.h"
#include "veskbuddycustom.h"
#include "veskbuddytemporary.h"
#include "veskbusrecorder.h"
#include "veskchatmanager.h"
#include "veskchats.h"
#include "veskchatwindow.h"
#include "veskconferencechatmanager.h"
#include "veskconferencechatwindow.h"
#include "veskconferencechatwindow_p.h"
#include "veskconstrange.h"
#include "veskguifixture.h"
#include "veskguiplugin.h"
#include "veskguipluginhelper.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskroster.h"
#include "veskroster_p.h"
#include "veskstyledchat.h"
#include "vesktestaccounts.h"
#include "vesktestprotocol.h"
#include "vesktimescale.h"

#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QTreeWidget>
#include <QWebElement>
#include <QWebFrame>
#include <QWebView>

#include <memory>

// What a room window shows, read from its parts.
class VeskConferenceChatWindowTestAccess
{
public:
    // Hands back the private widget, which tests use for visibility, hiding and activation, since
    // the public handle is only checked for focus.
    static VeskConferenceChatWindowPrivate *window(VeskConferenceChatWindow *handle) { return handle->d; }
    static QString pageText(VeskConferenceChatWindow *handle)
    {
        // Takes the first web view under the private widget. With none, an empty string is
        // returned, so a before/after comparison of page text still holds.
        QWebView *view = handle->d->findChild<QWebView *>();
        return view ? view->page()->mainFrame()->documentElement().toPlainText() : QString();
    }
    // Ids of the members currently listed in the room; a member who left is no longer among them.
    static QStringList entries(VeskConferenceChatWindow *handle) { return handle->d->m_entries.keys(); }
    // A null result means the id is not listed, which the tests use to check joins and leaves.
    static QListWidgetItem *entry(VeskConferenceChatWindow *handle, const QString &id)
    {
        return handle->d->m_entries.value(id);
    }
    // Members as resolved when the room started, in the order they were given to
    // conferenceStarted.
    static QList<VeskBuddy> initialMembers(VeskConferenceChatWindow *handle) { return handle->d->m_initialMembers; }
    static QMenu *roomMenu(VeskConferenceChatWindow *handle) { return handle->d->m_roomMenu; }
    // Opens the users list; the users tree is only checked after this call.
    static void openUsers(VeskConferenceChatWindow *handle) { handle->d->listUsers(); }
    static QTreeWidget *usersTree(VeskConferenceChatWindow *handle) { return handle->d->m_usersTree; }
};

class VeskChatsTestAccess
{
public:
    // Needs a live VeskChats instance, which browserEvents checks just before calling this.
    static QStringList nicks() { return VeskChats::instance->m_registeredNicks; }
    // Returns -1 when no rooms list exists, so that case differs from an empty list, which gives
    // 0.
    static int myRooms() { return VeskChats::instance->m_myRooms ? VeskChats::instance->m_myRooms->count() : -1; }
};

using Room = VeskConferenceChatWindowTestAccess;

namespace {

// Owner id of the core plug-in; the listener subscribes to its post_notification.
const QString coreId = QStringLiteral("__VeskPluginCore");
// Owner id of the GUI plug-in, under which conference and chat-room custom entries are filed.
const QString guiId = QStringLiteral("__VeskPluginGui");
// Single room id used by startRoom, so repeated starts address the same window.
const QString roomId = QStringLiteral("lobby@rooms");

// Counts occurrences of part in text. sentLineAndFeature needs an exact count, 0 or 1, not just
// presence.
int count(const QString &text, const QString &part)
{
    return text.count(part);
}

// How often the text shows in all conversation views together.
int shownEverywhere(const QString &text)
{
    // Sums over every web view in the application, so a line shown in both the room window and a
    // private chat window counts 2.
    int shown = 0;
    for (QWidget *widget : vesk_constRange(QApplication::allWidgets())) {
        if (auto *view = qobject_cast<QWebView *>(widget))
            shown += view->page()->mainFrame()->documentElement().toPlainText().count(text);
    }
    return shown;
}

} // namespace

// Runs in a fresh fixture per test. Shared helpers start the one room and filter the roster's
// GUI-owned custom entries.
class TestGuiConferences : public QObject
{
    Q_OBJECT

private slots:
    // Builds the world each test slot relies on: scaled time, the fixture, one account and a
    // notification listener.
    void init();
    // Reverses init and removes state that would otherwise leak into the next slot.
    void cleanup();

    void startedShowsOrCreates();
    void membersOutsideTheRoster();
    void roomEventsReachTheWindow();
    void roomEventsWithoutAWindow();
    void browserEvents();
    void systemSenderPostsNothing();
    void focusDecidesTheKind();
    void sentLineAndFeature_data();
    void sentLineAndFeature();
    void privateMessage();
    void startAndInvite();
    void conferenceEntries();
    void conferenceEntrySurvivesARestart();
    void chatRoomEntries();
    void storedEntryShapes();

private:
    // The test protocol records room requests and accounts, and emits protocol signals.
    VeskTestProtocol &protocol() { return m_world->accounts().protocol(); }
    // Adds an available roster contact in group "G" and returns it.
    VeskBuddyContact addContact(VeskAccountConnection *account, const QString &id, const QString &display);
    // Starts roomId on the main account and returns its window, or whatever the manager holds for
    // that id.
    VeskConferenceChatWindow *startRoom(const QStringList &members = {});
    // Sends a protocol signal by name with positional arguments, as a real protocol backend would.
    void emitProtocol(const QString &signal, const QList<VeskArg> &args) { protocol().signalEmit(signal, args); }
    // Lists only entries of subtype "conference"; chat_room entries are left out.
    QList<VeskBuddyCustom> conferences() const;

    // Owns plug-ins, roster and accounts; reset in cleanup after the listener is gone.
    std::unique_ptr<VeskGuiFixture> m_world;
    // Records calls to the core's post_notification in its log, so tests can check count and
    // arguments.
    std::unique_ptr<VeskBusRecorder> m_listener;
    // Main account "me@host" created in init; the fixture owns it.
    VeskAccountConnection *m_account = nullptr;
};

void TestGuiConferences::init()
{
    // Scales library timing down to a hundredth so timed steps finish quickly. cleanup restores
    // factor 1.
    VeskTimeScale::setFactor(0.01);
    m_world = std::make_unique<VeskGuiFixture>();
    m_account = m_world->accounts().add(QStringLiteral("me@host"));
    m_listener = std::make_unique<VeskBusRecorder>(QStringLiteral("Listener"));
    // The listener must enter the table before connectTo, so its subscription to post_notification
    // is registered.
    m_listener->enterTable();
    m_listener->connectTo(coreId, QStringLiteral("post_notification"));
}

void TestGuiConferences::cleanup()
{
    // Leaving the table before destruction unhooks the listener from the bus while the core still
    // exists.
    m_listener->leaveTable();
    m_listener.reset();
    // Deleted explicitly because conference_received_my_nicks creates it during a test. Deleting a
    // null pointer does nothing when no test made one.
    delete VeskChats::instance;
    m_world.reset();
    // The emoticon choosers are kept per protocol across windows.
    VeskStyledChat::clear();
    // Runs pending deleteLater calls now, so windows closed during the fixture teardown are gone
    // before the next slot.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VeskTimeScale::setFactor(1);
}

VeskBuddyContact TestGuiConferences::addContact(VeskAccountConnection *account, const QString &id,
                                                const QString &display)
{
    // Presence Available with an empty description. Group "G" only gives the contact a parent.
    return VeskRoster::getInstance()->addContact(account, id, display,
                                                 protocol().createPresenceWithFlag(VeskPresence::Available, QString()),
                                                 QStringLiteral("G"), QString(), VeskSubscriptionType());
}

VeskConferenceChatWindow *TestGuiConferences::startRoom(const QStringList &members)
{
    // Own nick "me" and display name "Lobby". The window lookup that follows returns the already
    // existing window when the room was started before.
    protocol().conferenceStarted(m_account, roomId, QStringLiteral("me"), QStringLiteral("Lobby"), QString(), members);
    return VeskConferenceChatManager::getInstance()->getConferenceChatWindow(roomId);
}

QList<VeskBuddyCustom> TestGuiConferences::conferences() const
{
    QList<VeskBuddyCustom> found;
    // Only entries owned by the GUI plug-in are considered; a custom entry of another owner would
    // not count.
    for (const VeskBuddyCustom &entry : vesk_constRange(VeskRoster::getInstance()->getCustomBuddiesByOwner(guiId))) {
        if (entry.getSubType() == QLatin1String("conference"))
            found << entry;
    }
    return found;
}

void TestGuiConferences::startedShowsOrCreates()
{
    // First start: a window is made and shown with a@host as its only listed member.
    VeskConferenceChatWindow *window = startRoom({QStringLiteral("a@host")});
    QVERIFY(window);
    QVERIFY(Room::window(window)->isVisible());
    // Hidden, so the next check shows that starting again re-shows it.
    Room::window(window)->hide();
    // Again, with other members: the same window comes up, nothing new is made.
    QCOMPARE(startRoom({QStringLiteral("b@host"), QStringLiteral("c@host")}), window);
    QVERIFY(Room::window(window)->isVisible());
    // Still exactly one conference. The repeated start did not register a second one under the
    // same id.
    QCOMPARE(VeskConferenceChatManager::getInstance()->listConferences(), QStringList {roomId});
    // The second start's members b and c are ignored; the listing stays as first set.
    QCOMPARE(Room::entries(window), QStringList {QStringLiteral("a@host")});
}

void TestGuiConferences::membersOutsideTheRoster()
{
    // Only ann is in the roster, so only she can resolve to a contact.
    addContact(m_account, QStringLiteral("ann@host"), QStringLiteral("Ann"));
    VeskConferenceChatWindow *window = startRoom({QStringLiteral("ann@host"), QStringLiteral("zed@host")});
    const QList<VeskBuddy> members = Room::initialMembers(window);
    QCOMPARE(members.size(), 2);
    // Order follows the member list: ann resolves to her roster contact and zed to a temporary
    // buddy.
    QCOMPARE(members.at(0).getType(), VeskBuddy::Contact);
    QCOMPARE(members.at(1).getType(), VeskBuddy::Temporary);
    const VeskBuddyTemporary stranger(members.at(1));
    QCOMPARE(stranger.getId(), QStringLiteral("zed@host"));
    QCOMPARE(stranger.getAccount(), m_account);
    // A temporary buddy is unavailable and bound to the room's account, and it does not join the
    // roster.
    QCOMPARE(stranger.getPresence().getFlag(), VeskPresence::Unavailable);
    QVERIFY(!VeskRoster::getInstance()->getContactById(QStringLiteral("zed@host"), m_account).isValid());

    // A later joiner and a sender from outside stay outside too.
    emitProtocol(
        QStringLiteral("conference_buddy_joined"),
        {VeskArg(m_account), VeskArg(roomId), VeskArg(QStringLiteral("yan@host")), VeskArg(0), VeskArg(QString())});
    // Message from a sender who was never a member nor a contact.
    protocol().conferenceMessageReceived(m_account, roomId, QStringLiteral("xio@host"), QStringLiteral("hi"), QString(),
                                         {});
    QVERIFY(Room::entry(window, QStringLiteral("yan@host")));
    QVERIFY(!VeskRoster::getInstance()->getContactById(QStringLiteral("yan@host"), m_account).isValid());
    QVERIFY(!VeskRoster::getInstance()->getContactById(QStringLiteral("xio@host"), m_account).isValid());
    // The notification names the sender by raw id, since there is no roster display name to use.
    QCOMPARE(m_listener->log->last().args.at(1).toString(), QStringLiteral("xio@host"));
}

void TestGuiConferences::roomEventsReachTheWindow()
{
    // Each protocol event below is checked on the same window, one after another.
    VeskConferenceChatWindow *window = startRoom({QStringLiteral("a@host")});
    const VeskArg account(m_account);
    const VeskArg room(roomId);

    emitProtocol(QStringLiteral("conference_buddy_joined"),
                 {account, room, VeskArg(QStringLiteral("b@host")), VeskArg(0), VeskArg(QString())});
    QVERIFY(Room::entry(window, QStringLiteral("b@host")));

    // The foreground brush is compared before and after, since a status change is shown only as a
    // restyled entry.
    const QBrush before = Room::entry(window, QStringLiteral("b@host"))->foreground();
    emitProtocol(QStringLiteral("conference_buddy_changed"),
                 {account, room, VeskArg(QStringLiteral("b@host")), VeskArg(int(VeskConferenceUserStatus::Owner))});
    QVERIFY(Room::entry(window, QStringLiteral("b@host"))->foreground() != before);

    emitProtocol(QStringLiteral("conference_buddy_left"),
                 {account, room, VeskArg(QStringLiteral("b@host")), VeskArg(QString())});
    QVERIFY(!Room::entry(window, QStringLiteral("b@host")));

    emitProtocol(QStringLiteral("conference_topic_changed"), {account, room, VeskArg(QStringLiteral("Pierogi"))});
    QVERIFY(Room::pageText(window).contains(QStringLiteral("Pierogi")));

    // QPointer turns null if the old menu is deleted. Both deleting and replacing the menu pass,
    // as long as a menu exists afterwards.
    QPointer<QMenu> oldMenu = Room::roomMenu(window);
    emitProtocol(QStringLiteral("conference_privileges_changed"), {account, room, VeskArg(0xff)});
    QVERIFY(Room::roomMenu(window));
    QVERIFY(oldMenu.isNull() || oldMenu != Room::roomMenu(window));

    // The users tree exists only after the list is opened, so the user-list event has a target.
    Room::openUsers(window);
    QVERIFY(Room::usersTree(window));
    QList<VeskArg> users;
    // One user row as six strings; one row must give exactly one top-level item.
    for (const char *value : {"u@host", "u", "0", "", "0", "0"})
        users << VeskArg(QString::fromLatin1(value));
    emitProtocol(QStringLiteral("conference_received_user_list"), {account, room, VeskArg(0), VeskArg(users)});
    QCOMPARE(Room::usersTree(window)->topLevelItemCount(), 1);
}

void TestGuiConferences::roomEventsWithoutAWindow()
{
    // Events for a room with no window must change nothing, not even the existing room.
    VeskConferenceChatWindow *window = startRoom({QStringLiteral("a@host")});
    // Snapshot of the page so any stray output into this window is caught.
    const QString before = Room::pageText(window);
    const VeskArg account(m_account);
    const VeskArg elsewhere(QStringLiteral("elsewhere@rooms"));
    const VeskArg who(QStringLiteral("b@host"));
    emitProtocol(QStringLiteral("conference_buddy_joined"), {account, elsewhere, who, VeskArg(0), VeskArg(QString())});
    emitProtocol(QStringLiteral("conference_buddy_changed"), {account, elsewhere, who, VeskArg(3)});
    emitProtocol(QStringLiteral("conference_buddy_left"), {account, elsewhere, who, VeskArg(QString())});
    emitProtocol(QStringLiteral("conference_topic_changed"), {account, elsewhere, VeskArg(QStringLiteral("x"))});
    emitProtocol(QStringLiteral("conference_privileges_changed"), {account, elsewhere, VeskArg(0xff)});
    emitProtocol(QStringLiteral("conference_received_user_list"),
                 {account, elsewhere, VeskArg(0), VeskArg(QList<VeskArg>())});
    protocol().conferenceMessageReceived(m_account, QStringLiteral("elsewhere@rooms"), QStringLiteral("b@host"),
                                         QStringLiteral("lost"), QString(), {});
    QList<VeskArg> open {elsewhere};
    // Opening a window for an unknown room does not create one; listConferences still holds only
    // roomId.
    m_world->plugin->openConferenceChatWindowAction(open);
    QCOMPARE(VeskConferenceChatManager::getInstance()->listConferences(), QStringList {roomId});
    QCOMPARE(Room::entries(window), QStringList {QStringLiteral("a@host")});
    QCOMPARE(Room::pageText(window), before);
    // No notification for the lost message, and no temporary buddy was filed in the roster for
    // b@host.
    QVERIFY(m_listener->log->isEmpty());
    QVERIFY(VeskRoster::getInstance()->getBuddiesForAccount(m_account).isEmpty());
}

void TestGuiConferences::browserEvents()
{
    const VeskArg account(m_account);
    // The nick list is the first browser event and brings VeskChats into existence.
    emitProtocol(QStringLiteral("conference_received_my_nicks"),
                 {account, VeskArg(QStringList {QStringLiteral("kasia"), QStringLiteral("kot")})});
    QVERIFY(VeskChats::instance);
    QCOMPARE(VeskChatsTestAccess::nicks(), QStringList({"kasia", "kot"}));
    // A flat list of id/name pairs: four values give two rooms.
    QList<VeskArg> rooms {VeskArg(QStringLiteral("r1@rooms")), VeskArg(QStringLiteral("Kuchnia")),
                          VeskArg(QStringLiteral("r2@rooms")), VeskArg(QStringLiteral("Salon"))};
    emitProtocol(QStringLiteral("conference_received_my_rooms"), {account, VeskArg(rooms)});
    QCOMPARE(VeskChatsTestAccess::myRooms(), 2);
}

void TestGuiConferences::systemSenderPostsNothing()
{
    // No members, so nothing else can raise a notification or add a buddy.
    VeskConferenceChatWindow *window = startRoom();
    // Sender "system" is shown in the page but raises no notification and adds no roster buddy.
    protocol().conferenceMessageReceived(m_account, roomId, QStringLiteral("system"), QStringLiteral("Server note"),
                                         QString(), {});
    QVERIFY(Room::pageText(window).contains(QStringLiteral("Server note")));
    QVERIFY(m_listener->log->isEmpty());
    QVERIFY(VeskRoster::getInstance()->getBuddiesForAccount(m_account).isEmpty());
}

void TestGuiConferences::focusDecidesTheKind()
{
    // Ann is a roster contact, so notifications use her display name "Ann".
    addContact(m_account, QStringLiteral("ann@host"), QStringLiteral("Ann"));
    VeskConferenceChatWindow *window = startRoom({QStringLiteral("ann@host")});
    // A separate top-level widget takes activation away from the room window.
    QWidget *other = new QWidget;
    // The guard deletes the widget even when a check fails and returns early.
    auto dropOther = qScopeGuard([other] { delete other; });
    other->show();
    QApplication::setActiveWindow(other);
    // Activation changes arrive asynchronously, so the focus state is polled.
    QTRY_VERIFY(!window->hasFocus());
    protocol().conferenceMessageReceived(m_account, roomId, QStringLiteral("ann@host"), QStringLiteral("one"),
                                         QString(), {});
    // Exactly one notice for one message while the room is in the background.
    QCOMPARE(m_listener->log->size(), 1);
    QList<VeskArg> post = m_listener->log->last().args;
    // Unfocused room: the background kind, sender display name, a fixed title, and an empty field
    // 3.
    QCOMPARE(post.at(0).toString(), QStringLiteral("conf_message_bg_received"));
    QCOMPARE(post.at(1).toString(), QStringLiteral("Ann"));
    QCOMPARE(post.at(2).toString(), QStringLiteral("New message"));
    QVERIFY(post.at(3).toString().isEmpty());
    QVERIFY(Room::pageText(window).contains(QStringLiteral("one")));

    QApplication::setActiveWindow(Room::window(window));
    // With the room active, the next message must produce the foreground kind.
    QTRY_VERIFY(window->hasFocus());
    protocol().conferenceMessageReceived(m_account, roomId, QStringLiteral("ann@host"), QStringLiteral("two"),
                                         QString(), {});
    post = m_listener->log->last().args;
    QCOMPARE(post.at(0).toString(), QStringLiteral("conf_message_received"));

    // The notice brings the room back.
    Room::window(window)->hide();
    // Field 6 holds the arguments bound for the action in field 5; here just the room id.
    QList<VeskArg> bound = post.at(6).toArgList();
    QCOMPARE(bound.size(), 1);
    QCOMPARE(bound.first().toString(), roomId);
    VeskPluginAction action = post.at(5).toPluginAction();
    // Running the notice's action re-shows the hidden room window.
    action(bound);
    QVERIFY(Room::window(window)->isVisible());
}

void TestGuiConferences::sentLineAndFeature_data()
{
    QTest::addColumn<int>("features");
    QTest::addColumn<int>("shown");
    // With only 0x01, the window writes the sent line itself once.
    QTest::newRow("shown here") << 0x01 << 1;
    // Adding 0x02 leaves the line to the room's echo, so nothing is written locally.
    QTest::newRow("the room echoes it") << (0x01 | 0x02) << 0;
}

void TestGuiConferences::sentLineAndFeature()
{
    QFETCH(int, features);
    QFETCH(int, shown);
    // Set before the room starts, so the window and send path see these features.
    protocol().features = features;
    VeskConferenceChatWindow *window = startRoom();
    // The send goes out through the core signal the chat input would emit.
    VeskPluginManagerPrivate::instance->emitCoreSignal(
        QStringLiteral("conference_message_about_to_send"),
        {VeskArg(m_account), VeskArg(roomId), VeskArg(QStringLiteral("Smacznego")), VeskArg(QList<VeskTextFormat>())});
    // In both rows exactly one request goes to the protocol; only local display differs.
    QCOMPARE(protocol().roomRequests,
             QList<QStringList>({{"sendConferenceMessage", roomId, QStringLiteral("Smacznego")}}));
    QCOMPARE(count(Room::pageText(window), QStringLiteral("Smacznego")), shown);

    // Without an account nothing is sent or shown.
    VeskPluginManagerPrivate::instance->emitCoreSignal(QStringLiteral("conference_message_about_to_send"),
                                                       {VeskArg(static_cast<VeskAccountConnection *>(nullptr)),
                                                        VeskArg(roomId), VeskArg(QStringLiteral("Nic")),
                                                        VeskArg(QList<VeskTextFormat>())});
    QCOMPARE(protocol().roomRequests.size(), 1);
    QVERIFY(!Room::pageText(window).contains(QStringLiteral("Nic")));
}

void TestGuiConferences::privateMessage()
{
    // "nick" is listed as a member, so it can be addressed privately.
    startRoom({QStringLiteral("nick")});
    VeskPluginManagerPrivate::instance->emitCoreSignal(
        QStringLiteral("conference_private_message_about_to_send"),
        {VeskArg(m_account), VeskArg(roomId), VeskArg(QStringLiteral("nick")), VeskArg(QStringLiteral("psst")),
         VeskArg(QList<VeskTextFormat>())});
    // The request carries room, target nick and text, in that order.
    QCOMPARE(protocol().roomRequests,
             QList<QStringList>({{"sendPrivateConferenceMessage", roomId, QStringLiteral("nick"), "psst"}}));
    // The nick becomes a temporary roster buddy with its own chat window.
    const VeskBuddy nick = VeskRoster::getInstance()->getContactById(QStringLiteral("nick"), m_account);
    QCOMPARE(nick.getType(), VeskBuddy::Temporary);
    QVERIFY(VeskChatManager::getInstance()->getChatWindow(nick));
    // Polled because the private window fills asynchronously. The text must show once across all
    // views, in that window and not also in the room page.
    QTRY_COMPARE(shownEverywhere(QStringLiteral("psst")), 1);
}

void TestGuiConferences::startAndInvite()
{
    VeskAccountConnection *other = m_world->accounts().add(QStringLiteral("other@host"));
    const VeskBuddy ann = addContact(m_account, QStringLiteral("ann@host"), QStringLiteral("Ann"));
    const VeskBuddy bob = addContact(m_account, QStringLiteral("bob@host"), QStringLiteral("Bob"));
    // Bob is selected before Ann, so the request shows the selection order.
    QList<VeskArg> selection {VeskArg(bob), VeskArg(ann)};
    m_world->plugin->startConferenceAction(selection);
    QCOMPARE(protocol().roomRequests, QList<QStringList>({{"startConference", "bob@host", "ann@host"}}));
    // The conference is started on the account of the selected contacts.
    QCOMPARE(protocol().roomAccounts, QList<VeskAccountConnection *>({m_account}));

    // A plain string, not a buddy: the selection has no contacts, so no request is sent.
    QList<VeskArg> none {VeskArg(QStringLiteral("ann@host"))};
    m_world->plugin->startConferenceAction(none);
    QCOMPARE(protocol().roomRequests.size(), 1);

    protocol().roomRequests.clear();
    // Inviting a contact into roomId grants it first, then invites it, as two requests in that
    // order.
    QList<VeskArg> invite {VeskArg(ann), VeskArg(roomId)};
    m_world->plugin->inviteToConferenceAction(invite);
    QCOMPARE(protocol().roomRequests,
             QList<QStringList>(
                 {{"grantBuddyConference", roomId, "ann@host", "4"}, {"inviteToConference", roomId, "ann@host"}}));
    // Only a contact is invited.
    QList<VeskArg> group {VeskArg(VeskBuddy(VeskRoster::getInstance()->addGroup(QStringLiteral("G2")))),
                          VeskArg(roomId)};
    m_world->plugin->inviteToConferenceAction(group);
    QCOMPARE(protocol().roomRequests.size(), 2);
    Q_UNUSED(other);
}

void TestGuiConferences::conferenceEntries()
{
    VeskAccountConnection *second = m_world->accounts().add(QStringLiteral("second@host"));
    const VeskBuddy ann = addContact(m_account, QStringLiteral("ann@host"), QStringLiteral("Ann"));
    const VeskBuddy bob = addContact(m_account, QStringLiteral("bob@host"), QStringLiteral("Bob"));
    // Selected Bob then Ann, to show how the stored entry orders ids.
    QList<VeskArg> forward {VeskArg(bob), VeskArg(ann)};
    m_world->plugin->addConferenceToRosterAction(forward);
    QCOMPARE(conferences().size(), 1);
    const VeskBuddyCustom entry = conferences().constFirst();
    QCOMPARE(entry.getDisplay(), QStringLiteral("Conference"));
    QCOMPARE(entry.getParent().getDisplay(), QStringLiteral("Chats"));
    // The description keeps selection order, Bob first.
    QCOMPARE(entry.getDescription(), QStringLiteral("Bob, Ann"));
    QCOMPARE(entry.getPresenceIconPath(), QStringLiteral("chat.png"));
    // Stored list: account id, protocol name, then member ids, with ann before bob despite the
    // selection. This lets the reverse selection below match.
    QCOMPARE(entry.getAttrib(QStringLiteral("buddies")).toStringList(),
             QStringList({"me@host", "Test", "ann@host", "bob@host"}));

    QList<VeskArg> backward {VeskArg(ann), VeskArg(bob)};
    // Same members in the other order: recognized as a duplicate, still one entry.
    m_world->plugin->addConferenceToRosterAction(backward);
    QCOMPARE(conferences().size(), 1);

    // The same ids on another account make another conference.
    QList<VeskArg> elsewhere {VeskArg(addContact(second, QStringLiteral("ann@host"), QStringLiteral("Ann"))),
                              VeskArg(addContact(second, QStringLiteral("bob@host"), QStringLiteral("Bob")))};
    // Same ids on the second account make a new entry, because the account is part of the stored
    // list.
    m_world->plugin->addConferenceToRosterAction(elsewhere);
    QCOMPARE(conferences().size(), 2);

    // An entry the room window wrote keeps the room's order; it is the same conference.
    const VeskBuddy carl = addContact(m_account, QStringLiteral("carl@host"), QStringLiteral("Carl"));
    // Entry as a room window would store it, carl before ann. It is the third entry.
    VeskRoster::getInstance()->addCustom(
        QStringLiteral("Conference"), QStringLiteral("Chats"), QStringLiteral("conference"), guiId,
        {{QStringLiteral("buddies"), VeskArg(QStringList({"me@host", "Test", "carl@host", "ann@host"}))}}, QString(),
        QStringLiteral("chat.png"), QString());
    QList<VeskArg> carlAnn {VeskArg(ann), VeskArg(carl)};
    // Selecting ann and carl matches that stored entry, so the count stays 3.
    m_world->plugin->addConferenceToRosterAction(carlAnn);
    QCOMPARE(conferences().size(), 3);

    // Selections without contacts keep nothing.
    QList<VeskArg> noContacts {VeskArg(VeskBuddy(VeskRoster::getInstance()->addGroup(QStringLiteral("Empty"))))};
    // A group-only selection has no contacts and adds nothing.
    m_world->plugin->addConferenceToRosterAction(noContacts);
    QCOMPARE(conferences().size(), 3);
}

void TestGuiConferences::conferenceEntrySurvivesARestart()
{
    const VeskBuddy ann = addContact(m_account, QStringLiteral("ann@host"), QStringLiteral("Ann"));
    const VeskBuddy bob = addContact(m_account, QStringLiteral("bob@host"), QStringLiteral("Bob"));
    QList<VeskArg> selection {VeskArg(bob), VeskArg(ann)};
    m_world->plugin->addConferenceToRosterAction(selection);
    // A chat-room entry is saved too, to check it is reloaded.
    m_world->plugin->helper->addChatRoomToRoster(QStringLiteral("Kuchnia"), QStringLiteral("kuchnia@rooms"));

    // The listener is removed before the restart and made anew afterwards, so it hooks into the
    // new bus.
    m_listener->leaveTable();
    m_listener.reset();
    m_world->restart();
    m_listener = std::make_unique<VeskBusRecorder>(QStringLiteral("Listener"));
    m_listener->enterTable();
    // The account may come back with the restart. Otherwise it is enabled again, so the reloaded
    // entry has its account.
    VeskAccountConnection *account =
        VeskAccountManager::getInstance()->getAccount(QStringLiteral("me@host"), QStringLiteral("Test"));
    if (!account)
        account = m_world->accounts().enable(QStringLiteral("me@host"));
    else
        m_world->accounts();
    QVERIFY(account);

    QCOMPARE(conferences().size(), 1);
    QList<VeskArg> activate {VeskArg(VeskBuddy(conferences().constFirst()))};
    // The activation action is kept and reused after the account is disabled, to show it checks
    // the account each time.
    VeskPluginAction activated = m_world->plugin->customBuddyActivated();
    activated(activate);
    // The reloaded entry starts the conference with ids in stored order, ann then bob, on the
    // restored account.
    QCOMPARE(protocol().roomRequests, QList<QStringList>({{"startConference", "ann@host", "bob@host"}}));
    QCOMPARE(protocol().roomAccounts, QList<VeskAccountConnection *>({account}));

    QList<VeskBuddyCustom> rooms;
    for (const VeskBuddyCustom &entry : vesk_constRange(VeskRoster::getInstance()->getCustomBuddiesByOwner(guiId))) {
        if (entry.getSubType() == QLatin1String("chat_room"))
            rooms << entry;
    }
    QCOMPARE(rooms.size(), 1);
    QCOMPARE(rooms.first().getDisplay(), QStringLiteral("Kuchnia"));
    // The room id survives the restart as the entry's "room_id" attribute.
    QCOMPARE(rooms.first().getAttrib(QStringLiteral("room_id")).toString(), QStringLiteral("kuchnia@rooms"));

    // Without its account the stored conference starts nothing.
    m_world->accounts().disable(account);
    // With its account disabled, activation sends no further request.
    activated(activate);
    QCOMPARE(protocol().roomRequests.size(), 1);
}

void TestGuiConferences::chatRoomEntries()
{
    VeskRoster *roster = VeskRoster::getInstance();
    m_world->plugin->helper->addChatRoomToRoster(QStringLiteral("Kuchnia"), QStringLiteral("kuchnia@rooms"));
    QList<VeskBuddyCustom> entries = roster->getCustomBuddiesByOwner(guiId);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().getSubType(), QStringLiteral("chat_room"));
    QCOMPARE(entries.first().getParent().getDisplay(), QStringLiteral("Chats"));
    QCOMPARE(entries.first().getPresenceIconPath(), QStringLiteral("chat.png"));

    // Removal takes exactly one custom entry.
    const VeskBuddy contact = addContact(m_account, QStringLiteral("ann@host"), QStringLiteral("Ann"));
    // The same entry twice: removal needs exactly one selected custom entry, so nothing is
    // removed.
    QList<VeskArg> two {VeskArg(VeskBuddy(entries.first())), VeskArg(VeskBuddy(entries.first()))};
    m_world->plugin->removeChatRoom(two);
    QList<VeskArg> notCustom {VeskArg(contact)};
    // A contact is not a custom entry: nothing is removed, and the contact stays in the roster.
    m_world->plugin->removeChatRoom(notCustom);
    QCOMPARE(roster->getCustomBuddiesByOwner(guiId).size(), 1);
    QVERIFY(roster->getContactById(QStringLiteral("ann@host"), m_account).isValid());
    QList<VeskArg> one {VeskArg(VeskBuddy(entries.first()))};
    // One custom entry selected: removed, leaving none owned by the GUI plug-in.
    m_world->plugin->removeChatRoom(one);
    QVERIFY(roster->getCustomBuddiesByOwner(guiId).isEmpty());
}

void TestGuiConferences::storedEntryShapes()
{
    // Entries as a stored file may hold them, read back through the plug-in's read action.
    VeskRoster *roster = VeskRoster::getInstance();
    // Builds a custom entry outside the roster; the read action decides whether it is taken in.
    const auto read = [this](const QString &subType, const QHash<QString, VeskArg> &attribs, const QString &icon) {
        const VeskBuddyCustom stored = VeskRosterPrivate::makeDetachedCustom(
            QStringLiteral("Stored"), QStringLiteral("Old"), subType, guiId, attribs, icon);
        QList<VeskArg> args {VeskArg(VeskBuddy(stored))};
        m_world->plugin->customBuddyReadAction(args);
    };
    // A chat room with an empty icon: read back with icon "chat.png" and its stored parent "Old".
    read(QStringLiteral("chat_room"), {{QStringLiteral("room_id"), VeskArg(QStringLiteral("r@rooms"))}}, QString());
    // Subtype "weather" is not taken in, so only the chat room remains.
    read(QStringLiteral("weather"), {}, QString());
    const QList<VeskBuddyCustom> entries = roster->getCustomBuddiesByOwner(guiId);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().getSubType(), QStringLiteral("chat_room"));
    QCOMPARE(entries.first().getPresenceIconPath(), QStringLiteral("chat.png"));
    QCOMPARE(entries.first().getParent().getDisplay(), QStringLiteral("Old"));

    // Stored lists of the wrong type or too short start nothing and do not break the
    // duplicate test.
    for (const QHash<QString, VeskArg> &attribs : vesk_constRange(
             QList<QHash<QString, VeskArg>>({{{QStringLiteral("buddies"), VeskArg(QStringLiteral("me@host"))}},
                                             {{QStringLiteral("buddies"), VeskArg(QStringList({"me@host", "Test"}))}},
                                             {}}))) {
        // Each bad shape is added as a conference and then activated: a plain string, a list
        // holding only account and protocol, and no list at all.
        const VeskBuddyCustom odd =
            roster->addCustom(QStringLiteral("Odd"), QStringLiteral("Chats"), QStringLiteral("conference"), guiId,
                              attribs, QString(), QStringLiteral("chat.png"), QString());
        QList<VeskArg> activate {VeskArg(VeskBuddy(odd))};
        m_world->plugin->customBuddyActivatedAction(activate);
    }
    // None of the three bad entries sent a start request.
    QVERIFY(protocol().roomRequests.isEmpty());
    const VeskBuddy ann = addContact(m_account, QStringLiteral("ann@host"), QStringLiteral("Ann"));
    QList<VeskArg> selection {VeskArg(ann)};
    // The new single-member conference matches none of the three odd entries, so it is added as a
    // fourth.
    m_world->plugin->addConferenceToRosterAction(selection);
    QCOMPARE(conferences().size(), 4);
}

// Creates the application that the widgets and web views need, then runs every slot, with init and
// cleanup around each.
QTEST_MAIN(TestGuiConferences)
#include "tst_guiconferences.moc"
