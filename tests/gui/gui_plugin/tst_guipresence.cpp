/*
 * Drives the GUI plug-in through a test fixture and checks how contact and own-account presence
 * changes turn into notifications posted to the core, presence-log archive entries, chat and room
 * windows, tray icons and automatic away or do-not-disturb states. init builds a fresh fixture for
 * each test, with time scaled down, fake idle time and a fake desktop installed, a logged-in
 * account, and a bus recorder that records every post_notification call once the post-login quiet
 * period has passed. cleanup tears all of this down in reverse. The plug-in's own auto-away and
 * clean-up timers are stopped, so tests call timeout() and cleanUnused() themselves, and kinds()
 * and posts() read back what the recorder caught.
 */
#include "vesktest.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskactionrecorder.h"
#include "veskaddaccountdialog.h"
#include "veskarchivebackendconversation.h"
#include "veskarchivebackendconversationentry.h"
#include "veskarchivebackendsearchcriteria.h"
#include "veskarchivemanager.h"
#include "veskbuddymeta.h"
#include "veskbuddytemporary.h"
#include "veskbusrecorder.h"
#include "veskchatmanager.h"
#include "veskchatwindow.h"
#include "veskchatwindow_p.h"
#include "veskconferencechatmanager.h"
#include "veskconstrange.h"
#include "veskdesktopprobe.h"
#include "veskfaketray.h"
#include "veskfield.h"
#include "veskguifixture.h"
#include "veskguiplugin.h"
#include "veskguipluginhelper.h"
#include "veskguiutils.h"
#include "veskidletime.h"
#include "vesknotificationmodule.h"
#include "veskpluginmanager_p.h"
#include "veskroster.h"
#include "veskscriptedmodals.h"
#include "vesksettingsmanager.h"
#include "veskstatuswindow.h"
#include "veskstubmainwindow.h"
#include "veskstyledchat.h"
#include "vesktestaccounts.h"
#include "vesktestprotocol.h"
#include "vesktimescale.h"
#include "vesktrayicon.h"

#include <QAbstractButton>
#include <QDialog>
#include <QRegularExpression>
#include <QTimer>

#include <memory>

namespace {

// Name under which the core is addressed on the bus: the listener hooks its post_notification, and
// accountDisabled is called as if the core sent it.
const QString coreId = QStringLiteral("__VeskPluginCore");
using Flag = VeskPresence::Flag;

// Stores a global boolean setting under key, as a checkbox field would.
void writeCheck(const QString &key, bool on)
{
    VeskSettingsManager::getInstance()->writeGlobalSetting(VeskField::checkBox(QString(), key, on));
}

// Stores a global integer setting; the spin-box bounds span the whole int range, so any value
// passes.
void writeNumber(const QString &key, int value)
{
    VeskSettingsManager::getInstance()->writeGlobalSetting(VeskField::spinBox(QString(), key, INT_MAX, INT_MIN, value));
}

// Reads an integer global setting through a spin-box field built with byDefault as its value;
// tests use it to watch last_compact_day change.
int readNumber(const QString &key, int byDefault)
{
    return VeskSettingsManager::getInstance()
        ->readGlobalSetting(VeskField::spinBox(QString(), key, INT_MAX, INT_MIN, byDefault))
        .getIntValue();
}

// Stores a combo-box setting whose only option and current value are both text.
void writeChoice(const QString &key, const QString &text)
{
    VeskSettingsManager::getInstance()->writeGlobalSetting(VeskField::comboBox(QString(), key, {text}, {text}, text));
}

// Runs the event loop briefly, so events already posted (such as closes of widgets) are handled
// before the next step.
void settle()
{
    QEventLoop loop;
    // The zero-delay quit is queued behind events already pending, so those run first.
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

// The user's idle time as the tests set it.
struct FakeIdle : VeskIdleTime
{
    // Idle time in milliseconds handed to the plug-in; tests set it before each helper->timeout().
    qint64 milliseconds = 0;
    qint64 idleMilliseconds() override { return milliseconds; }
};

// A desktop whose focused window covers the screen, or none.
struct FakeDesktop : VeskDesktopProbe
{
    // While false, the probe reports no foreground window, so no full-screen program is seen.
    bool fullScreen = false;
    bool foregroundWindow(ForegroundWindow *window) override
    {
        if (!fullScreen)
            return false;
        // The reported rect matches the 800x600 screenSize() below.
        window->visible = true;
        window->rect = QRect(0, 0, 800, 600);
        return true;
    }
    QSize screenSize() override { return QSize(800, 600); }
};

// Every presence-log entry as "recipient|text", oldest first.
QStringList presenceLog()
{
    VeskArchiveBackendSearchCriteria criteria;
    criteria.types = {VeskArchiveBackendConversation::PresenceLog};
    QList<VeskArchiveBackendConversation> stored =
        VeskArchiveManager::getInstance()->searchForConversations(criteria, true);
    // Sorts by id so the resulting list has a fixed order to compare against.
    std::sort(stored.begin(), stored.end(),
              [](const VeskArchiveBackendConversation &a, const VeskArchiveBackendConversation &b) {
                  return a.getId() < b.getId();
              });
    QStringList lines;
    for (const VeskArchiveBackendConversation &conversation : stored) {
        // Each entry becomes one line, e.g. "ann@host|Away: out" for recipient ann@host and
        // message "Away: out".
        for (const VeskArchiveBackendConversationEntry *entry : vesk_constRange(conversation.getEntries()))
            lines << conversation.getRecipientId() + QLatin1Char('|') + entry->getMessage();
    }
    return lines;
}

} // namespace

// Marks a window closed, as the tab container does when the user closes its tab.
class VeskChatWindowTestAccess
{
public:
    // Only the closed flag changes; the window stays in the chat manager's list, which
    // closedWindowsGo relies on.
    static void close(VeskChatWindow *window) { window->d->setClosed(true); }
};

// Qt Test case: every private slot is a test, init and cleanup run around each one, and each _data
// slot supplies rows for the slot of the same name.
class TestGuiPresence : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void presenceTable_data();
    void presenceTable();
    void quietAfterLogin();
    void nothingWhileOwnAccountOffline();
    void disabledNotifications();
    void sameNamesGetTheId();
    void archivingPresences();
    void archivingDescriptions();
    void waitingForAMetaContact();
    void autoHideAsksOnlyOnChange();
    void removedContactKeepsItsChat();
    void metaWindowFollowsTheOnlineMember();
    void loggedInNotice();

    void trayIconPerAccount();
    void enablingTwiceWiresOnce();
    void disablingClosesRoomsOnly();
    void offlineAccountShowsContactsOffline();
    void loginFailedOffersTheSettings();
    void oneAddAccountDialog();
    void oneStatusWindow();

    void autoAway_data();
    void autoAway();
    void extendedAwayNeedsTheType();
    void doNotDisturbOnFullScreen();
    void automaticReturnLeavesAnEndedAccountOffline_data();
    void automaticReturnLeavesAnEndedAccountOffline();
    void dailyCompaction();
    void closedWindowsGo();
    void disabledWhileAwayLeavesNothing();
    void noIdleTimeOffscreen();
    void pluginGoneDuringAPost_data();
    void pluginGoneDuringAPost();

private:
    // Adds a contact in the Friends group of m_account with the given presence; contacts given the
    // same meta name end up under one meta contact.
    VeskBuddyContact addContact(const QString &id, const QString &display, Flag flag = VeskPresence::Unavailable,
                                const QString &description = QString(), const QString &meta = QString());
    VeskPresence presence(Flag flag, const QString &description = QString());
    void setPresence(const VeskBuddyContact &contact, const VeskPresence &presence);
    void logIn(VeskAccountConnection *account);
    void pastQuietPeriod(VeskAccountConnection *account);
    QStringList kinds() const;
    QList<QList<VeskArg>> posts() const;

