#include "vesktest.h"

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
#include "veskfield.h"
#include "veskguifixture.h"
#include "veskguiplugin.h"
#include "veskroster.h"
#include "vesksettingsmanager.h"
#include "veskstubmainwindow.h"
#include "vesktabchatwindowprivate.h"
#include "vesktestaccounts.h"
#include "vesktestprotocol.h"
#include "vesktimescale.h"

#include <QDialog>
#include <QMessageBox>

#include <memory>

namespace {

const QString coreId = QStringLiteral("__VeskPluginCore");
using Conversation = VeskArchiveBackendConversation;

void writeCheck(const QString &key, bool on)
{
    VeskSettingsManager::getInstance()->writeGlobalSetting(VeskField::checkBox(QString(), key, on));
}

void writeRadio(const QString &key, bool on)
{
    VeskSettingsManager::getInstance()->writeGlobalSetting(VeskField::radioButton(QString(), key, on));
}

void settle()
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

// Every archived chat line as "recipient|owner|protocol|type|text", oldest first.
QStringList archived()
{
    VeskArchiveBackendSearchCriteria criteria;
    criteria.types = {Conversation::Chat};
    QList<Conversation> stored = VeskArchiveManager::getInstance()->searchForConversations(criteria, true);
    std::sort(stored.begin(), stored.end(),
              [](const Conversation &a, const Conversation &b) { return a.getId() < b.getId(); });
    QStringList lines;
    for (const Conversation &conversation : stored) {
        for (const VeskArchiveBackendConversationEntry *entry : conversation.getEntries())
            lines << QStringLiteral("%1|%2|%3|%4|%5")
                         .arg(conversation.getRecipientId(), conversation.getOwnerId(), conversation.getProtocolId())
                         .arg(int(entry->getType()))
                         .arg(entry->getMessage());
    }
    return lines;
}

} // namespace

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
    void minimisedOnlyWhenHidden();
    void blankedOnTheWay();
    void readCountsThroughTheMainWindow();
    void openChatShapes();
    void systemMessageLater();

private:
    void receive(const QString &sender, const QString &text, const QString &stamp = QString());
    QList<VeskArg> lastPost() const { return m_listener->log->last().args; }

    std::unique_ptr<VeskGuiFixture> m_world;
    std::unique_ptr<VeskBusRecorder> m_listener;
    VeskAccountConnection *m_account = nullptr;
};

void TestGuiMessages::init()
{
    VeskTimeScale::setFactor(0.01);
    m_world = std::make_unique<VeskGuiFixture>();
    m_account = m_world->accounts().add(QStringLiteral("me@host"));
    m_listener = std::make_unique<VeskBusRecorder>(QStringLiteral("Listener"));
    m_listener->enterTable();
    m_listener->connectTo(coreId, QStringLiteral("post_notification"));
}

void TestGuiMessages::cleanup()
{
    m_listener->leaveTable();
    m_listener.reset();
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        // Hints close themselves only on a timer; they go on close.
        if (widget->isVisible() && (qobject_cast<QDialog *>(widget) || widget->inherits("VeskNotifyWidget")))
            widget->close();
    }
    settle();
    m_world.reset();
    settle();
    VeskTimeScale::setFactor(1);
}

void TestGuiMessages::receive(const QString &sender, const QString &text, const QString &stamp)
{
    m_world->accounts().protocol().signalEmit(QStringLiteral("message_received"),
                                              {VeskArg(m_account), VeskArg(sender), VeskArg(text), VeskArg(stamp),
                                               VeskArg(QStringLiteral("res")), VeskArg(QString())});
}

void TestGuiMessages::droppedBeforeAnything_data()
{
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
    QVERIFY(VeskRoster::getInstance()->getBuddiesForAccount(m_account).isEmpty());
    QVERIFY(VeskChatManager::getInstance()->getExistingChatWindows().isEmpty());
    QVERIFY(m_listener->log->isEmpty());
    QVERIFY(archived().isEmpty());
    QCOMPARE(m_world->mainWindow->count(QStringLiteral("unreadMessage")), 0);
}

