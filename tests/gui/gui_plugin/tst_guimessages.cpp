/*
 * Drives the GUI plugin through its message paths (incoming chats, typing and alert signals, mail
 * notices, system messages, sent messages and the multi-message dialog) and checks what reaches
 * the roster, the chat windows, the archive, the main window's counters and the notification bus.
 * Each test starts from init with a fresh VeskGuiFixture holding the account "me@host", plus a
 * VeskBusRecorder subscribed to the core's post_notification, so lastPost reads the newest
 * notification. Incoming traffic is faked by emitting protocol signals, mostly through receive.
 * Dialogs are answered by VeskScriptedModals, whose answers must be queued before the call that
 * opens them. cleanup closes leftover dialogs and hints, runs pending events on both sides of
 * destroying the fixture, and restores the time scale.
 */
#include "vesktest.h"

#include "guiarchive.h"

#include "veskaccountconnection.h"
#include "veskarchivebackendconversation.h"
#include "veskarchivebackendconversationentry.h"
#include "veskarchivebackendsearchcriteria.h"
#include "veskarchivemanager.h"
#include "veskbuddytemporary.h"
#include "veskbusrecorder.h"
#include "veskchatmanager.h"
#include "veskchatmanager_p.h"
#include "veskchatwindow.h"
#include "veskconstrange.h"
#include "veskdisplaytext.h"
#include "veskfield.h"
#include "veskguifixture.h"
#include "veskguiplugin.h"
#include "veskguipluginhelper.h"
#include "veskroster.h"
#include "veskscriptedmodals.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "veskstubmainwindow.h"
#include "veskstyledchat.h"
#include "vesktabchatwindowprivate.h"
#include "vesktestaccounts.h"
#include "vesktestprotocol.h"
#include "vesktestzone.h"
#include "vesktimescale.h"

#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QUrl>
#include <QWebElement>
#include <QWebFrame>
#include <QWebView>

#include <memory>

namespace {

// Sender name the tests use when they call the plugin as the core, and the bus name whose
// post_notification the listener records.
const QString coreId = QStringLiteral("__VeskPluginCore");
using Conversation = VeskArchiveBackendConversation;

// Writes a global checkbox setting with an empty section. The plugin reads it when the next event
// arrives, so it must be written before the receive it should affect.
void writeCheck(const QString &key, bool on)
{
    VeskSettingsManager::getInstance()->writeGlobalSetting(VeskField::checkBox(QString(), key, on));
}

// Same as writeCheck, but stored as a radio button field.
void writeRadio(const QString &key, bool on)
{
    VeskSettingsManager::getInstance()->writeGlobalSetting(VeskField::radioButton(QString(), key, on));
}

// Runs the events already queued once: the zero-delay quit is posted behind them, so exec returns
// only after the loop has reached it.
void settle()
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

// What the multi-message dialog showed when it was answered.
struct MultiMessageDialog
{
    // Text of the MultiMessage_Label, which the tests expect to be the recipients' display names
    // joined by ", ".
    QString names;
    // True when the subject line edit was not hidden at the moment of answering.
    bool subjectShown = false;
    bool subjectLabelShown = false;
};

// Answers the multi-message dialog as a user would: types, then presses OK.
VeskScriptedModals::Answer typeAndSend(MultiMessageDialog *seen, const QString &text,
                                       const QString &subject = QString())
{
    // The lambda copies seen and both strings, so the MultiMessageDialog pointed to must outlive
    // the dialog. Each findChild result is used unchecked, so the dialog must carry every named
    // widget by the time it is answered.
    return [=](QDialog *dialog) {
        seen->names = dialog->findChild<QLabel *>(QStringLiteral("MultiMessage_Label"))->text();
        seen->subjectShown = !dialog->findChild<QWidget *>(QStringLiteral("MultiMessage_Subject"))->isHidden();
        seen->subjectLabelShown =
            !dialog->findChild<QWidget *>(QStringLiteral("MultiMessage_SubjectLabel"))->isHidden();
        // Text and subject are filled in before OK is pressed so the accept path reads them; the
        // subject is set even when its field is hidden.
        dialog->findChild<QTextEdit *>(QStringLiteral("MultiMessage_Text"))->setPlainText(text);
        dialog->findChild<QLineEdit *>(QStringLiteral("MultiMessage_Subject"))->setText(subject);
        // Clicking the box's own OK button runs the dialog's accept path rather than closing it
        // from outside.
        dialog->findChild<QDialogButtonBox *>(QStringLiteral("MultiMessage_Buttons"))
            ->button(QDialogButtonBox::Ok)
            ->click();
        // The result is read after the click, so an accepted dialog reports Accepted to the modal
        // runner.
        return dialog->result();
    };
}

// The timers of the multi-messages still on their way.
QList<QTimer *> multiMessageTimers(QObject *helper)
{
    QList<QTimer *> timers;
    // Only direct children of the helper that carry a "multiMessage" property count, so other
    // helper timers are left out.
    for (QTimer *timer : vesk_constRange(helper->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly))) {
        if (timer->property("multiMessage").isValid())
            timers << timer;
    }
    return timers;
}

// "to|text|resource|subject" of every message the protocol sent.
QStringList sentLines(const VeskTestProtocol &protocol)
{
    QStringList lines;
    for (const VeskTestProtocol::SentMessage &sent : protocol.sentMessages)
        lines << QStringList {sent.to, sent.text, sent.resource, sent.extra}.join(QLatin1Char('|'));
    return lines;
}

} // namespace

// Each slot runs between init and cleanup on a fresh fixture, so no test sees another's roster,
// windows, archive or bus log.
class TestGuiMessages : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void droppedBeforeAnything_data();
    void droppedBeforeAnything();
    void strangerBecomesTemporary();
    void kindFollowsTheWindow();
    void deniedAfterTheContactExists();
    void privateChatIds_data();
    void privateChatIds();
    void archiveSwitches();
    void noticeTexts_data();
    void noticeTexts();
    void badStampGivesNow();
    void stampInTheSkippedHour();
    void everyShortenedMessageCopiesWhole();
    void minimisedOnlyWhenHidden();
    void blankedOnTheWay();
    void readCountsThroughTheMainWindow();
    void openChatShapes();
    void systemMessageLater();
    void systemMessagesOneBoxPerAccountKeepingTheLast20();
    void typing_data();
    void typing();
    void alerts();
    void mailSenders_data();
    void mailSenders();
    void mailNotice();
    void composeMailKeepsTheAddress();
    void sendThenTemporary();
    void sentToStrangerDoesNothing();
    void sentIsArchivedShownAndNotified();
    void sentKeptBeforeShownWithOwnAvatar();
    void multiMessageInTurns();
    void multiMessageSubject_data();
    void multiMessageSubject();
    void multiMessageNotSent();
    void multiMessageSkipsGoneAccount();
    void multiMessageIncompleteThemeForm();

private:
    // An empty stamp passes none; the resource is always "res", and the last argument is always
    // empty.
    void receive(const QString &sender, const QString &text, const QString &stamp = QString());
    // Arguments of the newest recorded notification: 0 is the kind, 1 the title, 2 the text, 3 the
    // avatar, 5 the action and 6 the action's bound arguments. The log must not be empty.
    QList<VeskArg> lastPost() const { return m_listener->log->last().args; }

    // Adds an unavailable roster contact in group "G" on the test's own account.
    VeskBuddyContact addContact(const QString &id, const QString &display);

    // Owns the roster, chat manager, plugin, main window stub and accounts for one test; reset in
    // cleanup.
    std::unique_ptr<VeskGuiFixture> m_world;
    // Records every post_notification sent to the core; its log is what the tests count.
    std::unique_ptr<VeskBusRecorder> m_listener;
    // Owned by the fixture's accounts; set to null once a test disables it.
    VeskAccountConnection *m_account = nullptr;
};

