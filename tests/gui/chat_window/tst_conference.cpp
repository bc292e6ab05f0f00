/*
 * Drives the conference chat window through its private object in a scripted profile, test account
 * and archive, and checks what the window shows, stores and asks of the protocol.
 * VeskConferenceChatWindowTestAccess reaches into that private object so the tests can feed joins,
 * leaves, messages and topics as the conference manager would, and read the widgets back. Each
 * test opens its windows through open(), which files them in m_windows so that cleanup() deletes
 * them before the accounts and archive go. The chat theme installed in init() tags every rendered
 * line with a kind class, and lines() reads those back as kind and text. initTestCase() fixes the
 * time zone and speeds up timers, and cleanupTestCase() undoes both.
 */
#include "vesktest.h"

#include "chatfixture.h"
#include "veskaccountconnection.h"
#include "veskarchivemanager.h"
#include "veskbuddycontact.h"
#include "veskbuddycustom.h"
#include "veskbusrecorder.h"
#include "veskchatbrowser.h"
#include "veskchats.h"
#include "veskconferencechatwindow.h"
#include "veskconferencechatwindow_p.h"
#include "veskconstrange.h"
#include "veskfield.h"
#include "veskpluginmanager.h"
#include "veskprofilefixture.h"
#include "veskroster.h"
#include "veskscriptedmodals.h"
#include "vesksettingsmanager.h"
#include "vesktestaccounts.h"
#include "vesktestzone.h"
#include "vesktimescale.h"
#include "vesktopicchangewidget.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QWebElement>
#include <QWebFrame>

#include <climits>
#include <ctime>
#include <memory>

// Creates and feeds conference windows as the conference manager and the GUI plug-in do.
class VeskConferenceChatWindowTestAccess
{
public:
    // Builds a window for the given room with own nick "me" and room name "Lobby". The nick is
    // what makes lines from a participant named "me" count as own lines, and the name is what the
    // title and the favourites show.
    static VeskConferenceChatWindow *create(VeskAccountConnection *account, const QString &room, const QString &caption,
                                            const QList<VeskBuddy> &members = {})
    {
        return new VeskConferenceChatWindow(account, room, QStringLiteral("me"), QStringLiteral("Lobby"), caption,
                                            members);
    }
    // The private window behind the handle, which carries the title, the geometry and the signals
    // the tests spy on.
    static VeskConferenceChatWindowPrivate *window(VeskConferenceChatWindow *handle) { return handle->d; }
    // Role and extra text go straight to addBuddy. Role 0 is the default the tests use for plain
    // members, and the extra text shows in join lines and tooltips.
    static void add(VeskConferenceChatWindow *h, const VeskBuddy &b, int role = 0, const QString &extra = {})
    {
        h->addBuddy(b, role, extra);
    }
    static void change(VeskConferenceChatWindow *h, const VeskBuddy &b, int role) { h->changeBuddy(b, role); }
    // An empty buddy here is the user's own leave, as userLeaves shows; the extra text becomes the
    // bracketed reason of the leave line.
    static void remove(VeskConferenceChatWindow *h, const VeskBuddy &b, const QString &extra = {})
    {
        h->removeBuddy(b, extra);
    }
    // The stamp is a digit string in day, month, year, hour, minute, second order, read as UTC:
    // "01022010123000" shows as 01.02.2010 13:30 in this test's zone.
    static void receive(VeskConferenceChatWindow *h, const VeskBuddy &sender, const QString &text, const QString &stamp,
                        const QList<VeskTextFormat> &formats = {})
    {
        h->receivedMessage(sender, text, stamp, formats);
    }
    static void sent(VeskConferenceChatWindow *h, const QString &text) { h->sentMessage(text); }
    static void topic(VeskConferenceChatWindow *h, const QString &topic) { h->setTopic(topic); }
    static void toggleLogging(VeskConferenceChatWindow *h) { h->d->toggleLogging(); }
    static QListWidget *members(VeskConferenceChatWindow *h) { return h->d->m_members; }
    static VeskChatBrowser *browser(VeskConferenceChatWindow *h) { return h->d->m_browser; }
    static QTextEdit *input(VeskConferenceChatWindow *h) { return h->d->m_input; }
    static QWidget *topicFrame(VeskConferenceChatWindow *h) { return h->d->m_topicFrame; }
    static QLabel *topicLabel(VeskConferenceChatWindow *h) { return h->d->m_topicLabel; }
    static QComboBox *sizeBox(VeskConferenceChatWindow *h) { return h->d->m_sizeBox; }
    static QComboBox *familyBox(VeskConferenceChatWindow *h) { return h->d->m_familyBox; }
    static QAbstractButton *bold(VeskConferenceChatWindow *h) { return h->d->m_boldButton; }
    static QAbstractButton *italic(VeskConferenceChatWindow *h) { return h->d->m_italicButton; }
    static QAbstractButton *underline(VeskConferenceChatWindow *h) { return h->d->m_underlineButton; }
    static QAbstractButton *color(VeskConferenceChatWindow *h) { return h->d->m_colorButton; }
    static QToolButton *enterSends(VeskConferenceChatWindow *h) { return h->d->m_enterSendsButton; }
    static QToolButton *admin(VeskConferenceChatWindow *h) { return h->d->m_adminButton; }
    static void privileges(VeskConferenceChatWindow *h, int privileges) { h->changePrivileges(privileges); }
    // Row id 0 is passed with the users; no test tells rows apart by id.
    static void showUsers(VeskConferenceChatWindow *h, const QList<VeskArg> &users) { h->showUsers(0, users); }
    // Texts of the admin button's menu in order, or an empty list while the button has no menu.
    static QStringList menu(VeskConferenceChatWindow *h)
    {
        QStringList texts;
        if (QMenu *menu = h->d->m_adminButton->menu())
            for (QAction *action : vesk_constRange(menu->actions()))
                texts << action->text();
        return texts;
    }
    // First menu action whose text matches exactly, or nullptr when none does.
    static QAction *menuAction(VeskConferenceChatWindow *h, const QString &text)
    {
        for (QAction *action : vesk_constRange(h->d->m_adminButton->menu()->actions()))
            if (action->text() == text)
                return action;
        return nullptr;
    }
    // The actions attached to the member list, where the kick and grant entries live.
    static QList<QAction *> memberActions(VeskConferenceChatWindow *h) { return h->d->m_members->actions(); }
    static QWidget *kickForm(VeskConferenceChatWindow *h) { return h->d->m_kickForm; }
    static QWidget *usersForm(VeskConferenceChatWindow *h) { return h->d->m_usersForm; }
    static QTreeWidget *usersTree(VeskConferenceChatWindow *h) { return h->d->m_usersTree; }
    static void listUsers(VeskConferenceChatWindow *h) { h->d->listUsers(); }
    // Root element of the chat page, on which the tests run CSS selector searches.
    static QWebElement page(VeskConferenceChatWindow *h)
    {
        return h->d->m_browser->page()->mainFrame()->documentElement();
    }
};

// Both types travel in signal arguments that QSignalSpy stores as QVariant, so they must be
// declared here and registered in initTestCase.
Q_DECLARE_METATYPE(VeskAccountConnection *)
Q_DECLARE_METATYPE(QList<VeskTextFormat>)

