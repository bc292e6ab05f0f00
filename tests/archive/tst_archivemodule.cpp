/*
 * Qt Test suite for VeskArchiveModule, the SQLite-backed message archive. It covers schema
 * creation and migration, the transaction guard, behaviour when a COMMIT fails, loading the user
 * cache, storing quote-laden ids as given, calls made without a usable database, removeAll, close,
 * open and compact, reading the newest entries of a long conversation, and conversion between
 * times and stored text. Each test gets a fresh temporary directory from init, and newPath hands
 * out distinct database names inside it. ArchiveFile opens the same file beside the module to seed
 * rows or to inspect what the module wrote.
 */
#include "vesktest.h"

#include "archivefile.h"
#include "veskarchivechat.h"
#include "veskarchivemodule.h"
#include "veskarchivetransactionguard.h"
#include "veskconstrange.h"
#include "veskdbconnection.h"
#include "veskdbmodule.h"

#include <csignal>
#include <ctime>
#include <memory>

#include <sys/resource.h>

using namespace VeskArchive;

// Each private slot is one test; Qt Test calls init before every one of them, and timeText runs
// once per row that timeText_data adds.
class TestArchiveModule : public QObject
{
    Q_OBJECT

private slots:
    // Replacing m_dir drops the previous test's temporary directory, so no test sees files another
    // one left.
    void init();
    void newFileGetsTheSchema();
    void oldWordIndexIsDropped();
    void guardRollsBackUnlessCommitted();
    void failedCommitTouchesNoCache();
    void usersCacheLoad();
    void hostileIdsAreStoredVerbatim();
    void withoutConnection();
    void unreadableFile();
    void removeAllStartsAFreshFile();
    void closeAndOpenAroundDirectWrites();
    void compactReclaimsSpace();
    void newestEntriesOfALongConversation();
    void timeText_data();
    void timeText();

private:
    // Gives a database path inside the current temporary directory that no earlier call in this
    // run has returned.
    QString newPath();

    // Owned here so the directory lives until the next init or the end of the run.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Not reset by init, so names keep rising across tests; that is harmless because each test has
    // its own directory.
    int m_files = 0;
};

void TestArchiveModule::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

QString TestArchiveModule::newPath()
{
    // Pre-increment makes the first name archive1.db, the second archive2.db, and so on.
    return m_dir->filePath(QStringLiteral("archive%1.db").arg(++m_files));
}

void TestArchiveModule::newFileGetsTheSchema()
{
    const QString path = newPath();
    // Constructing the module on a path that does not exist yet is what creates the schema the
    // checks below read.
    VeskArchiveModule module(path);
    ArchiveFile file(path);
    // The archive's own tables and indexes, exactly as created.
    QCOMPARE(file.rows("SELECT type, name, sql FROM sqlite_master WHERE name NOT LIKE 'MessagesText%' "
                       "ORDER BY rowid"),
             QStringList({
                 "table|Chats|CREATE TABLE Chats(ID         INTEGER PRIMARY KEY, Time       TEXT, Type       "
                 "INTEGER NOT NULL, Owner_ID   INTEGER NOT NULL, Properties TEXT)",
                 "table|Users|CREATE TABLE Users(ID         INTEGER PRIMARY KEY, UID        TEXT NOT NULL, "
                 "Protocol   TEXT NOT NULL, Owner_ID   INTEGER NOT NULL, Properties TEXT)",
                 "table|Messages|CREATE TABLE Messages(ID         INTEGER PRIMARY KEY, Text       TEXT NOT NULL, "
                 "Time       TEXT NOT NULL, User_ID    INTEGER NOT NULL, Chat_ID    INTEGER NOT NULL, Type       "
                 "INTEGER NOT NULL, Properties TEXT)",
                 "table|UserToChat|CREATE TABLE UserToChat(User_ID INTEGER NOT NULL, Chat_ID INTEGER NOT NULL)",
                 "index|MessagesIndex|CREATE INDEX MessagesIndex ON Messages(Chat_ID)",
                 "index|ChatsIndex|CREATE INDEX ChatsIndex ON Chats(Owner_ID)",
                 "index|UserToChatIndex1|CREATE INDEX UserToChatIndex1 ON UserToChat(User_ID)",
                 "index|UserToChatIndex2|CREATE INDEX UserToChatIndex2 ON UserToChat(Chat_ID)",
             }));
    // Beside them only the search index over message texts, its tables, the view it reads
    // and its triggers.
    QCOMPARE(file.column("SELECT name FROM sqlite_master WHERE name LIKE 'MessagesText%' AND type <> 'table' "
                         "ORDER BY name"),
             QStringList({"MessagesTextDelete", "MessagesTextInsert", "MessagesTextSource", "MessagesTextUpdate"}));
    // The table named exactly MessagesText must be an fts5 virtual table.
    QVERIFY(file.cell("SELECT sql FROM sqlite_master WHERE name = 'MessagesText'").contains("fts5"));
    QCOMPARE(file.cell("SELECT count(*) FROM Users"), QString("0"));
    QVERIFY(module.getBuddies().isEmpty());

    // A second start on the same file changes nothing.
    VeskArchiveModule again(path);
    // The 16 objects are the eight listed above, the four non-table MessagesText objects, and
    // therefore four tables whose names start with MessagesText.
    QCOMPARE(file.cell("SELECT count(*) FROM sqlite_master"), QString("16"));
}

