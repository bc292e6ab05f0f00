/*
 * Runs the archive storage module against a real SQLite file in a fresh temporary folder for each
 * test. A second connection, ArchiveFile, reads and writes the raw tables (Users, Chats,
 * UserToChat, Messages and the MessagesText search index), so each test can check what the module
 * stored without going through the module. Conversations go through startConversation, then
 * addEntry, then finishConversation, and are read back through getConversation, the listings and
 * searchForConversations. Listings come newest first, by descending id. Because every test starts
 * from an empty file, conversation ids start at 1.
 */
#include "vesktest.h"

#include "archivefile.h"
#include "veskarchivemodule.h"

#include <memory>

using namespace VeskArchive;
using Conversation = VeskArchiveBackendConversation;
using Entry = VeskArchiveBackendConversationEntry;
using Criteria = VeskArchiveBackendSearchCriteria;

namespace {
QDateTime at(int minute)
{
    // Fixed UTC base of 2011-02-10 12:00 plus the given minutes; at(15) is stored as
    // "2011-02-10T12:15:00".
    return QDateTime(QDate(2011, 2, 10), QTime(12, 0), Qt::UTC).addSecs(minute * 60);
}

QSet<QString> asSet(const QStringList &list)
{
    // For comparisons where the order of recipients is not fixed.
    return QSet<QString>(list.begin(), list.end());
}

QList<int> ids(const QList<Conversation> &conversations)
{
    // Keeps the ids in listing order, so comparisons of its result also check the order.
    QList<int> result;
    for (const Conversation &conversation : conversations)
        result.append(conversation.getId());
    return result;
}
} // namespace

class TestArchiveConversations : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startEntriesFinish();
    void finishWithoutEntriesTakesStartTime();
    void failedStartLeavesNoRows();
    void usersRowsPerOwner();
    void entriesFromNewSendersAndIgnoredEntries();
    void conferences();
    void listingByAccountRecipientsAndType();
    void timeLimitsCompareAsText();
    void wordSearch_data();
    void wordSearch();
    void unhandledModesFindNothing();
    void lastConversationForRecipient();
    void brokenTypeEmptiesTheListing();
    void entriesOfManyConversations();
    void removeConversationsById();
    void removeConversationsByCriteria();
    void searchIndexFollowsOtherWriters();

private:
    int chat(const QStringList &recipients, const QString &owner = "me", const QString &protocol = "xmpp",
             Conversation::Type type = Conversation::Chat, const QString &properties = QString());

    // Holds archive.db; init() replaces it for each test, so every test gets an empty archive.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
    std::unique_ptr<VeskArchiveModule> m_module;
    // A second connection to the same file, used to inspect and change the tables directly.
    std::unique_ptr<ArchiveFile> m_file;
};

void TestArchiveConversations::init()
{
    m_dir.reset(new QTemporaryDir);
    m_path = m_dir->filePath("archive.db");
    m_module.reset(new VeskArchiveModule(m_path));
    m_file.reset(new ArchiveFile(m_path));
}

void TestArchiveConversations::cleanup()
{
    // Torn down in the reverse order of creation, so both connections close before the folder and
    // its file are deleted.
    m_file.reset();
    m_module.reset();
    m_dir.reset();
}

int TestArchiveConversations::chat(const QStringList &recipients, const QString &owner, const QString &protocol,
                                   Conversation::Type type, const QString &properties)
{
    // Defaults: owner "me", protocol "xmpp" and a plain Chat with no properties.
    return m_module->startConversation(type, recipients, owner, protocol, properties);
}