    // Fixture for the plug-in, its accounts and the stub main window; rebuilt by init and reset by
    // cleanup.
    std::unique_ptr<VeskGuiFixture> m_world;
    // Records the core's post_notification calls; its log is what kinds() and posts() read.
    std::unique_ptr<VeskBusRecorder> m_listener;
    // Installed in init and uninstalled at the end of cleanup, after m_world is gone.
    FakeIdle m_idle;
    FakeDesktop m_desktop;
    // The account logged in by init; tests that disable it set this to null.
    VeskAccountConnection *m_account = nullptr;
};

void TestGuiPresence::init()
{
    // Shrinks scaled intervals, so the wait on interval(3000) in pastQuietPeriod is short.
    VeskTimeScale::setFactor(0.01);
    // The fakes go in before the fixture is built, so the plug-in it creates sees them from the
    // start.
    VeskIdleTime::install(&m_idle);
    VeskGuiUtils::setDesktopProbe(&m_desktop);
    // Reset here because the fakes are members reused across tests.
    m_idle.milliseconds = 0;
    m_desktop.fullScreen = false;
    m_world = std::make_unique<VeskGuiFixture>();
    // The tests run the ticks themselves.
    m_world->plugin->helper->autoAwayTimer->stop();
    m_world->plugin->helper->cleanUpTimer->stop();
    VeskTestProtocol &protocol = m_world->accounts().protocol();
    // Adds the extended-away, do-not-disturb and invisible presence types that the auto-away and
    // full-screen tests need; extendedAwayNeedsTheType uses a protocol without them.
    protocol.addPresenceType(QStringLiteral("Extended away"), QStringLiteral("xa"), QStringLiteral("xa.png"), 0);
    protocol.addPresenceType(QStringLiteral("Do not disturb"), QStringLiteral("dnd"), QStringLiteral("dnd.png"), 0);
    protocol.addPresenceType(QStringLiteral("invisible.png"), VeskPresence::Invisible);
    m_account = m_world->accounts().add(QStringLiteral("me@host"));
    // Logged in before the listener exists, so the login's own notice is not recorded.
    logIn(m_account);
    m_listener = std::make_unique<VeskBusRecorder>(QStringLiteral("Listener"));
    // The listener joins the bus and hooks post_notification on the core, so each notice the
    // plug-in posts lands in its log.
    m_listener->enterTable();
    m_listener->connectTo(coreId, QStringLiteral("post_notification"));
    // Waits out the post-login quiet period and empties the log, so every test starts with nothing
    // recorded and with presence changes being reported.
    pastQuietPeriod(m_account);
}

void TestGuiPresence::cleanup()
{
    // The listener leaves the bus first, before the world is torn down.
    m_listener->leaveTable();
    m_listener.reset();
    // Visible dialogs and notify widgets left open by a test are closed before the fixture is
    // destroyed.
    for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets())) {
        if (widget->isVisible() && (qobject_cast<QDialog *>(widget) || widget->inherits("VeskNotifyWidget")))
            widget->close();
    }
    // Lets the closes be processed while the plug-in still exists.
    settle();
    m_world.reset();
    // The emoticon choosers are kept for all chat windows of a protocol.
    VeskStyledChat::clear();
    settle();
    // Only after the world is gone are the fakes removed and the time factor restored.
    VeskIdleTime::install(nullptr);
    VeskGuiUtils::setDesktopProbe(nullptr);
    VeskTimeScale::setFactor(1);
}

VeskPresence TestGuiPresence::presence(Flag flag, const QString &description)
{
    // Built by the test protocol, so the presence carries that protocol's id, icon and display
    // text.
    return m_world->accounts().protocol().createPresenceWithFlag(flag, description);
}

VeskBuddyContact TestGuiPresence::addContact(const QString &id, const QString &display, Flag flag,
                                             const QString &description, const QString &meta)
{
    return VeskRoster::getInstance()->addContact(m_account, id, display, presence(flag, description),
                                                 QStringLiteral("Friends"), meta, VeskSubscriptionType());
}

void TestGuiPresence::setPresence(const VeskBuddyContact &contact, const VeskPresence &presence)
{
    // Passes no resource; presenceTable and offlineAccountShowsContactsOffline call
    // updateContactPresence themselves when they need one.
    VeskRoster::getInstance()->updateContactPresence(contact, presence, VeskBuddyResource());
}

void TestGuiPresence::logIn(VeskAccountConnection *account)
{
    // Keeps the current description while asking for Available, then has the protocol report the
    // login, which starts a new quiet period.
    account->setPresence(VeskPresence::Available, account->getPresence().getDescription());
    static_cast<VeskTestProtocol *>(account->getProtocol())->accountLoggedIn(account);
}

void TestGuiPresence::pastQuietPeriod(VeskAccountConnection *account)
{
    // Polls until the login time lies more than the scaled 3000 ms in the past.
    QTRY_VERIFY(account->getLoginTime().msecsTo(QTime::currentTime()) > VeskTimeScale::interval(3000));
    // Drops anything posted during the wait.
    m_listener->log->clear();
}

QList<QList<VeskArg>> TestGuiPresence::posts() const
{
    QList<QList<VeskArg>> list;
    // Each recorded call contributes its argument list, in call order.
    for (const VeskBusRecorder::Call &call : qAsConst(*m_listener->log))
        list << call.args;
    return list;
}

QStringList TestGuiPresence::kinds() const
{
    QStringList list;
    // Argument 0 of each post is its kind, e.g. buddy_went_away.
    for (const QList<VeskArg> &post : vesk_constRange(posts()))
        list << post.at(0).toString();
    return list;
}

// Each row gives the presence Ann starts with, the presence id she moves to (a leading + sends it
// through a new resource) with its description, and the notice kinds expected, in order.
void TestGuiPresence::presenceTable_data()
{
    QTest::addColumn<int>("fromFlag");
    QTest::addColumn<QString>("fromDescription");
    QTest::addColumn<QString>("toId");
    QTest::addColumn<QString>("toDescription");
    QTest::addColumn<QStringList>("expected");

    const QString changed = QStringLiteral("buddy_changed_status");
    // A drop from Available to Away posts buddy_went_away before the general buddy_changed_status.
    QTest::newRow("available to away") << int(VeskPresence::Available) << ""
                                       << "away"
                                       << "" << QStringList {"buddy_went_away", changed};
    // Coming from Unavailable counts as connecting, even when the new presence is away.
    QTest::newRow("unavailable to away") << int(VeskPresence::Unavailable) << ""
                                         << "away"
                                         << "" << QStringList {"buddy_connected", changed};
    // Staying away with a new description still posts buddy_went_away.
    QTest::newRow("away with a new description") << int(VeskPresence::Away) << "lunch"
                                                 << "away"
                                                 << "dinner" << QStringList {"buddy_went_away", changed};
    // A new resource brings no previous presence: nothing to tell.
    QTest::newRow("away, new resource") << int(VeskPresence::Away) << "lunch"
                                        << "+away"
                                        << "lunch" << QStringList();
    QTest::newRow("available to extended away") << int(VeskPresence::Available) << ""
                                                << "xa"
                                                << "" << QStringList {"buddy_went_away", changed};
    // Do not disturb is not reported as going away: only buddy_changed_status is posted.
    QTest::newRow("available to do not disturb") << int(VeskPresence::Available) << ""
                                                 << "dnd"
                                                 << "" << QStringList {changed};
    // The only row ending unavailable, so the last_online_time check below expects a time stamp
    // here alone.
    QTest::newRow("going offline") << int(VeskPresence::Available) << "bye"
                                   << "unavailable"
                                   << "" << QStringList {"buddy_went_offline", changed};
    QTest::newRow("new description only") << int(VeskPresence::Available) << ""
                                          << "available"
                                          << "here" << QStringList {changed};
}