void TestGuiMessages::strangerBecomesTemporary()
{
    // A shown window reads the message at once; hidden, the count stays.
    writeCheck(QStringLiteral("chat_show"), false);
    receive(QStringLiteral("ann@host"), QStringLiteral("hello"), QStringLiteral("01022026101112"));
    const VeskBuddy buddy = VeskRoster::getInstance()->getContactById(QStringLiteral("ann@host"), m_account);
    QCOMPARE(buddy.getType(), VeskBuddy::Temporary);
    const VeskPresence presence = VeskBuddyTemporary(buddy).getPresence();
    QVERIFY(presence.getFlag() == VeskPresence::Unavailable);
    QVERIFY(presence.getDescription().isEmpty());
    QCOMPARE(buddy.unreadMessages(), 1);
    QCOMPARE(m_world->mainWindow->count(QStringLiteral("unreadMessage")), 1);
    QVERIFY(VeskChatManager::getInstance()->getChatWindow(buddy));
    QCOMPARE(archived(), QStringList({"ann@host|me@host|Test|0|hello"}));
    QCOMPARE(m_listener->log->size(), 1);
    const QList<VeskArg> post = lastPost();
    QCOMPARE(post.at(0).toString(), QStringLiteral("message_received_initial"));
    QCOMPARE(post.at(1).toString(), buddy.getDisplay());
    QCOMPARE(post.at(2).toString(), QStringLiteral("hello"));
    QCOMPARE(post.at(5).toPluginAction().getReceiver(), static_cast<VeskPlugin *>(m_world->plugin));
    QVERIFY(post.at(6).toArgList().at(0).toBuddy() == buddy);
}

void TestGuiMessages::kindFollowsTheWindow()
{
    writeCheck(QStringLiteral("chat_show"), false);
    receive(QStringLiteral("ann@host"), QStringLiteral("one"));
    receive(QStringLiteral("ann@host"), QStringLiteral("two"));
    const VeskBuddy buddy = VeskRoster::getInstance()->getContactById(QStringLiteral("ann@host"), m_account);
    VeskChatWindow *window = VeskChatManager::getInstance()->getChatWindow(buddy);
    QVERIFY(window);
    QCOMPARE(lastPost().at(0).toString(),
             window->hasFocus() ? QStringLiteral("message_received") : QStringLiteral("message_received_background"));
    QCOMPARE(VeskChatManager::getInstance()->getExistingChatWindows().size(), 1);
    QCOMPARE(buddy.unreadMessages(), 2);
}

void TestGuiMessages::deniedAfterTheContactExists()
{
    writeCheck(QStringLiteral("chats_deny"), true);
    receive(QStringLiteral("ann@host"), QStringLiteral("hello"));
    const VeskBuddy buddy = VeskRoster::getInstance()->getContactById(QStringLiteral("ann@host"), m_account);
    QCOMPARE(buddy.getType(), VeskBuddy::Temporary);
    QCOMPARE(buddy.unreadMessages(), 0);
    QVERIFY(m_listener->log->isEmpty());
    QVERIFY(archived().isEmpty());

    // A roster contact is not denied.
    VeskRoster::getInstance()->addContact(
        m_account, QStringLiteral("bob@host"), QStringLiteral("Bob"),
        m_world->accounts().protocol().createPresenceWithFlag(VeskPresence::Unavailable, QString()),
        QStringLiteral("G"), QString(), VeskSubscriptionType());
    receive(QStringLiteral("bob@host"), QStringLiteral("hi"));
    QCOMPARE(m_listener->log->size(), 1);
    QCOMPARE(lastPost().at(1).toString(), QStringLiteral("Bob"));
}

void TestGuiMessages::privateChatIds_data()
{
    QTest::addColumn<QString>("sender");
    QTest::newRow("room/nick") << "room@conf/nick";
    QTest::newRow("three parts") << "room@conf/nick/extra";
}

void TestGuiMessages::privateChatIds()
{
    QFETCH(QString, sender);
    receive(sender, QStringLiteral("psst"));
    const VeskBuddy buddy = VeskRoster::getInstance()->getContactById(QStringLiteral("nick"), m_account);
    QCOMPARE(buddy.getType(), VeskBuddy::Temporary);
    QVERIFY(VeskChatManager::getInstance()->getChatWindow(buddy));
    QCOMPARE(archived(), QStringList({"nick|me@host|Test|0|psst"}));
}

void TestGuiMessages::archiveSwitches()
{
    VeskRoster *roster = VeskRoster::getInstance();
    const VeskPresence offline =
        m_world->accounts().protocol().createPresenceWithFlag(VeskPresence::Unavailable, QString());
    VeskBuddyContact quiet = roster->addContact(m_account, QStringLiteral("quiet@host"), QStringLiteral("Quiet"),
                                                offline, QStringLiteral("G"), QString(), VeskSubscriptionType());
    quiet.setAttrib(QStringLiteral("archive_blocked"), VeskArg(true));
    quiet.setAttrib(QStringLiteral("disable_notifications"), VeskArg(true));
    roster->addContact(m_account, QStringLiteral("loud@host"), QStringLiteral("Loud"), offline, QStringLiteral("G"),
                       QString(), VeskSubscriptionType());

    // A blocked contact still gets its window, only no entry and (here) no notification.
    receive(QStringLiteral("quiet@host"), QStringLiteral("a"));
    receive(QStringLiteral("loud@host"), QStringLiteral("b"));
    QVERIFY(VeskChatManager::getInstance()->getChatWindow(quiet));
    QCOMPARE(archived(), QStringList({"loud@host|me@host|Test|0|b"}));
    QCOMPARE(m_listener->log->size(), 1);
    QCOMPARE(lastPost().at(1).toString(), QStringLiteral("Loud"));

    writeCheck(QStringLiteral("add_to_archive_chats"), false);
    receive(QStringLiteral("loud@host"), QStringLiteral("c"));
    QCOMPARE(archived().size(), 1);
    QCOMPARE(m_listener->log->size(), 2);
}