void TestArchiveConversations::startEntriesFinish()
{
    const int id = chat({"bob"}, "me", "xmpp", Conversation::Chat, "");
    QVERIFY(id > 0);
    // A new conversation's Time is an empty string until its first entry arrives.
    QCOMPARE(m_file->cell("SELECT Time FROM Chats WHERE ID = ?", {id}), QString(""));
    m_module->addEntry(id, "bob", "hello", at(15), "p1", Entry::Received);
    QCOMPARE(m_file->cell("SELECT Time FROM Chats WHERE ID = ?", {id}), QString("2011-02-10T12:15:00"));
    m_module->addEntry(id, "me", "hi bob", at(16), "", Entry::Sent);
    m_module->addEntry(id, "bob", "away", at(17), "", Entry::PresenceChange);
    // Later entries leave Time alone; it stays the time of the first entry, 12:15.
    QCOMPARE(m_file->cell("SELECT Time FROM Chats WHERE ID = ?", {id}), QString("2011-02-10T12:15:00"));
    m_module->finishConversation(id);
    // A finished conversation takes no more entries.
    m_module->addEntry(id, "bob", "late", at(20), "", Entry::Received);

    // The true argument loads the entries, and they come back in the order they were added.
    const Conversation conversation = m_module->getConversation(id, true);
    QCOMPARE(conversation.getId(), id);
    QCOMPARE(conversation.getProtocolId(), QString("xmpp"));
    QCOMPARE(conversation.getOwnerId(), QString("me"));
    QCOMPARE(conversation.getRecipients(), QStringList {"bob"});
    QCOMPARE(conversation.getRecipientId(), QString("bob"));
    QCOMPARE(conversation.getTimestamp(), at(15));
    QCOMPARE(conversation.getType(), Conversation::Chat);
    const QList<Entry *> entries = conversation.getEntries();
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries.at(0)->getSender(), QString("bob"));
    QCOMPARE(entries.at(0)->getMessage(), QString("hello"));
    QCOMPARE(entries.at(0)->getProperties(), QString("p1"));
    QCOMPARE(entries.at(0)->getTimestamp(), at(15));
    QCOMPARE(entries.at(1)->getSender(), QString("me"));
    QCOMPARE(entries.at(1)->getType(), Entry::Sent);
    QCOMPARE(entries.at(2)->getType(), Entry::PresenceChange);
    // With false the conversation comes back without entries.
    QVERIFY(m_module->getConversation(id, false).getEntries().isEmpty());
    // An unknown id gives an empty conversation whose id is 0.
    QCOMPARE(m_module->getConversation(id + 100, true).getId(), 0);
}

void TestArchiveConversations::finishWithoutEntriesTakesStartTime()
{
    // The start time is not known exactly, so it is checked against a window one second wide on
    // each side.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    const int id = chat({"bob"});
    const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(1);
    // Finishing with no entries fills Time with the conversation's start time.
    m_module->finishConversation(id);
    const QDateTime time = m_module->getConversation(id, false).getTimestamp();
    QVERIFY2(time >= before && time <= after, qPrintable(time.toString(Qt::ISODate)));
    const QString stored = m_file->cell("SELECT Time FROM Chats WHERE ID = ?", {id});
    // Finishing a second time does not overwrite the stored time.
    m_module->finishConversation(id);
    QCOMPARE(m_file->cell("SELECT Time FROM Chats WHERE ID = ?", {id}), stored);
}

void TestArchiveConversations::failedStartLeavesNoRows()
{
    // An empty owner, an empty protocol or any empty recipient makes startConversation return -1.
    QCOMPARE(chat({"bob"}, ""), -1);
    QCOMPARE(chat({"bob"}, "me", ""), -1);
    QCOMPARE(chat({"bob", ""}, "me"), -1);
    // The failed calls leave every table empty.
    for (const char *table : {"Users", "Chats", "UserToChat", "Messages"})
        QCOMPARE(m_file->cell(QString("SELECT count(*) FROM %1").arg(table)), QString("0"));
    QVERIFY(m_module->getBuddies().isEmpty());
    // Nothing of the failed call lingers in the caches either.
    const int id = chat({"bob"}, "me");
    QVERIFY(id > 0);
    // The first successful start gets ids 1 and 2, which shows that no row or cached index was
    // used up by the failures; bob's Owner_ID 1 is the ID of "me".
    QCOMPARE(m_file->rows("SELECT ID, UID, Owner_ID FROM Users ORDER BY ID"), QStringList({"1|me|0", "2|bob|1"}));
}