void TestGuiPresence::presenceTable()
{
    QFETCH(int, fromFlag);
    QFETCH(QString, fromDescription);
    QFETCH(QString, toId);
    QFETCH(QString, toDescription);
    QFETCH(QStringList, expected);

    VeskBuddyContact ann =
        addContact(QStringLiteral("ann@host"), QStringLiteral("Ann"), Flag(fromFlag), fromDescription);
    // Clears the notices from adding Ann, so only the change itself is compared.
    m_listener->log->clear();
    // The + marker selects the resource path and is stripped to leave the real presence id.
    const bool newResource = toId.startsWith(QLatin1Char('+'));
    if (newResource)
        toId.remove(0, 1);
    VeskTestProtocol &protocol = m_world->accounts().protocol();
    // The id is looked up among the protocol's presence types; the QVERIFY catches a row naming an
    // id that isn't there.
    const VeskPresence next = protocol.createPresenceWithId(toId, toDescription);
    QVERIFY(next.isValid());
    if (newResource)
        VeskRoster::getInstance()->updateContactPresence(ann, next,
                                                         protocol.createResourceWithId(QStringLiteral("phone"), next));
    else
        setPresence(ann, next);
    QCOMPARE(kinds(), expected);
    if (expected.isEmpty())
        return;

    // Every non-empty row ends with buddy_changed_status, so this is that post.
    const QList<VeskArg> post = posts().constLast();
    QCOMPARE(post.at(1).toString(), QStringLiteral("Ann"));
    const QString iconPath =
        VeskSettingsManager::getInstance()->getCurrentRosterThemeDir() + QStringLiteral("icons/") + next.getIcon();
    // Example: for "new description only" the text is "is now: image>", the roster theme dir plus
    // "icons/" and the icon, "<image ", the display name, " - here"; with no description the " - "
    // part is left out.
    const QString text = toDescription.isEmpty()
        ? QStringLiteral("is now: image>%1<image %2").arg(iconPath, next.getDisplay())
        : QStringLiteral("is now: image>%1<image %2 - %3").arg(iconPath, next.getDisplay(), toDescription);
    QCOMPARE(post.at(2).toString(), text);
    // Argument 3 is the avatar path; no avatar was set for Ann, so the theme's avatar.png is
    // expected.
    QCOMPARE(post.at(3).toString(),
             VeskSettingsManager::getInstance()->getCurrentThemeDir() + QStringLiteral("icons/avatar.png"));
    // Argument 5 is an action aimed at the plug-in, and argument 6 its argument list, whose first
    // entry is the contact.
    QCOMPARE(post.at(5).toPluginAction().getReceiver(), static_cast<VeskPlugin *>(m_world->plugin));
    QVERIFY(post.at(6).toArgList().at(0).toBuddy() == ann);

    // last_online_time is written only on going unavailable, as a string that parses in
    // Qt::TextDate form; in every other row it stays unset, with type 0.
    const VeskArg seen = ann.getAttrib(QStringLiteral("last_online_time"));
    if (toId == QLatin1String("unavailable")) {
        QCOMPARE(seen.getType(), VeskArg::String);
        QVERIFY(QDateTime::fromString(seen.toString(), Qt::TextDate).isValid());
    } else {
        QCOMPARE(seen.getType(), VeskArg::Type(0));
    }
}

void TestGuiPresence::quietAfterLogin()
{
    writeCheck(QStringLiteral("add_to_archive_presences"), true);
    VeskBuddyContact ann = addContact(QStringLiteral("ann@host"), QStringLiteral("Ann"));
    // Asks to be told when Ann becomes available; true as the second argument switches the request
    // on.
    QList<VeskArg> wait {VeskArg(VeskBuddy(ann)), VeskArg(true)};
    m_world->plugin->notifyWhenAvailable(wait);
    // A login again, as on a reconnection; the full quiet period, so a busy machine stays inside it.
    VeskTimeScale::setFactor(1);
    logIn(m_account);
    m_listener->log->clear();
    setPresence(ann, presence(VeskPresence::Away, QStringLiteral("back soon")));
    // Inside the quiet period only the requested info_notify is posted, even though Ann goes Away
    // rather than Available: no status notices and no archive entry.
    QCOMPARE(kinds(), QStringList {"info_notify"});
    QCOMPARE(posts().constFirst().at(1).toString(), QStringLiteral("Ann"));
    QCOMPARE(posts().constFirst().at(2).toString(), QStringLiteral("Is now available"));
    QVERIFY(presenceLog().isEmpty());
    // The request is spent once it has fired.
    QCOMPARE(ann.getAttrib(QStringLiteral("notify_when_available")).getType(), VeskArg::Type(0));

    // The factor is still 1 here, so this waits the full quiet period.
    pastQuietPeriod(m_account);
    setPresence(ann, presence(VeskPresence::Available));
    QCOMPARE(kinds(), QStringList {"buddy_changed_status"});
    // Past the quiet period the change is both notified and archived; the log line holds the
    // presence display text.
    QCOMPARE(presenceLog(), QStringList {"ann@host|Available"});
}

void TestGuiPresence::nothingWhileOwnAccountOffline()
{
    writeCheck(QStringLiteral("add_to_archive_presences"), true);
    VeskBuddyContact ann = addContact(QStringLiteral("ann@host"), QStringLiteral("Ann"), VeskPresence::Available);
    // Logging out of the own account marks Ann Unavailable; the later changes while offline must
    // post no status notices and archive nothing.
    m_world->accounts().protocol().accountLoggedOut(m_account);
    QCOMPARE(ann.getPresence().getFlag(), VeskPresence::Unavailable);
    setPresence(ann, presence(VeskPresence::Away, QStringLiteral("x")));
    setPresence(ann, presence(VeskPresence::Unavailable));
    QVERIFY2(!kinds().contains(QStringLiteral("buddy_went_away"))
                 && !kinds().contains(QStringLiteral("buddy_went_offline"))
                 && !kinds().contains(QStringLiteral("buddy_changed_status")),
             qPrintable(kinds().join(QLatin1Char(','))));
    QVERIFY(presenceLog().isEmpty());
}

void TestGuiPresence::disabledNotifications()
{
    writeCheck(QStringLiteral("add_to_archive_presences"), true);
    VeskBuddyContact ann = addContact(QStringLiteral("ann@host"), QStringLiteral("Ann"), VeskPresence::Available);
    // disable_notifications silences every notice for Ann but not the archive, and keeps
    // last_online_time unset when she goes offline.
    VeskRoster::getInstance()->updateContactAttrib(ann, QStringLiteral("disable_notifications"), VeskArg(true));
    m_listener->log->clear();
    setPresence(ann, presence(VeskPresence::Away, QStringLiteral("out")));
    setPresence(ann, presence(VeskPresence::Unavailable));
    QVERIFY(kinds().isEmpty());
    // Archive lines are the presence display text, then ": " and the description when there is
    // one.
    QCOMPARE(presenceLog(), QStringList({"ann@host|Away: out", "ann@host|Unavailable"}));
    QCOMPARE(ann.getAttrib(QStringLiteral("last_online_time")).getType(), VeskArg::Type(0));
}

