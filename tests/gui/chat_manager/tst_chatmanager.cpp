/*
 * Tests the chat manager, the conference chat manager, the new-chat dialog and the tabbed chat
 * container on a fresh RosterFixture in every test function. Signals the managers raise on the
 * plug-in bus are captured by CoreListeners, while small access classes reach private window state
 * such as the reply resource, the pending directory flag, the input and the rendered page. init
 * builds the fixture, loads an archive in the profile's data directory and clears the static list
 * of closed chats; cleanup deletes the conference manager and the chat manager, flushes deferred
 * deletes, checks both instances are gone, then drops the other singletons before the fixture.
 * Tests reach the manager through getInstance, which makes a new one on first use, and its private
 * half through a static pointer.
 */
#include "vesktest.h"

#include "rosterfixture.h"

#include "veskaccountconnection.h"
#include "veskaccountconnection_p.h"
#include "veskactionrecorder.h"
#include "veskalertrecorder.h"
#include "veskarchivemanager.h"
#include "veskarg.h"
#include "veskbuddyfunctions.h"
#include "veskbuddytemporary.h"
#include "veskbuslisteners.h"
#include "veskchatbrowser.h"
#include "veskchatmanager.h"
#include "veskchatmanager_p.h"
#include "veskchatwindow.h"
#include "veskchatwindow_p.h"
#include "veskconferencechatmanager.h"
#include "veskconferencechatmanager_p.h"
#include "veskconferencechatwindow.h"
#include "veskconferencechatwindow_p.h"
#include "veskconstrange.h"
#include "veskfield.h"
#include "veskguiutils.h"
#include "vesknewchatwindow.h"
#include "veskservice.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "veskshortcutsmanager.h"
#include "veskstyledchat.h"
#include "vesktab.h"
#include "vesktabchatwindowprivate.h"
#include "vesktabwidget.h"
#include "vesktestsettings.h"
#include "vesktextedit.h"

#include <QComboBox>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStringListModel>
#include <QToolButton>
#include <QWebFrame>

#include <climits>
#include <memory>
#include <optional>

// Lets QSignalSpy carry window pointers and QFETCH carry VeskArg values through QVariant.
Q_DECLARE_METATYPE(VeskChatWindow *)
Q_DECLARE_METATYPE(VeskArg)

namespace {

using VeskTestSettings::writeCheck;
using VeskTestSettings::writeNumber;

// Plug-in id under which CoreListeners listens.
const QString coreId = QStringLiteral("__VeskPluginCore");

// Plug-ins on the bus that record the core signals the managers raise, one per signal,
// in one log whose receiver names are the signal names.
class CoreListeners
{
public:
    // Listening starts at construction, so only signals raised after init are heard.
    CoreListeners()
    {
        m_listeners.listen({QStringLiteral("message_about_to_send"),
                            QStringLiteral("conference_private_message_about_to_send"), QStringLiteral("message_read"),
                            QStringLiteral("conference_message_about_to_send"), QStringLiteral("conference_leave")});
    }
    // The argument lists of every recorded call under that signal name, in recording order.
    QList<QList<VeskArg>> heard(const QString &name) const
    {
        QList<QList<VeskArg>> found;
        for (const VeskBusRecorder::Call &call : vesk_constRange(m_listeners.calls(name)))
            found << call.args;
        return found;
    }

private:
    VeskBusListeners m_listeners {coreId};
};

} // namespace

// The windows' insides, as the chat manager sees them.
class VeskChatWindowTestAccess
{
public:
    // Each accessor reads the window's private half directly; resource and pubdir return
    // references, so a test can also set them.
    static VeskChatWindowPrivate *d(VeskChatWindow *window) { return window->d; }
    // A window the manager does not know, made as only the manager makes them.
    static VeskChatWindow *stray(const VeskBuddy &buddy) { return new VeskChatWindow(buddy); }
    // Deletes a window made by stray, which the manager never holds.
    static void drop(VeskChatWindow *window) { delete window; }
    static QString &resource(VeskChatWindow *window) { return window->d->m_resource; }
    static bool &pubdir(VeskChatWindow *window) { return window->d->m_pubdirRequested; }
    static QString privateId(VeskChatWindow *window) { return window->d->m_privateChatId; }
    static int messages(VeskChatWindow *window) { return window->d->m_styledChat->getMessageCount(); }
    static VeskTextEdit *input(VeskChatWindow *window) { return window->d->m_input; }
    static QWidget *form(VeskChatWindow *window) { return window->d->m_form; }
    // The chat page as plain text; rendering can lag behind appending, hence the polled checks on
    // it.
    static QString page(VeskChatWindow *window) { return window->d->m_chatBrowser->page()->mainFrame()->toPlainText(); }
    static VeskTabWidget *tabs(VeskTabChatWindowPrivate *container) { return container->m_tabs; }
    // Runs the container's reopen of the last closed chat directly.
    static void openLastClosedChat(VeskTabChatWindowPrivate *container) { container->openLastClosedChat(); }
};
using Access = VeskChatWindowTestAccess;

// Gives tests the private half of a conference window, whose signals they emit by hand.
class VeskConferenceChatWindowTestAccess
{
public:
    static VeskConferenceChatWindowPrivate *d(VeskConferenceChatWindow *window) { return window->d; }
};
using RoomAccess = VeskConferenceChatWindowTestAccess;

// The pointer to member is formed through the derived class, where access permits it, and then
// applied to any VeskTabWidget.
struct TabsAccess : VeskTabWidget
{
    static VeskTab *tab(VeskTabWidget *tabs, QWidget *page) { return (tabs->*(&TabsAccess::tabOf))(page); }
};

// Each private slot is a Qt Test function, run between init and cleanup with a fresh fixture.
class VeskChatManagerTestAccess : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void createOnlyForContacts();
    void receivedMessages();
    void chatsCount_data();
    void chatsCount();
    void directoryBlock();
    void sendingResource_data();
    void sendingResource();
    void privateSendingAndRead();
    void rekeying();
    void attachAndRemove();
    void destructionDeletesWindows();

    void conferenceRegistry();
    void conferenceParticipants();
    void conferenceLeave();

    void newChatAccounts();
    void newChatStart();
    void newChatCalls();
    void newChatEnds();

    void containerMaximizedAndFlash();
    void containerKeys();
    void containerCloseButton();