void TestGuiMessages::init()
{
    // Scales the intervals VeskTimeScale hands out, so timed work such as the multi-message
    // sending ends quickly; cleanup puts it back to 1.
    VeskTimeScale::setFactor(0.01);
    m_world = std::make_unique<VeskGuiFixture>();
    // The only account unless a test adds another.
    m_account = m_world->accounts().add(QStringLiteral("me@host"));
    m_listener = std::make_unique<VeskBusRecorder>(QStringLiteral("Listener"));
    // The recorder must be on the bus before it can connect to the core's post_notification.
    m_listener->enterTable();
    m_listener->connectTo(coreId, QStringLiteral("post_notification"));
}

void TestGuiMessages::cleanup()
{
    // The listener leaves the bus before the fixture it listens to is destroyed.
    m_listener->leaveTable();
    m_listener.reset();
    // Any dialog or notify widget left open by a failing test would otherwise outlive the fixture.
    for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets())) {
        // Hints close themselves only on a timer; they go on close.
        if (widget->isVisible() && (qobject_cast<QDialog *>(widget) || widget->inherits("VeskNotifyWidget")))
            widget->close();
    }
    // Lets the closes finish before the fixture goes.
    settle();
    m_world.reset();
    // Runs what the fixture's teardown queued, so the next init starts with nothing pending.
    settle();
    VeskTimeScale::setFactor(1);
}

void TestGuiMessages::receive(const QString &sender, const QString &text, const QString &stamp)
{
    // Arguments in order: account, sender, text, stamp, resource, and an empty last value.
    m_world->accounts().protocol().signalEmit(QStringLiteral("message_received"),
                                              {VeskArg(m_account), VeskArg(sender), VeskArg(text), VeskArg(stamp),
                                               VeskArg(QStringLiteral("res")), VeskArg(QString())});
}

void TestGuiMessages::droppedBeforeAnything_data()
{
    // Each row leaves out one of sender or text.
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("text");
    QTest::newRow("no text") << "ann@host"
                             << "";
    QTest::newRow("no sender") << ""
                               << "hello";
}

void TestGuiMessages::droppedBeforeAnything()
{
    QFETCH(QString, sender);
    QFETCH(QString, text);
    receive(sender, text);
    // A dropped message must leave no trace: no contact, no window, no notification, no archive
    // entry and no unread count.
    QVERIFY(VeskRoster::getInstance()->getBuddiesForAccount(m_account).isEmpty());
    QVERIFY(VeskChatManager::getInstance()->getExistingChatWindows().isEmpty());
    QVERIFY(m_listener->log->isEmpty());
    QVERIFY(archivedChatLines().isEmpty());
    QCOMPARE(m_world->mainWindow->count(QStringLiteral("unreadMessage")), 0);
}

void TestGuiMessages::strangerBecomesTemporary()
{
    // A shown window reads the message at once; hidden, the count stays.
    writeCheck(QStringLiteral("chat_show"), false);
    // The stamp's fields are day, month, year, hour, minute and second, in the same order as in
    // stampInTheSkippedHour.
    receive(QStringLiteral("ann@host"), QStringLiteral("hello"), QStringLiteral("01022026101112"));
    const VeskBuddy buddy = VeskRoster::getInstance()->getContactById(QStringLiteral("ann@host"), m_account);
    // An unknown sender becomes a Temporary contact, unavailable and with no description.
    QCOMPARE(buddy.getType(), VeskBuddy::Temporary);
    const VeskPresence presence = VeskBuddyTemporary(buddy).getPresence();
    QVERIFY(presence.getFlag() == VeskPresence::Unavailable);
    QVERIFY(presence.getDescription().isEmpty());
    QCOMPARE(buddy.unreadMessages(), 1);
    QCOMPARE(m_world->mainWindow->count(QStringLiteral("unreadMessage")), 1);
    QVERIFY(VeskChatManager::getInstance()->getChatWindow(buddy));
    // Archive lines are '|'-separated, with the text in the fifth field; the fourth is 0 for a
    // received message and 1 for a sent one, as in the sent tests below.
    QCOMPARE(archivedChatLines(), QStringList({"ann@host|me@host|Test|0|hello"}));
    QCOMPARE(m_listener->log->size(), 1);
    const QList<VeskArg> post = lastPost();
    // Only one notification, of the "initial" kind, for the first message from a new contact.
    QCOMPARE(post.at(0).toString(), QStringLiteral("message_received_initial"));
    QCOMPARE(post.at(1).toString(), buddy.getDisplay());
    QCOMPARE(post.at(2).toString(), QStringLiteral("hello"));
    // The action goes back to the plugin, and its bound arguments start with the contact.
    QCOMPARE(post.at(5).toPluginAction().getReceiver(), static_cast<VeskPlugin *>(m_world->plugin));
    QVERIFY(post.at(6).toArgList().at(0).toBuddy() == buddy);
}

void TestGuiMessages::kindFollowsTheWindow()
{
    // With chat_show off the window is made but stays hidden, so neither message is read and the
    // unread count reaches 2.
    writeCheck(QStringLiteral("chat_show"), false);
    receive(QStringLiteral("ann@host"), QStringLiteral("one"));
    receive(QStringLiteral("ann@host"), QStringLiteral("two"));
    const VeskBuddy buddy = VeskRoster::getInstance()->getContactById(QStringLiteral("ann@host"), m_account);
    VeskChatWindow *window = VeskChatManager::getInstance()->getChatWindow(buddy);
    QVERIFY(window);
    // The expected kind is taken from the window's focus at check time, so the test holds whether
    // or not the platform gave it focus.
    QCOMPARE(lastPost().at(0).toString(),
             window->hasFocus() ? QStringLiteral("message_received") : QStringLiteral("message_received_background"));
    // The second message reuses the first one's window.
    QCOMPARE(VeskChatManager::getInstance()->getExistingChatWindows().size(), 1);
    QCOMPARE(buddy.unreadMessages(), 2);
}

void TestGuiMessages::deniedAfterTheContactExists()
{
    // With chats_deny on, the stranger is still made a Temporary contact, but gets no unread
    // count, no notification and no archive entry.
    writeCheck(QStringLiteral("chats_deny"), true);
    receive(QStringLiteral("ann@host"), QStringLiteral("hello"));
    const VeskBuddy buddy = VeskRoster::getInstance()->getContactById(QStringLiteral("ann@host"), m_account);
    QCOMPARE(buddy.getType(), VeskBuddy::Temporary);
    QCOMPARE(buddy.unreadMessages(), 0);
    QVERIFY(m_listener->log->isEmpty());
    QVERIFY(archivedChatLines().isEmpty());

    // A roster contact is not denied.
    VeskRoster::getInstance()->addContact(
        m_account, QStringLiteral("bob@host"), QStringLiteral("Bob"),
        m_world->accounts().protocol().createPresenceWithFlag(VeskPresence::Unavailable, QString()),
        QStringLiteral("G"), QString(), VeskSubscriptionType());
    // Bob was added to the roster, so his message gets through while chats_deny is still on.
    receive(QStringLiteral("bob@host"), QStringLiteral("hi"));
    QCOMPARE(m_listener->log->size(), 1);
    QCOMPARE(lastPost().at(1).toString(), QStringLiteral("Bob"));
}