void TestGuiPresence::sameNamesGetTheId()
{
    VeskBuddyContact ann = addContact(QStringLiteral("ann@host"), QStringLiteral("Ann"));
    VeskAccountConnection *second = m_world->accounts().add(QStringLiteral("other@host"));
    // A second account's contact also named Ann makes that name ambiguous.
    VeskRoster::getInstance()->addContact(second, QStringLiteral("ann@work"), QStringLiteral("Ann"),
                                          presence(VeskPresence::Unavailable), QStringLiteral("Work"), QString(),
                                          VeskSubscriptionType());
    VeskBuddyContact bob = addContact(QStringLiteral("bob@host"), QStringLiteral("Bob"));
    m_listener->log->clear();
    setPresence(ann, presence(VeskPresence::Available));
    setPresence(bob, presence(VeskPresence::Available));
    // Each change posts two notices, so index 2 is Bob's first.
    QCOMPARE(kinds().size(), 4);
    // An ambiguous name gets the id on a second line; Bob's unique name stands alone.
    QCOMPARE(posts().at(0).at(1).toString(), QStringLiteral("Ann\n(ann@host)"));
    QCOMPARE(posts().at(2).at(1).toString(), QStringLiteral("Bob"));

    // A rename through the roster counts at once.
    VeskRoster::getInstance()->updateContact(bob, QStringLiteral("Ann"), QStringLiteral("Friends"), QString(), {}, {});
    m_listener->log->clear();
    setPresence(bob, presence(VeskPresence::Away));
    // After the rename Bob shares the name Ann, so his id is added too.
    QCOMPARE(posts().constFirst().at(1).toString(), QStringLiteral("Ann\n(bob@host)"));
}

void TestGuiPresence::archivingPresences()
{
    writeCheck(QStringLiteral("add_to_archive_presences"), true);
    VeskBuddyContact ann = addContact(QStringLiteral("ann@host"), QStringLiteral("Ann"), VeskPresence::Available);
    VeskBuddyContact blocked = addContact(QStringLiteral("zed@host"), QStringLiteral("Zed"));
    // archive_blocked keeps Zed out of the presence log whatever his presence does.
    blocked.setAttrib(QStringLiteral("archive_blocked"), VeskArg(true));
    setPresence(ann, presence(VeskPresence::Away, QStringLiteral("out")));
    // A change of description alone is archived as well.
    setPresence(ann, presence(VeskPresence::Away, QStringLiteral("still out")));
    setPresence(ann, presence(VeskPresence::Available));
    setPresence(blocked, presence(VeskPresence::Available, QStringLiteral("hi")));
    QCOMPARE(presenceLog(), QStringList({"ann@host|Away: out", "ann@host|Away: still out", "ann@host|Available"}));

    // With chat archiving off, presence entries stop too: the count stays at 3.
    writeCheck(QStringLiteral("add_to_archive_chats"), false);
    setPresence(ann, presence(VeskPresence::Away));
    QCOMPARE(presenceLog().size(), 3);
}

void TestGuiPresence::archivingDescriptions()
{
    // Only descriptions are logged, and only when one differs from the last: the repeated "lunch"
    // and the cleared description add nothing, while "meeting" and then "lunch" are each written.
    writeCheck(QStringLiteral("add_to_archive_descriptions"), true);
    VeskBuddyContact ann = addContact(QStringLiteral("ann@host"), QStringLiteral("Ann"), VeskPresence::Available);
    setPresence(ann, presence(VeskPresence::Away, QStringLiteral("lunch")));
    setPresence(ann, presence(VeskPresence::Available, QStringLiteral("lunch")));
    setPresence(ann, presence(VeskPresence::Available));
    setPresence(ann, presence(VeskPresence::Away, QStringLiteral("meeting")));
    setPresence(ann, presence(VeskPresence::Away, QStringLiteral("lunch")));
    // A new contact with a description is written as it comes.
    addContact(QStringLiteral("bob@host"), QStringLiteral("Bob"), VeskPresence::Available, QStringLiteral("hello"));
    QCOMPARE(presenceLog(), QStringList({"ann@host|lunch", "ann@host|meeting", "ann@host|lunch", "bob@host|hello"}));
}

void TestGuiPresence::waitingForAMetaContact()
{
    VeskBuddyContact ann = addContact(QStringLiteral("ann@host"), QStringLiteral("Ann"), VeskPresence::Unavailable,
                                      QString(), QStringLiteral("Annie"));
    VeskBuddyContact work = addContact(QStringLiteral("ann@work"), QStringLiteral("Ann at work"),
                                       VeskPresence::Unavailable, QString(), QStringLiteral("Annie"));
    // The shared meta name joins both contacts under one meta contact.
    QCOMPARE(ann.getParent().getType(), VeskBuddy::Meta);
    QList<VeskArg> wait {VeskArg(VeskBuddy(ann)), VeskArg(true)};
    // A request made on one member is copied to the other member of its meta contact, as the work
    // contact's attribute shows.
    m_world->plugin->notifyWhenAvailable(wait);
    QVERIFY(work.getAttrib(QStringLiteral("notify_when_available")).toBool());
    m_listener->log->clear();

    // The first member to come online fires one info_notify under its own name, and Ann's request
    // stays set.
    setPresence(work, presence(VeskPresence::Available));
    QCOMPARE(kinds().count(QStringLiteral("info_notify")), 1);
    QCOMPARE(posts().constFirst().at(1).toString(), QStringLiteral("Ann at work"));
    QVERIFY(ann.getAttrib(QStringLiteral("notify_when_available")).toBool());
    // The work contact's request is spent, so its change adds nothing.
    setPresence(work, presence(VeskPresence::Away));
    QCOMPARE(kinds().count(QStringLiteral("info_notify")), 1);
    // Ann's own request still fires when she comes online.
    setPresence(ann, presence(VeskPresence::Available));
    QCOMPARE(kinds().count(QStringLiteral("info_notify")), 2);

    // Switched off, nobody waits.
    QList<VeskArg> stop {VeskArg(VeskBuddy(ann)), VeskArg(false)};
    // Re-armed with the earlier list, then switched off: both members lose the attribute.
    m_world->plugin->notifyWhenAvailable(wait);
    m_world->plugin->notifyWhenAvailable(stop);
    QCOMPARE(ann.getAttrib(QStringLiteral("notify_when_available")).getType(), VeskArg::Type(0));
    QCOMPARE(work.getAttrib(QStringLiteral("notify_when_available")).getType(), VeskArg::Type(0));
}