void TestArchiveConversations::usersRowsPerOwner()
{
    QVERIFY(chat({"bob"}, "me") > 0);
    // A recipient listed twice is stored once, and ann is added under the same owner.
    QVERIFY(chat({"bob", "ann", "bob"}, "me") > 0);
    QVERIFY(chat({"bob"}, "other") > 0);
    QCOMPARE(m_file->rows("SELECT UID, Owner_ID FROM Users ORDER BY ID"),
             QStringList({"me|0", "bob|1", "ann|1", "other|0", "bob|4"}));
    // Four links, 1 + 2 + 1; owners get no UserToChat rows.
    QCOMPARE(m_file->cell("SELECT count(*) FROM UserToChat"), QString("4"));
    const QList<VeskArchiveBuddy> buddies = m_module->getBuddies();
    QCOMPARE(QSet<VeskArchiveBuddy>(buddies.begin(), buddies.end()),
             (QSet<VeskArchiveBuddy> {VeskArchiveBuddy("bob", "xmpp", "me"), VeskArchiveBuddy("ann", "xmpp", "me"),
                                      VeskArchiveBuddy("bob", "xmpp", "other")}));
}

void TestArchiveConversations::entriesFromNewSendersAndIgnoredEntries()
{
    const int id = chat({"bob"});
    // A sender who is not yet in the conversation is added to its recipients, and the message is
    // kept.
    m_module->addEntry(id, "carl", "I joined", at(1), "", Entry::Received);
    // An empty text, a null time, an empty sender, an unknown conversation and id 0 are each
    // dropped without a row.
    m_module->addEntry(id, "bob", "", at(2), "", Entry::Received);
    m_module->addEntry(id, "bob", "no time", QDateTime(), "", Entry::Received);
    m_module->addEntry(id, "", "no sender", at(3), "", Entry::Received);
    m_module->addEntry(id + 1, "bob", "no such conversation", at(4), "", Entry::Received);
    m_module->addEntry(0, "bob", "no id", at(4), "", Entry::Received);
    // Adding the own account as a recipient does nothing, and adding bob a second time does
    // nothing.
    m_module->addRecipient(id, "me");
    m_module->addRecipient(id, "bob");

    QCOMPARE(m_file->rows("SELECT m.Text, u.UID FROM Messages m, Users u WHERE m.User_ID = u.ID"),
             QStringList {"I joined|carl"});
    QCOMPARE(m_file->rows("SELECT u.UID FROM UserToChat utc, Users u WHERE utc.User_ID = u.ID ORDER BY u.ID"),
             QStringList({"bob", "carl"}));
    const Conversation conversation = m_module->getConversation(id, false);
    QCOMPARE(asSet(conversation.getRecipients()), (QSet<QString> {"bob", "carl"}));
    // The single recipient id is empty when the conversation has more than one recipient; compare
    // the one-recipient case in startEntriesFinish.
    QVERIFY(conversation.getRecipientId().isEmpty());

    // An entry for a conversation an earlier run left open is dropped.
    m_module.reset(new VeskArchiveModule(m_path));
    m_module->addEntry(id, "bob", "after restart", at(5), "", Entry::Received);
    QCOMPARE(m_file->cell("SELECT count(*) FROM Messages"), QString("1"));
}