void TestGuiMessages::privateChatIds_data()
{
    // Senders of the form room/nick; the three-part row checks that the text after the nick is
    // dropped.
    QTest::addColumn<QString>("sender");
    QTest::newRow("room/nick") << "room@conf/nick";
    QTest::newRow("three parts") << "room@conf/nick/extra";
}

void TestGuiMessages::privateChatIds()
{
    QFETCH(QString, sender);
    receive(sender, QStringLiteral("psst"));
    // Both rows expect a Temporary contact whose id is only the nick.
    const VeskBuddy buddy = VeskRoster::getInstance()->getContactById(QStringLiteral("nick"), m_account);
    QCOMPARE(buddy.getType(), VeskBuddy::Temporary);
    QVERIFY(VeskChatManager::getInstance()->getChatWindow(buddy));
    QCOMPARE(archivedChatLines(), QStringList({"nick|me@host|Test|0|psst"}));
}

// Checks the per-contact archive_blocked and disable_notifications attributes against the global
// add_to_archive_chats switch.
void TestGuiMessages::archiveSwitches()
{
    VeskRoster *roster = VeskRoster::getInstance();
    const VeskPresence offline =
        m_world->accounts().protocol().createPresenceWithFlag(VeskPresence::Unavailable, QString());
    VeskBuddyContact quiet = roster->addContact(m_account, QStringLiteral("quiet@host"), QStringLiteral("Quiet"),
                                                offline, QStringLiteral("G"), QString(), VeskSubscriptionType());
    // archive_blocked keeps quiet's messages out of the archive.
    quiet.setAttrib(QStringLiteral("archive_blocked"), VeskArg(true));
    quiet.setAttrib(QStringLiteral("disable_notifications"), VeskArg(true));
    roster->addContact(m_account, QStringLiteral("loud@host"), QStringLiteral("Loud"), offline, QStringLiteral("G"),
                       QString(), VeskSubscriptionType());

    // A blocked contact still gets its window, only no entry and (here) no notification.
    receive(QStringLiteral("quiet@host"), QStringLiteral("a"));
    // Only Loud's message is archived and only Loud is notified, yet Quiet still gets a window.
    receive(QStringLiteral("loud@host"), QStringLiteral("b"));
    QVERIFY(VeskChatManager::getInstance()->getChatWindow(quiet));
    QCOMPARE(archivedChatLines(), QStringList({"loud@host|me@host|Test|0|b"}));
    QCOMPARE(m_listener->log->size(), 1);
    QCOMPARE(lastPost().at(1).toString(), QStringLiteral("Loud"));

    // With the global switch off, nothing more is archived (one line stays), but the notification
    // still goes out (log grows to two).
    writeCheck(QStringLiteral("add_to_archive_chats"), false);
    receive(QStringLiteral("loud@host"), QStringLiteral("c"));
    QCOMPARE(archivedChatLines().size(), 1);
    QCOMPARE(m_listener->log->size(), 2);
}

void TestGuiMessages::noticeTexts_data()
{
    // showText is the notify_show_message setting; notice is the text expected in the
    // notification.
    QTest::addColumn<bool>("showText");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("notice");
    QTest::newRow("text") << true << "hello"
                          << "hello";
    // A text carrying the image>…<image marker is announced as "New image" when texts are shown.
    QTest::newRow("picture") << true << "see image>/tmp/p.png<image"
                             << "New image";
    // With texts hidden, both plain and picture messages are announced only as "New message".
    QTest::newRow("hidden text") << false << "hello"
                                 << "New message";
    QTest::newRow("hidden picture") << false << "image>/tmp/p.png<image"
                                    << "New message";
}

void TestGuiMessages::noticeTexts()
{
    QFETCH(bool, showText);
    QFETCH(QString, text);
    QFETCH(QString, notice);
    writeCheck(QStringLiteral("notify_show_message"), showText);
    receive(QStringLiteral("ann@host"), text);
    // The notification text is argument 2 of the post.
    QCOMPARE(lastPost().at(2).toString(), notice);
    // The archive keeps the text itself.
    QCOMPARE(archivedChatLines().constLast().section(QLatin1Char('|'), 4), text);
}

void TestGuiMessages::badStampGivesNow()
{
    // One second of slack on each side of the receive allows for clock steps between the reads.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    // An all-nines stamp has no valid month or day, so the test expects the receive time instead.
    receive(QStringLiteral("ann@host"), QStringLiteral("x"), QStringLiteral("99999999999999"));
    VeskArchiveBackendSearchCriteria criteria;
    // The criteria are left at their defaults, and the test expects the search to return the
    // single conversation made by the receive.
    const QList<Conversation> stored = VeskArchiveManager::getInstance()->searchForConversations(criteria, true);
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().getEntries().size(), 1);
    const QDateTime time = stored.first().getEntries().first()->getTimestamp();
    // The stored time must fall between just before and just after the receive, so it is "now".
    QVERIFY2(time >= before && time <= QDateTime::currentDateTimeUtc().addSecs(1), qPrintable(time.toString()));
}

// A stamp is UTC from the start: read as local time, one in the hour that the clocks skip in
// spring would be no time at all, and the message would be shown and kept as of its reading.
void TestGuiMessages::stampInTheSkippedHour()
{
    // The returned object is kept for the whole test so local time stays Europe/Warsaw throughout.
    const auto inWarsaw = vesk_testZone("Europe/Warsaw");
    const QDateTime sent(QDate(2026, 3, 29), QTime(2, 30), Qt::UTC);
    const VeskBuddy ann = addContact(QStringLiteral("ann@host"), QStringLiteral("Ann"));
    // The stamp's fields give the same day and time as sent.
    receive(QStringLiteral("ann@host"), QStringLiteral("spring"), QStringLiteral("29032026023000"));

    VeskArchiveBackendSearchCriteria criteria;
    const QList<Conversation> stored = VeskArchiveManager::getInstance()->searchForConversations(criteria, true);
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().getEntries().size(), 1);
    // The archive keeps the UTC instant unchanged.
    QCOMPARE(stored.first().getEntries().first()->getTimestamp(), sent);

    VeskChatWindow *window = VeskChatManager::getInstance()->getChatWindow(ann);
    QVERIFY(window && window->styledChat());
    const QList<VeskChatMessage> shown = window->styledChat()->getRenderedMessages();
    QVERIFY(!shown.isEmpty());
    QCOMPARE(shown.constLast().text, QStringLiteral("spring"));
    // The shown time is the same instant as sent, while its clock reads local time: two hours
    // after the UTC stamp, because Warsaw is on summer time once the clocks have jumped.
    QCOMPARE(shown.constLast().time, sent);
    QCOMPARE(shown.constLast().time.time(), QTime(4, 30));
}