void TestArchiveModule::oldWordIndexIsDropped()
{
    const QString path = newPath();
    {
        // Scoped so this direct handle is closed before the module opens the file.
        ArchiveFile file(path);
        QCOMPARE(file.exec("CREATE TABLE Words(ID INTEGER PRIMARY KEY, Word TEXT)"), 0);
        QCOMPARE(file.exec("CREATE TABLE WordToMessage(Word_ID INTEGER, Message_ID INTEGER)"), 0);
        QCOMPARE(file.exec("INSERT INTO Words VALUES(1, 'hello')"), 1);
        // Same definition as the current Users table, so its rows must survive the upgrade
        // unchanged.
        QCOMPARE(file.exec("CREATE TABLE Users(ID         INTEGER PRIMARY KEY, UID        TEXT NOT NULL, Protocol"
                           "   TEXT NOT NULL, Owner_ID   INTEGER NOT NULL, Properties TEXT)"),
                 0);
        // Row 1 with Owner_ID 0 is the account itself; row 2 belongs to owner 1, that is to me.
        QCOMPARE(file.exec("INSERT INTO Users VALUES(1, 'me', 'xmpp', 0, ''), (2, 'bob', 'xmpp', 1, '')"), 2);
    }
    VeskArchiveModule module(path);
    ArchiveFile file(path);
    // Opening the module removes both legacy tables, including the one that still held a row.
    QCOMPARE(file.column("SELECT name FROM sqlite_master WHERE name IN ('Words', 'WordToMessage')"), QStringList());
    QCOMPARE(file.cell("SELECT count(*) FROM Users"), QString("2"));
    // Only bob is a buddy; me is his owner and is not listed on its own.
    QCOMPARE(module.getBuddies(), QList<VeskArchiveBuddy> {VeskArchiveBuddy("bob", "xmpp", "me")});
}

void TestArchiveModule::guardRollsBackUnlessCommitted()
{
    const QString path = newPath();
    // The module is not involved here; the guard works directly on a raw connection.
    std::unique_ptr<VeskDatabase::VeskDBConnection> db(VeskDatabase::VeskDBModule::getDBConnection(path, false));
    QVERIFY(db->open());
    QCOMPARE(db->exec("CREATE TABLE t(v TEXT)"), 0);
    {
        // With true the guard begins a transaction; leaving the scope without commit rolls the
        // insert back.
        VeskArchiveTransactionGuard guard(db.get(), true);
        QCOMPARE(db->exec("INSERT INTO t VALUES('dropped')"), 1);
    }
    {
        VeskArchiveTransactionGuard guard(db.get(), true);
        QCOMPARE(db->exec("INSERT INTO t VALUES('kept')"), 1);
        // After commit the guard is spent, so its destructor neither rolls back nor commits.
        guard.commit();
        // Ending a committed guard sends nothing more: this row stays outside it.
        QCOMPARE(db->exec("INSERT INTO t VALUES('after commit')"), 1);
    }
    {
        // With false no transaction is begun, so the rollback below has nothing to undo and the
        // row stays.
        VeskArchiveTransactionGuard guard(db.get(), false);
        QCOMPARE(db->exec("INSERT INTO t VALUES('no transaction')"), 1);
        guard.rollback();
    }
    {
        // A null connection must be accepted: commit and destruction do nothing.
        VeskArchiveTransactionGuard guard(nullptr, true);
        guard.commit();
    }
    ArchiveFile file(path);
    // Only the insert from the uncommitted first guard is missing.
    QCOMPARE(file.column("SELECT v FROM t ORDER BY rowid"), QStringList({"kept", "after commit", "no transaction"}));
}