private:
    // getInstance makes the manager on first use, so a bare call brings it into being.
    VeskChatManager *manager() { return VeskChatManager::getInstance(); }
    // Static pointer to the private half; cleanup checks it is cleared together with the manager.
    VeskChatManagerPrivate *priv() { return VeskChatManagerPrivate::instance; }
    // A roster contact named by its id, available and with a both-ways subscription, on the
    // fixture's account unless another is given.
    VeskBuddyContact contact(const QString &id, VeskAccountConnection *account = nullptr)
    {
        return m_world->roster->addContact(account ? account : m_world->account, id, id,
                                           m_world->presence(VeskPresence::Available), QString(), QString(),
                                           VeskSubscriptionType(QStringLiteral("both"), QStringLiteral("both"), 3));
    }
    // A temporary entry for an id, available, on the fixture's account.
    VeskBuddyTemporary temporary(const QString &id)
    {
        return m_world->roster->addTemporaryContact(m_world->account, id, m_world->presence(VeskPresence::Available));
    }
    static QString pageText(VeskChatWindow *window) { return Access::page(window); }
    // The bus arguments' type names joined by commas.
    static QString typeOf(const QList<VeskArg> &args)
    {
        QStringList types;
        for (const VeskArg &arg : args)
            types << arg.getTypeName();
        return types.join(QLatin1Char(','));
    }

    std::unique_ptr<RosterFixture> m_world;
    std::unique_ptr<CoreListeners> m_bus;
    // An optional so init can build a new recorder for each test and cleanup can drop it before
    // the singletons go.
    std::optional<VeskAlertRecorder> m_alerts;
};

void VeskChatManagerTestAccess::init()
{
    // Needed so the spies can convert the window pointer that chatWindowCreated carries.
    qRegisterMetaType<VeskChatWindow *>();
    m_world = std::make_unique<RosterFixture>();
    // The archive lives in the fixture profile's data directory.
    VeskArchiveManager::load(m_world->profile->dataDir() + QStringLiteral("archive.db"), 30);
    m_bus = std::make_unique<CoreListeners>();
    // The closed list is static and would otherwise carry windows over from the previous test.
    VeskChatWindowPrivate::closedChats.clear();
    m_alerts.emplace();
}

void VeskChatManagerTestAccess::cleanup()
{
    // Conference windows go first; deleting the chat manager then deletes its windows and its
    // private half.
    delete VeskConferenceChatManager::instance;
    delete VeskChatManager::instance;
    // Windows scheduled for deferred deletion are destroyed here, before the checks that nothing
    // survived.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!VeskChatManager::instance && !VeskChatManagerPrivate::instance);
    QVERIFY(!VeskConferenceChatManager::instance);
    // The bus listeners, archive, alert recorder and shortcuts go before the fixture they were
    // made on.
    m_bus.reset();
    delete VeskArchiveManager::getInstance();
    m_alerts.reset();
    delete VeskShortcutsManager::instance;
    m_world.reset();
}

// Only roster and temporary contacts get a window; nothing else is registered or announced.
void VeskChatManagerTestAccess::createOnlyForContacts()
{
    manager();
    QSignalSpy created(priv(), &VeskChatManagerPrivate::chatWindowCreated);
    // A plug-in on the bus to own the custom entry; the guard takes it off the table when the test
    // ends.
    VeskBusRecorder owner(QStringLiteral("CustomOwner"));
    owner.enterTable();
    auto leave = qScopeGuard([&owner] { owner.leaveTable(); });
    const VeskBuddyContact member = m_world->contact(m_world->account, QStringLiteral("ann@host"),
                                                     QStringLiteral("Friends"), QStringLiteral("Ann"));
    const VeskBuddy custom = m_world->roster->addCustom(QStringLiteral("Notes"), QStringLiteral("Friends"), QString(),
                                                        owner.getPluginId(), {}, QString(), QString(), QString());
    QCOMPARE(custom.getType(), VeskBuddy::Custom);
    // An invalid buddy, the contact's group, its meta parent and the custom entry: none gets a
    // window, and none is found afterwards.
    for (const VeskBuddy &buddy : {VeskBuddy(), buddyGroup(member), buddyParent(member), custom}) {
        QVERIFY(!manager()->createChatWindow(buddy));
        QVERIFY(!manager()->getChatWindow(buddy));
    }
    QVERIFY(manager()->getExistingChatWindows().isEmpty());
    QVERIFY(created.isEmpty());
    // No chat was counted for the contact either.
    QCOMPARE(member.getAttrib(QStringLiteral("chats_count")).getType(), VeskArg::None);
}

// Two lines of one contact: one window, announced once, counted once, replies to the
// latest resource; the info line comes first. The window stays hidden.
void VeskChatManagerTestAccess::receivedMessages()
{
    manager();
    QSignalSpy created(priv(), &VeskChatManagerPrivate::chatWindowCreated);
    const VeskBuddyContact ann = contact(QStringLiteral("ann@host"));
    // The first line creates the window and carries an info line, shown before its text.
    priv()->messageReceived(ann, QStringLiteral("hello there"), QString(), QStringLiteral("Desk"),
                            QStringLiteral("first info"));
    VeskChatWindow *window = manager()->getChatWindow(ann);
    QVERIFY(window);
    QCOMPARE(Access::resource(window), QStringLiteral("Desk"));
    // The second carries a time stamp and another resource, which becomes the one replies go to.
    priv()->messageReceived(ann, QStringLiteral("again"), QStringLiteral("24122020103000"), QStringLiteral("Phone"),
                            QString());

    QCOMPARE(manager()->getExistingChatWindows(), QList<VeskChatWindow *>({window}));
    QCOMPARE(created.size(), 1);
    QCOMPARE(created.at(0).at(0).value<VeskChatWindow *>(), window);
    // The count rose once, for the window's creation, not once per message.
    QCOMPARE(ann.getAttrib(QStringLiteral("chats_count")), VeskArg(1));
    QCOMPARE(Access::resource(window), QStringLiteral("Phone"));
    // Three messages in all: the info line and both texts.
    QCOMPARE(Access::messages(window), 3);
    // The page renders asynchronously, so it is polled until the last text appears.
    QTRY_VERIFY(pageText(window).contains(QStringLiteral("again")));
    const QString page = pageText(window);
    QVERIFY(page.indexOf(QStringLiteral("first info")) < page.indexOf(QStringLiteral("hello there")));
    QVERIFY(!window->isVisible());
    // Asking again returns the existing window and announces nothing new.
    QCOMPARE(manager()->createChatWindow(ann), window);
    QCOMPARE(created.size(), 1);
}

void VeskChatManagerTestAccess::chatsCount_data()
{
    // stored is what chats_count holds before the window opens, None for nothing written; expected
    // is what it holds after.
    QTest::addColumn<VeskArg>("stored");
    QTest::addColumn<int>("expected");
    QTest::newRow("absent") << VeskArg() << 1;
    // An integer count goes up by one, 4 to 5.
    QTest::newRow("integer") << VeskArg(4) << 5;
    // A text value is not counted on from: the count restarts at 1.
    QTest::newRow("text") << VeskArg(QStringLiteral("1")) << 1;
}

void VeskChatManagerTestAccess::chatsCount()
{
    QFETCH(VeskArg, stored);
    QFETCH(int, expected);
    const VeskBuddyContact ann = contact(QStringLiteral("ann@host"));
    // Only a real value is written; the absent row leaves the attribute unset.
    if (stored.getType() != VeskArg::None)
        m_world->roster->updateContactAttrib(ann, QStringLiteral("chats_count"), stored);
    QVERIFY(manager()->createChatWindow(ann));
    QCOMPARE(ann.getAttrib(QStringLiteral("chats_count")), VeskArg(expected));
    // A temporary contact has no such count.
    const VeskBuddyTemporary stranger = temporary(QStringLiteral("stranger@host"));
    // Its window is still created.
    QVERIFY(manager()->createChatWindow(stranger));
}