using Access = VeskConferenceChatWindowTestAccess;
using Conversation = VeskArchiveBackendConversation;

namespace {

// A room participant as the GUI plug-in hands one over: a contact of the room's account.
class Participant : public VeskBuddyContact
{
public:
    // Presence and subscription stay default; the window only uses the account, id and display
    // name of a participant.
    Participant(VeskAccountConnection *account, const QString &id, const QString &display)
        : VeskBuddyContact(account, id, display, VeskPresence(), VeskSubscriptionType())
    { }
};

// Chat theme with one template per kind of line, each between matching marker comments. Every line
// is a div of class "m" plus a kind class, INFO for notices, B for others and M for own lines, so
// lines() can tell them apart. Only a buddy's first message carries the time in class t and the
// name in class n.
const char *const Style = "<!--BEGIN--><html><head></head><body id=\"message_container\"><!--BEGIN-->"
                          "<!--INFO--><div class=\"m INFO\">$$MESSAGE$$</div><!--INFO-->"
                          "<!--BUDDY FIRST MESSAGE--><div class=\"m B\"><u class=\"t\">$$DATETIME_dd$$."
                          "$$DATETIME_MM$$.$$DATETIME_y$$ $$DATETIME_hh$$:$$DATETIME_mm$$</u>"
                          "<b class=\"n\">$$NAME$$</b>$$MESSAGE$$</div><!--BUDDY FIRST MESSAGE-->"
                          "<!--BUDDY MESSAGE--><div class=\"m B\">$$MESSAGE$$</div><!--BUDDY MESSAGE-->"
                          "<!--MY FIRST MESSAGE--><div class=\"m M\">$$MESSAGE$$</div><!--MY FIRST MESSAGE-->"
                          "<!--MY MESSAGE--><div class=\"m M\">$$MESSAGE$$</div><!--MY MESSAGE-->"
                          "<!--END--></body></html><!--END-->";

// A text field for a global setting key with no label, used both to write a value and as the key
// and default of a read.
VeskField textSetting(const char *key, const QString &value)
{
    return VeskField::textEdit(QString(), QLatin1String(key), value);
}

QString readText(const char *key)
{
    // Reads with default "?", so a key that was never written reads as "?" and not as an empty
    // string.
    return VeskSettingsManager::getInstance()->readGlobalSetting(textSetting(key, QStringLiteral("?"))).getText();
}

void writeCheck(const char *key, bool on)
{
    VeskSettingsManager::getInstance()->writeGlobalSetting(VeskField::checkBox(QString(), QLatin1String(key), on));
}

// The lines of the page: each line's kind and text.
QStringList lines(VeskConferenceChatWindow *window)
{
    QStringList out;
    // The second class of each ".m" div is its kind from Style, so a line reads like "INFO:carl
    // left chat"; a div with only one class would give an empty kind.
    for (const QWebElement &line : Access::page(window).findAll(QStringLiteral(".m")))
        out << line.classes().value(1) + QLatin1Char(':') + line.toPlainText();
    return out;
}

QStringList entries(QListWidget *list)
{
    QStringList texts;
    // Keeps the list's row order, so callers can check how the window sorts members.
    for (int row = 0; row < list->count(); ++row)
        texts << list->item(row)->text();
    return texts;
}

QKeyEvent *keyPress(int key, Qt::KeyboardModifiers modifiers)
{
    // The caller owns the event; the tests hold it in a unique_ptr and pass it straight to
    // eventFilter.
    return new QKeyEvent(QEvent::KeyPress, key, modifiers);
}

} // namespace

class tst_Conference : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void title();
    void geometryAndClose();
    void escapeLeavesAndMayDeleteAtOnce();
    void participantsInOrder();
    void joinLinesAfterTheQuietPeriod();
    void rolesAndLeaving();
    void userLeaves();
    void openChatWithParticipant();
    void receivedMessages();
    void stampInTheSkippedHour();
    void ownLineComesIntoSightAfterFind();
    void topic();
    void topicDialog();
    void logging();
    void enterTable_data();
    void enterTable();
    void sendRun();
    void sizeCarriesToTheNextWindow();
    void unknownStoredFormatFallsBack();
    void cancelledColourStillWrites();
    void clear();

    void roomMenu_data();
    void roomMenu();
    void kickAtOnce();
    void kickForm();
    void grants();
    void users();
    void deleteRoom();
    void favorites();
    void rosterEntry();

private:
    // Opens a window for lobby@rooms and files it for cleanup().
    VeskConferenceChatWindow *open(const QString &caption = QString(), const QList<VeskBuddy> &members = {});
    VeskBuddy participant(const QString &id, const QString &name = QString())
    {
        // The display name falls back to the id when none is given.
        return Participant(m_account, id, name.isEmpty() ? id : name);
    }

    std::unique_ptr<VeskProfileFixture> m_profile;
    std::unique_ptr<VeskTestAccounts> m_accounts;
    // The single account of each test, added in init() and owned by m_accounts.
    VeskAccountConnection *m_account = nullptr;
    // Windows opened through open(); cleanup() deletes them while the accounts they were built on
    // still exist.
    QList<VeskConferenceChatWindow *> m_windows;
    // Holds the archive database file across tests; init() removes the file so each test starts
    // with an empty archive.
    QTemporaryDir m_dir;
    // TZ as found at start; a null array means it was unset, and cleanupTestCase() then unsets it
    // again.
    QByteArray m_timeZone;
};

void tst_Conference::initTestCase()
{
    // Local time one hour off UTC, so that a time left in UTC shows.
    m_timeZone = qgetenv("TZ");
    // POSIX zone one hour east of UTC with no daylight saving rule, so a UTC stamp shows one hour
    // later: 12:30 becomes 13:30.
    qputenv("TZ", "CET-1");
    // tzset makes the C library reread TZ; without it local time would keep the zone the process
    // started with.
    tzset();
    // Scales the window's timed intervals by 0.2, the same factor VeskTimeScale::interval applies
    // to the tests' own waits.
    VeskTimeScale::setFactor(0.2);
    qRegisterMetaType<VeskAccountConnection *>();
    qRegisterMetaType<QList<VeskTextFormat>>();
}