void TestArchiveConversations::conferences()
{
    // Properties are tab-separated key=value pairs; confId names the room and is taken out of the
    // stored properties.
    const int id = chat({}, "me", "xmpp", Conversation::Conference, "confId=room@muc\tnick=me");
    QVERIFY(id > 0);
    // A conversation with no recipient rows is not listed. The own account's entry adds none, so
    // it stays unlisted.
    QVERIFY(m_module->getAllConversations(false).isEmpty());
    m_module->addEntry(id, "me", "hello all", at(1), "", Entry::Sent);
    QVERIFY(m_module->getAllConversations(false).isEmpty());
    // A notice has no sender; the room stands for it.
    m_module->addEntry(id, "", "topic: tests", at(2), "", Entry::Notice);
    // The notice stored under the room and ann's entry give the two recipients that make the
    // conference listed.
    m_module->addEntry(id, "room@muc/ann", "hi", at(3), "", Entry::Received);

    const QList<Conversation> all = m_module->getAllConversations(true);
    QCOMPARE(all.size(), 1);
    const Conversation &conference = all.first();
    QCOMPARE(conference.getType(), Conversation::Conference);
    QCOMPARE(conference.getRecipientId(), QString("room@muc"));
    // What is left of the properties once confId has been taken out.
    QCOMPARE(conference.getProperties(), QString("nick=me"));
    QCOMPARE(conference.getRecipients().size(), 2);
    QCOMPARE(conference.getEntries().size(), 3);
    QCOMPARE(conference.getEntries().at(1)->getSender(), QString("room@muc"));
    QCOMPARE(conference.getEntries().at(1)->getType(), Entry::Notice);
    QCOMPARE(conference.getEntries().at(2)->getSender(), QString("room@muc/ann"));

    // Without a room a notice has nobody to stand for it.
    const int plain = chat({"bob"});
    // In a plain chat a notice with an empty sender has no room to fall back on, so it is dropped.
    m_module->addEntry(plain, "", "notice", at(4), "", Entry::Notice);
    QCOMPARE(m_module->getConversation(plain, true).getEntries().size(), 0);
}

void TestArchiveConversations::listingByAccountRecipientsAndType()
{
    const int a = chat({"bob"}, "me", "xmpp");
    const int b = chat({"bob", "ann"}, "me", "xmpp");
    const int c = chat({"ann"}, "me", "gg", Conversation::Sms);
    const int d = chat({"bob", "ann"}, "other", "xmpp", Conversation::PresenceLog);
    const int e = chat({"zed"}, "me", "xmpp", Conversation::Conference);

    // Newest first; a criteria with nothing set matches every conversation, the same as
    // getAllConversations.
    QCOMPARE(ids(m_module->getAllConversations(false)), QList<int>({e, d, c, b, a}));
    QCOMPARE(ids(m_module->searchForConversations(Criteria(), false)), QList<int>({e, d, c, b, a}));
    QCOMPARE(ids(m_module->getConversationsForProtocol("xmpp", false)), QList<int>({e, d, b, a}));
    // An empty protocol matches nothing rather than everything; the same holds for an empty owner
    // in the next calls.
    QCOMPARE(ids(m_module->getConversationsForProtocol("", false)), QList<int>());
    QCOMPARE(ids(m_module->getConversationsForAccount("xmpp", "me", false)), QList<int>({e, b, a}));
    QCOMPARE(ids(m_module->getConversationsForAccount("xmpp", "", false)), QList<int>());
    // A conversation matches when it holds every given recipient under this account: b has bob and
    // ann, and d has them too but belongs to "other".
    QCOMPARE(ids(m_module->getConversationsForRecipients("xmpp", "me", {"bob", "ann"}, false)), QList<int>({b}));
    // Recipients beyond the given ones are allowed, so {"bob"} finds both b and a.
    QCOMPARE(ids(m_module->getConversationsForRecipients("xmpp", "me", {"bob"}, false)), QList<int>({b, a}));
    // An empty recipient list finds nothing.
    QCOMPARE(ids(m_module->getConversationsForRecipients("xmpp", "me", {}, false)), QList<int>());
    QCOMPARE(ids(m_module->getConversationsForType(Conversation::Sms, false)), QList<int>({c}));

    Criteria criteria;
    criteria.recipients = QStringList {"bob", "ann"};
    criteria.recipientsMode = Criteria::AllRecipients;
    // AllRecipients needs both bob and ann and looks across owners, so d is found with b.
    QCOMPARE(ids(m_module->searchForConversations(criteria, false)), QList<int>({d, b}));
    criteria.recipientsMode = Criteria::AnyRecipient;
    // AnyRecipient needs one of them; e, which has only zed, is the one left out.
    QCOMPARE(ids(m_module->searchForConversations(criteria, false)), QList<int>({d, c, b, a}));
    // The type list and the owner narrow the result further; all criteria are combined.
    criteria.types = {Conversation::Sms, Conversation::PresenceLog};
    QCOMPARE(ids(m_module->searchForConversations(criteria, false)), QList<int>({d, c}));
    criteria.ownerId = "other";
    QCOMPARE(ids(m_module->searchForConversations(criteria, false)), QList<int>({d}));

    const Conversation listed = m_module->getConversation(b, false);
    QCOMPARE(asSet(listed.getRecipients()), (QSet<QString> {"bob", "ann"}));
}