// A chat window shows more huge messages than it keeps whole: each link still copies its
// message whole, the older ones read back from the archive; where the chat is not archived
// the link says so.
void TestGuiMessages::everyShortenedMessageCopiesWhole()
{
    VeskScriptedModals modals;
    // Each text is ViewLimit + 100 'x' characters followed by 10 to 29, so i = 0 ends in "10" and
    // i = 19 in "29"; every text is the same length.
    const auto receiveHuge = [this](const QString &id) {
        QStringList texts;
        for (int i = 0; i < 20; ++i) {
            // Alike in length and start: only the whole text tells them apart.
            texts << QString(VeskDisplayText::ViewLimit + 100, QLatin1Char('x')) + QString::number(10 + i);
            receive(id, texts.last());
        }
        return texts;
    };
    // Returns null when the contact has no window or no styled chat, so links can return an empty
    // collection before rendering.
    const auto view = [](const VeskBuddy &buddy) {
        VeskChatWindow *window = VeskChatManager::getInstance()->getChatWindow(buddy);
        return window && window->styledChat() ? window->styledChat()->view() : nullptr;
    };
    const auto links = [&view](const VeskBuddy &buddy) {
        // Each shortened message carries one link inside span.shortened, so the link count equals
        // the number of huge messages.
        return view(buddy) ? view(buddy)->page()->mainFrame()->findAllElements(QStringLiteral("span.shortened a"))
                           : QWebElementCollection();
    };
    const auto click = [&view](const VeskBuddy &buddy, const QWebElement &link) {
        // The clipboard is cleared first, so an empty result means the link copied nothing.
        QApplication::clipboard()->clear();
        emit view(buddy)->linkClicked(QUrl(link.attribute(QStringLiteral("href"))));
        return QApplication::clipboard()->text();
    };

    const VeskBuddy ann = addContact(QStringLiteral("ann@host"), QStringLiteral("Ann"));
    const QStringList annTexts = receiveHuge(QStringLiteral("ann@host"));
    // QTRY waits until all twenty messages have been rendered.
    QTRY_COMPARE(links(ann).count(), 20);
    // The oldest and the newest link must each copy back the exact text received.
    QCOMPARE(click(ann, links(ann).at(0)), annTexts.at(0));
    QCOMPARE(click(ann, links(ann).at(19)), annTexts.at(19));

    // From here chats are not archived, so Bob's older messages cannot be read back.
    writeCheck(QStringLiteral("add_to_archive_chats"), false);
    const VeskBuddy bob = addContact(QStringLiteral("bob@host"), QStringLiteral("Bob"));
    const QStringList bobTexts = receiveHuge(QStringLiteral("bob@host"));
    QTRY_COMPARE(links(bob).count(), 20);
    // The oldest link is expected to open one message box instead of copying; its OK press is
    // queued first.
    modals.enqueue(VeskScriptedModals::press(QMessageBox::Ok));
    QCOMPARE(click(bob, links(bob).at(0)), QString());
    QCOMPARE(modals.seen.size(), 1);
    // The box is titled with the copy-whole label and its text mentions the archive.
    QCOMPARE(modals.seen.first().title, VeskDisplayText::copyWholeLabel());
    QVERIFY2(modals.seen.first().text.contains(QLatin1String("archive")), qPrintable(modals.seen.first().text));
    // The newest message is still kept whole by the window, so it copies without the archive.
    QCOMPARE(click(bob, links(bob).at(19)), bobTexts.at(19));
    QCOMPARE(modals.unexpected, 0);
}

void TestGuiMessages::minimisedOnlyWhenHidden()
{
    // The tab container holds the chat windows; its visibility shows whether the chat was shown.
    QWidget *container = VeskChatManagerPrivate::instance->tabContainer();
    writeCheck(QStringLiteral("chat_show"), false);
    receive(QStringLiteral("ann@host"), QStringLiteral("one"));
    // With chat_show off the container stays hidden.
    QVERIFY(!container->isVisible());

    writeCheck(QStringLiteral("chat_show"), true);
    // With chat_show on and show_minimalized_chat_window selected, the container is shown but
    // minimised.
    writeRadio(QStringLiteral("show_minimalized_chat_window"), true);
    receive(QStringLiteral("ann@host"), QStringLiteral("two"));
    QVERIFY(container->isVisible());
    QVERIFY(container->windowState() & Qt::WindowMinimized);
}

void TestGuiMessages::blankedOnTheWay()
{
    // A second bus member that rewrites message_received before the plugin handles it.
    VeskBusRecorder blanker(QStringLiteral("Blanker"));
    blanker.enterTable();
    // The guard takes the recorder off the bus even when a check below fails and returns early.
    auto leave = qScopeGuard([&] { blanker.leaveTable(); });
    QVERIFY(blanker.connectTo(QStringLiteral("Test"), QStringLiteral("message_received")));
    // Blanks argument 1, the sender, so the plugin sees the same shape as the "no sender" row of
    // droppedBeforeAnything.
    blanker.reaction = [](VeskBusRecorder *, const QString &, QList<VeskArg> &args) { args[1] = VeskArg(QString()); };
    receive(QStringLiteral("ann@host"), QStringLiteral("hello"));
    // The Blanker saw the message once; after it, nothing is made and nothing is posted.
    QCOMPARE(blanker.log->size(), 1);
    QVERIFY(VeskRoster::getInstance()->getBuddiesForAccount(m_account).isEmpty());
    QVERIFY(m_listener->log->isEmpty());
}

void TestGuiMessages::readCountsThroughTheMainWindow()
{
    writeCheck(QStringLiteral("chat_show"), false);
    receive(QStringLiteral("ann@host"), QStringLiteral("hello"));
    const VeskBuddy buddy = VeskRoster::getInstance()->getContactById(QStringLiteral("ann@host"), m_account);
    QList<VeskArg> args {VeskArg(buddy)};
    // Reading through the plugin as the core bumps the main window's readMessage count.
    m_world->plugin->messageRead(coreId, args);
    QCOMPARE(m_world->mainWindow->count(QStringLiteral("readMessage")), 1);
    // With tray notification off, the next read is not passed on to the main window, so
    // readMessage stays 1.
    writeCheck(QStringLiteral("notify_about_new_messages_in_tray"), false);
    m_world->plugin->messageRead(coreId, args);
    // The new message after the reads is counted as one unread, both on the main window and on the
    // contact.
    receive(QStringLiteral("ann@host"), QStringLiteral("again"));
    QCOMPARE(m_world->mainWindow->count(QStringLiteral("readMessage")), 1);
    QCOMPARE(m_world->mainWindow->count(QStringLiteral("unreadMessage")), 1);
    QCOMPARE(buddy.unreadMessages(), 1);
}

void TestGuiMessages::openChatShapes()
{
    VeskRoster *roster = VeskRoster::getInstance();
    const VeskBuddy ann =
        roster->addContact(m_account, QStringLiteral("ann@host"), QStringLiteral("Ann"),
                           m_world->accounts().protocol().createPresenceWithFlag(VeskPresence::Unavailable, QString()),
                           QStringLiteral("G"), QString(), VeskSubscriptionType());
    VeskChatManager *chats = VeskChatManager::getInstance();
    // Shapes expected to open nothing: no arguments, a contact with a number, three arguments, a
    // bare id string, and an invalid contact.
    const QList<QList<VeskArg>> refused = {
        {},
        {VeskArg(ann), VeskArg(3)},
        {VeskArg(ann), VeskArg(QStringLiteral("a")), VeskArg(QStringLiteral("b"))},
        {VeskArg(QStringLiteral("ann@host"))},
        {VeskArg(VeskBuddy())},
    };
    // Each refused shape is checked on its own so the failing one is easy to find.
    for (QList<VeskArg> args : refused) {
        m_world->plugin->openChatWindowAction(args);
        QVERIFY(chats->getExistingChatWindows().isEmpty());
    }
    // A contact followed by a text opens the chat.
    QList<VeskArg> alert {VeskArg(ann), VeskArg(QStringLiteral("ping"))};
    m_world->plugin->openChatWindowAction(alert);
    QVERIFY(chats->getChatWindow(ann));
    QList<VeskArg> single {VeskArg(ann)};
    // A contact alone reuses the existing window rather than adding a second.
    m_world->plugin->openChatWindowAction(single);
    QCOMPARE(chats->getExistingChatWindows().size(), 1);

    // Raising the chat runs pending events; one of them removes it, and nothing uses it after.
    VeskChatWindow *window = chats->getChatWindow(ann);
    // Queued, so the removal runs only when the next openChatWindowAction processes pending
    // events.
    QMetaObject::invokeMethod(
        qApp, [chats, window] { chats->removeChatWindow(window); }, Qt::QueuedConnection);
    m_world->plugin->openChatWindowAction(single);
    // The removal ran inside the call, and the call must leave no window behind.
    QVERIFY(chats->getExistingChatWindows().isEmpty());
}