// A temporary contact's window always asks for the directory, a roster contact's only with
// the setting; the answer becomes one block of labelled lines, once.
void VeskChatManagerTestAccess::directoryBlock()
{
    VeskTestProtocol &protocol = m_world->protocol();
    // Result columns: two with labels and one without, which is left out of the block.
    protocol.addPubdirResultColumn(VeskField::lineEdit(QStringLiteral("Id"), QStringLiteral("uid"), QString()));
    protocol.addPubdirResultColumn(VeskField::lineEdit(QStringLiteral("Nick"), QStringLiteral("nick"), QString()));
    protocol.addPubdirResultColumn(VeskField::lineEdit(QString(), QStringLiteral("city"), QString()));
    VeskAccountConnection *account = m_world->account;

    // With the setting off, a roster contact's window asks nothing, while a temporary contact's
    // asks anyway and the search is recorded with its account and id.
    writeCheck(QStringLiteral("prepend_pubdir_to_chat"), false);
    VeskChatWindow *ann = manager()->createChatWindow(contact(QStringLiteral("ann@host")));
    QVERIFY(protocol.pubdirSearches.isEmpty());
    QVERIFY(!Access::pubdir(ann));
    VeskChatWindow *stranger = manager()->createChatWindow(temporary(QStringLiteral("stranger@host")));
    QCOMPARE(protocol.pubdirSearches.size(), 1);
    QCOMPARE(protocol.pubdirSearches.at(0), qMakePair(account, QStringLiteral("stranger@host")));
    // With the setting on, a roster contact's window asks too.
    writeCheck(QStringLiteral("prepend_pubdir_to_chat"), true);
    VeskChatWindow *bob = manager()->createChatWindow(contact(QStringLiteral("bob@host")));
    QCOMPARE(protocol.pubdirSearches.size(), 2);
    QVERIFY(Access::pubdir(bob));

    // A well-formed answer of account, a number, the fields and a flag; the city field has no
    // label and other is not a result column, so neither appears.
    auto result = [account](const QString &id, const QString &nick) {
        const QList<VeskField> fields {VeskField::lineEdit(QString(), QStringLiteral("uid"), id),
                                       VeskField::lineEdit(QString(), QStringLiteral("nick"), nick),
                                       VeskField::lineEdit(QString(), QStringLiteral("city"), QStringLiteral("Paris")),
                                       VeskField::lineEdit(QString(), QStringLiteral("other"), QStringLiteral("x"))};
        return QList<VeskArg> {VeskArg(account), VeskArg(0), VeskArg(fields), VeskArg(true)};
    };
    const int before = Access::messages(stranger);

    // Malformed lists change nothing and throw nothing.
    const QList<VeskArg> wrongType {VeskArg(account), VeskArg(0), VeskArg(QStringLiteral("stranger@host")),
                                    VeskArg(true)};
    // Each malformed call logs a warning, declared in advance so the test does not fail on it: a
    // plain id where the fields belong, then a list cut to two entries.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("unexpected arguments")));
    priv()->showSearchResults(wrongType);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("unexpected arguments")));
    priv()->showSearchResults(result(QStringLiteral("stranger@host"), QStringLiteral("Stan")).mid(0, 2));
    // An empty field list warns nothing and leaves the request open.
    priv()->showSearchResults({VeskArg(account), VeskArg(0), VeskArg(QList<VeskField>()), VeskArg(true)});
    QVERIFY(Access::pubdir(stranger));
    // A window that asked for nothing takes nothing.
    priv()->showSearchResults(result(QStringLiteral("ann@host"), QStringLiteral("Annie")));
    QCOMPARE(Access::messages(ann), 0);

    // The markup in the nick arrives as literal text on the page.
    priv()->showSearchResults(result(QStringLiteral("stranger@host"), QStringLiteral("<b>Stan</b>")));
    QCOMPARE(Access::messages(stranger), before + 1);
    // The answer clears the request, so the block is added once.
    QVERIFY(!Access::pubdir(stranger));
    QTRY_VERIFY(pageText(stranger).contains(QStringLiteral("Nick: <b>Stan</b>")));
    const QString page = pageText(stranger);
    QVERIFY(page.contains(QStringLiteral("Id: stranger@host")));
    QVERIFY(!page.contains(QStringLiteral("Paris")));
    QVERIFY(!page.contains(QStringLiteral("other")));

    // A second answer for the same window adds nothing.
    priv()->showSearchResults(result(QStringLiteral("stranger@host"), QStringLiteral("Again")));
    QCOMPARE(Access::messages(stranger), before + 1);

    // No labelled line: nothing appended, the request still answered.
    const int bobBefore = Access::messages(bob);
    // The only field carries bob's id and has no label.
    priv()->showSearchResults(
        {VeskArg(account), VeskArg(0),
         VeskArg(QList<VeskField> {VeskField::lineEdit(QString(), QStringLiteral("city"), QStringLiteral("bob@host"))}),
         VeskArg(true)});
    QVERIFY(!Access::pubdir(bob));
    QCOMPARE(Access::messages(bob), bobBefore);
}

void VeskChatManagerTestAccess::sendingResource_data()
{
    // roster picks a roster contact with Desk available and Phone unavailable, or else a temporary
    // contact; given is the resource handed in, sent the one the bus must hear.
    QTest::addColumn<bool>("roster");
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("sent");
    // A match to an available resource ignores case and keeps the spelling given.
    QTest::newRow("case differs, available") << true << "desk"
                                             << "desk";
    // A known but unavailable resource, an unknown one and an empty one all go out empty.
    QTest::newRow("unavailable") << true << "Phone"
                                 << "";
    QTest::newRow("unknown") << true << "Tablet"
                             << "";
    QTest::newRow("empty") << true << ""
                           << "";
    // A temporary contact's resource passes through unchanged.
    QTest::newRow("temporary contact") << false << "Tablet"
                                       << "Tablet";
}

void VeskChatManagerTestAccess::sendingResource()
{
    QFETCH(bool, roster);
    QFETCH(QString, given);
    QFETCH(QString, sent);
    VeskTestProtocol &protocol = m_world->protocol();
    protocol.addResourceType(QStringLiteral("Desk"), QStringLiteral("desk.png"));
    protocol.addResourceType(QStringLiteral("Phone"), QStringLiteral("phone.png"));
    const QString id = roster ? QStringLiteral("ann@host") : QStringLiteral("stranger@host");
    if (roster) {
        const VeskBuddyContact ann = contact(id);
        // Two presence updates give the contact two resources.
        m_world->roster->updateContactPresence(
            ann, m_world->presence(VeskPresence::Available),
            protocol.createResourceWithId(QStringLiteral("Desk"), m_world->presence(VeskPresence::Available)));
        m_world->roster->updateContactPresence(
            ann, m_world->presence(VeskPresence::Available),
            protocol.createResourceWithId(QStringLiteral("Phone"),
                                          m_world->presence(VeskPresence::Unavailable, QStringLiteral("gone"))));
        QCOMPARE(ann.getResources().size(), 2);
    } else {
        temporary(id);
    }
    manager();
    // The manager's handler, called as it is when a window's signal reaches it.
    priv()->messageAboutToBeSend(m_world->account, id, QStringLiteral("text"), given);
    const QList<QList<VeskArg>> heard = m_bus->heard(QStringLiteral("message_about_to_send"));
    QCOMPARE(heard.size(), 1);
    // Account, id, text and the resource that survived the check.
    QCOMPARE(heard.at(0),
             QList<VeskArg>({VeskArg(m_world->account), VeskArg(id), VeskArg(QStringLiteral("text")), VeskArg(sent)}));
}