void tst_Conference::cleanupTestCase()
{
    // An empty but set TZ is not null, so it is put back as empty instead of being unset.
    if (m_timeZone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", m_timeZone);
    tzset();
    VeskTimeScale::setFactor(1);
}

void tst_Conference::init()
{
    m_profile = std::make_unique<VeskProfileFixture>();
    // Installs Style as the chat theme in the fresh profile's data directory, so every page
    // renders with the classes that lines() reads.
    useChatTheme(m_profile->dataDir(), QStringLiteral("conference"), QLatin1String(Style));
    m_accounts = std::make_unique<VeskTestAccounts>(QStringLiteral("VeskNet"));
    m_account = m_accounts->add(QStringLiteral("alice"));
    const QString path = m_dir.filePath(QStringLiteral("archive.db"));
    // Removing the old file keeps one test's stored conversations out of the next.
    QFile::remove(path);
    VeskArchiveManager::load(path, 30);
}

void tst_Conference::cleanup()
{
    // Windows go first, while the account, archive and theme they use still exist.
    qDeleteAll(m_windows);
    m_windows.clear();
    delete VeskArchiveManager::getInstance();
    m_accounts.reset();
    VeskStyledChat::clear();
    // Runs the deleteLater() requests left by windows and dialogs before the theme and profile are
    // torn down.
    flushDeletes();
    useBuiltInChatTheme();
    m_profile.reset();
}

VeskConferenceChatWindow *tst_Conference::open(const QString &caption, const QList<VeskBuddy> &members)
{
    // Every window is for the same room, so the tests can expect "lobby@rooms" in requests and
    // signal arguments.
    VeskConferenceChatWindow *window = Access::create(m_account, QStringLiteral("lobby@rooms"), caption, members);
    m_windows << window;
    return window;
}

void tst_Conference::title()
{
    VeskConferenceChatWindow *plain = open(QString(), {participant("a"), participant("b"), participant("c")});
    // Without a caption the title is the room name, the room id in brackets and the member count.
    QCOMPARE(Access::window(plain)->windowTitle(), QStringLiteral("Lobby(lobby@rooms) buddies: 3"));
    // The initial members came within the quiet period: no join lines.
    QCOMPARE(lines(plain), QStringList());
    // Joins and leaves reach the title once per turn of the event loop.
    Access::add(plain, participant("d"));
    // QTRY because the title is updated later in the event loop, not inside addBuddy.
    QTRY_COMPARE(Access::window(plain)->windowTitle(), QStringLiteral("Lobby(lobby@rooms) buddies: 4"));
    Access::remove(plain, participant("a"));
    // Removing the same member twice counts once: four less one is three.
    Access::remove(plain, participant("a"));
    QTRY_COMPARE(Access::window(plain)->windowTitle(), QStringLiteral("Lobby(lobby@rooms) buddies: 3"));
    // From here the spy counts title updates, to show that a burst of changes comes out as one.
    QSignalSpy titles(Access::window(plain), &QWidget::windowTitleChanged);
    for (const char *name : {"e", "f", "g"})
        Access::add(plain, participant(name));
    Access::remove(plain, participant("e"));
    // Three joins and one leave in one turn: 3 + 3 - 1 = 5, reached by a single title change.
    QTRY_COMPARE(Access::window(plain)->windowTitle(), QStringLiteral("Lobby(lobby@rooms) buddies: 5"));
    QCOMPARE(titles.count(), 1);

    // A caption with a line break and markup: the break shows as U+FFFD, the markup stays literal
    // text, and no members count as 0.
    VeskConferenceChatWindow *captioned = open(QStringLiteral("Talk\nabout <b>x</b>"));
    QCOMPARE(Access::window(captioned)->windowTitle(),
             QStringLiteral("Lobby(lobby@rooms), Talk\uFFFDabout <b>x</b>, buddies: 0"));
    QCOMPARE(plain->getName(), QStringLiteral("Lobby"));
    QCOMPARE(plain->getId(), QStringLiteral("lobby@rooms"));
}

void tst_Conference::geometryAndClose()
{
    VeskConferenceChatWindow *first = open();
    VeskConferenceChatWindowPrivate *window = Access::window(first);
    // Waits for the window to be on screen, so the move and the size read back are real geometry.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QSize size = window->size();
    window->move(40, 60);
    QTRY_COMPARE(window->pos(), QPoint(40, 60));
    QSignalSpy leave(window, &VeskConferenceChatWindowPrivate::leaveConference);
    window->close();
    // Told only once the close is over.
    QCOMPARE(leave.count(), 0);
    QTRY_COMPARE(leave.count(), 1);
    // Argument 1 of leaveConference is the room id.
    QCOMPARE(leave.at(0).at(1).toString(), QStringLiteral("lobby@rooms"));
    // A second close of the same window emits nothing more.
    window->close();
    QTest::qWait(0);
    QCOMPARE(leave.count(), 1);

    // Reads a geometry key as an unbounded spin box with default -1, so a key that was never
    // written cannot pass for a stored 0.
    const auto stored = [](const char *key) {
        return VeskSettingsManager::getInstance()
            ->readGlobalSetting(VeskField::spinBox(QString(), QLatin1String(key), INT_MAX, INT_MIN, -1))
            .getIntValue();
    };
    QCOMPARE(stored("geometry/conference/x"), 40);
    QCOMPARE(stored("geometry/conference/y"), 60);
    QCOMPARE(stored("geometry/conference/width"), size.width());
    QCOMPARE(stored("geometry/conference/height"), size.height());

    // A new window takes the stored position and size.
    VeskConferenceChatWindow *second = open();
    QVERIFY(QTest::qWaitForWindowExposed(Access::window(second)));
    QCOMPARE(Access::window(second)->pos(), QPoint(40, 60));
    QCOMPARE(Access::window(second)->size(), size);
}

void tst_Conference::escapeLeavesAndMayDeleteAtOnce()
{
    // Not made through open(): the slot below deletes the handle, so cleanup() must not delete it
    // again.
    VeskConferenceChatWindow *handle = Access::create(m_account, QStringLiteral("lobby@rooms"), QString());
    VeskConferenceChatWindowPrivate *window = Access::window(handle);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    bool deleted = false;
    // Receiver of the connection; when it goes at the end of the test, the connection goes with
    // it.
    QObject context;
    // As the conference manager does: the handle, and with it the window, goes at once.
    connect(window, &VeskConferenceChatWindowPrivate::leaveConference, &context, [&] {
        delete handle; // the context, declared after the locals, goes first; clazy:exclude=lambda-in-connect
        deleted = true; // the context, declared after the locals, goes first; clazy:exclude=lambda-in-connect
    });
    // Escape in the input asks to leave, and the slot deletes the window from inside that signal;
    // the test passes only if that does not crash and the slot runs.
    QTest::keyClick(Access::input(handle), Qt::Key_Escape);
    QTRY_VERIFY(deleted);
}

void tst_Conference::participantsInOrder()
{
    // Members are listed by display name without regard to case, so Anna, bob and carl, whatever
    // order they arrive in.
    VeskConferenceChatWindow *window = open(QString(), {participant("b1", "bob"), participant("a1", "Anna")});
    Access::add(window, participant("c1", "carl"));
    QCOMPARE(entries(Access::members(window)), QStringList({"Anna", "bob", "carl"}));
    // Another participant of the same name in another case is someone else.
    Access::add(window, participant("b2", "Bob"));
    QCOMPARE(Access::members(window)->count(), 4);
    // The same id again is not.
    Access::add(window, participant("b1", "bob"));
    QCOMPARE(Access::members(window)->count(), 4);
    QTRY_VERIFY(Access::window(window)->windowTitle().endsWith(QLatin1String("buddies: 4")));
    // Each item keeps the member id in Qt::UserRole, here a1 for Anna at the top.
    QCOMPARE(Access::members(window)->item(0)->data(Qt::UserRole).toString(), QStringLiteral("a1"));
}

void tst_Conference::joinLinesAfterTheQuietPeriod()
{
    // The quiet period of 5 s runs 1 s here: 3 s are 600 ms, 10 s are 2 s.
    QElapsedTimer opened;
    // Started before the window opens, since the time to open counts toward the quiet period.
    opened.start();
    VeskConferenceChatWindow *window = open();
    Access::add(window, participant("early"));
    // A loaded machine may take longer than the period to open the window; the join then
    // comes after it, and its line is right.
    const QStringList early = lines(window);
    // Only when the window opened well inside the period is the early join known to leave no line.
    if (opened.elapsed() < VeskTimeScale::interval(3000))
        QCOMPARE(early, QStringList());
    // 10 s scaled is 2 s, past the 1 s period, so later joins do make lines.
    QTest::qWait(VeskTimeScale::interval(10000));
    Access::add(window, participant("late"), 0, QStringLiteral("<i>guest</i>"));
    // The extra text follows the name in brackets as given, and the line adds to whatever lines
    // came before.
    QCOMPARE(lines(window), early + QStringList {QStringLiteral("INFO:late[<i>guest</i>] joined chat")});
    // Row 1 because "early" sorts before "late".
    QListWidgetItem *late = Access::members(window)->item(1);
    QCOMPARE(late->text(), QStringLiteral("late"));
    // In the tooltip the same extra text is escaped and wrapped in <qt>, so its markup shows as
    // text.
    QCOMPARE(late->toolTip(), QStringLiteral("<qt>&lt;i&gt;guest&lt;/i&gt;</qt>"));
    Access::add(window, participant("later"));
    QCOMPARE(lines(window).constLast(), QStringLiteral("INFO:later joined chat"));
}

void tst_Conference::rolesAndLeaving()
{
    VeskConferenceChatWindow *window = open(QString(), {participant("anna"), participant("bob"), participant("carl")});
    // Kept to show that a role change restyles the same item instead of making a new one.
    QListWidgetItem *bob = Access::members(window)->item(1);
    // Role 2 shows bold red, role 3 green and role 0 plain black, as the checks below trace.
    Access::change(window, participant("bob"), 2);
    QCOMPARE(Access::members(window)->item(1), bob);
    QVERIFY(bob->font().bold());
    QCOMPARE(bob->foreground().color(), QColor(255, 0, 0));
    Access::change(window, participant("bob"), 3);
    QCOMPARE(bob->foreground().color(), QColor(0, 128, 0));
    Access::change(window, participant("bob"), 0);
    QVERIFY(!bob->font().bold());
    QCOMPARE(bob->foreground().color(), QColor(0, 0, 0));

    // A leave reason shows in brackets like a join's extra text; carl leaves without one, so his
    // line has no brackets.
    Access::remove(window, participant("bob"), QStringLiteral("bye"));
    Access::remove(window, participant("carl"));
    QCOMPARE(entries(Access::members(window)), QStringList {QStringLiteral("anna")});
    QCOMPARE(lines(window), QStringList({"INFO:bob[bye] left chat", "INFO:carl left chat"}));
}

void tst_Conference::userLeaves()
{
    VeskConferenceChatWindow *window = open(QString(), {participant("anna"), participant("bob")});
    // The user's own leave: one info line and a read-only input, while the title and member list
    // stay as they were.
    Access::remove(window, VeskBuddy());
    QCOMPARE(lines(window), QStringList {QStringLiteral("INFO:You've left chat")});
    QVERIFY(Access::input(window)->isReadOnly());
    QVERIFY(Access::window(window)->windowTitle().endsWith(QLatin1String("buddies: 2")));
    QCOMPARE(Access::members(window)->count(), 2);
    // Return no longer sends.
    QSignalSpy sent(Access::window(window), &VeskConferenceChatWindowPrivate::messageAboutToBeSend);
    Access::input(window)->setPlainText(QStringLiteral("hi"));
    QTest::keyClick(Access::input(window), Qt::Key_Return);
    QCOMPARE(sent.count(), 0);
}

void tst_Conference::openChatWithParticipant()
{
    VeskConferenceChatWindow *window = open(QString(), {participant("anna")});
    QSignalSpy opened(Access::window(window), &VeskConferenceChatWindowPrivate::openChatWindowWithBuddy);
    // Activates the member as a double click would; argument 0 of the signal is the member id and
    // argument 2 the room.
    emit Access::members(window)->itemActivated(Access::members(window)->item(0));
    QCOMPARE(opened.count(), 1);
    QCOMPARE(opened.at(0).at(0).toString(), QStringLiteral("anna"));
    QCOMPARE(opened.at(0).at(2).toString(), QStringLiteral("lobby@rooms"));
}

void tst_Conference::receivedMessages()
{
    VeskConferenceChatWindow *window = open(QString(), {participant("bob", "Bob")});
    Access::receive(window, participant("bob", "Bob"), QStringLiteral("<b>hi</b>"), QStringLiteral("01022010123000"));
    const QWebElement first = Access::page(window).findFirst(QStringLiteral(".B"));
    // 12:30 UTC is 13:30 in the zone of this test.
    QCOMPARE(first.findFirst(QStringLiteral(".t")).toPlainText(), QStringLiteral("01.02.2010 13:30"));
    QCOMPARE(first.findFirst(QStringLiteral(".n")).toPlainText(), QStringLiteral("Bob"));
    // Message markup is shown as text and not rendered, so the div's text ends with the tags
    // themselves.
    QVERIFY(first.toPlainText().endsWith(QLatin1String("<b>hi</b>")));

    // A sender with the own nick "me" makes an own line, an empty sender makes an info line even
    // with an unreadable stamp, and sentMessage adds another own line.
    Access::receive(window, participant("me"), QStringLiteral("mine"), QString());
    Access::receive(window, VeskBuddy(), QStringLiteral("notice"), QStringLiteral("garbage"));
    Access::sent(window, QStringLiteral("sent"));
    // mid(1) skips Bob's first line, checked above.
    QCOMPARE(lines(window).mid(1), QStringList({"M:mine", "INFO:notice", "M:sent"}));

    // Formats are dropped when the user says so.
    VeskTextFormat red;
    // One run over the first three characters: red, size 10, bold.
    red.start = 0;
    red.length = 3;
    red.color = QStringLiteral("#ff0000");
    red.size = 10;
    red.style = VeskTextFormat::Bold;
    const auto lastStyle = [window] {
        // Style of the last span inside a buddy line, which is where the received formats land.
        return Access::page(window).findAll(QStringLiteral(".B span")).last().attribute(QStringLiteral("style"));
    };
    Access::receive(window, participant("bob", "Bob"), QStringLiteral("red"), QString(), {red});
    QVERIFY(lastStyle().contains(QLatin1String("font-weight: bold")));
    // With this global switch on, the same run arrives without its bold.
    writeCheck("disable_chats_formatting", true);
    Access::receive(window, participant("bob", "Bob"), QStringLiteral("red"), QString(), {red});
    QVERIFY(!lastStyle().contains(QLatin1String("bold")));
}

// A found word's selection holds the view still for others' lines, not for the user's own.
// Read as local time, a stamp in the hour that the clocks skip in spring would be no time at
// all and the line would show the time of its reading.
void tst_Conference::stampInTheSkippedHour()
{
    // The stamp's 02:30 UTC is expected as 04:30, the zone's summer time, not as the time the line
    // was read.
    const auto inWarsaw = vesk_testZone("Europe/Warsaw");
    VeskConferenceChatWindow *window = open(QString(), {participant("bob", "Bob")});
    Access::receive(window, participant("bob", "Bob"), QStringLiteral("spring"), QStringLiteral("29032026023000"));
    const QWebElement line = Access::page(window).findFirst(QStringLiteral(".B"));
    QCOMPARE(line.findFirst(QStringLiteral(".t")).toPlainText(), QStringLiteral("29.03.2026 04:30"));
}

void tst_Conference::ownLineComesIntoSightAfterFind()
{
    VeskConferenceChatWindow *window = open(QString(), {participant("bob", "Bob")});
    QVERIFY(QTest::qWaitForWindowExposed(Access::window(window)));
    VeskChatBrowser *view = Access::browser(window);
    QWebFrame *frame = view->page()->mainFrame();
    // 45 lines make the page taller than the view, which the next check waits for.
    for (int i = 0; i < 45; ++i)
        Access::receive(window, participant("bob", "Bob"), QStringLiteral("line %1 from Bob").arg(i), QString());
    QTRY_VERIFY(frame->scrollBarMaximum(Qt::Vertical) > view->height());
    // Finding an early line selects it and scrolls the view up into the first half of the page.
    QVERIFY(view->findText(QStringLiteral("line 3 from")));
    QTRY_VERIFY(frame->scrollBarValue(Qt::Vertical) < frame->scrollBarMaximum(Qt::Vertical) / 2);

    // An own line moves the view to the bottom even while the found selection is in place.
    Access::sent(window, QStringLiteral("my own line"));
    QTRY_COMPARE(frame->scrollBarValue(Qt::Vertical), frame->scrollBarMaximum(Qt::Vertical));
    // Rules out both values being 0, which would pass the comparison without any scrolling.
    QVERIFY(frame->scrollBarValue(Qt::Vertical) > 0);
}

void tst_Conference::topic()
{
    VeskConferenceChatWindow *window = open();
    Access::topic(window, QStringLiteral("<b>x</b>"));
    QVERIFY(Access::topicFrame(window)->isVisible());
    // Topic markup is shown as plain text, not rendered.
    QCOMPARE(Access::topicLabel(window)->textFormat(), Qt::PlainText);
    QCOMPARE(Access::topicLabel(window)->text(), QStringLiteral("<b>x</b>"));
    // An empty topic hides the bar but still makes an info line, whose text ends after "to ".
    Access::topic(window, QString());
    QVERIFY(!Access::topicFrame(window)->isVisible());
    QCOMPARE(lines(window), QStringList({"INFO:topic changed to <b>x</b>", "INFO:topic changed to "}));
}

void tst_Conference::topicDialog()
{
    VeskConferenceChatWindow *window = open();
    Access::topic(window, QStringLiteral("old"));
    Access::window(window)->changeTopic();
    // The dialog is a child of the window, so it can be found without a handle to it.
    auto *dialog = Access::window(window)->findChild<VeskTopicChangeWidget *>();
    QVERIFY(dialog);
    QPointer<VeskTopicChangeWidget> guard(dialog);
    auto *edit = dialog->findChild<QTextEdit *>();
    QCOMPARE(edit->toPlainText(), QStringLiteral("old"));
    edit->setPlainText(QStringLiteral("new"));
    // The dialog's push button sends the new topic to the protocol as one room request.
    dialog->findChild<QPushButton *>()->click();
    const QList<QStringList> expected = {{"setConferenceTopic", "lobby@rooms", "new"}};
    QCOMPARE(m_accounts->protocol().roomRequests, expected);
    // The dialog deletes itself later; flushing those deletions lets the guard show that it is
    // gone.
    flushDeletes();
    QVERIFY(guard.isNull());
    // The window waits for the room to report it.
    QCOMPARE(Access::topicLabel(window)->text(), QStringLiteral("old"));

    // Closed without the button, it sends nothing.
    Access::window(window)->changeTopic();
    guard = Access::window(window)->findChild<VeskTopicChangeWidget *>();
    // Rejecting is the close without the button; it too deletes the dialog later.
    guard->reject();
    flushDeletes();
    QVERIFY(guard.isNull());
    QCOMPARE(m_accounts->protocol().roomRequests.size(), 1);
}

void tst_Conference::logging()
{
    VeskConferenceChatWindow *window = open(QString(), {participant("bob", "Bob")});
    Access::receive(window, participant("bob", "Bob"), QStringLiteral("unlogged"), QString());
    // Two rounds, each turning logging on, adding one line of each kind and turning it off again,
    // so two conversations are stored; the unlogged messages before and after stay out.
    for (int round = 0; round < 2; ++round) {
        Access::toggleLogging(window);
        Access::receive(window, participant("bob", "Bob"), QStringLiteral("hello %1").arg(round), QString());
        Access::receive(window, participant("me"), QStringLiteral("mine"), QString());
        Access::receive(window, participant("anon", QStringLiteral("anon")), QStringLiteral("x"), QString());
        Access::sent(window, QStringLiteral("sent"));
        Access::topic(window, QStringLiteral("t"));
        Access::toggleLogging(window);
    }
    Access::receive(window, participant("bob", "Bob"), QStringLiteral("unlogged"), QString());

    VeskArchiveBackendSearchCriteria criteria;
    criteria.types = {Conversation::Conference};
    QList<Conversation> stored = VeskArchiveManager::getInstance()->searchForConversations(criteria, true);
    // Sorted by id so the first round's conversation comes first.
    std::sort(stored.begin(), stored.end(),
              [](const Conversation &a, const Conversation &b) { return a.getId() < b.getId(); });
    QCOMPARE(stored.size(), 2);
    const Conversation &first = stored.first();
    QCOMPARE(first.getRecipientId(), QStringLiteral("lobby@rooms"));
    QStringList got;
    // Notices have no sender, so they read as type|message, and the others as type|sender|message.
    for (const VeskArchiveBackendConversationEntry *entry : vesk_constRange(first.getEntries()))
        got << QStringLiteral("%1|%2")
                   .arg(int(entry->getType()))
                   .arg(entry->getType() == VeskArchiveBackendConversationEntry::Notice
                            ? entry->getMessage()
                            : entry->getSender() + QLatin1Char('|') + entry->getMessage());
    // Types as numbers: 0 for others' messages, 1 for own ones whether received under the own nick
    // or sent, and 3 for the topic notice.
    QCOMPARE(got, QStringList({"0|Bob|hello 0", "1|me|mine", "0|anon|x", "1|me|sent", "3|topic changed to t"}));
}

void tst_Conference::enterTable_data()
{
    QTest::addColumn<bool>("enterSends");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("sends");

    const int none = Qt::NoModifier;
    // With Enter sending on, plain Return and keypad Enter send, Shift, Ctrl or Alt alone give a
    // new line, and Ctrl+Shift sends. With it off, plain Return gives a new line, Ctrl or Shift
    // with it sends, and Ctrl+Shift gives a new line.
    QTest::newRow("on, Return") << true << int(Qt::Key_Return) << none << true;
    QTest::newRow("on, keypad Enter") << true << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true;
    QTest::newRow("on, Shift+Return") << true << int(Qt::Key_Return) << int(Qt::ShiftModifier) << false;
    QTest::newRow("on, Ctrl+Return") << true << int(Qt::Key_Return) << int(Qt::ControlModifier) << false;
    QTest::newRow("on, Alt+Return") << true << int(Qt::Key_Return) << int(Qt::AltModifier) << false;
    QTest::newRow("on, Ctrl+Shift+Return")
        << true << int(Qt::Key_Return) << int(Qt::ControlModifier | Qt::ShiftModifier) << true;
    QTest::newRow("off, Return") << false << int(Qt::Key_Return) << none << false;
    QTest::newRow("off, Ctrl+Return") << false << int(Qt::Key_Return) << int(Qt::ControlModifier) << true;
    QTest::newRow("off, Shift+Enter") << false << int(Qt::Key_Enter) << int(Qt::ShiftModifier) << true;
    QTest::newRow("off, Ctrl+Shift+Return")
        << false << int(Qt::Key_Return) << int(Qt::ControlModifier | Qt::ShiftModifier) << false;
}

void tst_Conference::enterTable()
{
    QFETCH(bool, enterSends);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, sends);

    VeskConferenceChatWindow *window = open();
    // The slot is called as well, because setChecked emits nothing when the button already has
    // that state, and the window must still take the mode.
    Access::enterSends(window)->setChecked(enterSends);
    Access::window(window)->enterSendsButtonToggled(enterSends);
    QSignalSpy sent(Access::window(window), &VeskConferenceChatWindowPrivate::messageAboutToBeSend);
    QTextEdit *input = Access::input(window);
    input->setPlainText(QStringLiteral("hi"));
    // Cursor at the end, so a key that does not send leaves "hi\n".
    input->moveCursor(QTextCursor::End);
    std::unique_ptr<QKeyEvent> press(keyPress(key, Qt::KeyboardModifiers(modifiers)));
    // The filter takes every Return or Enter press, sending or not, and returns true for it.
    QVERIFY(Access::window(window)->eventFilter(input, press.get()));
    QCOMPARE(sent.count(), sends ? 1 : 0);
    QCOMPARE(input->toPlainText(), sends ? QString() : QStringLiteral("hi\n"));
    // The switch is remembered.
    QCOMPARE(VeskSettingsManager::getInstance()
                 ->readGlobalSetting(VeskField::checkBox(QString(), QStringLiteral("enter_sends"), !enterSends))
                 .isChecked(),
             enterSends);
    // Other keys pass.
    std::unique_ptr<QKeyEvent> other(keyPress(Qt::Key_A, Qt::NoModifier));
    QVERIFY(!Access::window(window)->eventFilter(input, other.get()));
}