void TestGuiMessages::systemMessageLater()
{
    QList<VeskArg> args {VeskArg(m_account), VeskArg(QStringLiteral("<b>down</b>"))};
    // Argument 0 is the account, argument 1 the message text.
    m_world->plugin->systemMessageReceived(QStringLiteral("VeskNet"), args);
    // Finds a visible top-level box named VeskSystemMessage, or null.
    const auto findBox = []() -> QMessageBox * {
        for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets())) {
            if (widget->objectName() == QLatin1String("VeskSystemMessage") && widget->isVisible())
                return qobject_cast<QMessageBox *>(widget);
        }
        return nullptr;
    };
    // Shown only once the dispatch is over.
    QVERIFY(!findBox());
    QMessageBox *box = nullptr;
    // QTRY waits for the deferred box.
    QTRY_VERIFY((box = findBox()));
    QCOMPARE(box->text(), QStringLiteral("<b>down</b>"));
    // Plain text format shows the markup as written rather than rendering it.
    QCOMPARE(box->textFormat(), Qt::PlainText);
    // The guard turns null once closing the box has deleted it.
    QPointer<QMessageBox> guard(box);
    box->close();
    QTRY_VERIFY(guard.isNull());
}

// Thirty notices for one account and one for another: two boxes, the first with the latest
// twenty texts in order.
void TestGuiMessages::systemMessagesOneBoxPerAccountKeepingTheLast20()
{
    VeskAccountConnection *other = m_world->accounts().add(QStringLiteral("other@host"));
    // Thirty notices on one account; with twenty kept, the box shows notices 11 to 30 (30 - 20 + 1
    // = 11).
    for (int i = 1; i <= 30; ++i) {
        QList<VeskArg> args {VeskArg(m_account), VeskArg(QStringLiteral("notice %1").arg(i))};
        m_world->plugin->systemMessageReceived(QStringLiteral("VeskNet"), args);
    }
    QList<VeskArg> args {VeskArg(other), VeskArg(QStringLiteral("elsewhere"))};
    // A notice for another account must get a box of its own.
    m_world->plugin->systemMessageReceived(QStringLiteral("VeskNet"), args);
    const auto boxes = [] {
        QList<QMessageBox *> found;
        for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets())) {
            if (widget->objectName() == QLatin1String("VeskSystemMessage") && widget->isVisible())
                found << qobject_cast<QMessageBox *>(widget);
        }
        return found;
    };
    QTRY_COMPARE(boxes().size(), 2);
    QStringList latest;
    // Builds the expected text: the twenty latest notices in order, separated by blank lines.
    for (int i = 11; i <= 30; ++i)
        latest << QStringLiteral("notice %1").arg(i);
    QStringList texts;
    for (QMessageBox *box : vesk_constRange(boxes()))
        texts << box->text();
    // Sorting removes the boxes' window order; "elsewhere" sorts before "notice …".
    texts.sort();
    QCOMPARE(texts, QStringList({QStringLiteral("elsewhere"), latest.join(QStringLiteral("\n\n"))}));
    // Once closed, the next notice opens a new box.
    for (QMessageBox *box : vesk_constRange(boxes()))
        box->close();
    // Waits until both boxes are gone before the next notice, so it cannot land in an old one.
    QTRY_VERIFY(boxes().isEmpty());
    QList<VeskArg> again {VeskArg(m_account), VeskArg(QStringLiteral("later"))};
    m_world->plugin->systemMessageReceived(QStringLiteral("VeskNet"), again);
    QTRY_COMPARE(boxes().size(), 1);
    // The new box holds only the new text, so the closed box's history did not carry over.
    QCOMPARE(boxes().constFirst()->text(), QStringLiteral("later"));
}

VeskBuddyContact TestGuiMessages::addContact(const QString &id, const QString &display)
{
    // Added unavailable in group "G", with no subscription, so the contact is in the roster and
    // not Temporary.
    return VeskRoster::getInstance()->addContact(
        m_account, id, display,
        m_world->accounts().protocol().createPresenceWithFlag(VeskPresence::Unavailable, QString()),
        QStringLiteral("G"), QString(), VeskSubscriptionType());
}

void TestGuiMessages::typing_data()
{
    QTest::addColumn<QString>("id");
    // state is the protocol's typing state as passed on; in these rows 0 goes with started and 2
    // with stopped.
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title");
    // kind is spelled as the notification names it, including "typing_stoped_notify".
    QTest::newRow("started") << "ann@host" << 0 << "typing_started_notify"
                             << "Ann";
    QTest::newRow("stopped") << "ann@host" << 2 << "typing_stoped_notify"
                             << "Ann";
    // A stranger still gets a notification, but with an empty title.
    QTest::newRow("stranger") << "eve@host" << 0 << "typing_started_notify"
                              << "";
}

void TestGuiMessages::typing()
{
    QFETCH(QString, id);
    QFETCH(int, state);
    QFETCH(QString, kind);
    QFETCH(QString, title);
    const VeskBuddy ann = addContact(QStringLiteral("ann@host"), QStringLiteral("Ann"));
    // Ann's window is made first so the window count below can show that the stranger gets none.
    VeskChatManager::getInstance()->createChatWindow(ann);
    // Created before the signal, so the spy records the helper's one emission.
    QSignalSpy typing(m_world->plugin->helper, &VeskGuiPluginHelper::typingNotify);
    m_world->accounts().protocol().signalEmit(QStringLiteral("typing_notify"),
                                              {VeskArg(m_account), VeskArg(id), VeskArg(state), VeskArg(QString())});
    QCOMPARE(typing.size(), 1);
    // The helper passes the state on as its second argument.
    QCOMPARE(typing.first().at(1).toInt(), state);
    QCOMPARE(m_world->mainWindow->count(QStringLiteral("typingNotify")), 1);
    QCOMPARE(m_listener->log->size(), 1);
    QCOMPARE(lastPost().at(0).toString(), kind);
    QCOMPARE(lastPost().at(1).toString(), title);
    // A stranger gets no window of its own.
    QCOMPARE(VeskChatManager::getInstance()->getExistingChatWindows().size(), 1);

    // An empty id is nobody.
    m_world->accounts().protocol().signalEmit(QStringLiteral("typing_notify"),
                                              {VeskArg(m_account), VeskArg(QString()), VeskArg(0), VeskArg(QString())});
    QCOMPARE(typing.size(), 1);
}