// The windows' own signals reach the bus through the manager.
void VeskChatManagerTestAccess::privateSendingAndRead()
{
    // The account is marked logged in before any send.
    VeskAccountConnectionPrivate::get(m_world->account)->markLoggedIn(0);
    VeskBuddyContact ann = contact(QStringLiteral("ann@host"));
    VeskChatWindow *window = manager()->createChatWindow(ann);
    VeskChatWindowPrivate *d = Access::d(window);

    Access::input(window)->setPlainText(QStringLiteral("hello"));
    // Sending from the input raises message_about_to_send with an empty resource, as none is set
    // on this window.
    d->beforeSendMessage();
    QCOMPARE(m_bus->heard(QStringLiteral("message_about_to_send")),
             QList<QList<VeskArg>>({{VeskArg(m_world->account), VeskArg(QStringLiteral("ann@host")),
                                     VeskArg(QStringLiteral("hello")), VeskArg(QString())}}));

    // The contact has unread messages; marking them read raises message_read with the buddy.
    ann.setUnreadMessages(2);
    d->setMessageRead();
    QCOMPARE(m_bus->heard(QStringLiteral("message_read")), QList<QList<VeskArg>>({{VeskArg(VeskBuddy(ann))}}));

    // With a private chat id the window sends through the room instead: the private signal carries
    // the room before the contact and a format list fifth, while the plain send count stays at
    // one.
    d->setPrivateChatId(QStringLiteral("room@conf"));
    Access::input(window)->setPlainText(QStringLiteral("psst"));
    d->beforeSendMessage();
    const QList<QList<VeskArg>> privately = m_bus->heard(QStringLiteral("conference_private_message_about_to_send"));
    QCOMPARE(privately.size(), 1);
    QCOMPARE(privately.at(0).mid(0, 4),
             QList<VeskArg>({VeskArg(m_world->account), VeskArg(QStringLiteral("room@conf")),
                             VeskArg(QStringLiteral("ann@host")), VeskArg(QStringLiteral("psst"))}));
    QCOMPARE(privately.at(0).at(4).getType(), VeskArg::TextFormatList);
    QCOMPARE(m_bus->heard(QStringLiteral("message_about_to_send")).size(), 1);
}

// A window follows its contact between temporary and roster entry, only for the exact id,
// and never onto an entry that has a window of its own.
void VeskChatManagerTestAccess::rekeying()
{
    manager();
    QSignalSpy created(priv(), &VeskChatManagerPrivate::chatWindowCreated);
    const VeskBuddyTemporary stranger = temporary(QStringLiteral("stranger@host"));
    VeskChatWindow *window = manager()->createChatWindow(stranger);
    const VeskBuddyContact added = contact(QStringLiteral("stranger@host"));
    // updateChatWindow moves the window from the temporary entry onto the new roster entry with
    // the same id.
    priv()->updateChatWindow(added);
    QCOMPARE(manager()->getChatWindow(added), window);
    QVERIFY(!manager()->getChatWindow(stranger));
    QCOMPARE(window->getBuddy(), VeskBuddy(added));
    // Creating for the new entry returns the moved window and announces nothing.
    QCOMPARE(manager()->createChatWindow(added), window);
    QCOMPARE(created.size(), 1);
    // A re-keyed window is no new chat, so the count stays unset.
    QCOMPARE(added.getAttrib(QStringLiteral("chats_count")).getType(), VeskArg::None);

    // Removed from the roster: back to a temporary contact.
    m_world->roster->removeContact(added);
    // A fresh temporary entry for the same id takes the window back.
    const VeskBuddyTemporary again = temporary(QStringLiteral("stranger@host"));
    priv()->updateChatWindow(again);
    QCOMPARE(manager()->getChatWindow(again), window);

    // Without the manager's own re-keying call, creation does it.
    VeskChatWindow *dave = manager()->createChatWindow(temporary(QStringLiteral("dave@host")));
    // dave's roster entry arrives after his window; createChatWindow finds and moves it.
    const VeskBuddyContact daveContact = contact(QStringLiteral("dave@host"));
    QCOMPARE(manager()->createChatWindow(daveContact), dave);
    // Only two creations so far: the stranger's and dave's.
    QCOMPARE(created.size(), 2);

    // Ids differing in case are other contacts.
    const VeskBuddyTemporary carlTemporary = temporary(QStringLiteral("Carl@host"));
    // Carl@host and carl@host differ in case, so the window stays with the temporary entry.
    VeskChatWindow *carl = manager()->createChatWindow(carlTemporary);
    const VeskBuddyContact carlContact = contact(QStringLiteral("carl@host"));
    priv()->updateChatWindow(carlContact);
    QCOMPARE(manager()->getChatWindow(carlTemporary), carl);
    QVERIFY(!manager()->getChatWindow(carlContact));

    // Onto an entry with a window of its own: nothing moves, nothing is lost.
    VeskChatWindow *carlSecond = manager()->createChatWindow(carlContact);
    // A second, separate window for the roster entry.
    QVERIFY(carlSecond && carlSecond != carl);
    // replaceBuddy leaves both windows where they are when the target has one of its own.
    priv()->replaceBuddy(carlTemporary, carlContact);
    QCOMPARE(manager()->getChatWindow(carlTemporary), carl);
    QCOMPARE(manager()->getChatWindow(carlContact), carlSecond);
    // Nor onto nothing.
    priv()->replaceBuddy(carlTemporary, VeskBuddy());
    // An invalid target changes nothing either.
    QCOMPARE(manager()->getChatWindow(carlTemporary), carl);
    // Four windows: the stranger's, dave's and carl's two.
    QCOMPARE(manager()->getExistingChatWindows().size(), 4);
}