namespace {
// While it lives, no regular file of this process grows or is written: the disk looks
// full to the database, whose statements run in memory until their COMMIT writes.
class FullDisk
{
public:
    // Saves the current file-size limit and the SIGXFSZ handler so the destructor can put both
    // back.
    FullDisk()
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        // Ignoring SIGXFSZ turns a write past the limit into a failing call instead of a signal
        // that ends the process.
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit none = m_saved;
        none.rlim_cur = 0;
        // Only the soft limit drops to zero; m_ok records whether the kernel accepted it, and the
        // test asserts it.
        m_ok = setrlimit(RLIMIT_FSIZE, &none) == 0;
    }
    // Restores the limit first and then the handler.
    ~FullDisk()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_signal);
    }
    bool isOk() const { return m_ok; }

private:
    rlimit m_saved {};
    void (*m_signal)(int) = nullptr;
    bool m_ok = false;
};
} // namespace

// A COMMIT that fails leaves the caches as they were: the row ids of the rolled-back rows
// are given again, and a cached one would file later messages under another person.
void TestArchiveModule::failedCommitTouchesNoCache()
{
    const QString path = newPath();
    VeskArchiveModule module(path);
    const QDateTime time = QDateTime::currentDateTimeUtc();
    // startConversation returns the new chat id, positive on success and -1 on failure as below.
    const int ann = module.startConversation(VeskArchiveBackendConversation::Chat, {"ann"}, "me", "xmpp", "");
    QVERIFY(ann > 0);
    QVERIFY(module.storeEntry(ann, "ann", "hello ann", time, "", VeskArchiveBackendConversationEntry::Received));
    {
        FullDisk full;
        QVERIFY(full.isOk());
        // bob's user row and chat are rolled back with the failed COMMIT.
        QCOMPARE(module.startConversation(VeskArchiveBackendConversation::Chat, {"bob"}, "me", "xmpp", ""), -1);
        // Adding dan as a recipient fails the same way and must leave no cached user behind.
        QVERIFY(!module.storeRecipient(ann, "dan"));
        QVERIFY(!module.storeEntry(ann, "ann", "lost", time, "", VeskArchiveBackendConversationEntry::Received));
        // eve would be a new user as well; nothing of her may reach the cache.
        QVERIFY(!module.storeEntry(ann, "eve", "lost too", time, "", VeskArchiveBackendConversationEntry::Received));
    }
    // The cache still holds just ann, as it did before the disk filled.
    QCOMPARE(module.getBuddies(), QList<VeskArchiveBuddy> {VeskArchiveBuddy("ann", "xmpp", "me")});

    // The disk has room again: every message lands under its own sender.
    const int carl = module.startConversation(VeskArchiveBackendConversation::Chat, {"carl"}, "me", "xmpp", "");
    QVERIFY(carl > 0);
    QVERIFY(module.storeEntry(carl, "carl", "to carl", time, "", VeskArchiveBackendConversationEntry::Received));
    const int bob = module.startConversation(VeskArchiveBackendConversation::Chat, {"bob"}, "me", "xmpp", "");
    QVERIFY(bob > 0);
    QVERIFY(module.storeEntry(bob, "bob", "to bob", time, "", VeskArchiveBackendConversationEntry::Received));
    // dan was never stored, so this call creates him now and files the message under him.
    QVERIFY(module.storeEntry(ann, "dan", "from dan", time, "", VeskArchiveBackendConversationEntry::Received));
    ArchiveFile file(path);
    QCOMPARE(file.rows("SELECT m.Text, u.UID FROM Messages m, Users u WHERE m.User_ID = u.ID ORDER BY m.ID"),
             QStringList({"hello ann|ann", "to carl|carl", "to bob|bob", "from dan|dan"}));
    // The conversation started after the failure has bob alone, with nothing left from the lost
    // attempt.
    QCOMPARE(module.getConversation(bob, false).getRecipients(), QStringList {"bob"});
}