void TestGuiMessages::alerts()
{
    VeskBuddyContact ann = addContact(QStringLiteral("ann@host"), QStringLiteral("Ann"));
    VeskBuddyContact mute = addContact(QStringLiteral("mute@host"), QStringLiteral("Mute"));
    mute.setAttrib(QStringLiteral("disable_notifications"), VeskArg(true));
    // Makes eve a Temporary contact; its posts are then cleared so only alert posts are counted.
    receive(QStringLiteral("eve@host"), QStringLiteral("hi")); // a temporary contact now
    m_listener->log->clear();
    const auto alert = [this](const QString &id) {
        m_world->accounts().protocol().signalEmit(QStringLiteral("alert_received"),
                                                  {VeskArg(m_account), VeskArg(id), VeskArg(QString())});
    };
    // Alerts from a temporary contact, an unknown id, a contact with notifications disabled and an
    // empty id must all post nothing.
    alert(QStringLiteral("eve@host"));
    alert(QStringLiteral("nobody@host"));
    alert(QStringLiteral("mute@host"));
    alert(QString());
    QVERIFY(m_listener->log->isEmpty());

    // Only the roster contact with notifications on is announced.
    alert(QStringLiteral("ann@host"));
    QCOMPARE(m_listener->log->size(), 1);
    QList<VeskArg> post = lastPost();
    QCOMPARE(post.at(0).toString(), QStringLiteral("alert_received_notify"));
    QCOMPARE(post.at(1).toString(), QStringLiteral("Ann"));
    QList<VeskArg> bound = post.at(6).toArgList();
    // The action's bound arguments hold two values, enough for the action to open the chat.
    QCOMPARE(bound.size(), 2);
    // Activating it opens the chat.
    VeskPluginAction action = post.at(5).toPluginAction();
    // Calling the action with its bound arguments stands in for the user activating the notice.
    action(bound);
    QVERIFY(VeskChatManager::getInstance()->getChatWindow(ann));
}

void TestGuiMessages::mailSenders_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("shown");
    // Sender names of 20, 21 and 40 characters around the shortening rules.
    const QString twenty(20, QLatin1Char('a'));
    const QString forty(40, QLatin1Char('b'));
    QTest::newRow("20") << twenty << twenty;
    // 21 characters are kept whole, but "..." is appended: "a"×20 + "c...".
    QTest::newRow("21") << twenty + "c" << twenty + "c...";
    // 40 characters are cut to their first 27, then "...", 30 characters shown.
    QTest::newRow("40") << forty << forty.left(27) + "...";
    // A pair cut in two would leave half a character.
    const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80");
    QTest::newRow("surrogate at the cut")
        << QString(26, QLatin1Char('x')) + pair + "yyyy" << QString(26, QLatin1Char('x')) + "...";
}

void TestGuiMessages::mailSenders()
{
    QFETCH(QString, sender);
    QFETCH(QString, shown);
    // Arguments: account, sender, subject, more text, and the mail link.
    QList<VeskArg> args {VeskArg(m_account), VeskArg(sender), VeskArg(QStringLiteral("s")),
                         VeskArg(QStringLiteral("l")), VeskArg(QStringLiteral("http://mail/1"))};
    m_world->plugin->newEmail(QStringLiteral("Test"), args);
    // The shortened sender is the notification's title.
    QCOMPARE(lastPost().at(1).toString(), shown);
}

void TestGuiMessages::mailNotice()
{
    QSignalSpy newMail(m_world->plugin->helper, &VeskGuiPluginHelper::newMail);
    m_world->accounts().protocol().signalEmit(QStringLiteral("new_mail_sig"),
                                              {VeskArg(m_account), VeskArg(QStringLiteral("Ann")),
                                               VeskArg(QStringLiteral("Subject")), VeskArg(QStringLiteral("more")),
                                               VeskArg(QStringLiteral("http://mail/1"))});
    // The helper's newMail carries the link as its second argument.
    QCOMPARE(newMail.size(), 1);
    QCOMPARE(newMail.first().at(1).toString(), QStringLiteral("http://mail/1"));
    QList<VeskArg> post = lastPost();
    QCOMPARE(post.at(0).toString(), QStringLiteral("email_notify"));
    // The notice text is the subject and the further text joined by a newline.
    QCOMPARE(post.at(2).toString(), QStringLiteral("Subject\nmore"));
    // No bound arguments: the action takes none.
    QVERIFY(post.at(6).toArgList().isEmpty());

    VeskTestProtocol &protocol = m_world->accounts().protocol();
    VeskPluginAction action = post.at(5).toPluginAction();
    // Activating the notice asks the protocol to launch mail with the link.
    action();
    QCOMPARE(protocol.calls.filter(QStringLiteral("launchMail")), QStringList({"launchMail http://mail/1"}));
    QList<VeskArg> three {VeskArg(m_account), VeskArg(QStringLiteral("x")), VeskArg(QStringLiteral("y"))};
    // Called before the openMail spy exists, so this call's emissions are not counted below.
    m_world->plugin->openNewEmail(three);
    QSignalSpy openMail(m_world->plugin->helper, &VeskGuiPluginHelper::openMail);
    // The third argument carries a NUL byte; its length of 3 must survive to the helper's signal.
    QList<VeskArg> open {VeskArg(m_account), VeskArg(QStringLiteral("http://web")), VeskArg(QByteArray("c\0k", 3))};
    m_world->plugin->openEmail(QStringLiteral("Test"), open);
    QCOMPARE(openMail.size(), 1);
    QCOMPARE(openMail.first().at(2).toByteArray(), QByteArray("c\0k", 3));

    // The account goes before the notice is activated.
    m_world->accounts().disable(m_account);
    // Cleared because the account is gone; the pointer must not be used after disable.
    m_account = nullptr;
    // With its account disabled, the notice's action must not launch mail again, so the count
    // stays 1.
    action();
    QCOMPARE(protocol.calls.filter(QStringLiteral("launchMail")).size(), 1);
}

void TestGuiMessages::composeMailKeepsTheAddress()
{
    QSignalSpy compose(m_world->plugin->helper, &VeskGuiPluginHelper::composeMail);
    // The address carries text that would be a query in a URL, so the test can see whether it
    // stays part of the address.
    QList<VeskArg> args {VeskArg(QStringLiteral("ann@host?bcc=eve@host&body=x"))};
    m_world->plugin->composeMail(args);
    QCOMPARE(compose.size(), 1);
    const QUrl url = compose.first().at(0).toUrl();
    QCOMPARE(url.scheme(), QStringLiteral("mailto"));
    // The whole string stays in the path; nothing becomes a query that could add recipients or a
    // body.
    QVERIFY(!url.hasQuery());
    QCOMPARE(url.path(), QStringLiteral("ann@host?bcc=eve@host&body=x"));
}

void TestGuiMessages::sendThenTemporary()
{
    VeskRoster *roster = VeskRoster::getInstance();
    bool knownAtSend = true;
    // Checks, at the moment sendMessage runs, whether eve is already a contact.
    m_world->accounts().protocol().reaction = [&](const QString &call, VeskAccountConnection *) {
        if (call == QLatin1String("sendMessage"))
            knownAtSend = roster->getContactById(QStringLiteral("eve@host"), m_account).isValid();
    };
    QList<VeskArg> args {VeskArg(m_account), VeskArg(QStringLiteral("eve@host")), VeskArg(QStringLiteral("hi")),
                         VeskArg(QString())};
    // Sending as the core to an unknown id.
    m_world->plugin->messageAboutToSend(coreId, args);
    // Cleared before the captured locals go out of scope, since the reaction captures them by
    // reference.
    m_world->accounts().protocol().reaction = nullptr;
    QCOMPARE(m_world->accounts().protocol().calls.filter(QStringLiteral("sendMessage")).size(), 1);
    // eve was unknown while sending and became Temporary only afterwards.
    QVERIFY(!knownAtSend);
    QCOMPARE(roster->getContactById(QStringLiteral("eve@host"), m_account).getType(), VeskBuddy::Temporary);
}