void tst_Conference::sendRun()
{
    VeskConferenceChatWindow *window = open();
    QSignalSpy sent(Access::window(window), &VeskConferenceChatWindowPrivate::messageAboutToBeSend);
    // Empty input sends nothing.
    Access::window(window)->sendMessage();
    QCOMPARE(sent.count(), 0);

    Access::bold(window)->click();
    Access::italic(window)->click();
    Access::underline(window)->click();
    Access::familyBox(window)->setCurrentText(QStringLiteral("Verdana"));
    Access::sizeBox(window)->setCurrentText(QStringLiteral("12"));
    // Answers the colour dialog that the button opens: picks red and accepts.
    VeskScriptedModals modals;
    modals.enqueue([](QDialog *dialog) {
        static_cast<QColorDialog *>(dialog)->setCurrentColor(Qt::red);
        return int(QDialog::Accepted);
    });
    Access::color(window)->click();
    QCOMPARE(modals.unexpected, 0);

    // Whitespace alone still counts as a message and is sent.
    Access::input(window)->setPlainText(QStringLiteral("  "));
    Access::window(window)->sendMessage();
    QCOMPARE(sent.count(), 1);
    QCOMPARE(sent.at(0).at(1).toString(), QStringLiteral("lobby@rooms"));
    QCOMPARE(sent.at(0).at(2).toString(), QStringLiteral("  "));
    // Argument 3 holds the format runs; here one run covers both characters.
    const auto runs = sent.at(0).at(3).value<QList<VeskTextFormat>>();
    QCOMPARE(runs.size(), 1);
    QCOMPARE(runs.at(0).start, 0);
    QCOMPARE(runs.at(0).length, 2);
    // 7 is the style expected with bold, italic and underline all on.
    QCOMPARE(runs.at(0).style, 7);
    QCOMPARE(runs.at(0).color, QStringLiteral("#ff0000"));
    QCOMPARE(runs.at(0).size, 12);
    QCOMPARE(runs.at(0).family, QStringLiteral("Verdana"));
    QCOMPARE(Access::input(window)->toPlainText(), QString());
    // The cleared input keeps the own format.
    QVERIFY(Access::input(window)->currentCharFormat().fontItalic());
    // The chosen colour is stored at once, not when the window closes.
    QCOMPARE(readText("text_color"), QStringLiteral("#ff0000"));
}