void TestArchiveModule::usersCacheLoad()
{
    const QString path = newPath();
    {
        // Run once only to create the schema; the scope closes it before the rows are written
        // directly.
        VeskArchiveModule module(path);
    }
    {
        ArchiveFile file(path);
        // Rows 0, 3, 4 and 5 (id zero, empty UID, empty protocol, negative owner) are among those
        // passed over, row 7 has a text owner, and row 8 comes after it.
        QCOMPARE(file.exec("INSERT INTO Users VALUES(0, 'zero', 'xmpp', 1, ''), (1, 'me', 'xmpp', 0, ''), "
                           "(2, 'bob', 'xmpp', 1, ''), (3, '', 'xmpp', 1, ''), (4, 'nobody', '', 1, ''), "
                           "(5, 'negative', 'xmpp', -1, ''), (6, 'ann', 'xmpp', 1, ''), "
                           "(7, 'broken', 'xmpp', 'one', ''), (8, 'late', 'xmpp', 1, '')"),
                 9);
    }
    VeskArchiveModule module(path);
    // Invalid rows are passed over; the row that is no integer stops the load and the
    // rows before it stay.
    const QList<VeskArchiveBuddy> buddies = module.getBuddies();
    // Compared as a set because the load order is not fixed; the size check below rules out
    // duplicates that a set would hide.
    QCOMPARE(QSet<VeskArchiveBuddy>(buddies.begin(), buddies.end()),
             (QSet<VeskArchiveBuddy> {VeskArchiveBuddy("bob", "xmpp", "me"), VeskArchiveBuddy("ann", "xmpp", "me")}));
    QCOMPARE(buddies.size(), 2);
}

void TestArchiveModule::hostileIdsAreStoredVerbatim()
{
    const QString path = newPath();
    const QString hostile = QStringLiteral("o'brien'); DROP TABLE Messages;--");
    const QString owner = QStringLiteral("me'; DELETE FROM Users;--");
    VeskArchiveModule module(path);
    // Every string argument carries quotes, including the protocol and the properties.
    const int id = module.startConversation(VeskArchiveBackendConversation::Chat, {hostile}, owner, "xmpp'", "it's");
    QVERIFY(id > 0);
    const QDateTime time(QDate(2011, 2, 10), QTime(12, 15, 37), Qt::UTC);
    module.addEntry(id, hostile, "it's '' fine", time, "p'", VeskArchiveBackendConversationEntry::Received);
    module.finishConversation(id);

    ArchiveFile file(path);
    // All four tables still exist, so none of the text ran as SQL.
    QCOMPARE(file.column("SELECT name FROM sqlite_master WHERE type = 'table' AND name IN ('Chats', 'Users', "
                         "'Messages', 'UserToChat') ORDER BY name"),
             QStringList({"Chats", "Messages", "UserToChat", "Users"}));
    // The owner row is written first and gets ID 1, which is why the buddy row shows Owner_ID 1
    // and the owner row shows 0.
    QCOMPARE(file.rows("SELECT UID, Protocol, Owner_ID FROM Users ORDER BY ID"),
             QStringList({owner + "|xmpp'|0", hostile + "|xmpp'|1"}));
    // Doubled quotes stay doubled, so the module adds no escaping of its own to what it stores.
    QCOMPARE(file.rows("SELECT Text, Properties FROM Messages"), QStringList({"it's '' fine|p'"}));

    // The read back through the module must give every value exactly as it went in.
    const VeskArchiveBackendConversation conversation = module.getConversation(id, true);
    QCOMPARE(conversation.getId(), id);
    QCOMPARE(conversation.getRecipients(), QStringList {hostile});
    QCOMPARE(conversation.getOwnerId(), owner);
    QCOMPARE(conversation.getProtocolId(), QString("xmpp'"));
    QCOMPARE(conversation.getProperties(), QString("it's"));
    QCOMPARE(conversation.getEntries().size(), 1);
    QCOMPARE(conversation.getEntries().constFirst()->getSender(), hostile);
    QCOMPARE(conversation.getEntries().constFirst()->getMessage(), QString("it's '' fine"));
    QCOMPARE(module.getBuddies(), QList<VeskArchiveBuddy> {VeskArchiveBuddy(hostile, "xmpp'", owner)});
}

