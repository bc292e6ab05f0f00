/*
 * Tests that chat messages, presence changes and conference messages sent to the archive manager
 * singleton become stored conversations, and read them back by searching with the type alone. Each
 * test starts from an empty database file in one temporary directory: init loads it and cleanup
 * deletes the manager. The helpers build times at a fixed UTC instant plus seconds and list a
 * conversation's message texts in entry order. The whole run uses a local time zone nine hours off
 * UTC and restores the caller's zone at the end.
 */
#include "vesktest.h"

#include "archivemanageraccess.h"
#include "recordingbackend.h"
#include "veskarchiveconversation.h"
#include "veskconstrange.h"
#include "veskpluginmanager.h"

#include <ctime>

using Access = ArchiveManagerAccess;
using Conversation = VeskArchiveBackendConversation;
using Entry = VeskArchiveBackendConversationEntry;
using Criteria = VeskArchiveBackendSearchCriteria;

namespace {
// Owner id and protocol passed by most calls, so that conversations differ only by peer.
const QString me = QStringLiteral("me");
const QString xmpp = QStringLiteral("xmpp");

// The base is 10:00 UTC plus the offset: at(-600) is ten minutes before at(0), and at(5 * 3600) is
// five hours after it.
QDateTime at(qint64 seconds)
{
    return QDateTime(QDate(2012, 5, 1), QTime(10, 0), Qt::UTC).addSecs(seconds);
}

QStringList messages(const Conversation &conversation)
{
    QStringList texts;
    for (const Entry *entry : vesk_constRange(conversation.getEntries()))
        texts.append(entry->getMessage());
    return texts;
}
} // namespace

// How messages, presence descriptions and conference messages become archived
// conversations, read back through the storage module.
class TestArchiveRecording : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void conversationGap_data();
    void conversationGap();
    void earlierMessageContinuesTheConversation();
    void keysIgnoreCaseAndSentMessagesNameTheCorrespondent();
    void keysKeepTheirPartsApart();
    void nullTimeIsNowInUtc();
    void presenceLog();
    void presenceAfterRemovingThePresenceLog();
    void conferences();
    void archivingAfterRemoveAll();
    void moduleInstalledDuringAChat();

private:
    // Valid only between init and cleanup, since cleanup deletes the instance that init's load set
    // up.
    VeskArchiveManager *manager() const { return VeskArchiveManager::getInstance(); }
    // Fills in owner "me", protocol "xmpp" and empty properties; the type defaults to Received.
    void message(const QString &recipient, qint64 seconds, const QString &text, Entry::Type type = Entry::Received);
    // Every stored conversation of the type, oldest first, with entries.
    QList<Conversation> stored(Conversation::Type type = Conversation::Chat) const;

    // Lives for the whole run; each test reuses the same file path inside it.
    QTemporaryDir m_dir;
    // Kept null when TZ was unset, so cleanupTestCase can tell "unset" apart from "set to empty".
    QByteArray m_timeZone;
};

void TestArchiveRecording::initTestCase()
{
    // Local time nine hours off UTC, so that a time kept in local time shows.
    m_timeZone = qgetenv("TZ");
    qputenv("TZ", "JST-9");
    // The C library reads TZ only when tzset runs, so without this call the new zone would not
    // take effect.
    tzset();
    // The instance obtained here lasts for the whole run and is deleted in cleanupTestCase.
    VeskPluginManager::getInstance();
}

void TestArchiveRecording::init()
{
    const QString path = m_dir.filePath(QStringLiteral("archive.db"));
    // Drops the previous test's database so that earlier conversations and ids cannot leak into
    // this test.
    QFile::remove(path);
    // The conversationGap rows treat this number as minutes: a gap of 30 lets messages 1800000 ms
    // apart share one conversation.
    VeskArchiveManager::load(path, 30);
}

void TestArchiveRecording::cleanup()
{
    // Deleting the manager also finishes the conversations it holds open, as
    // moduleInstalledDuringAChat checks through the backend log.
    delete VeskArchiveManager::getInstance();
}