void tst_Conference::sizeCarriesToTheNextWindow()
{
    VeskConferenceChatWindow *first = open();
    // Defaults with nothing stored: size 10 and Arial.
    QCOMPARE(Access::sizeBox(first)->currentText(), QStringLiteral("10"));
    QCOMPARE(Access::familyBox(first)->currentText(), QStringLiteral("Arial"));
    Access::sizeBox(first)->setCurrentText(QStringLiteral("14"));
    // The size is written as soon as it changes.
    QCOMPARE(readText("text_size"), QStringLiteral("14"));
    Access::bold(first)->click();
    VeskConferenceChatWindow *second = open();
    QCOMPARE(Access::sizeBox(second)->currentText(), QStringLiteral("14"));
    QVERIFY(Access::bold(second)->isChecked());
    // The carried size reaches the input's font, not only the box.
    QCOMPARE(Access::input(second)->fontPointSize(), 14.0);
}

void tst_Conference::unknownStoredFormatFallsBack()
{
    // Values the boxes do not offer; the window falls back to the defaults and writes them back.
    VeskSettingsManager::getInstance()->writeGlobalSetting(textSetting("text_size", QStringLiteral("99")));
    VeskSettingsManager::getInstance()->writeGlobalSetting(textSetting("text_font", QStringLiteral("Wingdings")));
    VeskConferenceChatWindow *window = open();
    QCOMPARE(Access::sizeBox(window)->currentText(), QStringLiteral("10"));
    QCOMPARE(Access::familyBox(window)->currentText(), QStringLiteral("Arial"));
    QCOMPARE(readText("text_size"), QStringLiteral("10"));
    QCOMPARE(readText("text_font"), QStringLiteral("Arial"));
}