void TestGuiMessages::sentToStrangerDoesNothing()
{
    QList<VeskArg> args {VeskArg(m_account), VeskArg(QStringLiteral("eve@host")), VeskArg(QStringLiteral("hi")),
                         VeskArg(QString())};
    // messageSent for an id with no contact must archive, post and open nothing.
    m_world->plugin->messageSent(QStringLiteral("Test"), args);
    QVERIFY(archivedChatLines().isEmpty());
    QVERIFY(m_listener->log->isEmpty());
    QVERIFY(VeskChatManager::getInstance()->getExistingChatWindows().isEmpty());
}

void TestGuiMessages::sentIsArchivedShownAndNotified()
{
    const VeskBuddy ann = addContact(QStringLiteral("ann@host"), QStringLiteral("Ann"));
    // A sent message to a roster contact, emitted as the protocol's own message_sent signal.
    m_world->accounts().protocol().signalEmit(
        QStringLiteral("message_sent"),
        {VeskArg(m_account), VeskArg(QStringLiteral("ann@host")), VeskArg(QStringLiteral("hi")), VeskArg(QString())});
    // The fourth field is 1 for a sent message.
    QCOMPARE(archivedChatLines(), QStringList({"ann@host|me@host|Test|1|hi"}));
    QVERIFY(VeskChatManager::getInstance()->getChatWindow(ann));
    QCOMPARE(m_listener->log->size(), 1);
    const QList<VeskArg> post = lastPost();
    QCOMPARE(post.at(0).toString(), QStringLiteral("message_sent"));
    QCOMPARE(post.at(1).toString(), QStringLiteral("Ann"));
    // No avatar of the account: the theme's.
    QVERIFY(post.at(3).toString().endsWith(QStringLiteral("icons/avatar.png")));
    // A sent-message notice carries no valid action.
    QVERIFY(!post.at(5).toPluginAction().isValid());
}

void TestGuiMessages::sentKeptBeforeShownWithOwnAvatar()
{
    const VeskBuddy ann = addContact(QStringLiteral("ann@host"), QStringLiteral("Ann"));
    VeskTestProtocol &protocol = m_world->accounts().protocol();
    // The account's own avatar is set before sending, so the post should carry it.
    protocol.accountAvatarReceived(m_account, QStringLiteral("/avatars/me.png"));
    // The window made to show the line finds the entry kept already.
    QStringList keptAtShow {QStringLiteral("no window made")};
    QObject context;
    // Reads the archive the moment the window for the sent line is made, to see whether the entry
    // was kept first.
    QObject::connect(VeskChatManagerPrivate::instance, &VeskChatManagerPrivate::chatWindowCreated, &context,
                     // Context is declared after the local.
                     [&](VeskChatWindow *) { keptAtShow = archivedChatLines(); });  // clazy:exclude=lambda-in-connect
    protocol.signalEmit(
        QStringLiteral("message_sent"),
        {VeskArg(m_account), VeskArg(QStringLiteral("ann@host")), VeskArg(QStringLiteral("hi")), VeskArg(QString())});
    QCOMPARE(keptAtShow, QStringList({"ann@host|me@host|Test|1|hi"}));
    QVERIFY(VeskChatManager::getInstance()->getChatWindow(ann));
    QCOMPARE(lastPost().at(0).toString(), QStringLiteral("message_sent"));
    // The account's avatar replaces the theme's default.
    QCOMPARE(lastPost().at(3).toString(), QStringLiteral("/avatars/me.png"));
}

void TestGuiMessages::multiMessageInTurns()
{
    VeskRoster *roster = VeskRoster::getInstance();
    const VeskBuddy ann = addContact(QStringLiteral("ann@host"), QStringLiteral("Ann"));
    const VeskBuddy bob = addContact(QStringLiteral("bob@host"), QStringLiteral("Bob"));
    const VeskBuddy cid = addContact(QStringLiteral("cid@host"), QStringLiteral("Cid"));
    // A meta contact in the selection must not become a recipient.
    const VeskBuddy family = roster->addMeta(QStringLiteral("Family"), QStringLiteral("G"));
    // Makes eve a Temporary contact so the selection can hold one.
    receive(QStringLiteral("eve@host"), QStringLiteral("hi"));
    const VeskBuddy eve = roster->getContactById(QStringLiteral("eve@host"), m_account);
    QCOMPARE(eve.getType(), VeskBuddy::Temporary);
    VeskTestProtocol &protocol = m_world->accounts().protocol();

    VeskScriptedModals modals;
    MultiMessageDialog seen;
    // The subject is typed although the default features hide its field.
    modals.enqueue(typeAndSend(&seen, QStringLiteral("hello all"), QStringLiteral("no subjects here")));
    // Only roster contacts are recipients, in the order of the selection.
    QList<VeskArg> selection {VeskArg(family), VeskArg(cid),
                              VeskArg(eve),    VeskArg(roster->addGroup(QStringLiteral("G"))),
                              VeskArg(ann),    VeskArg(QStringLiteral("bob@host")),
                              VeskArg(bob)};
    m_world->plugin->sendMultiMessageAction(selection);
    QCOMPARE(modals.seen.size(), 1);
    QCOMPARE(seen.names, QStringLiteral("Cid, Ann, Bob"));
    // With the protocol's default features, neither the subject field nor its label is shown.
    QVERIFY(!seen.subjectShown && !seen.subjectLabelShown);

    // Nothing leaves before the first interval is over.
    QVERIFY(protocol.sentMessages.isEmpty());
    // One timer sends all recipients in turn.
    const QList<QTimer *> timers = multiMessageTimers(m_world->plugin->helper);
    QCOMPARE(timers.size(), 1);
    QPointer<QTimer> timer = timers.first();
    // The interval goes through VeskTimeScale, so it shrinks with the factor set in init.
    QCOMPARE(timer->interval(), VeskTimeScale::interval(200));
    QVERIFY(timer->isActive());
    // The spy hears each tick after the helper has sent on it: one message per tick.
    QSignalSpy ticks(timer.data(), &QTimer::timeout);
    QList<int> ticksAtSend;
    // Records the tick count at each send; {0, 1, 2} shows one message per tick, the first on the
    // first tick.
    protocol.reaction = [&](const QString &call, VeskAccountConnection *) {
        if (call == QLatin1String("sendMessage"))
            ticksAtSend << ticks.size();
    };
    // The timer deletes itself once every recipient has been sent to.
    QTRY_VERIFY(timer.isNull());
    // Cleared before ticks and ticksAtSend go out of scope.
    protocol.reaction = nullptr;
    QCOMPARE(ticksAtSend, QList<int>({0, 1, 2}));
    // The hidden subject is not sent: every line ends with an empty resource and extra.
    QCOMPARE(sentLines(protocol),
             QStringList({"cid@host|hello all||", "ann@host|hello all||", "bob@host|hello all||"}));
    for (const VeskTestProtocol::SentMessage &sent : qAsConst(protocol.sentMessages))
        QCOMPARE(sent.connection, m_account);
    // No temporary contact is made for the recipients, who are all in the roster anyway.
    QCOMPARE(roster->getBuddiesForAccount(m_account).size(), 4);
}