// With tabs off windows stay out of the container until attachWindows, which drops the
// closed ones; removal leaves foreign windows alone.
void VeskChatManagerTestAccess::attachAndRemove()
{
    // With tabs off the container exists but takes in no window.
    writeCheck(QStringLiteral("chat_tabs"), false);
    VeskChatWindow *ann = manager()->createChatWindow(contact(QStringLiteral("ann@host")));
    VeskChatWindow *bob = manager()->createChatWindow(contact(QStringLiteral("bob@host")));
    VeskTabChatWindowPrivate *container = priv()->tabContainer();
    QVERIFY(container);
    QCOMPARE(Access::tabs(container)->tabCount(), 0);
    ann->show();
    // close() accepts and marks the window closed; it stays registered.
    QVERIFY(Access::d(ann)->close());
    QVERIFY(ann->isClosed());

    // Watches the private half, which attachWindows deletes for a closed window.
    QPointer<VeskChatWindowPrivate> annGone(Access::d(ann));
    writeCheck(QStringLiteral("chat_tabs"), true);
    // With tabs on again, attachWindows drops ann and places bob, showing the container.
    priv()->attachWindows();
    QVERIFY(!annGone);
    QCOMPARE(manager()->getExistingChatWindows(), QList<VeskChatWindow *>({bob}));
    QCOMPARE(container->chatWindows(), QList<VeskChatWindow *>({bob}));
    QVERIFY(container->isVisible());

    // A window the manager never registered: removing it, or null, leaves the registry as it was.
    VeskChatWindow *foreign = Access::stray(contact(QStringLiteral("carl@host")));
    manager()->removeChatWindow(foreign);
    manager()->removeChatWindow(nullptr);
    QCOMPARE(manager()->getExistingChatWindows(), QList<VeskChatWindow *>({bob}));
    Access::drop(foreign);

    // Removing the last window hides the container and leaves nothing on the closed list.
    manager()->removeChatWindow(bob);
    QVERIFY(manager()->getExistingChatWindows().isEmpty());
    QVERIFY(!container->isVisible());
    QVERIFY(VeskChatWindowPrivate::closedChats.isEmpty());

    // Every window closed: all deleted, the container stays hidden.
    writeCheck(QStringLiteral("chat_tabs"), false);
    // Two windows shown and closed while tabs are off.
    for (const QString &id : {QStringLiteral("dan@host"), QStringLiteral("eve@host")}) {
        VeskChatWindow *window = manager()->createChatWindow(contact(id));
        window->show();
        QVERIFY(Access::d(window)->close());
    }
    writeCheck(QStringLiteral("chat_tabs"), true);
    // Both are closed, so attaching deletes both and shows nothing.
    priv()->attachWindows();
    QVERIFY(manager()->getExistingChatWindows().isEmpty());
    QVERIFY(!container->isVisible());
}

void VeskChatManagerTestAccess::destructionDeletesWindows()
{
    QList<QPointer<VeskChatWindowPrivate>> windows;
    for (const QString &id : {QStringLiteral("ann@host"), QStringLiteral("bob@host"), QStringLiteral("carl@host")}) {
        VeskChatWindow *window = manager()->createChatWindow(contact(id));
        // Shown windows go into the manager's container.
        window->show();
        windows << Access::d(window);
    }
    QPointer<VeskTabChatWindowPrivate> container(priv()->tabContainer());
    QVERIFY(container->isVisible());
    // One window is closed first, so deletion must cover closed windows as well.
    Access::d(manager()->getChatWindow(m_world->roster->getContactById(QStringLiteral("bob@host"), m_world->account)))
        ->close();
    // Deleting the manager clears both instance pointers and deletes the container and every
    // window.
    delete VeskChatManager::instance;
    QVERIFY(!VeskChatManager::instance && !VeskChatManagerPrivate::instance);
    QVERIFY(!container);
    for (const QPointer<VeskChatWindowPrivate> &window : qAsConst(windows))
        QVERIFY(!window);
    // The static closed list is emptied with them.
    QVERIFY(VeskChatWindowPrivate::closedChats.isEmpty());
    // A new manager starts empty.
    QVERIFY(manager()->getExistingChatWindows().isEmpty());
}

void VeskChatManagerTestAccess::conferenceRegistry()
{
    VeskAccountConnection *other = m_world->accounts->add(QStringLiteral("other@host"));
    VeskAccountConnection *idle = m_world->accounts->add(QStringLiteral("idle@host"));
    VeskConferenceChatManager *rooms = VeskConferenceChatManager::getInstance();
    // getInstance returns the same manager while it lives.
    QCOMPARE(VeskConferenceChatManager::getInstance(), rooms);
    // The first room has a caption but no name; the second has a name and another account.
    VeskConferenceChatWindow *first = rooms->createConferenceChatWindow(
        m_world->account, QStringLiteral("one@conf"), QStringLiteral("me"), QString(), QStringLiteral("caption"), {});
    VeskConferenceChatWindow *second = rooms->createConferenceChatWindow(
        other, QStringLiteral("two@conf"), QStringLiteral("me"), QStringLiteral("Lobby"), QString(), {});
    QCOMPARE(rooms->getConferenceChatWindow(QStringLiteral("one@conf")), first);
    // Room ids are matched with case.
    QVERIFY(!rooms->getConferenceChatWindow(QStringLiteral("ONE@conf")));
    QStringList listed = rooms->listConferences();
    listed.sort();
    QCOMPARE(listed, QStringList({"one@conf", "two@conf"}));
    // An empty name falls back to the room id.
    QCOMPARE(rooms->getConferenceName(QStringLiteral("one@conf")), QStringLiteral("one@conf"));
    QCOMPARE(rooms->getConferenceName(QStringLiteral("two@conf")), QStringLiteral("Lobby"));
    QCOMPARE(rooms->getConferencesForAccount(other), QList<VeskConferenceChatWindow *>({second}));
    // An account with no room gets an empty list.
    QVERIFY(rooms->getConferencesForAccount(idle).isEmpty());

    // A room's send signal reaches the bus as conference_message_about_to_send, with a format list
    // fourth.
    emit RoomAccess::d(first)->messageAboutToBeSend(m_world->account, QStringLiteral("one@conf"), QStringLiteral("hi"),
                                                    {});
    const QList<QList<VeskArg>> sent = m_bus->heard(QStringLiteral("conference_message_about_to_send"));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0).mid(0, 3),
             QList<VeskArg>(
                 {VeskArg(m_world->account), VeskArg(QStringLiteral("one@conf")), VeskArg(QStringLiteral("hi"))}));
    QCOMPARE(sent.at(0).at(3).getType(), VeskArg::TextFormatList);

    QPointer<VeskConferenceChatWindowPrivate> secondWindow(RoomAccess::d(second));
    // An unknown id is ignored; a known one has its window deleted at once, without a leave on the
    // bus or a call to the protocol.
    rooms->removeConference(QStringLiteral("unknown"));
    rooms->removeConference(QStringLiteral("two@conf"));
    QVERIFY(!secondWindow);
    QCOMPARE(rooms->listConferences(), QStringList({"one@conf"}));
    QVERIFY(m_bus->heard(QStringLiteral("conference_leave")).isEmpty());
    QVERIFY(!m_world->protocol().calls.contains(QStringLiteral("leaveConference")));

    // A second window under the same id replaces the first, which does not linger.
    QPointer<VeskConferenceChatWindowPrivate> firstWindow(RoomAccess::d(first));
    // Registered under the same id as first.
    VeskConferenceChatWindow *replacement = rooms->createConferenceChatWindow(
        m_world->account, QStringLiteral("one@conf"), QStringLiteral("me"), QStringLiteral("Again"), QString(), {});
    QCOMPARE(rooms->getConferenceChatWindow(QStringLiteral("one@conf")), replacement);
    // The replaced window is deleted later, hence the polled check.
    QTRY_VERIFY(!firstWindow);

    QPointer<VeskConferenceChatWindowPrivate> last(RoomAccess::d(replacement));
    // Deleting the manager clears its instance and deletes the room it still held.
    delete rooms;
    QVERIFY(!VeskConferenceChatManager::instance);
    QVERIFY(!last);
}