void tst_Conference::cancelledColourStillWrites()
{
    VeskSettingsManager::getInstance()->writeGlobalSetting(textSetting("text_color", QStringLiteral("#0000ff")));
    VeskConferenceChatWindow *window = open();
    Access::italic(window)->setChecked(true); // not yet written
    VeskScriptedModals modals;
    modals.enqueue(VeskScriptedModals::cancel());
    // A cancelled colour dialog keeps the stored colour but still writes the other format
    // settings, italic among them.
    Access::color(window)->click();
    QCOMPARE(modals.seen.size(), 1);
    QCOMPARE(readText("text_color"), QStringLiteral("#0000ff"));
    QVERIFY(VeskSettingsManager::getInstance()
                ->readGlobalSetting(VeskField::checkBox(QString(), QStringLiteral("text_italic"), false))
                .isChecked());
}

void tst_Conference::clear()
{
    VeskConferenceChatWindow *window = open();
    Access::sent(window, QStringLiteral("one"));
    VeskScriptedModals modals;
    // Answering No keeps the line.
    modals.enqueue(VeskScriptedModals::press(QMessageBox::No));
    Access::window(window)->clearMessages();
    QCOMPARE(lines(window).size(), 1);
    modals.enqueue(VeskScriptedModals::press(QMessageBox::Yes));
    Access::window(window)->clearMessages();
    QCOMPARE(lines(window), QStringList());
    // The confirmation is titled "Clear conversation".
    QCOMPARE(modals.seen.at(0).title, QStringLiteral("Clear conversation"));

    // With asking off, clearing goes ahead without any dialog, so the count of dialogs seen stays
    // 2.
    writeCheck("chat_clear_ask", false);
    Access::sent(window, QStringLiteral("two"));
    Access::window(window)->clearMessages();
    QCOMPARE(lines(window), QStringList());
    QCOMPARE(modals.seen.size(), 2);
    QCOMPARE(modals.unexpected, 0);
}