void TestGuiMessages::multiMessageSubject_data()
{
    QTest::addColumn<int>("features");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("subject");
    // The second row adds a feature bit to the first and expects the subject shown, and sent as
    // typed.
    QTest::newRow("no subjects") << 0x08 << false << "";
    QTest::newRow("subjects") << (0x20 | 0x08) << true << "Party";
}

void TestGuiMessages::multiMessageSubject()
{
    QFETCH(int, features);
    QFETCH(bool, shown);
    QFETCH(QString, subject);
    VeskTestProtocol &protocol = m_world->accounts().protocol();
    protocol.features = features;
    const VeskBuddy ann = addContact(QStringLiteral("ann@host"), QStringLiteral("Ann"));
    const VeskBuddy bob = addContact(QStringLiteral("bob@host"), QStringLiteral("Bob"));
    VeskScriptedModals modals;
    MultiMessageDialog seen;
    modals.enqueue(typeAndSend(&seen, QStringLiteral("come"), QStringLiteral("Party")));
    QList<VeskArg> selection {VeskArg(ann), VeskArg(bob)};
    m_world->plugin->sendMultiMessageAction(selection);
    // Field and label are shown or hidden together.
    QCOMPARE(seen.subjectShown, shown);
    QCOMPARE(seen.subjectLabelShown, shown);
    // QTRY waits for the timed sends to finish.
    QTRY_COMPARE(protocol.sentMessages.size(), 2);
    // The subject travels as typed, and no resource is added to the recipient.
    QCOMPARE(sentLines(protocol), QStringList({"ann@host|come||" + subject, "bob@host|come||" + subject}));
}

void TestGuiMessages::multiMessageNotSent()
{
    VeskRoster *roster = VeskRoster::getInstance();
    const VeskBuddy ann = addContact(QStringLiteral("ann@host"), QStringLiteral("Ann"));
    const VeskBuddy bob = addContact(QStringLiteral("bob@host"), QStringLiteral("Bob"));
    const VeskBuddy family = roster->addMeta(QStringLiteral("Family"), QStringLiteral("G"));
    VeskScriptedModals modals;
    MultiMessageDialog seen;
    // Three answers for three dialogs: cancel, OK with no text, and OK for a selection with no
    // recipients.
    modals.enqueue(VeskScriptedModals::cancel());
    modals.enqueue(typeAndSend(&seen, QString()));
    modals.enqueue(typeAndSend(&seen, QStringLiteral("to nobody")));
    QList<VeskArg> contacts {VeskArg(ann), VeskArg(bob)};
    // Each call opens one dialog, which takes the next queued answer.
    m_world->plugin->sendMultiMessageAction(contacts); // cancelled
    m_world->plugin->sendMultiMessageAction(contacts); // accepted with no text
    // Two metas give no roster contact, so the dialog is shown with no names.
    QList<VeskArg> metas {VeskArg(family), VeskArg(family)};
    m_world->plugin->sendMultiMessageAction(metas); // accepted with no recipient
    QCOMPARE(modals.seen.size(), 3);
    QCOMPARE(modals.unexpected, 0);
    // seen holds the last answer's view, that of the metas-only dialog, whose label is empty.
    QCOMPARE(seen.names, QString());
    // None of the three answers leaves a sending timer.
    QVERIFY(multiMessageTimers(m_world->plugin->helper).isEmpty());
    // The dialogs are gone with their answers.
    for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets()))
        QVERIFY(widget->objectName() != QLatin1String("MultiMessage"));
    // Nothing was sent by any of the three.
    QVERIFY(m_world->accounts().protocol().sentMessages.isEmpty());
}

void TestGuiMessages::multiMessageSkipsGoneAccount()
{
    VeskAccountConnection *other = m_world->accounts().add(QStringLiteral("other@host"));
    const VeskBuddy ann = addContact(QStringLiteral("ann@host"), QStringLiteral("Ann"));
    // Zed is on the second account; the selection mixes the two accounts.
    const VeskBuddy zed = VeskRoster::getInstance()->addContact(
        other, QStringLiteral("zed@host"), QStringLiteral("Zed"),
        m_world->accounts().protocol().createPresenceWithFlag(VeskPresence::Unavailable, QString()),
        QStringLiteral("G"), QString(), VeskSubscriptionType());
    const VeskBuddy bob = addContact(QStringLiteral("bob@host"), QStringLiteral("Bob"));
    VeskScriptedModals modals;
    MultiMessageDialog seen;
    modals.enqueue(typeAndSend(&seen, QStringLiteral("hi")));
    QList<VeskArg> selection {VeskArg(ann), VeskArg(zed), VeskArg(bob)};
    m_world->plugin->sendMultiMessageAction(selection);
    QCOMPARE(seen.names, QStringLiteral("Ann, Zed, Bob"));
    // Zed's account goes before Zed's turn.
    m_world->accounts().disable(other);
    const QList<QTimer *> timers = multiMessageTimers(m_world->plugin->helper);
    QCOMPARE(timers.size(), 1);
    QPointer<QTimer> timer = timers.first();
    // The timer still finishes with the remaining recipients.
    QTRY_VERIFY(timer.isNull());
    VeskTestProtocol &protocol = m_world->accounts().protocol();
    // Zed is skipped; Ann and Bob are sent in their order.
    QCOMPARE(sentLines(protocol), QStringList({"ann@host|hi||", "bob@host|hi||"}));
    // Bob's message still goes through the first account.
    QCOMPARE(protocol.sentMessages.at(1).connection, m_account);
}

void TestGuiMessages::multiMessageIncompleteThemeForm()
{
    QTemporaryDir theme;
    QVERIFY(QDir(theme.path()).mkpath(QStringLiteral("ui")));
    // A theme form that holds only the text edit: no subject, label or button box.
    QFile form(theme.path() + QStringLiteral("/ui/MultiMessage.ui"));
    QVERIFY(form.open(QIODevice::WriteOnly));
    form.write("<ui version=\"4.0\"><class>MultiMessage</class><widget class=\"QDialog\" name=\"MultiMessage\">"
               "<widget class=\"QTextEdit\" name=\"MultiMessage_Text\"/></widget></ui>");
    form.close();
    // Points the "main" theme at the temporary directory; the trailing slash is added because the
    // form's path is built onto it.
    VeskSettingsManagerPrivate::settingsMgrPrivInstance->themeDirs.insert(QStringLiteral("main"),
                                                                          theme.path() + QLatin1Char('/'));
    const VeskBuddy ann = addContact(QStringLiteral("ann@host"), QStringLiteral("Ann"));
    VeskScriptedModals modals;
    MultiMessageDialog seen;
    modals.enqueue(typeAndSend(&seen, QStringLiteral("hi")));
    // The plugin is expected to warn that the form lacks MultiMessage_Subject.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("MultiMessage.*lacks.*MultiMessage_Subject")));
    QList<VeskArg> selection {VeskArg(ann)};
    m_world->plugin->sendMultiMessageAction(selection);
    // The dialog was still answered by the queued answer, with no unexpected modal.
    QCOMPARE(modals.unexpected, 0);
    QCOMPARE(seen.names, QStringLiteral("Ann"));
    // The message is sent to Ann alone, with no subject or resource.
    QTRY_COMPARE(sentLines(m_world->accounts().protocol()), QStringList({"ann@host|hi||"}));
}

// Creates the application the GUI widgets and the web view need, then runs every slot above.
QTEST_MAIN(TestGuiMessages)
#include "tst_guimessages.moc"