void TestArchiveModule::withoutConnection()
{
    // An empty path gives a module with no database; each call below must return its empty or
    // failure value and must not crash.
    VeskArchiveModule module {QString()};
    QCOMPARE(module.backendId(), QString("VeskArchiveSQLite"));
    QCOMPARE(module.startConversation(VeskArchiveBackendConversation::Chat, {"a"}, "me", "xmpp", ""), -1);
    QVERIFY(module.getBuddies().isEmpty());
    QVERIFY(module.getAllConversations(true).isEmpty());
    // A conversation that cannot be read comes back with id 0.
    QCOMPARE(module.getConversation(1, true).getId(), 0);
    module.compact();
    module.removeAll();
    module.open();
    module.close();
    // Called after close, with no connection left, and still must not fail.
    module.removeConversations(QList<int> {1});
    QVERIFY(module.getAllConversations(false).isEmpty());
}

void TestArchiveModule::unreadableFile()
{
    const QString path = newPath();
    {
        QFile garbage(path);
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        // A page of bytes that is no SQLite file, so opening it as a database must fail.
        garbage.write(QByteArray(4096, '\x7f'));
    }
    // The module must give up on this file rather than replace it with a fresh archive.
    VeskArchiveModule module(path);
    QCOMPARE(module.startConversation(VeskArchiveBackendConversation::Chat, {"a"}, "me", "xmpp", ""), -1);
    QVERIFY(module.getAllConversations(true).isEmpty());
    QVERIFY(module.getBuddies().isEmpty());
    QFile garbage(path);
    QVERIFY(garbage.open(QIODevice::ReadOnly));
    // The file is left byte for byte as it was written.
    QCOMPARE(garbage.readAll(), QByteArray(4096, '\x7f'));
}

void TestArchiveModule::removeAllStartsAFreshFile()
{
    const QString path = newPath();
    VeskArchiveModule module(path);
    const QDateTime time = QDateTime::currentDateTimeUtc();
    const int open = module.startConversation(VeskArchiveBackendConversation::Chat, {"bob"}, "me", "xmpp", "");
    module.addEntry(open, "bob", "first", time, "", VeskArchiveBackendConversationEntry::Received);
    // The module cached bob when the conversation started.
    QCOMPARE(module.getBuddies().size(), 1);
    {
        ArchiveFile file(path);
        QCOMPARE(file.cell("SELECT count(*) FROM Messages"), QString("1"));
    }

    // removeAll empties the file and the module's caches at the same time.
    module.removeAll();
    QVERIFY(module.getBuddies().isEmpty());
    QVERIFY(module.getAllConversations(false).isEmpty());
    {
        ArchiveFile file(path);
        QCOMPARE(file.cell("SELECT count(*) FROM Messages"), QString("0"));
        QCOMPARE(file.cell("SELECT count(*) FROM Users"), QString("0"));
    }
    // The conversation open before is gone with the file.
    module.addEntry(open, "bob", "lost", time, "", VeskArchiveBackendConversationEntry::Received);
    const int id = module.startConversation(VeskArchiveBackendConversation::Chat, {"ann"}, "me", "xmpp", "");
    QVERIFY(id > 0);
    // A conversation started after removeAll works normally.
    module.addEntry(id, "ann", "second", time, "", VeskArchiveBackendConversationEntry::Received);
    ArchiveFile file(path);
    QCOMPARE(file.column("SELECT Text FROM Messages"), QStringList {"second"});
    QCOMPARE(module.getBuddies(), QList<VeskArchiveBuddy> {VeskArchiveBuddy("ann", "xmpp", "me")});
}

void TestArchiveModule::closeAndOpenAroundDirectWrites()
{
    const QString path = newPath();
    VeskArchiveModule module(path);
    QVERIFY(module.startConversation(VeskArchiveBackendConversation::Chat, {"bob"}, "me", "xmpp", "") > 0);
    // After close, writes fail and startConversation returns -1.
    module.close();
    QCOMPARE(module.startConversation(VeskArchiveBackendConversation::Chat, {"bob"}, "me", "xmpp", ""), -1);
    // Closing keeps what the module knows.
    QCOMPARE(module.getBuddies().size(), 1);
    {
        ArchiveFile file(path);
        // A NULL ID lets SQLite assign the next rowid; Owner_ID 1 is the row for me, the first
        // user the module stored.
        QCOMPARE(file.exec("INSERT INTO Users VALUES(NULL, 'imported', 'xmpp', 1, '')"), 1);
    }
    // open reads the Users table again, which picks up the row written directly.
    module.open();
    QCOMPARE(module.getBuddies().size(), 2);
    // The reloaded user is reused, so no second row for imported is written, as the count below
    // shows.
    QVERIFY(module.startConversation(VeskArchiveBackendConversation::Chat, {"imported"}, "me", "xmpp", "") > 0);
    ArchiveFile file(path);
    QCOMPARE(file.cell("SELECT count(*) FROM Users WHERE UID = 'imported'"), QString("1"));
}