void tst_Conference::roomMenu_data()
{
    QTest::addColumn<int>("privileges");
    QTest::addColumn<QStringList>("menu");
    QTest::addColumn<QStringList>("members");

    const QString logging = QStringLiteral("start logging");
    const QString favorite = QStringLiteral("add room to favorites");
    // Each row pairs a privilege mask with the room menu and member actions expected; logging and
    // favourites are there under any mask, and the all-flags row shows the order of the rest.
    QTest::newRow("none") << 0 << QStringList {logging, favorite} << QStringList();
    QTest::newRow("kick") << 0x2 << QStringList {logging, favorite} << QStringList {"Kick"};
    QTest::newRow("topic") << 0x20 << QStringList {logging, favorite, "change topic"} << QStringList();
    QTest::newRow("delete") << 0x100 << QStringList {logging, favorite, "delete room"} << QStringList();
    QTest::newRow("users") << 0x200 << QStringList {logging, favorite, "list users"} << QStringList();
    QTest::newRow("all") << 0x3ff << QStringList {logging, favorite, "delete room", "list users", "change topic"}
                         << QStringList {"Kick", "Remove privileges", "Grant admin", "Grant owner"};
}

void tst_Conference::roomMenu()
{
    QFETCH(int, privileges);
    QFETCH(QStringList, menu);
    QFETCH(QStringList, members);

    // The test protocol hands these privileges to the window when it is built.
    m_accounts->protocol().privileges = privileges;
    VeskConferenceChatWindow *window = open();
    QCOMPARE(Access::menu(window), menu);
    QVERIFY(Access::admin(window)->isVisibleTo(Access::window(window)));
    QStringList got;
    for (QAction *action : vesk_constRange(Access::memberActions(window)))
        got << action->text();
    QCOMPARE(got, members);
    // Rebuilt, not added to; the logging entry follows the logging.
    Access::toggleLogging(window);
    // Calling changePrivileges with the same mask rebuilds the menu: same size, with the logging
    // entry now reading "stop logging".
    Access::privileges(window, privileges);
    QCOMPARE(Access::menu(window).constFirst(), QStringLiteral("stop logging"));
    QCOMPARE(Access::menu(window).size(), menu.size());
    QCOMPARE(Access::memberActions(window).size(), members.size());
    // The topic bar stays hidden without the right to see it.
    Access::topic(window, QStringLiteral("t"));
    Access::privileges(window, privileges & ~0x10);
    QVERIFY(!Access::topicFrame(window)->isVisible());
}

void tst_Conference::kickAtOnce()
{
    // With only this flag the kick action kicks at once, without a form.
    m_accounts->protocol().privileges = 0x2;
    VeskConferenceChatWindow *window = open(QString(), {participant("anna"), participant("bob"), participant("carl")});
    Access::members(window)->item(0)->setSelected(true);
    Access::members(window)->item(2)->setSelected(true);
    // The first member action is Kick; each selected member gets its own request, with an empty
    // reason and time 0, in list order, and bob, not selected, gets none.
    Access::memberActions(window).constFirst()->trigger();
    const QList<QStringList> expected = {{"kickFromConference", "lobby@rooms", "anna", "", "0"},
                                         {"kickFromConference", "lobby@rooms", "carl", "", "0"}};
    QCOMPARE(m_accounts->protocol().roomRequests, expected);
    QVERIFY(!Access::kickForm(window));
}

void tst_Conference::kickForm()
{
    // With the second flag as well, the kick action opens a form instead of kicking.
    m_accounts->protocol().privileges = 0x2 | 0x8;
    VeskConferenceChatWindow *window = open(QString(), {participant("anna"), participant("bob")});
    Access::members(window)->item(1)->setSelected(true);
    Access::memberActions(window).constFirst()->trigger();
    QVERIFY(m_accounts->protocol().roomRequests.isEmpty());
    QPointer<QWidget> form = Access::kickForm(window);
    QVERIFY(form);
    // The form shows the time box but hides the reason field and its label.
    QVERIFY(!form->findChild<QLineEdit *>(QStringLiteral("ConferenceKick_Reason"))->isVisibleTo(form));
    QVERIFY(!form->findChild<QLabel *>(QStringLiteral("ConferenceKick_ReasonLabel"))->isVisibleTo(form));
    QVERIFY(form->findChild<QSpinBox *>(QStringLiteral("ConferenceKick_Time"))->isVisibleTo(form));
    // 5 in the time box goes out as 300: the form sends minutes as seconds.
    form->findChild<QSpinBox *>(QStringLiteral("ConferenceKick_Time"))->setValue(5);
    form->findChild<QAbstractButton *>(QStringLiteral("ConferenceKick_Kick"))->click();
    const QList<QStringList> expected = {{"kickFromConference", "lobby@rooms", "bob", "", "300"}};
    QCOMPARE(m_accounts->protocol().roomRequests, expected);
    flushDeletes();
    QVERIFY(form.isNull());

    // A form left open goes with its window.
    Access::memberActions(window).constFirst()->trigger();
    form = Access::kickForm(window);
    QVERIFY(form);
    // Deleted by hand and removed from m_windows, so cleanup() does not delete it twice.
    delete window;
    m_windows.removeOne(window);
    QVERIFY(form.isNull());
}

void tst_Conference::grants()
{
    m_accounts->protocol().privileges = 0x40 | 0x80;
    VeskConferenceChatWindow *window = open(QString(), {participant("anna")});
    Access::members(window)->item(0)->setSelected(true);
    // Triggers each member action in order; the requests carry the role numbers 0, 3 and 2 in that
    // order.
    for (QAction *action : vesk_constRange(Access::memberActions(window)))
        action->trigger();
    const QList<QStringList> expected = {{"grantBuddyConference", "lobby@rooms", "anna", "0"},
                                         {"grantBuddyConference", "lobby@rooms", "anna", "3"},
                                         {"grantBuddyConference", "lobby@rooms", "anna", "2"}};
    QCOMPARE(m_accounts->protocol().roomRequests, expected);
}