void TestArchiveRecording::cleanupTestCase()
{
    delete VeskPluginManager::instance;
    // A null array means TZ was absent when the run began.
    if (m_timeZone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", m_timeZone);
    tzset();
}

void TestArchiveRecording::message(const QString &recipient, qint64 seconds, const QString &text, Entry::Type type)
{
    manager()->addMessage(recipient, me, xmpp, text, type, at(seconds), QString());
}

QList<Conversation> TestArchiveRecording::stored(Conversation::Type type) const
{
    Criteria criteria;
    criteria.types = {type};
    // Sorted by id here, so that no test depends on the order in which the search returns its
    // results.
    QList<Conversation> conversations = manager()->searchForConversations(criteria, true);
    std::sort(conversations.begin(), conversations.end(),
              [](const Conversation &a, const Conversation &b) { return a.getId() < b.getId(); });
    return conversations;
}

void TestArchiveRecording::conversationGap_data()
{
    QTest::addColumn<int>("gap");
    QTest::addColumn<qint64>("msecsApart");
    QTest::addColumn<QList<QStringList>>("conversations");

    const QStringList one = {QStringLiteral("first"), QStringLiteral("second")};
    const QList<QStringList> two = {{QStringLiteral("first")}, {QStringLiteral("second")}};
    // Timing is measured in whole seconds: 1800999 ms counts as 1800 s, which is not over the
    // 30-minute gap, while 1801000 ms is. With gap 5 the limit is 300 s, so 301000 ms splits the
    // messages.
    QTest::newRow("exactly the gap") << 30 << qint64(1800000) << QList<QStringList> {one};
    QTest::newRow("a second more") << 30 << qint64(1801000) << two;
    QTest::newRow("whole seconds count") << 30 << qint64(1800999) << QList<QStringList> {one};
    QTest::newRow("gap 0, same second") << 0 << qint64(0) << QList<QStringList> {one};
    QTest::newRow("gap 0, a second later") << 0 << qint64(1000) << two;
    QTest::newRow("gap 5") << 5 << qint64(301000) << two;
}

void TestArchiveRecording::conversationGap()
{
    QFETCH(int, gap);
    QFETCH(qint64, msecsApart);
    QFETCH(QList<QStringList>, conversations);

    // The gap set later replaces the one given to load.
    manager()->setConversationGap(gap);
    // addMessage is called directly because the message helper only takes whole seconds, and these
    // rows need milliseconds.
    manager()->addMessage(QStringLiteral("bob"), me, xmpp, QStringLiteral("first"), Entry::Received, at(0), QString());
    manager()->addMessage(QStringLiteral("bob"), me, xmpp, QStringLiteral("second"), Entry::Received,
                          at(0).addMSecs(msecsApart), QString());

    QList<QStringList> found;
    // Each conversation gives one list of texts, so a split shows up as two inner lists.
    for (const Conversation &conversation : vesk_constRange(stored()))
        found.append(messages(conversation));
    QCOMPARE(found, conversations);
}

void TestArchiveRecording::earlierMessageContinuesTheConversation()
{
    message(QStringLiteral("bob"), 0, QStringLiteral("a"));
    // Dated before the last one: it continues and becomes the measure for the next.
    message(QStringLiteral("bob"), -600, QStringLiteral("b"));
    // Measured from "b" at -600, "c" at 1500 is 2100 s (35 min) later and starts a new
    // conversation. Measured from "a" it would be 25 min and stay in the first one.
    message(QStringLiteral("bob"), 1500, QStringLiteral("c"));
    const QList<Conversation> conversations = stored();
    QCOMPARE(conversations.size(), 2);
    QCOMPARE(messages(conversations.at(0)), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    QCOMPARE(messages(conversations.at(1)), QStringList {QStringLiteral("c")});
}

void TestArchiveRecording::keysIgnoreCaseAndSentMessagesNameTheCorrespondent()
{
    manager()->addMessage(QStringLiteral("bob"), me, xmpp, QStringLiteral("hello"), Entry::Received, at(0), QString());
    // "ME" and "XMPP" in other case still match the first conversation. The stored sender of a
    // sent entry is the peer "bob", not the owner.
    manager()->addMessage(QStringLiteral("bob"), QStringLiteral("ME"), QStringLiteral("XMPP"),
                          QStringLiteral("hi there"), Entry::Sent, at(60), QStringLiteral("x"));
    // The same time but another peer, so it must land in a conversation of its own.
    message(QStringLiteral("carol"), 60, QStringLiteral("other"));

    const QList<Conversation> conversations = stored();
    QCOMPARE(conversations.size(), 2);
    const QList<Entry *> entries = conversations.first().getEntries();
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.at(1)->getSender(), QStringLiteral("bob"));
    QCOMPARE(entries.at(1)->getType(), Entry::Sent);
    QCOMPARE(entries.at(1)->getProperties(), QStringLiteral("x"));
    QCOMPARE(entries.at(1)->getTimestamp(), at(60));
    QCOMPARE(messages(conversations.at(1)), QStringList {QStringLiteral("other")});
}

void TestArchiveRecording::keysKeepTheirPartsApart()
{
    // Peer and own id run together alike: "71" + "2345" and "7" + "12345".
    manager()->addMessage(QStringLiteral("71"), QStringLiteral("2345"), xmpp, QStringLiteral("to 71"), Entry::Received,
                          at(0), QString());
    // Run together, both pairs read "712345", so two conversations show the peer and owner ids are
    // kept as separate parts of the key.
    manager()->addMessage(QStringLiteral("7"), QStringLiteral("12345"), xmpp, QStringLiteral("to 7"), Entry::Received,
                          at(10), QString());
    const QList<Conversation> conversations = stored();
    QCOMPARE(conversations.size(), 2);
    QCOMPARE(conversations.at(0).getOwnerId(), QStringLiteral("2345"));
    QCOMPARE(messages(conversations.at(0)), QStringList {QStringLiteral("to 71")});
    QCOMPARE(conversations.at(1).getOwnerId(), QStringLiteral("12345"));
    QCOMPARE(messages(conversations.at(1)), QStringList {QStringLiteral("to 7")});
}

void TestArchiveRecording::nullTimeIsNowInUtc()
{
    // A one-second margin on each side lets the stored time fall anywhere in the window around the
    // calls.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    manager()->addMessage(QStringLiteral("bob"), me, xmpp, QStringLiteral("now"), Entry::Sent, QDateTime(), QString());
    manager()->addPresenceChange(QStringLiteral("bob"), me, xmpp, QStringLiteral("away"), QDateTime(), QString());
    manager()->conferenceAddMessage(QStringLiteral("room"), me, xmpp, QStringLiteral("alice"), QStringLiteral("hello"),
                                    Entry::Received, QDateTime(), QString());
    const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(1);

    for (Conversation::Type type : {Conversation::Chat, Conversation::PresenceLog, Conversation::Conference}) {
        const QList<Conversation> conversations = stored(type);
        QCOMPARE(conversations.size(), 1);
        QCOMPARE(conversations.first().getEntries().size(), 1);
        const QDateTime time = conversations.first().getEntries().first()->getTimestamp();
        // A time stored as local time would sit nine hours off UTC under JST-9 and fall outside
        // the window.
        QVERIFY2(time >= before && time <= after, qPrintable(time.toString(Qt::ISODate)));
    }
}

void TestArchiveRecording::presenceLog()
{
    manager()->addPresenceChange(QStringLiteral("bob"), me, xmpp, QStringLiteral("away"), at(0), QString());
    // Hours later, and with a chat in between: still the one log.
    message(QStringLiteral("bob"), 60, QStringLiteral("hi"));
    // Five hours later and written "Bob", yet it joins the same presence log: the gap does not
    // apply, and the peer matches regardless of case.
    manager()->addPresenceChange(QStringLiteral("Bob"), me, xmpp, QStringLiteral("back"), at(5 * 3600), QString());

    const Conversation log =
        manager()->getLastConversationForBuddy(QStringLiteral("bob"), me, xmpp, Conversation::PresenceLog);
    QCOMPARE(messages(log), QStringList({QStringLiteral("away"), QStringLiteral("back")}));
    QCOMPARE(log.getEntries().at(1)->getType(), Entry::PresenceChange);
    QCOMPARE(stored(Conversation::PresenceLog).size(), 1);
    // The chat message in between made its own chat conversation and did not join the presence
    // log.
    QCOMPARE(stored(Conversation::Chat).size(), 1);
}

void TestArchiveRecording::presenceAfterRemovingThePresenceLog()
{
    manager()->addPresenceChange(QStringLiteral("bob"), me, xmpp, QStringLiteral("away"), at(0), QString());
    const Conversation log =
        manager()->getLastConversationForBuddy(QStringLiteral("bob"), me, xmpp, Conversation::PresenceLog);
    QCOMPARE(messages(log), QStringList {QStringLiteral("away")});

    manager()->removeConversation(log);
    QVERIFY(stored(Conversation::PresenceLog).isEmpty());
    // With the log removed, the next presence change opens a new log instead of adding to the
    // removed one.
    manager()->addPresenceChange(QStringLiteral("bob"), me, xmpp, QStringLiteral("busy"), at(60), QString());
    const Conversation next =
        manager()->getLastConversationForBuddy(QStringLiteral("bob"), me, xmpp, Conversation::PresenceLog);
    QCOMPARE(messages(next), QStringList {QStringLiteral("busy")});
}

void TestArchiveRecording::conferences()
{
    const QString room = QStringLiteral("room@conference");
    manager()->conferenceAddMessage(room, me, xmpp, QStringLiteral("alice"), QStringLiteral("hello"), Entry::Received,
                                    at(0), QStringLiteral("p"));
    manager()->conferenceAddReceipent(room, me, xmpp, QStringLiteral("Dave"));
    // No gap for conferences; later properties stay with their entries.
    manager()->conferenceAddMessage(room, me, xmpp, QString(), QStringLiteral("topic"), Entry::Notice, at(5 * 3600),
                                    QStringLiteral("q"));
    // Finishing a room that was never opened leaves this room's open log alone.
    manager()->conferenceFinish(QStringLiteral("nowhere"), me, xmpp);
    // A room name in other case continues the same conference log, five hours on.
    manager()->conferenceAddMessage(QStringLiteral("ROOM@conference"), me, xmpp, QStringLiteral("me"),
                                    QStringLiteral("bye"), Entry::Sent, at(5 * 3600 + 60), QString());

    QList<Conversation> conversations = stored(Conversation::Conference);
    QCOMPARE(conversations.size(), 1);
    const Conversation &first = conversations.first();
    QCOMPARE(first.getRecipientId(), room);
    // The conversation takes its properties from its first message, "p"; the "q" of a later
    // message stays on that entry.
    QCOMPARE(first.getProperties(), QStringLiteral("p"));
    QCOMPARE(first.getTimestamp(), at(0));
    QCOMPARE(messages(first), QStringList({QStringLiteral("hello"), QStringLiteral("topic"), QStringLiteral("bye")}));
    QCOMPARE(first.getEntries().at(0)->getSender(), QStringLiteral("alice"));
    QCOMPARE(first.getEntries().at(1)->getProperties(), QStringLiteral("q"));
    QCOMPARE(first.getEntries().at(1)->getType(), Entry::Notice);
    // The participant named to conferenceAddReceipent was not recorded.
    QVERIFY(!first.getRecipients().contains(QStringLiteral("Dave")));

    // A finished room starts over; the new log takes the properties of its first message.
    manager()->conferenceFinish(QStringLiteral("Room@Conference"), me, xmpp);
    manager()->conferenceAddMessage(room, me, xmpp, QStringLiteral("alice"), QStringLiteral("again"), Entry::Received,
                                    at(6 * 3600), QString());
    conversations = stored(Conversation::Conference);
    QCOMPARE(conversations.size(), 2);
    QCOMPARE(conversations.at(1).getRecipientId(), room);
    // The new log's first message had empty properties, so the log has none either.
    QCOMPARE(conversations.at(1).getProperties(), QString());
    QCOMPARE(messages(conversations.at(1)), QStringList {QStringLiteral("again")});
}

void TestArchiveRecording::archivingAfterRemoveAll()
{
    message(QStringLiteral("bob"), 0, QStringLiteral("gone"));
    manager()->addPresenceChange(QStringLiteral("bob"), me, xmpp, QStringLiteral("away"), at(0), QString());
    // Both the chat and the presence log are removed, so anything added afterwards must start
    // fresh.
    manager()->removeAll();
    QVERIFY(stored().isEmpty());

    message(QStringLiteral("bob"), 60, QStringLiteral("kept"));
    manager()->addPresenceChange(QStringLiteral("bob"), me, xmpp, QStringLiteral("back"), at(60), QString());
    const QList<Conversation> chats = stored();
    QCOMPARE(chats.size(), 1);
    QCOMPARE(messages(chats.first()), QStringList {QStringLiteral("kept")});
    // value(0) yields an empty conversation when no log exists, so a missing log fails the
    // comparison instead of crashing.
    QCOMPARE(messages(stored(Conversation::PresenceLog).value(0)), QStringList {QStringLiteral("back")});
}

void TestArchiveRecording::moduleInstalledDuringAChat()
{
    // Declared before any messages so that it is still alive when the manager is deleted and logs
    // "finish".
    RecordingBackend later(QStringLiteral("Later"));
    message(QStringLiteral("bob"), 0, QStringLiteral("a"));
    Access::install(&later);
    // Bob's conversation began before the backend was installed, so neither its start nor this
    // entry appears in the backend's log.
    message(QStringLiteral("bob"), 60, QStringLiteral("b"));
    // Carol's conversation starts after the install, so the backend logs its start and its single
    // entry.
    message(QStringLiteral("carol"), 60, QStringLiteral("c"));
    QCOMPARE(later.log,
             QStringList({QStringLiteral("start 0 [carol] me xmpp '' -> 1"), QStringLiteral("entry 1 carol c 0")}));

    // The record that knows the module finishes in it too.
    delete manager();
    QCOMPARE(later.log.last(), QStringLiteral("finish 1"));
}

VESK_TEST_MAIN(TestArchiveRecording)
#include "tst_archiverecording.moc"