void TestArchiveModule::compactReclaimsSpace()
{
    const QString path = newPath();
    VeskArchiveModule module(path);
    // Measures the main file and its write-ahead log; QFileInfo gives 0 for a log that does not
    // exist.
    const auto onDisk = [&] { return QFileInfo(path).size() + QFileInfo(path + "-wal").size(); };
    const QDateTime time = QDateTime::currentDateTimeUtc();
    const QString text(2000, QLatin1Char('x'));
    const int id = module.startConversation(VeskArchiveBackendConversation::Chat, {"bob"}, "me", "xmpp", "");
    // 1500 entries of about 2000 characters each hold roughly 3,000,000 bytes of text, hence the
    // bound checked next.
    for (int i = 0; i < 1500; ++i)
        module.addEntry(id, "bob", text + QString::number(i), time, "", VeskArchiveBackendConversationEntry::Received);
    const qint64 full = onDisk();
    QVERIFY2(full > 3000000, qPrintable(QString::number(full)));
    // Deleting rows alone does not shrink the file; compact is what gives the space back.
    module.removeConversations(QList<int> {id});
    module.compact();
    // The file and its journal together, as the user's disk sees them.
    QVERIFY2(onDisk() < full / 4, qPrintable(QString("%1 of %2").arg(onDisk()).arg(full)));
    // The module still accepts writes after compact.
    QVERIFY(module.startConversation(VeskArchiveBackendConversation::Chat, {"bob"}, "me", "xmpp", "") > 0);
}

// The chat window's history asks for the newest few entries of the last conversation;
// a conversation of 100,000 entries gives exactly those, oldest first, as the whole read
// ends.
void TestArchiveModule::newestEntriesOfALongConversation()
{
    const QString path = newPath();
    VeskArchiveModule module(path);
    const int chat = module.startConversation(VeskArchiveBackendConversation::Chat, {"ann"}, "me", "xmpp", "");
    QVERIFY(chat > 0);
    {
        ArchiveFile file(path);
        // The ids come back as text and are bound into the insert as parameters.
        const QString me = file.cell("SELECT ID FROM Users WHERE UID = 'me'");
        const QString ann = file.cell("SELECT ID FROM Users WHERE UID = 'ann'");
        // One statement, one transaction: entry i alternates between received and sent,
        // one second apart; every thousandth is a presence change no view shows.
        QCOMPARE(file.exec("INSERT INTO Messages(Text, Time, User_ID, Chat_ID, Type, Properties) "
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
                           "SELECT 'line ' || i, strftime('%Y-%m-%dT%H:%M:%S', 1300000000 + i, 'unixepoch'), "
                           "CASE i % 2 WHEN 0 THEN ? ELSE ? END, ?, "
                           "CASE WHEN i % 1000 = 999 THEN 4 ELSE i % 2 END, '' FROM n",
                           {ann, me, chat}),
                 100000);
    }
    // The last argument asks for four entries.
    const VeskArchiveBackendConversation newest =
        module.getLastEntriesForRecipient("xmpp", "me", "ann", VeskArchiveBackendConversation::Chat, 4);
    // The entries come from the same chat that was started above.
    QCOMPARE(newest.getId(), chat);
    QStringList lines;
    for (const VeskArchiveBackendConversationEntry *entry : vesk_constRange(newest.getEntries()))
        lines << QStringLiteral("%1 %2 %3 %4")
                     .arg(entry->getMessage(), entry->getSender())
                     .arg(int(entry->getType()))
                     .arg(entry->getTimestamp().toSecsSinceEpoch());
    // Entry 99999 is a presence change and takes no place among the four.
    QCOMPARE(lines,
             QStringList({"line 99996 ann 0 1300099996", "line 99997 me 1 1300099997", "line 99998 ann 0 1300099998",
                          "line 100000 ann 0 1300100000"}));

    const VeskArchiveBackendConversation whole =
        module.getLastConversationForRecipient("xmpp", "me", "ann", true, VeskArchiveBackendConversation::Chat);
    // The full read returns every row, the hundred type-4 rows included.
    QCOMPARE(whole.getEntries().size(), 100000);
    // Reading only the newest entries must not change the conversation's timestamp.
    QCOMPARE(newest.getTimestamp(), whole.getTimestamp());
}