void TestArchiveConversations::timeLimitsCompareAsText()
{
    const int early = chat({"bob"});
    m_module->addEntry(early, "bob", "x", at(10), "", Entry::Received);
    const int late = chat({"bob"});
    m_module->addEntry(late, "bob", "y", at(20), "", Entry::Received);
    // This conversation never gets an entry, so its Time stays an empty string.
    const int empty = chat({"bob"});

    Criteria criteria;
    criteria.fromTime = at(10);
    // The lower limit includes its own minute, so at(10) keeps early.
    QCOMPARE(ids(m_module->searchForConversations(criteria, false)), QList<int>({late, early}));
    criteria.fromTime = at(11);
    QCOMPARE(ids(m_module->searchForConversations(criteria, false)), QList<int>({late}));
    criteria.fromTime = QDateTime();
    criteria.toTime = at(19);
    // A conversation whose time is still empty passes every upper limit.
    QCOMPARE(ids(m_module->searchForConversations(criteria, false)), QList<int>({empty, early}));
}

void TestArchiveConversations::wordSearch_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QList<int>>("found");

    // Conversations 1 to 3, see wordSearch().
    QTest::newRow("upper case finds lower") << QStringList {"HELLO"} << QList<int> {1};
    QTest::newRow("inside a word") << QStringList {"ell"} << QList<int> {1};
    // Each word must appear in the conversation, but the words may sit in different messages.
    QTest::newRow("both words, other messages") << QStringList {"hello", "price"} << QList<int> {1};
    QTest::newRow("both words, one missing") << QStringList {"hello", "nowhere"} << QList<int> {};
    // % and _ act as wildcards: "50%" matches "500" in one and "50 zł" in three, and "p_ice"
    // matches "price".
    QTest::newRow("percent is a wildcard") << QStringList {"50%"} << QList<int> {3, 1};
    QTest::newRow("underscore is a wildcard") << QStringList {"p_ice"} << QList<int> {1};
    QTest::newRow("short word") << QStringList {"50"} << QList<int> {3, 1};
    QTest::newRow("apostrophe") << QStringList {"it's"} << QList<int> {2};
    QTest::newRow("quote") << QStringList {"\"quoted\""} << QList<int> {2};
    QTest::newRow("polish letters match exactly") << QStringList {"żółw"} << QList<int> {2};
    QTest::newRow("polish capitals find lower case") << QStringList {"ŻÓŁW"} << QList<int> {2};
    // An empty word matches every conversation that has a message.
    QTest::newRow("empty word") << QStringList {""} << QList<int> {3, 2, 1};
}