// A "~nick" unknown to the roster chats privately through the room; a known contact chats
// normally; an unknown id without "~" opens nothing.
void VeskChatManagerTestAccess::conferenceParticipants()
{
    VeskAccountConnection *account = m_world->account;
    // The account is marked logged in before the private send.
    VeskAccountConnectionPrivate::get(account)->markLoggedIn(0);
    VeskConferenceChatWindow *room = VeskConferenceChatManager::getInstance()->createConferenceChatWindow(
        account, QStringLiteral("room@conf"), QStringLiteral("me"), QStringLiteral("Room"), QString(), {});
    VeskConferenceChatWindowPrivate *d = RoomAccess::d(room);

    // A ~-prefixed nick with no roster entry becomes a temporary contact whose window carries the
    // room id.
    emit d->openChatWindowWithBuddy(QStringLiteral("~nick"), account, QStringLiteral("room@conf"));
    const VeskBuddy nick = m_world->roster->getContactById(QStringLiteral("~nick"), account);
    QCOMPARE(nick.getType(), VeskBuddy::Temporary);
    VeskChatWindow *privateChat = manager()->getChatWindow(nick);
    QVERIFY(privateChat);
    QCOMPARE(Access::privateId(privateChat), QStringLiteral("room@conf"));
    Access::input(privateChat)->setPlainText(QStringLiteral("psst"));
    // Its send goes through the room: account, room, nick and text.
    Access::d(privateChat)->beforeSendMessage();
    const QList<QList<VeskArg>> privately = m_bus->heard(QStringLiteral("conference_private_message_about_to_send"));
    QCOMPARE(privately.size(), 1);
    QCOMPARE(privately.at(0).mid(0, 4),
             QList<VeskArg>({VeskArg(account), VeskArg(QStringLiteral("room@conf")), VeskArg(QStringLiteral("~nick")),
                             VeskArg(QStringLiteral("psst"))}));

    const VeskBuddyContact ann = contact(QStringLiteral("ann@host"));
    // A known contact opened from the room gets an ordinary window with no private id.
    emit d->openChatWindowWithBuddy(QStringLiteral("ann@host"), account, QStringLiteral("room@conf"));
    QVERIFY(manager()->getChatWindow(ann));
    QVERIFY(Access::privateId(manager()->getChatWindow(ann)).isEmpty());

    // An unknown id without ~ makes no entry and no window; ann's and the nick's stay the only
    // two.
    emit d->openChatWindowWithBuddy(QStringLiteral("zed@host"), account, QStringLiteral("room@conf"));
    QVERIFY(!m_world->roster->getContactById(QStringLiteral("zed@host"), account).isValid());
    QCOMPARE(manager()->getExistingChatWindows().size(), 2);
}

// Closing a room raises the leave, then tells the protocol, then the window goes - after
// its own close handling is over.
void VeskChatManagerTestAccess::conferenceLeave()
{
    VeskTestProtocol &protocol = m_world->protocol();
    // Set by the protocol's reaction to the number of leaves the bus had heard when
    // leaveConference was called; 1 shows the bus came first.
    int leavesHeardAtCall = -1;
    protocol.reaction = [&](const QString &call, VeskAccountConnection *) {
        if (call == QLatin1String("leaveConference"))
            leavesHeardAtCall = m_bus->heard(QStringLiteral("conference_leave")).size();
    };
    // Resets the reaction when the test ends, so no later test calls into this function's locals.
    auto noReaction = qScopeGuard([&protocol] { protocol.reaction = nullptr; });
    VeskConferenceChatManager *rooms = VeskConferenceChatManager::getInstance();
    VeskConferenceChatWindow *room = rooms->createConferenceChatWindow(
        m_world->account, QStringLiteral("room@conf"), QStringLiteral("me"), QStringLiteral("Room"), QString(), {});
    QPointer<VeskConferenceChatWindowPrivate> window(RoomAccess::d(room));
    window->show();
    // close() accepts; the leave is raised, the protocol asked to leave with the room's account,
    // the room unregistered and its window deleted later.
    QVERIFY(window->close());
    QTRY_COMPARE(m_bus->heard(QStringLiteral("conference_leave")).size(), 1);
    QCOMPARE(m_bus->heard(QStringLiteral("conference_leave")).at(0),
             QList<VeskArg>({VeskArg(m_world->account), VeskArg(QStringLiteral("room@conf"))}));
    QCOMPARE(leavesHeardAtCall, 1);
    QCOMPARE(protocol.roomRequests.last(), QStringList({"leaveConference", "room@conf"}));
    QCOMPARE(protocol.roomAccounts.last(), m_world->account);
    QVERIFY(!rooms->getConferenceChatWindow(QStringLiteral("room@conf")));
    QTRY_VERIFY(!window);

    // An unknown room: still raised and passed on, nothing deleted.
    VeskConferenceChatWindow *other = rooms->createConferenceChatWindow(m_world->account, QStringLiteral("other@conf"),
                                                                        QStringLiteral("me"), QString(), QString(), {});
    // The signal names a room other than its own: the bus and the protocol get gone@conf, and
    // other stays registered.
    emit RoomAccess::d(other)->leaveConference(m_world->account, QStringLiteral("gone@conf"));
    QCOMPARE(m_bus->heard(QStringLiteral("conference_leave")).size(), 2);
    QCOMPARE(protocol.roomRequests.last(), QStringList({"leaveConference", "gone@conf"}));
    QCOMPARE(rooms->getConferenceChatWindow(QStringLiteral("other@conf")), other);

    // Without its account the room is left on the bus only.
    VeskAccountConnection *gone = m_world->accounts->add(QStringLiteral("gone@host"));
    // A room on an account that is disabled before it closes.
    VeskConferenceChatWindow *orphan = rooms->createConferenceChatWindow(
        gone, QStringLiteral("orphan@conf"), QStringLiteral("me"), QString(), QString(), {});
    m_world->accounts->disable(gone);
    // The protocol's request count must not grow with this close.
    const int requests = protocol.roomRequests.size();
    QPointer<VeskConferenceChatWindowPrivate> orphanWindow(RoomAccess::d(orphan));
    orphanWindow->show();
    orphanWindow->close();
    QTRY_VERIFY(!orphanWindow);
    QCOMPARE(m_bus->heard(QStringLiteral("conference_leave")).size(), 3);
    QCOMPARE(protocol.roomRequests.size(), requests);
}