void TestArchiveModule::timeText_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("readBack");
    // The local time zone while the row runs; none keeps the process's own.
    QTest::addColumn<QByteArray>("zone");

    // Shared by several rows as both input and expected read-back value.
    const QDateTime utc(QDate(2011, 2, 10), QTime(12, 15, 37), Qt::UTC);
    QTest::newRow("utc") << utc << "2011-02-10T12:15:37" << utc << QByteArray();
    // 999 milliseconds are cut off, not rounded up to 12:15:38.
    QTest::newRow("milliseconds dropped") << utc.addMSecs(999) << "2011-02-10T12:15:37" << utc << QByteArray();
    // The wall clock 12:15:37 at +01:00 is written without its offset and reads back as 12:15:37
    // UTC, an hour after the instant that was given.
    QTest::newRow("written as given") << QDateTime(QDate(2011, 2, 10), QTime(12, 15, 37), Qt::OffsetFromUTC, 3600)
                                      << "2011-02-10T12:15:37" << utc << QByteArray();
    // An invalid time becomes an empty text, which timeText also checks is not a null string.
    QTest::newRow("invalid") << QDateTime() << "" << QDateTime() << QByteArray();
    // Not a local time in Warsaw (the clocks jump from 2:00 to 3:00), but a fine UTC time.
    const QDateTime gap(QDate(2011, 3, 27), QTime(2, 30), Qt::UTC);
    // Only this row sets a zone, so only it runs the check that a local-time reader would fail.
    QTest::newRow("daylight-saving gap") << gap << "2011-03-27T02:30:00" << gap << QByteArray("Europe/Warsaw");
}

void TestArchiveModule::timeText()
{
    QFETCH(QDateTime, time);
    QFETCH(QString, text);
    QFETCH(QDateTime, readBack);
    QFETCH(QByteArray, zone);
    // Restores TZ when the row ends, unsetting it if it was unset before, so later rows and tests
    // keep the process's own zone.
    struct Zone
    {
        QByteArray saved = qgetenv("TZ");
        bool wasSet = qEnvironmentVariableIsSet("TZ");
        ~Zone()
        {
            if (wasSet)
                qputenv("TZ", saved);
            else
                qunsetenv("TZ");
            // tzset makes the C library take up the restored TZ.
            tzset();
        }
    } restore;
    if (!zone.isEmpty()) {
        qputenv("TZ", zone);
        // tzset is needed for the new TZ to affect local-time conversions in this process.
        tzset();
        // The row must be able to fail: a reader that takes the text as local time first
        // loses it here (no such local time), where in UTC it would pass.
        const auto naiveReader = [](const QString &stored) {
            const QDateTime local = QDateTime::fromString(stored, Qt::ISODate);
            // Relabels the parsed local fields as UTC, which works only if that local time exists.
            return local.isValid() ? QDateTime(local.date(), local.time(), Qt::UTC) : QDateTime();
        };
        // Shows the row really depends on reading the text as UTC and not as local time.
        QVERIFY(naiveReader(text) != readBack);
    }
    QCOMPARE(VeskArchiveModule::timeToText(time), text);
    // Even the empty text for an invalid time must not be a null string.
    QVERIFY(!VeskArchiveModule::timeToText(time).isNull());
    const QDateTime read = VeskArchiveModule::textToTime(text);
    QCOMPARE(read, readBack);
    // Every valid read result carries UTC as its time spec, whatever the local zone is.
    if (read.isValid())
        QCOMPARE(read.timeSpec(), Qt::UTC);
    // Text that other code wrote with a zone is read as the same instant in UTC.
    QCOMPARE(VeskArchiveModule::textToTime("2011-02-10T13:15:37+01:00"),
             QDateTime(QDate(2011, 2, 10), QTime(12, 15, 37), Qt::UTC));
    // Text that is not ISO-8601 gives an invalid time.
    QVERIFY(!VeskArchiveModule::textToTime("yesterday").isValid());
    // A well-formed text naming a date that does not exist is rejected as well.
    QVERIFY(!VeskArchiveModule::textToTime("2011-02-30T12:15:37").isValid());
}

VESK_TEST_MAIN(TestArchiveModule)
#include "tst_archivemodule.moc"