void TestGuiPresence::autoHideAsksOnlyOnChange()
{
    VeskActionRecorder hider;
    // Stands in for a protocol's hide request; writing hide_status through the roster makes the
    // roster announce the change to the plug-in.
    hider.reaction = [](QList<VeskArg> &args) {
        // As a protocol would: it records the state, and the roster announces it.
        VeskRoster::getInstance()->updateContactAttrib(VeskBuddyContact(args.at(0).toBuddy()),
                                                       QStringLiteral("hide_status"), args.at(1));
    };
    m_world->accounts().protocol().addService(VeskService(QStringLiteral("hide"), QStringLiteral("Hide"), QString(),
                                                          m_world->accounts().protocol().name(), hider.action()));
    VeskBuddyContact ann = addContact(QStringLiteral("ann@host"), QStringLiteral("Ann"), VeskPresence::Available);
    // Adding a contact while auto-hide is off sends no request.
    QVERIFY(hider.calls.isEmpty());

    // Hidden from every contact; the announced change then shows it again to one online.
    m_world->plugin->updateAutoHideStatus(true);
    QCOMPARE(hider.calls.size(), 2);
    // Each request carries the contact at argument 0 and the hide flag at argument 1.
    QCOMPARE(hider.calls.at(0).at(1).toBool(), true);
    QCOMPARE(hider.calls.at(1).at(1).toBool(), false);

    // Away and back keep Ann online, so no request follows.
    setPresence(ann, presence(VeskPresence::Away));
    setPresence(ann, presence(VeskPresence::Available));
    QCOMPARE(hider.calls.size(), 2);
    // Going offline asks to hide her again.
    setPresence(ann, presence(VeskPresence::Unavailable));
    QCOMPARE(hider.calls.size(), 3);
    QCOMPARE(hider.calls.last().at(1).toBool(), true);
    // A new description while still offline changes nothing.
    setPresence(ann, presence(VeskPresence::Unavailable, QStringLiteral("gone")));
    QCOMPARE(hider.calls.size(), 3);

    // Off: no more requests.
    m_world->plugin->updateAutoHideStatus(false);
    const int afterOff = hider.calls.size();
    setPresence(ann, presence(VeskPresence::Available));
    QCOMPARE(hider.calls.size(), afterOff);
    m_world->accounts().protocol().removeService(m_world->accounts().protocol().getService(QStringLiteral("hide")));
}

void TestGuiPresence::removedContactKeepsItsChat()
{
    VeskBuddyContact ann = addContact(QStringLiteral("ann@host"), QStringLiteral("Ann"), VeskPresence::Available);
    VeskChatManager *chats = VeskChatManager::getInstance();
    VeskChatWindow *window = chats->createChatWindow(ann);
    QVERIFY(window);
    // Removing a contact with an open chat leaves a Temporary buddy of the same id, shown
    // Unavailable, and the window moves to it.
    VeskRoster::getInstance()->removeContact(ann);
    const VeskBuddy temporary = VeskRoster::getInstance()->getContactById(QStringLiteral("ann@host"), m_account);
    QCOMPARE(temporary.getType(), VeskBuddy::Temporary);
    QCOMPARE(VeskBuddyTemporary(temporary).getPresence().getFlag(), VeskPresence::Unavailable);
    QCOMPARE(chats->getChatWindow(temporary), window);
    QVERIFY(window->getBuddy() == temporary);

    // Back in the roster, the window goes back to the contact.
    const VeskBuddyContact again = addContact(QStringLiteral("ann@host"), QStringLiteral("Ann"));
    QCOMPARE(chats->getChatWindow(again), window);

    // On a disabled account the window goes with the contact.
    m_world->accounts().disable(m_account);
    QVERIFY(chats->getExistingChatWindows().isEmpty());
    // Cleared so no later code uses the disabled account.
    m_account = nullptr;
}

void TestGuiPresence::metaWindowFollowsTheOnlineMember()
{
    VeskBuddyContact ann = addContact(QStringLiteral("ann@host"), QStringLiteral("Ann"), VeskPresence::Available,
                                      QString(), QStringLiteral("Annie"));
    VeskBuddyContact work = addContact(QStringLiteral("ann@work"), QStringLiteral("Ann at work"),
                                       VeskPresence::Available, QString(), QStringLiteral("Annie"));
    VeskChatManager *chats = VeskChatManager::getInstance();
    VeskChatWindow *window = chats->createChatWindow(ann);
    // When the member whose chat is open goes offline, the meta contact's current buddy becomes
    // the online member and the window moves to it.
    setPresence(ann, presence(VeskPresence::Unavailable));
    QVERIFY(VeskBuddyMeta(ann.getParent()).getCurrentBuddy() == work);
    QCOMPARE(chats->getChatWindow(work), window);
    QVERIFY(!chats->getChatWindow(ann));

    // Switched off, the window stays.
    writeCheck(QStringLiteral("change_buddy_meta_on_offline"), false);
    setPresence(ann, presence(VeskPresence::Available));
    chats->createChatWindow(ann);
    setPresence(work, presence(VeskPresence::Unavailable));
    QVERIFY(chats->getChatWindow(work));
}

void TestGuiPresence::loggedInNotice()
{
    // Away with description "busy", so the logged_in text shows both.
    m_account->setPresence(VeskPresence::Away, QStringLiteral("busy"));
    logIn(m_account);
    QCOMPARE(kinds(), QStringList {"logged_in"});
    const QList<VeskArg> post = posts().constFirst();
    const VeskPresence own = m_account->getPresence();
    QCOMPARE(post.at(1).toString(), m_account->getAlias());
    // The text holds the icon path, then the own presence's display text and description in
    // parentheses.
    QCOMPARE(post.at(2).toString(),
             QStringLiteral("logged in image>%1icons/%2<image (%3 - busy)")
                 .arg(VeskSettingsManager::getInstance()->getCurrentRosterThemeDir(), own.getIcon(), own.getDisplay()));
    // No action and no arguments come with this notice, unlike the contact ones.
    QVERIFY(!post.at(5).toPluginAction().isValid());
    QVERIFY(post.at(6).toArgList().isEmpty());
}

void TestGuiPresence::trayIconPerAccount()
{
    VeskNotificationModule *notifications = VeskNotificationModule::getInstance();
    // Tray icons are keyed by the account id, a space and the protocol name.
    QVERIFY(notifications->getTrayIcon(QStringLiteral("me@host Test")));
    // hide_account_ plus id, "@" and protocol name, set before the account is added, keeps it out
    // of the tray.
    writeCheck(QStringLiteral("hide_account_hidden@host@Test"), true);
    m_world->accounts().add(QStringLiteral("hidden@host"));
    QVERIFY(!notifications->getTrayIcon(QStringLiteral("hidden@host Test")));
    m_world->accounts().add(QStringLiteral("shown@host"));
    QVERIFY(notifications->getTrayIcon(QStringLiteral("shown@host Test")));
    // With tray_unified_presence, accounts added afterwards get no icon of their own.
    writeCheck(QStringLiteral("tray_unified_presence"), true);
    m_world->accounts().add(QStringLiteral("unified@host"));
    QVERIFY(!notifications->getTrayIcon(QStringLiteral("unified@host Test")));
}

void TestGuiPresence::enablingTwiceWiresOnce()
{
    // A second account_enabled for the account already wired in init; one activation must then
    // reach the main window once, not once per enable.
    VeskPluginManagerPrivate::instance->emitCoreSignal(QStringLiteral("account_enabled"), {VeskArg(m_account)});
    VeskTrayIcon *icon = VeskNotificationModule::getInstance()->getTrayIcon(QStringLiteral("me@host Test"));
    QVERIFY(icon);
    emit icon->activated(QSystemTrayIcon::Trigger);
    QCOMPARE(m_world->mainWindow->count(QStringLiteral("systrayActivated")), 1);

    m_world->mainWindow->calls.clear();
    QVERIFY(m_world->accounts().protocol().name() == QLatin1String("Test"));
    // Once disabled, the icon no longer forwards activations, and the main window records an
    // accountPresenceChanged call with the argument "-".
    m_world->accounts().disable(m_account);
    m_account = nullptr;
    emit icon->activated(QSystemTrayIcon::Trigger);
    QCOMPARE(m_world->mainWindow->count(QStringLiteral("systrayActivated")), 0);
    QVERIFY(m_world->mainWindow->calls.contains(QStringLiteral("accountPresenceChanged -")));
}