void VeskChatManagerTestAccess::newChatAccounts()
{
    {
        // One account and a preset id: the chooser and its label are hidden and the id fills the
        // contact field.
        VeskNewChatWindow single(VeskNewChatWindow::Chat, nullptr, QString(), QStringLiteral("preset@host"));
        QCOMPARE(single.objectName(), QStringLiteral("BuddySelectDialog"));
        QCOMPARE(single.m_accounts->count(), 1);
        QVERIFY(single.m_accounts->isHidden() && single.m_fromLabel->isHidden());
        QCOMPARE(single.m_contact->text(), QStringLiteral("preset@host"));
        // Accounts are listed as id followed by the protocol in brackets.
        QCOMPARE(single.m_accounts->itemText(0), QStringLiteral("me@host (Test)"));
    }
    VeskAccountConnection *two = m_world->accounts->add(QStringLiteral("two@host"));
    VeskAccountConnection *three = m_world->accounts->add(QStringLiteral("three@host"));
    contact(QStringLiteral("ann@host"));
    contact(QStringLiteral("ann@host"), two);
    m_world->roster->addContact(three, QStringLiteral("bob@host"), QStringLiteral("Annie"),
                                m_world->presence(VeskPresence::Available), QString(), QString(),
                                VeskSubscriptionType());
    // The temporary contact is not offered for completion.
    temporary(QStringLiteral("stranger@host"));

    VeskNewChatWindow dialog(VeskNewChatWindow::Chat, nullptr, QString(), QString());
    QCOMPARE(dialog.m_accounts->count(), 3);
    QVERIFY(!dialog.m_accounts->isHidden());
    // The completer offers ids and display names of roster contacts across all accounts, ann@host
    // once for each of her two accounts.
    QStringList offered = qobject_cast<QStringListModel *>(dialog.m_contact->completer()->model())->stringList();
    offered.sort();
    QCOMPARE(offered, QStringList({"Annie", "ann@host", "ann@host", "bob@host"}));

    // The accounts the chooser offers, read back from each item's data pointer.
    auto accounts = [&dialog] {
        QSet<VeskAccountConnection *> found;
        for (int i = 0; i < dialog.m_accounts->count(); ++i)
            found << static_cast<VeskAccountConnection *>(dialog.m_accounts->itemData(i).value<void *>());
        return found;
    };
    // A completion narrows the chooser to the accounts holding that contact, ignoring case.
    dialog.completed(QStringLiteral("ANN@host"));
    QCOMPARE(accounts(), QSet<VeskAccountConnection *>({m_world->account, two}));
    // A marker item shows whether the list is rebuilt: a completion matching the last one leaves
    // it in place.
    dialog.m_accounts->addItem(QStringLiteral("marker"));
    dialog.completed(QStringLiteral("ann@host"));
    QCOMPARE(dialog.m_accounts->count(), 3); // the same completion changes nothing
    // A display name matches too, ignoring case: Annie is on three only.
    dialog.completed(QStringLiteral("annie"));
    QCOMPARE(accounts(), QSet<VeskAccountConnection *>({three}));

    // A protocol no account uses leaves the chooser empty.
    VeskNewChatWindow limited(VeskNewChatWindow::Chat, nullptr, QStringLiteral("Other"), QString());
    QCOMPARE(limited.m_accounts->count(), 0);
}

// Start finds a contact by id or display name on the chosen account, or makes a temporary
// contact of a valid full id, opens the chat and ends; anything else keeps the dialog.
void VeskChatManagerTestAccess::newChatStart()
{
    // A bare name completes to name@host on this protocol.
    m_world->protocol().fullIdDomain = QStringLiteral("host");
    const VeskBuddyContact ann = m_world->roster->addContact(
        m_world->account, QStringLiteral("ann@host"), QStringLiteral("Ann Smith"),
        m_world->presence(VeskPresence::Available), QString(), QString(), VeskSubscriptionType());

    // Deferred deletes are handled so a dialog that ended itself is gone before the guarded
    // pointer is checked.
    auto start = [](VeskNewChatWindow *dialog, const QString &text) {
        dialog->m_contact->setText(text);
        dialog->startChat();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    {
        QPointer<VeskNewChatWindow> dialog(new VeskNewChatWindow(VeskNewChatWindow::Chat, nullptr, {}, {}));
        dialog->show();
        // Empty text and an invalid id keep the dialog open; the invalid id makes no entry.
        start(dialog, QString());
        QVERIFY(dialog && dialog->isVisible());
        start(dialog, QStringLiteral("bad id!"));
        QVERIFY(dialog && dialog->isVisible());
        QVERIFY(!m_world->roster->getContactById(QStringLiteral("bad id!@host"), m_world->account).isValid());
        // The display name matches ignoring case; the dialog ends and the chat is current in the
        // shown container.
        start(dialog, QStringLiteral("ann smith"));
        QVERIFY(!dialog);
        VeskChatWindow *window = manager()->getChatWindow(ann);
        QVERIFY(window);
        QVERIFY(priv()->tabContainer()->isVisible());
        QCOMPARE(priv()->tabContainer()->currentChatWindow(), window);
    }
    {
        QPointer<VeskNewChatWindow> dialog(new VeskNewChatWindow(VeskNewChatWindow::Chat, nullptr, {}, {}));
        // An unknown bare name becomes a temporary contact under the full id, with a window.
        start(dialog, QStringLiteral("Newbie"));
        QVERIFY(!dialog);
        const VeskBuddy newbie = m_world->roster->getContactById(QStringLiteral("Newbie@host"), m_world->account);
        QCOMPARE(newbie.getType(), VeskBuddy::Temporary);
        QCOMPARE(buddyId(newbie), QStringLiteral("Newbie@host"));
        QVERIFY(manager()->getChatWindow(newbie));
    }
    {
        // No account offered: Start does nothing.
        QPointer<VeskNewChatWindow> dialog(
            new VeskNewChatWindow(VeskNewChatWindow::Chat, nullptr, QStringLiteral("Other"), {}));
        // The dialog stays; it is deleted by hand.
        start(dialog, QStringLiteral("ann@host"));
        QVERIFY(dialog);
        delete dialog;
    }
}

// A call goes to the protocol's service with the buddy; without that service nothing
// starts, and no chat opens either way.
void VeskChatManagerTestAccess::newChatCalls()
{
    // Records the action's calls; the service is registered under the Test protocol as video.
    VeskActionRecorder video(QStringLiteral("Video"));
    m_world->protocol().addService(
        VeskService(QStringLiteral("video"), QString(), QString(), QStringLiteral("Test"), video.action()));
    const VeskBuddyContact ann = contact(QStringLiteral("ann@host"));

    QPointer<VeskNewChatWindow> call(new VeskNewChatWindow(VeskNewChatWindow::Video, nullptr, {}, {}));
    call->m_contact->setText(QStringLiteral("ann@host"));
    // The Video dialog triggers the service once with the buddy, then ends.
    call->startChat();
    QCOMPARE(video.calls.size(), 1);
    QCOMPARE(video.calls.at(0), QList<VeskArg>({VeskArg(VeskBuddy(ann))}));
    QTRY_VERIFY(!call);

    // Voice has no service here: nothing is triggered, yet the dialog still ends.
    QPointer<VeskNewChatWindow> voice(new VeskNewChatWindow(VeskNewChatWindow::Voice, nullptr, {}, {}));
    voice->m_contact->setText(QStringLiteral("ann@host"));
    voice->startChat();
    QTRY_VERIFY(!voice);
    QCOMPARE(video.calls.size(), 1);
    // Neither call opened a chat.
    QVERIFY(manager()->getExistingChatWindows().isEmpty());
}

// The manager's dialogs are top-level windows; Escape ends and deletes them.
void VeskChatManagerTestAccess::newChatEnds()
{
    manager();
    // newChat with a protocol and a preset id opens the dialog.
    priv()->newChat(QStringLiteral("Test"), QStringLiteral("ann@host"));
    VeskNewChatWindow *found = nullptr;
    // The dialog is found among top-level widgets, as no parent holds it.
    for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets())) {
        if (auto *dialog = qobject_cast<VeskNewChatWindow *>(widget))
            found = dialog;
    }
    QVERIFY(found);
    QVERIFY(found->isVisible());
    QVERIFY(!found->parentWidget());
    QCOMPARE(found->m_contact->text(), QStringLiteral("ann@host"));
    QPointer<VeskNewChatWindow> dialog(found);
    // Escape reaches the dialog only once it is active.
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    QTest::keyClick(dialog->m_contact, Qt::Key_Escape);
    QTRY_VERIFY(!dialog);
}