void TestGuiMessages::noticeTexts_data()
{
    QTest::addColumn<bool>("showText");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("notice");
    QTest::newRow("text") << true << "hello"
                          << "hello";
    QTest::newRow("picture") << true << "see image>/tmp/p.png<image"
                             << "New image";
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
    QCOMPARE(lastPost().at(2).toString(), notice);
    // The archive keeps the text itself.
    QCOMPARE(archived().last().section(QLatin1Char('|'), 4), text);
}

void TestGuiMessages::badStampGivesNow()
{
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    receive(QStringLiteral("ann@host"), QStringLiteral("x"), QStringLiteral("99999999999999"));
    VeskArchiveBackendSearchCriteria criteria;
    const QList<Conversation> stored = VeskArchiveManager::getInstance()->searchForConversations(criteria, true);
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().getEntries().size(), 1);
    const QDateTime time = stored.first().getEntries().first()->getTimestamp();
    QVERIFY2(time >= before && time <= QDateTime::currentDateTimeUtc().addSecs(1), qPrintable(time.toString()));
}

void TestGuiMessages::minimisedOnlyWhenHidden()
{
    QWidget *container = VeskChatManagerPrivate::instance->tabContainer();
    writeCheck(QStringLiteral("chat_show"), false);
    receive(QStringLiteral("ann@host"), QStringLiteral("one"));
    QVERIFY(!container->isVisible());

    writeCheck(QStringLiteral("chat_show"), true);
    writeRadio(QStringLiteral("show_minimalized_chat_window"), true);
    receive(QStringLiteral("ann@host"), QStringLiteral("two"));
    QVERIFY(container->isVisible());
    QVERIFY(container->windowState() & Qt::WindowMinimized);
}

void TestGuiMessages::blankedOnTheWay()
{
    VeskBusRecorder blanker(QStringLiteral("Blanker"));
    blanker.enterTable();
    auto leave = qScopeGuard([&] { blanker.leaveTable(); });
    QVERIFY(blanker.connectTo(QStringLiteral("Test"), QStringLiteral("message_received")));
    blanker.reaction = [](VeskBusRecorder *, const QString &, QList<VeskArg> &args) { args[1] = VeskArg(QString()); };
    receive(QStringLiteral("ann@host"), QStringLiteral("hello"));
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
    m_world->plugin->messageRead(coreId, args);
    QCOMPARE(m_world->mainWindow->count(QStringLiteral("readMessage")), 1);
    writeCheck(QStringLiteral("notify_about_new_messages_in_tray"), false);
    m_world->plugin->messageRead(coreId, args);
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
    const QList<QList<VeskArg>> refused = {
        {},
        {VeskArg(ann), VeskArg(3)},
        {VeskArg(ann), VeskArg(QStringLiteral("a")), VeskArg(QStringLiteral("b"))},
        {VeskArg(QStringLiteral("ann@host"))},
        {VeskArg(VeskBuddy())},
    };
    for (QList<VeskArg> args : refused) {
        m_world->plugin->openChatWindowAction(args);
        QVERIFY(chats->getExistingChatWindows().isEmpty());
    }
    QList<VeskArg> alert {VeskArg(ann), VeskArg(QStringLiteral("ping"))};
    m_world->plugin->openChatWindowAction(alert);
    QVERIFY(chats->getChatWindow(ann));
    QList<VeskArg> single {VeskArg(ann)};
    m_world->plugin->openChatWindowAction(single);
    QCOMPARE(chats->getExistingChatWindows().size(), 1);
}

void TestGuiMessages::systemMessageLater()
{
    QList<VeskArg> args {VeskArg(m_account), VeskArg(QStringLiteral("<b>down</b>"))};
    m_world->plugin->systemMessageReceived(QStringLiteral("VeskNet"), args);
    const auto findBox = []() -> QMessageBox * {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QLatin1String("VeskSystemMessage") && widget->isVisible())
                return qobject_cast<QMessageBox *>(widget);
        }
        return nullptr;
    };
    // Shown only once the dispatch is over.
    QVERIFY(!findBox());
    QMessageBox *box = nullptr;
    QTRY_VERIFY((box = findBox()));
    QCOMPARE(box->text(), QStringLiteral("<b>down</b>"));
    QCOMPARE(box->textFormat(), Qt::PlainText);
    QPointer<QMessageBox> guard(box);
    box->close();
    QTRY_VERIFY(guard.isNull());
}

QTEST_MAIN(TestGuiMessages)
#include "tst_guimessages.moc"