void TestGuiPresence::disablingClosesRoomsOnly()
{
    VeskAccountConnection *other = m_world->accounts().add(QStringLiteral("other@host"));
    VeskConferenceChatManager *rooms = VeskConferenceChatManager::getInstance();
    rooms->createConferenceChatWindow(m_account, QStringLiteral("r1"), QStringLiteral("me"), QStringLiteral("One"),
                                      QString(), {});
    rooms->createConferenceChatWindow(m_account, QStringLiteral("r2"), QStringLiteral("me"), QStringLiteral("Two"),
                                      QString(), {});
    rooms->createConferenceChatWindow(other, QStringLiteral("r3"), QStringLiteral("me"), QStringLiteral("Three"),
                                      QString(), {});
    VeskBuddyContact bob = VeskRoster::getInstance()->addContact(
        other, QStringLiteral("bob@host"), QStringLiteral("Bob"), presence(VeskPresence::Available),
        QStringLiteral("G"), QString(), VeskSubscriptionType());
    QVERIFY(VeskChatManager::getInstance()->createChatWindow(bob));

    QList<VeskArg> args {VeskArg(m_account)};
    // Called as the core would call it: the account's two rooms close, while the other account's
    // room r3 and Bob's chat stay.
    m_world->plugin->accountDisabled(coreId, args);
    QCOMPARE(rooms->listConferences(), QStringList {"r3"});
    QCOMPARE(VeskChatManager::getInstance()->getExistingChatWindows().size(), 1);
}

void TestGuiPresence::offlineAccountShowsContactsOffline()
{
    VeskBuddyContact ann =
        addContact(QStringLiteral("ann@host"), QStringLiteral("Ann"), VeskPresence::Away, QStringLiteral("out"));
    VeskBuddyContact bob = addContact(QStringLiteral("bob@host"), QStringLiteral("Bob"), VeskPresence::Available);
    // A resource for Bob, so the test also sees active resources cleared.
    VeskRoster::getInstance()->updateContactPresence(bob, presence(VeskPresence::Available),
                                                     m_world->accounts().protocol().createResourceWithId(
                                                         QStringLiteral("phone"), presence(VeskPresence::Available)));
    m_listener->log->clear();
    // Logging out sets every contact Unavailable with no description or active resource, yet posts
    // no buddy_went_offline; the main window still hears of the account's presence change.
    m_world->accounts().protocol().accountLoggedOut(m_account);
    for (const VeskBuddyContact &contact : {ann, bob}) {
        QCOMPARE(contact.getPresence().getFlag(), VeskPresence::Unavailable);
        QVERIFY(contact.getPresence().getDescription().isEmpty());
        QVERIFY(!contact.getActiveResource().isValid());
    }
    QVERIFY(!kinds().contains(QStringLiteral("buddy_went_offline")));
    QCOMPARE(m_world->mainWindow->count(QStringLiteral("accountPresenceChanged")) > 0, true);
}

void TestGuiPresence::loginFailedOffersTheSettings()
{
    // Finds visible top-level windows holding a LoginFailed_Modify button.
    const auto failedWindows = [] {
        QList<QWidget *> found;
        for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets())) {
            if (widget->isVisible() && widget->findChild<QAbstractButton *>(QStringLiteral("LoginFailed_Modify")))
                found << widget;
        }
        return found;
    };
    // Two authorization errors give two separate notices.
    m_world->accounts().protocol().accountAuthorizationError(m_account);
    m_world->accounts().protocol().accountAuthorizationError(m_account);
    QCOMPARE(failedWindows().size(), 2);
    // The button opens the Accounts page of the settings and closes that notice only; the count
    // drops to one once the close has been processed.
    failedWindows().constFirst()->findChild<QAbstractButton *>(QStringLiteral("LoginFailed_Modify"))->click();
    QVERIFY(m_world->mainWindow->calls.contains(QStringLiteral("showSettingsManager Accounts")));
    QTRY_COMPARE(failedWindows().size(), 1);

    // The accounts menu's way there.
    m_world->mainWindow->calls.clear();
    QList<VeskArg> none;
    // manageAccounts with no arguments takes the same route.
    m_world->plugin->manageAccounts(none);
    QCOMPARE(m_world->mainWindow->calls, QStringList {"showSettingsManager Accounts"});
}

void TestGuiPresence::oneAddAccountDialog()
{
    VeskScriptedModals modals;
    VeskGuiPlugin *plugin = m_world->plugin;
    VeskPlugin *protocol = &m_world->accounts().protocol();
    bool heldWhileRunning = false;
    // Rejects the dialog and returns its result to the scripted modal runner.
    const auto reject = [](QDialog *dialog) {
        dialog->reject();
        return dialog->result();
    };
    // While the first dialog runs, its pointer is held and a nested addAccount must open no other:
    // seen stays 1 and no unexpected modal appears.
    modals.enqueue([&](QDialog *dialog) {
        heldWhileRunning = !plugin->addAccountDialog.isNull();
        QList<VeskArg> again {VeskArg(protocol)};
        plugin->addAccount(again);
        return reject(dialog);
    });
    QList<VeskArg> args {VeskArg(protocol), VeskArg(QString())};
    plugin->addAccount(args);
    QVERIFY(heldWhileRunning);
    QCOMPARE(modals.seen.size(), 1);
    QCOMPARE(modals.unexpected, 0);
    // The pointer is cleared once the dialog ends.
    QVERIFY(!plugin->addAccountDialog);

    // Done, the next one runs.
    modals.enqueue(reject);
    plugin->addAccount(args);
    QCOMPARE(modals.seen.size(), 2);
}

void TestGuiPresence::oneStatusWindow()
{
    VeskGuiPluginHelper *helper = m_world->plugin->helper;
    // A null account still opens a status window.
    helper->setDescriptionWindow(nullptr);
    QPointer<VeskStatusWindow> first = helper->statusWindow;
    QVERIFY(first);
    // Opening one for the account replaces the first, which is destroyed.
    helper->setDescriptionWindow(m_account);
    QVERIFY(!first);
    QVERIFY(helper->statusWindow);
    QVERIFY(helper->statusWindow->getWindow()->isVisible());
    QPointer<VeskStatusWindow> second = helper->statusWindow;
    // cancel is invoked by name as a slot; the helper drops its pointer at once, and the window
    // itself goes shortly after.
    QVERIFY(QMetaObject::invokeMethod(helper->statusWindow, "cancel"));
    QVERIFY(!helper->statusWindow);
    QTRY_VERIFY(!second);
}