void tst_Conference::users()
{
    m_accounts->protocol().privileges = 0x200;
    VeskConferenceChatWindow *window = open();
    // Opening the form requests the list at once; the number after the room follows the type box,
    // 3 at first and 5 after picking index 2.
    Access::menuAction(window, QStringLiteral("list users"))->trigger();
    QWidget *form = Access::usersForm(window);
    QVERIFY(form);
    QCOMPARE(m_accounts->protocol().roomRequests, QList<QStringList>({{"listUsers", "lobby@rooms", "3"}}));
    // Listing again reuses the open form instead of making a second one.
    Access::listUsers(window);
    QCOMPARE(Access::usersForm(window), form);
    form->findChild<QComboBox *>(QStringLiteral("ConferenceAdmin_UsersType"))->setCurrentIndex(2);
    QCOMPARE(m_accounts->protocol().roomRequests.last(), QStringList({"listUsers", "lobby@rooms", "5"}));

    QList<VeskArg> users;
    // Six fields per user: three whole users and two fields of a fourth, which the tree drops.
    for (const QString &text : {"zed", "Z",     "90061", "spam", "0", "owner", "amy", "A",     "0",       "",
                                "0",   "owner", "bea",   "B",    "",  "",      "0",   "owner", "partial", "P"})
        users << VeskArg(text);
    Access::showUsers(window, users);
    QTreeWidget *tree = Access::usersTree(window);
    QCOMPARE(tree->topLevelItemCount(), 3);
    // Rows are sorted by name: amy, bea, zed.
    QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("amy"));
    QCOMPARE(tree->topLevelItem(0)->text(2), QStringLiteral("0"));
    QCOMPARE(tree->topLevelItem(1)->text(2), QString());
    // 90061 s is 86400 + 3600 + 60 + 1, shown as "1d 1h 1m" without the seconds; an empty field
    // shows empty and 0 shows as 0.
    QCOMPARE(tree->topLevelItem(2)->text(2), QStringLiteral("1d 1h 1m"));
    QCOMPARE(tree->topLevelItem(2)->text(3), QStringLiteral("spam"));
    QVERIFY(!tree->topLevelItem(2)->text(4).isEmpty());
    // Five fields are not even one user, so the tree is emptied.
    Access::showUsers(window, users.mid(0, 5));
    QCOMPARE(tree->topLevelItemCount(), 0);
}

void tst_Conference::deleteRoom()
{
    m_accounts->protocol().privileges = 0x100;
    VeskConferenceChatWindow *window = open();
    QSignalSpy leave(Access::window(window), &VeskConferenceChatWindowPrivate::leaveConference);
    VeskScriptedModals modals;
    modals.enqueue(VeskScriptedModals::press(QMessageBox::No));
    // Answering No sends nothing and leaves the window open.
    Access::menuAction(window, QStringLiteral("delete room"))->trigger();
    QVERIFY(m_accounts->protocol().roomRequests.isEmpty());
    QVERIFY(Access::window(window)->isVisible());
    modals.enqueue(VeskScriptedModals::press(QMessageBox::Yes));
    // Answering Yes sends the delete, hides the window and, later, asks to leave.
    Access::menuAction(window, QStringLiteral("delete room"))->trigger();
    QCOMPARE(m_accounts->protocol().roomRequests, QList<QStringList>({{"deleteMyRoom", "lobby@rooms"}}));
    QVERIFY(!Access::window(window)->isVisible());
    QTRY_COMPARE(leave.count(), 1);
    QCOMPARE(modals.unexpected, 0);
}

void tst_Conference::favorites()
{
    VeskConferenceChatWindow *window = open();
    // Adding to favourites removes the entry from the menu and stores the room id and name.
    Access::menuAction(window, QStringLiteral("add room to favorites"))->trigger();
    QCOMPARE(Access::menu(window), QStringList {QStringLiteral("start logging")});
    const VeskField stored = VeskSettingsManager::getInstance()->readGlobalSetting(
        VeskField::comboBox(QString(), QStringLiteral("chats/favorites"), {}, {}, QString()));
    QCOMPARE(stored.getComboBoxIds(), QStringList {QStringLiteral("lobby@rooms")});
    QCOMPARE(stored.getComboBoxLabels(), QStringList {QStringLiteral("Lobby")});
    // A room already among the favourites offers no entry.
    VeskConferenceChatWindow *again = open();
    QCOMPARE(Access::menu(again), QStringList {QStringLiteral("start logging")});
    // Not left to cleanup(), which does not touch VeskChats.
    delete VeskChats::instance;
}

void tst_Conference::rosterEntry()
{
    VeskRoster *roster = VeskRoster::getInstance();
    // Custom roster entries are filed under this owner name, which the lookup below uses.
    VeskBusRecorder owner(QStringLiteral("__VeskPluginGui"));
    owner.enterTable();
    {
        // A second set of accounts in its own scope, gone before the roster is unloaded.
        VeskTestAccounts other(QStringLiteral("Other"));
        VeskAccountConnection *account = other.add(QStringLiteral("me@other"));
        const VeskBuddy anna = roster->addContact(account, QStringLiteral("anna@other"), QStringLiteral("Anna"),
                                                  VeskPresence(), QString(), QString(), VeskSubscriptionType());
        const VeskBuddy bob = roster->addContact(account, QStringLiteral("bob@other"), QStringLiteral("Bob"),
                                                 VeskPresence(), QString(), QString(), VeskSubscriptionType());
        // The members are roster contacts of this account; the window is not in m_windows and is
        // deleted by hand at the end of the scope.
        auto *window = Access::create(account, QStringLiteral("conf1"), QString(), {anna, bob});
        QCOMPARE(Access::menu(window), QStringList({"start logging", "add conference to roster"}));
        Access::menuAction(window, QStringLiteral("add conference to roster"))->trigger();
        QCOMPARE(Access::menu(window), QStringList {QStringLiteral("start logging")});
        const QList<VeskBuddyCustom> entries = roster->getCustomBuddiesByOwner(QStringLiteral("__VeskPluginGui"));
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().getSubType(), QStringLiteral("conference"));
        // The buddies attribute holds the own account id, the protocol name, then each member id.
        QCOMPARE(entries.first().getAttrib(QStringLiteral("buddies")).toStringList(),
                 QStringList({"me@other", "Other", "anna@other", "bob@other"}));
        // The description joins the members' display names.
        QCOMPARE(entries.first().getDescription(), QStringLiteral("Anna, Bob"));
        // Known now: the rebuilt menu offers it no more.
        Access::privileges(window, 0);
        QCOMPARE(Access::menu(window), QStringList {QStringLiteral("start logging")});
        delete window;
    }
    owner.leaveTable();
    // Unloads the roster before deleting it, after the scope above has taken its accounts away.
    roster->unload();
    delete roster;
}

QTEST_MAIN(tst_Conference)
#include "tst_conference.moc"