// The manager's container opens maximised as stored, and flashes for a chat out of sight.
void VeskChatManagerTestAccess::containerMaximizedAndFlash()
{
    // The stored maximised flag for the tab container, written before the manager makes it.
    writeCheck(QStringLiteral("geometry/geometry/tabs//maximized"), true);
    manager();
    VeskTabChatWindowPrivate *container = priv()->tabContainer();
    QVERIFY(container->isMaxmimized());
    VeskChatWindow *ann = manager()->createChatWindow(contact(QStringLiteral("ann@host")));
    VeskChatWindow *bob = manager()->createChatWindow(contact(QStringLiteral("bob@host")));
    QCOMPARE(container->chatWindows().size(), 2);
    // Showing a chat shows the container maximised; the chat's own window stays hidden.
    ann->show();
    QTRY_VERIFY(container->windowState() & Qt::WindowMaximized);
    QVERIFY(!Access::d(ann)->isVisible());

    // Another active window puts the chats out of sight.
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
    m_alerts->alerts.clear();
    bob->flashTaskbar(7000);
    // The flash is raised for the container with the same duration.
    QCOMPARE(m_alerts->alerts, (QList<QPair<QWidget *, int>>({qMakePair(static_cast<QWidget *>(container), 7000)})));

    container->showMinimized();
    QTRY_VERIFY(container->isMinimized());
    // While the container is minimised, the chat's flash sets its title to the chat's.
    bob->flashTaskbar(0);
    QCOMPARE(container->windowTitle(), Access::d(bob)->windowTitle());
}

// Escape and Ctrl+R as typed into the current chat's input.
void VeskChatManagerTestAccess::containerKeys()
{
    writeNumber(QStringLiteral("new_message_close_time"), 0);
    VeskChatWindow *ann = manager()->createChatWindow(contact(QStringLiteral("ann@host")));
    VeskChatWindow *bob = manager()->createChatWindow(contact(QStringLiteral("bob@host")));
    VeskTabChatWindowPrivate *container = priv()->tabContainer();
    // Shows both chats with bob current and waits until the container is active.
    auto showAll = [&] {
        ann->show();
        bob->bringToFront();
        bob->switchTab();
        container->activateWindow();
        return QTest::qWaitForWindowActive(container);
    };
    QVERIFY(showAll());
    QCOMPARE(container->currentChatWindow(), bob);

    // With esc_hides_tabs on, Escape only hides the container; both chats stay open in their tabs.
    writeCheck(QStringLiteral("esc_hides_tabs"), true);
    QTest::keyClick(Access::input(bob), Qt::Key_Escape);
    QTRY_VERIFY(!container->isVisible());
    QVERIFY(!ann->isClosed() && !bob->isClosed());
    QCOMPARE(Access::tabs(container)->tabCount(), 2);

    QVERIFY(showAll());
    // With it off, Escape closes every chat and the container hides.
    writeCheck(QStringLiteral("esc_hides_tabs"), false);
    QTest::keyClick(Access::input(bob), Qt::Key_Escape);
    QTRY_VERIFY(!container->isVisible());
    QVERIFY(ann->isClosed() && bob->isClosed());

    // Back with one chat; Ctrl+R there brings the one closed last.
    ann->bringToFront();
    // Brings only ann back, in a single tab.
    container->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(container));
    QCOMPARE(Access::tabs(container)->tabCount(), 1);
    // The closed list ends with bob, closed last.
    VeskChatWindow *latest = VeskChatWindowPrivate::closedChats.last();
    QCOMPARE(latest, bob);
    // Ctrl+R reopens bob and makes him current.
    QTest::keyClick(Access::input(ann), Qt::Key_R, Qt::ControlModifier);
    QTRY_COMPARE(Access::tabs(container)->tabCount(), 2);
    QVERIFY(!bob->isClosed());
    QCOMPARE(container->currentChatWindow(), bob);
}

// The tab's own close button: the chat is marked closed and its tab goes; the last one
// closes the container.
void VeskChatManagerTestAccess::containerCloseButton()
{
    writeNumber(QStringLiteral("new_message_close_time"), 0);
    VeskChatWindow *ann = manager()->createChatWindow(contact(QStringLiteral("ann@host")));
    VeskChatWindow *bob = manager()->createChatWindow(contact(QStringLiteral("bob@host")));
    VeskTabChatWindowPrivate *container = priv()->tabContainer();
    ann->show();
    bob->show();
    QVERIFY(QTest::qWaitForWindowExposed(container));
    // The close button on the tab holding a chat's form, or null when the chat has no tab.
    auto closeButton = [container](VeskChatWindow *chat) {
        VeskTab *tab = TabsAccess::tab(Access::tabs(container), Access::form(chat));
        return tab ? tab->findChild<QPushButton *>(QStringLiteral("VeskTab_CloseButton")) : nullptr;
    };
    QPushButton *button = closeButton(bob);
    QVERIFY(button);
    // Clicking it closes bob and drops his tab; ann's keeps the container open.
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(bob->isClosed());
    QCOMPARE(container->chatWindows(), QList<VeskChatWindow *>({ann}));
    QVERIFY(container->isVisible());
    // A closed chat stays registered until the manager removes it.
    QCOMPARE(manager()->getExistingChatWindows().size(), 2);

    // The last tab's button.
    button = closeButton(ann);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(ann->isClosed());
    // Closing it hides the container and clears its title.
    QVERIFY(!container->isVisible());
    QVERIFY(container->windowTitle().isEmpty());
}

VESK_TEST_MAIN(VeskChatManagerTestAccess)
#include "tst_chatmanager.moc"