void TestGuiPresence::autoAway_data()
{
    // Each step: idle seconds, then the presence id and the description the account has after the tick.
    QTest::addColumn<QString>("settings");
    // Settings are comma-separated key=value pairs, where keys beginning with change_to are
    // numbers and the others booleans; presences are written "id:description", and a step
    // beginning with ! sets that presence by hand instead of ticking.
    QTest::addColumn<QString>("start");
    QTest::addColumn<QStringList>("steps");

    // Stands for the time stamp added to automatic descriptions, which autoAway rewrites to " [~]"
    // before comparing.
    const QString stamp = QStringLiteral(" [~]");
    // With default settings, 60 s idle gives away and 300 s extended away, keeping the own
    // description plus the stamp; 30 s changes nothing, 240 s stays away, and 1 s brings the
    // original back.
    QTest::newRow("defaults, own description")
        << ""
        << "available:mine"
        << QStringList {"30=available:mine", "60=away:mine" + stamp, "240=away:mine" + stamp, "300=xa:mine" + stamp,
                        "1=available:mine"};
    // With no own description, the configured "gone" and "far" are used.
    QTest::newRow("defaults, no description")
        << ""
        << "available:" << QStringList {"60=away:gone" + stamp, "300=xa:far" + stamp, "1=available:"};
    // No time stamp, and the configured texts replace the own one; 3 s idle keeps xa here while 0
    // restores the start.
    QTest::newRow("no time, overwritten")
        << "time_in_description=0,overwrite_auto_status=1"
        << "available:mine" << QStringList {"60=away:gone", "300=xa:far", "3=xa:far", "0=available:mine"};
    // Invisible is never changed.
    QTest::newRow("invisible untouched") << ""
                                         << "invisible:" << QStringList {"60=invisible:", "300=invisible:"};
    // By default only Available is changed, so dnd stays.
    QTest::newRow("only from available") << ""
                                         << "dnd:x" << QStringList {"60=dnd:x", "300=dnd:x", "0=dnd:x"};
    // auto_away_from_avail=0 lets dnd go away too, and the return restores dnd.
    QTest::newRow("from any presence") << "auto_away_from_avail=0"
                                       << "dnd:x" << QStringList {"60=away:x" + stamp, "120=away:x" + stamp, "0=dnd:x"};
    // Zero delays switch auto-away off: an hour of idle changes nothing.
    QTest::newRow("delays 0") << "change_to_away=0,change_to_extended_away=0"
                              << "available:" << QStringList {"3600=available:", "0=available:"};
    // With both delays at 5, 120 s stays available and 300 s goes straight to extended away.
    QTest::newRow("straight to extended away")
        << "change_to_away=5,change_to_extended_away=5"
        << "available:" << QStringList {"120=available:", "300=xa:far" + stamp, "1=available:"};
    // A presence chosen by hand while away is kept when the user returns.
    QTest::newRow("changed by hand meanwhile")
        << ""
        << "available:" << QStringList {"60=away:gone" + stamp, "!available:mine", "0=available:mine"};
}

void TestGuiPresence::autoAway()
{
    QFETCH(QString, settings);
    QFETCH(QString, start);
    QFETCH(QStringList, steps);

    // Automatic descriptions are set to "gone" and "far" so rows can name them.
    writeChoice(QStringLiteral("auto_away_description"), QStringLiteral("gone"));
    writeChoice(QStringLiteral("auto_ext_away_description"), QStringLiteral("far"));
    // Example: "change_to_away=5,change_to_extended_away=5" writes two numbers;
    // "auto_away_from_avail=0" writes false.
    for (const QString &setting : vesk_constRange(settings.split(QLatin1Char(','), Qt::SkipEmptyParts))) {
        const QString key = setting.section(QLatin1Char('='), 0, 0);
        const int value = setting.section(QLatin1Char('='), 1).toInt();
        if (key.startsWith(QLatin1String("change_to")))
            writeNumber(key, value);
        else
            writeCheck(key, value != 0);
    }
    const auto set = [this](const QString &state) {
        // Everything after the first colon is the description, so "available:" gives an empty one.
        m_account->setPresence(state.section(QLatin1Char(':'), 0, 0), state.section(QLatin1Char(':'), 1));
    };
    set(start);
    // Confirms the start id exists on the test protocol.
    QCOMPARE(m_account->getPresence().getId(), start.section(QLatin1Char(':'), 0, 0));

    VeskGuiPluginHelper *helper = m_world->plugin->helper;
    for (const QString &step : steps) {
        if (step.startsWith(QLatin1Char('!'))) {
            set(step.mid(1));
            continue;
        }
        // Idle seconds to milliseconds, e.g. "300=xa:far [~]" sets 300000.
        m_idle.milliseconds = step.section(QLatin1Char('='), 0, 0).toLongLong() * 1000;
        // One auto-away tick, done by hand because init stopped the timer.
        helper->timeout();
        const QString expected = step.section(QLatin1Char('='), 1);
        const VeskPresence now = m_account->getPresence();
        QString description = now.getDescription();
        // Matches a trailing stamp of the form " [dd:dd dd.dd]" with digits; static so it is
        // compiled once.
        static const QRegularExpression time(QStringLiteral(" \\[\\d\\d:\\d\\d \\d\\d\\.\\d\\d\\]$"));
        description.replace(time, QStringLiteral(" [~]"));
        QCOMPARE(now.getId() + QLatin1Char(':') + description, expected);
    }
    // No row involves full screen, so the do-not-disturb table stays empty.
    QVERIFY(helper->dndTable.isEmpty());
}

void TestGuiPresence::extendedAwayNeedsTheType()
{
    // A protocol named Plain, without the xa type registered in init: its account goes Away but
    // never extended away, while m_account reaches xa on the same tick.
    VeskTestAccounts plain(QStringLiteral("Plain"));
    VeskAccountConnection *account = plain.add(QStringLiteral("me@plain"));
    logIn(account);
    m_idle.milliseconds = 60 * 1000;
    m_world->plugin->helper->timeout();
    QCOMPARE(account->getPresence().getFlag(), VeskPresence::Away);
    m_idle.milliseconds = 30 * 60 * 1000;
    m_world->plugin->helper->timeout();
    QCOMPARE(account->getPresence().getFlag(), VeskPresence::Away);
    QCOMPARE(m_account->getPresence().getId(), QStringLiteral("xa"));
    m_idle.milliseconds = 0;
    m_world->plugin->helper->timeout();
    // Both accounts return on zero idle.
    QCOMPARE(account->getPresence().getFlag(), VeskPresence::Available);
    QCOMPARE(m_account->getPresence().getFlag(), VeskPresence::Available);
    plain.disable(account);
}

void TestGuiPresence::doNotDisturbOnFullScreen()
{
    VeskGuiPluginHelper *helper = m_world->plugin->helper;
    m_account->setPresence(VeskPresence::Available, QStringLiteral("mine"));
    // Full screen alone does nothing until auto_dnd_status is on.
    m_desktop.fullScreen = true;
    helper->timeout();
    QCOMPARE(m_account->getPresence().getId(), QStringLiteral("available"));

    writeCheck(QStringLiteral("auto_dnd_status"), true);
    helper->timeout();
    QCOMPARE(m_account->getPresence().getId(), QStringLiteral("dnd"));
    // The description is kept across the switch to dnd.
    QCOMPARE(m_account->getPresence().getDescription(), QStringLiteral("mine"));
    // A further tick keeps the presence from before, Available, stored in dndTable.
    helper->timeout();
    QCOMPARE(helper->dndTable.value(m_account).getId(), QStringLiteral("available"));

    // Back, the stored presence returns even over one chosen meanwhile.
    m_account->setPresence(VeskPresence::Away, QStringLiteral("other"));
    m_desktop.fullScreen = false;
    helper->timeout();
    QCOMPARE(m_account->getPresence().getId(), QStringLiteral("available"));
    QCOMPARE(m_account->getPresence().getDescription(), QStringLiteral("mine"));
    // The table entry goes once the presence is restored.
    QVERIFY(helper->dndTable.isEmpty());

    // An invisible account stays so.
    m_account->setPresence(VeskPresence::Invisible, QString());
    m_desktop.fullScreen = true;
    helper->timeout();
    QCOMPARE(m_account->getPresence().getFlag(), VeskPresence::Invisible);

    // With both delays off it still works.
    writeNumber(QStringLiteral("change_to_away"), 0);
    writeNumber(QStringLiteral("change_to_extended_away"), 0);
    m_account->setPresence(VeskPresence::Available, QString());
    helper->timeout();
    QCOMPARE(m_account->getPresence().getId(), QStringLiteral("dnd"));
}