void TestArchiveConversations::wordSearch()
{
    QFETCH(QStringList, words);
    QFETCH(QList<int>, found);
    const int one = chat({"bob"});
    m_module->addEntry(one, "bob", "hello world", at(1), "", Entry::Received);
    m_module->addEntry(one, "me", "the price is 500", at(2), "", Entry::Sent);
    const int two = chat({"ann"});
    m_module->addEntry(two, "ann", "it's a \"quoted\" żółw", at(3), "", Entry::Received);
    const int three = chat({"carl"});
    m_module->addEntry(three, "carl", "costs 50 zł", at(4), "", Entry::Received);
    // The data rows name conversations by number, which relies on each test starting from an empty
    // file.
    QCOMPARE(QList<int>({one, two, three}), QList<int>({1, 2, 3}));

    Criteria criteria;
    criteria.words = words;
    QCOMPARE(ids(m_module->searchForConversations(criteria, false)), found);
}

void TestArchiveConversations::unhandledModesFindNothing()
{
    const int id = chat({"bob"});
    m_module->addEntry(id, "bob", "hello", at(1), "", Entry::Received);
    Criteria criteria;
    criteria.recipients = QStringList {"bob"};
    // A recipientsMode other than the named ones matches no conversation.
    criteria.recipientsMode = 2;
    QVERIFY(m_module->searchForConversations(criteria, false).isEmpty());
    criteria = Criteria();
    // An unhandled wordsMode matches everything when no words are given and nothing once there are
    // words.
    criteria.wordsMode = 3;
    QCOMPARE(ids(m_module->searchForConversations(criteria, false)), QList<int> {id});
    criteria.words = QStringList {"hello"};
    QVERIFY(m_module->searchForConversations(criteria, false).isEmpty());
}

void TestArchiveConversations::lastConversationForRecipient()
{
    const int first = chat({"bob"});
    const int second = chat({"bob", "ann"});
    // A presence log, another owner and another protocol with bob are added; none of them may be
    // picked.
    chat({"bob"}, "me", "xmpp", Conversation::PresenceLog);
    chat({"bob"}, "other");
    chat({"bob"}, "me", "gg");
    m_module->addEntry(second, "bob", "latest", at(1), "", Entry::Received);

    Conversation last = m_module->getLastConversationForRecipient("xmpp", "me", "bob", true, Conversation::Chat);
    // The newest Chat of this account that holds bob is chosen, even though ann is also in it.
    QCOMPARE(last.getId(), second);
    QCOMPARE(last.getEntries().size(), 1);
    QCOMPARE(m_module->getLastConversationForRecipient("xmpp", "me", "ann", false, Conversation::Chat).getId(), second);
    m_module->removeConversations(QList<int> {second});
    // Once second is removed, the older first is found.
    QCOMPARE(m_module->getLastConversationForRecipient("xmpp", "me", "bob", false, Conversation::Chat).getId(), first);
    QCOMPARE(m_module->getLastConversationForRecipient("xmpp", "me", "nobody", false, Conversation::Chat).getId(), 0);
    // An empty owner finds nothing.
    QCOMPARE(m_module->getLastConversationForRecipient("xmpp", "", "bob", false, Conversation::Chat).getId(), 0);
}

void TestArchiveConversations::brokenTypeEmptiesTheListing()
{
    const int good = chat({"bob"});
    const int bad = chat({"ann"});
    m_module->addEntry(good, "bob", "fine", at(1), "", Entry::Received);
    QCOMPARE(m_module->getAllConversations(true).size(), 2);
    // A Type stored as text breaks the whole listing, not just that one row, while the other
    // conversation is still read alone.
    QCOMPARE(m_file->exec("UPDATE Chats SET Type = 'chat' WHERE ID = ?", {bad}), 1);
    QVERIFY(m_module->getAllConversations(false).isEmpty());
    QCOMPARE(m_module->getConversation(good, true).getId(), good);
    // A broken entry Type fails the read only when entries are loaded, giving an empty
    // conversation with id 0.
    QCOMPARE(m_file->exec("UPDATE Messages SET Type = 'sent'"), 1);
    QCOMPARE(m_module->getConversation(good, true).getId(), 0);
    QCOMPARE(m_module->getConversation(good, false).getId(), good);
}