void TestGuiPresence::automaticReturnLeavesAnEndedAccountOffline_data()
{
    QTest::addColumn<bool>("fullScreen");
    QTest::newRow("a full-screen program ends") << true;
    QTest::newRow("the user is back at the keyboard") << false;
}

// A login elsewhere ends the account while an automatic presence holds it: the presence put
// back afterwards must not log it in again, which would end the other computer's session.
void TestGuiPresence::automaticReturnLeavesAnEndedAccountOffline()
{
    QFETCH(bool, fullScreen);
    VeskGuiPluginHelper *helper = m_world->plugin->helper;
    VeskTestProtocol &protocol = m_world->accounts().protocol();
    writeCheck(QStringLiteral("auto_dnd_status"), true);
    m_desktop.fullScreen = fullScreen;
    // Full screen leads to dnd, idle without full screen to away; both rows then end the same way.
    m_idle.milliseconds = fullScreen ? 0 : 60 * 1000;
    helper->timeout();
    QCOMPARE(m_account->getPresence().getId(), fullScreen ? QStringLiteral("dnd") : QStringLiteral("away"));

    // Ended as the protocol ends it: unavailable wanted, then the log-out.
    m_account->setPresence(VeskPresence::Unavailable, QString());
    protocol.accountLoggedOut(m_account);
    // Counts logins so far; the tick that ends the automatic presence must add none, and the
    // desired presence must stay Unavailable.
    const int logins = protocol.calls.count(QStringLiteral("loginAccount"));
    m_desktop.fullScreen = false;
    m_idle.milliseconds = 0;
    helper->timeout();
    QCOMPARE(protocol.calls.count(QStringLiteral("loginAccount")), logins);
    QCOMPARE(m_account->getDesiredPresence().getFlag(), VeskPresence::Unavailable);
    QVERIFY(helper->dndTable.isEmpty());
}

void TestGuiPresence::dailyCompaction()
{
    VeskGuiPluginHelper *helper = m_world->plugin->helper;
    const int today = QDate::currentDate().day();
    // Any day but today, so the stored day differs from it.
    const int otherDay = today == 1 ? 2 : 1;
    writeNumber(QStringLiteral("last_compact_day"), otherDay);
    // 15 min 59 s of idle (959000 ms) leaves the stored day alone; 16 min (960000 ms) runs
    // compaction, which stores today's day.
    m_idle.milliseconds = 15 * 60 * 1000 + 59 * 1000;
    helper->timeout();
    QCOMPARE(readNumber(QStringLiteral("last_compact_day"), 1), otherDay);
    m_idle.milliseconds = 16 * 60 * 1000;
    helper->timeout();
    QCOMPARE(readNumber(QStringLiteral("last_compact_day"), 1), today);

    writeNumber(QStringLiteral("last_compact_day"), otherDay);
    // With the archive manager deleted, the tick does no compaction and the stored day stays.
    delete VeskArchiveManager::getInstance();
    helper->timeout();
    QCOMPARE(readNumber(QStringLiteral("last_compact_day"), 1), otherDay);
}

void TestGuiPresence::closedWindowsGo()
{
    VeskChatManager *chats = VeskChatManager::getInstance();
    VeskChatWindow *open = chats->createChatWindow(addContact(QStringLiteral("ann@host"), QStringLiteral("Ann")));
    VeskChatWindow *closed = chats->createChatWindow(addContact(QStringLiteral("bob@host"), QStringLiteral("Bob")));
    // Gives the closed window an activity time to measure against.
    closed->appendText(QStringLiteral("x"), VeskChatWindow::InfoMessage, QString(), false);
    VeskChatWindowTestAccess::close(closed);
    QVERIFY(closed->isClosed());
    // A closed window is kept while its last activity lies within conversation_gap.
    m_world->plugin->helper->cleanUnused();
    QCOMPARE(chats->getExistingChatWindows().size(), 2);

    // A gap of 0 makes the window old enough as soon as the clock has moved past its last
    // activity.
    writeNumber(QStringLiteral("conversation_gap"), 0);
    QTRY_VERIFY(closed->getLastActivity().msecsTo(QDateTime::currentDateTime()) > 0);
    m_world->plugin->helper->cleanUnused();
    QCOMPARE(chats->getExistingChatWindows(), QList<VeskChatWindow *> {open});
}

void TestGuiPresence::disabledWhileAwayLeavesNothing()
{
    VeskGuiPluginHelper *helper = m_world->plugin->helper;
    writeCheck(QStringLiteral("auto_dnd_status"), true);
    m_idle.milliseconds = 60 * 1000;
    // 60 s of idle puts m_account in autoAwayTable.
    helper->timeout();
    QVERIFY(helper->autoAwayTable.contains(m_account));
    VeskAccountConnection *other = m_world->accounts().add(QStringLiteral("other@host"));
    logIn(other);
    m_desktop.fullScreen = true;
    // With full screen, the next tick files the newly logged-in account in dndTable.
    helper->timeout();
    QVERIFY(helper->dndTable.contains(other));

    // Disabling each account removes it from both tables; the final tick then finds nothing to
    // restore.
    m_world->accounts().disable(m_account);
    m_world->accounts().disable(other);
    m_account = nullptr;
    QVERIFY(helper->autoAwayTable.isEmpty());
    QVERIFY(helper->dndTable.isEmpty());
    m_desktop.fullScreen = false;
    m_idle.milliseconds = 0;
    helper->timeout();
}

// Without a desktop session nobody is idle: the timers of other tests' worlds change nothing.
void TestGuiPresence::noIdleTimeOffscreen()
{
    // Guards that the test runs on the offscreen platform, where no installed idle source means
    // zero.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    VeskIdleTime::install(nullptr);
    QCOMPARE(VeskIdleTime::current(), qint64(0));
    // Puts the fake back for cleanup to remove.
    VeskIdleTime::install(&m_idle);
}

// A receiver of a notification may end the plug-in: what is left of the handler does nothing.
void TestGuiPresence::pluginGoneDuringAPost_data()
{
    // Each row names the notice kind whose receiver deletes the plug-in.
    QTest::addColumn<QString>("kind");
    QTest::newRow("went offline") << "buddy_went_offline";
    QTest::newRow("changed status") << "buddy_changed_status";
    QTest::newRow("available again") << "info_notify";
}

void TestGuiPresence::pluginGoneDuringAPost()
{
    QFETCH(QString, kind);
    VeskBuddyContact ann = addContact(QStringLiteral("ann@host"), QStringLiteral("Ann"));
    // Set directly so the change to Available posts info_notify.
    ann.setAttrib(QStringLiteral("notify_when_available"), VeskArg(true));
    VeskChatManager::getInstance()->createChatWindow(ann);
    // Deletes the plug-in from inside the listener the moment the chosen kind is posted; value(0)
    // yields a default argument on an empty list, so the type check comes first.
    m_listener->reaction = [kind](VeskBusRecorder *, const QString &, QList<VeskArg> &args) {
        if (args.value(0).getType() == VeskArg::String && args.at(0).toString() == kind)
            delete VeskGuiPlugin::instance;
    };
    // Available then Unavailable posts all three kinds, so in each row the deletion happens in the
    // middle of a handler.
    setPresence(ann, presence(VeskPresence::Available));
    setPresence(ann, presence(VeskPresence::Unavailable));
    QVERIFY(!VeskGuiPlugin::instance);
    m_listener->reaction = nullptr;
    // Cleared because the plug-in is already deleted.
    m_world->plugin = nullptr;
}

// Creates the application object and runs every private slot as a test.
QTEST_MAIN(TestGuiPresence)

#include "tst_guipresence.moc"