void TestArchiveConversations::entriesOfManyConversations()
{
    // More conversations than one query reads the entries of.
    const int count = 1100;
    QList<int> started;
    for (int i = 0; i < count; ++i) {
        const int id = chat({QString("user%1").arg(i % 7)});
        // Prepended, so started ends newest first and matches the listing order.
        started.prepend(id);
        // Conversation i gets i % 3 + 1 entries, each with its own id and position in the text.
        for (int j = 0; j <= i % 3; ++j)
            m_module->addEntry(id, "me", QString("%1/%2").arg(id).arg(j), at(j), QString::number(i), Entry::Sent);
    }
    const QList<Conversation> all = m_module->getAllConversations(true);
    QCOMPARE(ids(all), started);
    for (const Conversation &conversation : all) {
        const QList<Entry *> entries = conversation.getEntries();
        // The conversation started i-th sits at index count - 1 - i; for i = 0 that is 1099, and
        // (1100 - 1 - 1099) % 3 + 1 gives 1 entry.
        QCOMPARE(entries.size(), (count - 1 - started.indexOf(conversation.getId())) % 3 + 1);
        for (int j = 0; j < entries.size(); ++j)
            QCOMPARE(entries.at(j)->getMessage(), QString("%1/%2").arg(conversation.getId()).arg(j));
    }
}

void TestArchiveConversations::removeConversationsById()
{
    const int bobs = chat({"bob"});
    m_module->addEntry(bobs, "bob", "hello", at(1), "", Entry::Received);
    const int anns = chat({"ann"});
    m_module->addEntry(anns, "ann", "hello", at(1), "", Entry::Received);
    const int others = chat({"ann"}, "other");
    // bob and ann under "me", and ann under "other".
    QCOMPARE(m_module->getBuddies().size(), 3);

    // Removing a conversation also removes its messages, its search entries and any user left with
    // no conversation; bob goes, and one message remains.
    m_module->removeConversations(QList<int> {bobs});
    QCOMPARE(ids(m_module->getAllConversations(false)), QList<int>({others, anns}));
    QVERIFY(!m_module->getBuddies().contains(VeskArchiveBuddy("bob", "xmpp", "me")));
    QCOMPARE(m_module->getBuddies().size(), 2);
    QCOMPARE(m_file->cell("SELECT count(*) FROM Messages"), QString("1"));
    Criteria hello;
    hello.words = QStringList {"hello"};
    QCOMPARE(ids(m_module->searchForConversations(hello, false)), QList<int>({anns}));

    // The own account goes with its last conversation and comes back with a new row.
    m_module->removeConversations(QList<int> {others});
    // "other" and its own ann row are gone, so only me and ann remain.
    QCOMPARE(m_file->column("SELECT UID FROM Users ORDER BY ID"), QStringList({"me", "ann"}));
    const int again = chat({"ann"}, "other");
    // The owner gets a new row, inserted just before the new recipient row, which is the highest
    // ID.
    QCOMPARE(m_file->cell("SELECT Owner_ID FROM Chats WHERE ID = ?", {again}),
             m_file->cell("SELECT max(ID) - 1 FROM Users"));

    // An id that does not exist still cleans up users no conversation refers to.
    QCOMPARE(m_file->exec("INSERT INTO Users VALUES(NULL, 'orphan', 'xmpp', 1, '')"), 1);
    // open() reloads the caches from the file, so the orphan row inserted directly becomes the
    // third buddy.
    m_module->open();
    QCOMPARE(m_module->getBuddies().size(), 3);
    // Even an id that matches no conversation runs the cleanup of unreferenced users.
    m_module->removeConversations(QList<int> {12345});
    QCOMPARE(m_module->getBuddies().size(), 2);
    QCOMPARE(m_file->cell("SELECT count(*) FROM Users WHERE UID = 'orphan'"), QString("0"));

    // An open conversation that is removed takes no more entries.
    m_module->removeConversations(QList<int> {again});
    // The removed conversation is no longer open, so the entry is dropped.
    m_module->addEntry(again, "ann", "ghost", at(2), "", Entry::Received);
    QCOMPARE(m_file->cell("SELECT count(*) FROM Messages WHERE Text = 'ghost'"), QString("0"));
}

void TestArchiveConversations::removeConversationsByCriteria()
{
    const int a = chat({"bob"});
    m_module->addEntry(a, "bob", "delete me", at(1), "", Entry::Received);
    const int b = chat({"bob"});
    m_module->addEntry(b, "bob", "keep me", at(1), "", Entry::Received);

    Criteria criteria;
    criteria.recipients = QStringList {"bob"};
    // Mode 2 matches nothing, so nothing is removed.
    criteria.recipientsMode = 2;
    m_module->removeConversations(criteria);
    QCOMPARE(ids(m_module->getAllConversations(false)), QList<int>({b, a}));

    criteria = Criteria();
    // Word matching ignores case here too; conversation a goes with its message and its UserToChat
    // row.
    criteria.words = QStringList {"DELETE"};
    m_module->removeConversations(criteria);
    QCOMPARE(ids(m_module->getAllConversations(false)), QList<int>({b}));
    QCOMPARE(m_file->column("SELECT Text FROM Messages"), QStringList {"keep me"});
    QCOMPARE(m_file->cell("SELECT count(*) FROM UserToChat"), QString("1"));
}

void TestArchiveConversations::searchIndexFollowsOtherWriters()
{
    const int id = chat({"bob"});
    m_module->addEntry(id, "bob", "written by the module", at(1), "", Entry::Received);
    // Closed, so the rows below are written past the module, the way another program would write
    // them.
    m_module->close();
    // Rows written while the module is closed, by code that knows nothing of the index.
    const QString userId = m_file->cell("SELECT ID FROM Users WHERE UID = 'bob'");
    QCOMPARE(m_file->exec("INSERT INTO Messages VALUES(NULL, 'imported text', '2011-02-10T12:00:00', ?, ?, 0, '')",
                          {userId, id}),
             1);
    m_module->open();
    Criteria criteria;
    criteria.words = QStringList {"imported"};
    // The index picks up rows from any writer, so the imported text is found after reopening.
    QCOMPARE(ids(m_module->searchForConversations(criteria, false)), QList<int> {id});

    // A file that lost its index gets it back, covering every row, when opened.
    m_module->close();
    // Each DROP changes no rows, so exec reports 0.
    for (const char *drop : {"DROP TRIGGER MessagesTextInsert", "DROP TRIGGER MessagesTextDelete",
                             "DROP TRIGGER MessagesTextUpdate", "DROP TABLE MessagesText"})
        QCOMPARE(m_file->exec(drop), 0);
    QCOMPARE(m_file->exec("INSERT INTO Messages VALUES(NULL, 'older program', '2011-02-10T12:00:00', ?, ?, 0, '')",
                          {userId, id}),
             1);
    // Opening rebuilds the missing index from every row, including one written while the index was
    // gone.
    m_module->open();
    criteria.words = QStringList {"PROGRAM", "module"};
    // "PROGRAM" is found in the row written without an index, and "module" in the first row; both
    // are in this conversation.
    QCOMPARE(ids(m_module->searchForConversations(criteria, false)), QList<int> {id});
    // The rebuilt index matches "old" inside "older".
    QCOMPARE(m_file->cell("SELECT count(*) FROM MessagesText WHERE MessagesText MATCH 'old'"), QString("1"));
}

VESK_TEST_MAIN(TestArchiveConversations)
#include "tst_archiveconversations.moc"
