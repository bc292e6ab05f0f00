/*
 * Tests the SQLite connection wrapper from outside. Before every test function, init opens a fresh
 * numbered database file under APPDATA through VeskDBModule::getDBConnection. After it, cleanup
 * destroys the connection and deletes the file, so no test sees another's tables. The tests pin
 * down what exec returns, how query hands back cells as strings through VeskDBResult, and how
 * bound values are stored. They also cover the casefold and foldedlike SQL functions,
 * lastInsertId, failed opens, and two writer threads sharing one file. Every connection and result
 * the tests get is held in a unique_ptr and deleted by it.
 */
#include "vesktest.h"

#include "veskdbconnection.h"
#include "veskdbmodule.h"
#include "veskdbresult.h"

#include <memory>

using namespace VeskDatabase;

class TestDbModule : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void openCreatesFileInWalMode();
    void execResults();
    void execRefusesSecondStatement();
    void closedConnectionFails();
    void boundValuesAreStoredVerbatim();
    void queryCells();
    void caseFold_data();
    void caseFold();
    void foldedLike_data();
    void foldedLike();
    void foldedLikeRefusesWhatLikeRefuses();
    void lastInsertIdIgnoresTriggers();
    void garbageFileDoesNotOpen();
    void writersOnTwoThreadsWaitForEachOther();

private:
    // Incremented on every init, so each run gets its own file name: db-1.sqlite first, then
    // db-2.sqlite and so on.
    int m_runs = 0;
    QString m_path;
    std::unique_ptr<VeskDBConnection> m_db;
};

void TestDbModule::init()
{
    m_path = QDir(qEnvironmentVariable("APPDATA")).filePath(QStringLiteral("db-%1.sqlite").arg(++m_runs));
    // With false, open creates a missing file, as openCreatesFileInWalMode checks; with true, as
    // garbageFileDoesNotOpen shows, a missing file is neither opened nor created.
    m_db.reset(VeskDBModule::getDBConnection(m_path, false));
    QVERIFY(m_db);
    QVERIFY(m_db->open());
}

void TestDbModule::cleanup()
{
    // The connection is destroyed first so the file is no longer held by it when it is removed.
    m_db.reset();
    QFile::remove(m_path);
}

void TestDbModule::openCreatesFileInWalMode()
{
    QCOMPARE(m_db->databasePath(), m_path);
    QVERIFY(QFile::exists(m_path));
    // Opening an already open connection again still reports success.
    QVERIFY(m_db->open());
    std::unique_ptr<VeskDBResult> mode(m_db->query("PRAGMA journal_mode"));
    QVERIFY(mode);
    // journal_mode comes back as text, and "wal" shows open switched the file to write-ahead
    // logging.
    QCOMPARE(mode->value(0, 0), QString("wal"));
    // An empty path gives no connection object at all, not one that merely fails to open.
    QVERIFY(!VeskDBModule::getDBConnection(QString(), false));
}

void TestDbModule::execResults()
{
    // exec returns the number of rows a data-changing statement touched, 0 for statements that
    // change none, and -1 for any failure: a missing table, bad syntax or a broken constraint.
    QCOMPARE(m_db->exec("CREATE TABLE t(ID INTEGER PRIMARY KEY, v TEXT)"), 0);
    QCOMPARE(m_db->exec("INSERT INTO t(ID, v) VALUES(NULL, 'a')"), 1);
    QCOMPARE(m_db->exec("INSERT INTO t(ID, v) VALUES(NULL, 'b')"), 1);
    QCOMPARE(m_db->exec("INSERT INTO t(ID, v) VALUES(NULL, 'c')"), 1);
    QCOMPARE(m_db->exec("UPDATE t SET v = 'x'"), 3);
    // DDL after DML does not report the earlier count.
    QCOMPARE(m_db->exec("CREATE INDEX i ON t(v)"), 0);
    QCOMPARE(m_db->exec("DELETE FROM t WHERE ID > 100"), 0);
    QCOMPARE(m_db->exec("DELETE FROM t WHERE ID > 1"), 2);
    // A SELECT run through exec yields 0, not the number of rows it reads.
    QCOMPARE(m_db->exec("SELECT * FROM t"), 0);
    QCOMPARE(m_db->exec("PRAGMA case_sensitive_like = 1"), 0);
    QCOMPARE(m_db->exec("DROP TABLE missing"), -1);
    QCOMPARE(m_db->exec("INSERT INTO missing VALUES(1)"), -1);
    QCOMPARE(m_db->exec("this is no sql"), -1);
    // Row 1 survived the deletes above, so reusing ID 1 breaks the primary key.
    QCOMPARE(m_db->exec("INSERT INTO t(ID, v) VALUES(1, 'duplicate id')"), -1);
    // Transactions pass through exec; the insert inside reports 1, but the rollback undoes it.
    QCOMPARE(m_db->exec("BEGIN TRANSACTION"), 0);
    QCOMPARE(m_db->exec("INSERT INTO t(ID, v) VALUES(NULL, 'rolled back')"), 1);
    QCOMPARE(m_db->exec("ROLLBACK TRANSACTION"), 0);
    std::unique_ptr<VeskDBResult> rows(m_db->query("SELECT count(*) FROM t"));
    // Three inserts minus the two deleted (IDs 2 and 3) leave one row; a row surviving the
    // rollback would make it 2.
    QCOMPARE(rows->value(0, 0), QString("1"));
}

void TestDbModule::execRefusesSecondStatement()
{
    // A single trailing semicolon still counts as one statement.
    QCOMPARE(m_db->exec("CREATE TABLE t(v TEXT);"), 0);
    // Neither statement runs: the table survives and stays empty, as the count of 0 below shows.
    QCOMPARE(m_db->exec("INSERT INTO t VALUES('a'); DROP TABLE t"), -1);
    std::unique_ptr<VeskDBResult> rows(m_db->query("SELECT count(*) FROM t"));
    QVERIFY(rows);
    QCOMPARE(rows->value(0, 0), QString("0"));
    // query refuses text with two statements the same way, returning null.
    QVERIFY(!m_db->query("SELECT 1; SELECT 2"));
}

void TestDbModule::closedConnectionFails()
{
    QCOMPARE(m_db->exec("CREATE TABLE t(v TEXT)"), 0);
    QCOMPARE(m_db->exec("INSERT INTO t VALUES('a')"), 1);
    // After close, exec with or without bound values returns -1, query returns null and
    // lastInsertId returns -1.
    m_db->close();
    QVERIFY(!m_db->isOpen());
    QCOMPARE(m_db->exec("INSERT INTO t VALUES('b')"), -1);
    QCOMPARE(m_db->exec("INSERT INTO t VALUES(?)", {QString("b")}), -1);
    QVERIFY(!m_db->query("SELECT * FROM t"));
    QCOMPARE(m_db->lastInsertId(), -1);
    // A second close is allowed, and reopening sees the row inserted before the first close.
    m_db->close();
    QVERIFY(m_db->open());
    std::unique_ptr<VeskDBResult> rows(m_db->query("SELECT v FROM t"));
    QCOMPARE(rows->rowCount(), 1);
}

void TestDbModule::boundValuesAreStoredVerbatim()
{
    QCOMPARE(m_db->exec("CREATE TABLE t(ID INTEGER PRIMARY KEY, v TEXT, n INTEGER, b BLOB)"), 0);
    // Quotes, a semicolon, a comment marker and non-ASCII letters; bound as a parameter the string
    // must come back unchanged and the table must survive.
    const QString hostile = QStringLiteral("o'brien'); DROP TABLE t;-- zażółć");
    // The QByteArray is bound as a two-byte blob with its NUL byte kept, so length(b) reads 2.
    QCOMPARE(m_db->exec("INSERT INTO t(ID, v, n, b) VALUES(NULL, ?, ?, ?)", {hostile, 42, QByteArray("\0\1", 2)}), 1);
    QCOMPARE(m_db->exec("INSERT INTO t(ID, v, n, b) VALUES(NULL, ?, ?, ?)", {QString(""), QVariant(), QVariant()}), 1);
    // A parameter list that does not fit the statement runs nothing.
    QCOMPARE(m_db->exec("INSERT INTO t(ID, v) VALUES(NULL, ?)", {}), -1);
    // Too many parameters fail just like too few.
    QCOMPARE(m_db->exec("INSERT INTO t(ID, v) VALUES(NULL, ?)", {QString("a"), QString("b")}), -1);

    // The null QString in the WHERE is bound as '', so it matches row 2's empty text; row 1
    // matches the hostile string.
    std::unique_ptr<VeskDBResult> rows(
        m_db->query("SELECT v, n, typeof(n), length(b) FROM t WHERE v = ? OR v = ? ORDER BY ID", {hostile, QString()}));
    QVERIFY(rows);
    QCOMPARE(rows->rowCount(), 2);
    QCOMPARE(rows->value(0, 0), hostile);
    QCOMPARE(rows->value(0, 1), QString("42"));
    QCOMPARE(rows->value(0, 2), QString("integer"));
    QCOMPARE(rows->value(0, 3), QString("2"));
    // A null QString is bound as the empty text, an invalid QVariant as NULL.
    QVERIFY(!rows->value(1, 0).isNull());
    QVERIFY(rows->value(1, 0).isEmpty());
    // The NULL integer comes back as a null QString, which is how a cell tells SQL NULL apart from
    // empty text.
    QVERIFY(rows->value(1, 1).isNull());
}

void TestDbModule::queryCells()
{
    QCOMPARE(m_db->exec("CREATE TABLE t(a INTEGER, b TEXT)"), 0);
    std::unique_ptr<VeskDBResult> none(m_db->query("SELECT a, b FROM t"));
    QVERIFY(none);
    // A query with no rows still returns a result object: isEmpty is true and rowCount is 0.
    QVERIFY(none->isEmpty());
    QCOMPARE(none->rowCount(), 0);
    // A cell outside the result reads as a null QString rather than failing.
    QCOMPARE(none->value(0, 0), QString());
    QCOMPARE(m_db->exec("INSERT INTO t VALUES(1, 'one')"), 1);
    QCOMPARE(m_db->exec("INSERT INTO t VALUES(-2, 'two')"), 1);
    std::unique_ptr<VeskDBResult> rows(m_db->query("SELECT a, b FROM t ORDER BY b"));
    QVERIFY(!rows->isEmpty());
    QCOMPARE(rows->rowCount(), 2);
    // Integers come back formatted as text; ORDER BY b puts 'one' before 'two'.
    QCOMPARE(rows->value(0, 0), QString("1"));
    QCOMPARE(rows->value(1, 0), QString("-2"));
    QCOMPARE(rows->value(1, 1), QString("two"));
    // Row 2 and column 2 each lie one past the end.
    QCOMPARE(rows->value(2, 0), QString());
    QCOMPARE(rows->value(0, 2), QString());
    // A statement that fails to prepare, here through an unknown column, gives null rather than an
    // empty result.
    QVERIFY(!m_db->query("SELECT nothing FROM t"));
}

void TestDbModule::caseFold_data()
{
    // Both columns hold raw bytes, so malformed UTF-8 and NULs can be fed in.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("folded");
    QTest::newRow("ASCII") << QByteArray("Hello WORLD 42%_") << QByteArray("hello world 42%_");
    QTest::newRow("Polish") << QByteArray("ZAŻÓŁĆ GĘŚLĄ JAŹŃ") << QByteArray("zażółć gęślą jaźń");
    QTest::newRow("Cyrillic and Greek") << QByteArray("МОСКВА ΟΔΟΣ ς") << QByteArray("москва οδοσ σ");
    // One character for one: the sharp s stays, its capital folds to it.
    QTest::newRow("sharp s") << QByteArray("Straße STRAẞE") << QByteArray("straße straße");
    // Two bytes that fold to three.
    QTest::newRow("longer fold") << QByteArray("Ⱥ") << QByteArray("ⱥ");
    QTest::newRow("beyond the BMP") << QByteArray("\xF0\x90\x90\x80") << QByteArray("\xF0\x90\x90\xA8");
    // Bytes that are no UTF-8 stay, and so does what follows them.
    QTest::newRow("broken UTF-8") << QByteArray("A\xC5\x81\xC5Ł\xFF\x80"
                                                "B\xE2\x82")
                                  << QByteArray("a\xC5\x82\xC5ł\xFF\x80"
                                                "b\xE2\x82");
    QTest::newRow("overlong and surrogate")
        << QByteArray("\xC1\x81\xED\xA0\x80Ą") << QByteArray("\xC1\x81\xED\xA0\x80ą");
    // The explicit length 5 keeps the NUL and the letter after it, which the bare literal would
    // cut off.
    QTest::newRow("NUL inside") << QByteArray("Ą\0Ę", 5) << QByteArray("ą\0ę", 5);
    // Empty text folds to empty text, not to NULL.
    QTest::newRow("empty") << QByteArray("") << QByteArray("");
}

// casefold() folds every letter, where lower() folds ASCII only, and keeps every byte it
// cannot read.
void TestDbModule::caseFold()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, folded);
    // hex() lets the result be compared byte for byte even when it is not valid UTF-8 or holds a
    // NUL; the second column checks that NULL in gives NULL out.
    std::unique_ptr<VeskDBResult> rows(m_db->query("SELECT hex(casefold(?)), casefold(NULL) IS NULL", {text}));
    QVERIFY(rows);
    // SQLite's hex() writes uppercase digits, so the expected bytes are hexed and uppercased the
    // same way.
    QCOMPARE(rows->value(0, 0).toLatin1(), folded.toHex().toUpper());
    QCOMPARE(rows->value(0, 1), QString("1"));
}

void TestDbModule::foldedLike_data()
{
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("matches");

    // % matches any run and _ exactly one character, so here _ stands for the single letter ń.
    QTest::newRow("ASCII, other case") << QByteArray("%GDA_sku%") << QByteArray("w gdańsku") << true;
    QTest::newRow("Polish, other case") << QByteArray("%łódź%") << QByteArray("W ŁÓDŹ") << true;
    // Folding changes case only: n and ń stay different.
    QTest::newRow("marks are kept") << QByteArray("%gdansku%") << QByteArray("gdańsku") << false;
    QTest::newRow("Greek final sigma") << QByteArray("%ΟΔΟΣ") << QByteArray("οδος") << true;
    QTest::newRow("newer Cyrillic form") << QByteArray("вода") << QByteArray("ᲀОДА") << true;
    QTest::newRow("Georgian capitals") << QByteArray("%გამარჯობა%") << QByteArray("ᲒᲐᲛᲐᲠᲯᲝᲑᲐ!")
                                       << true;
    QTest::newRow("letters that fold to ASCII") << QByteArray("%sk%") << QByteArray("xſ\xE2\x84\xAAx") << true;
    QTest::newRow("wildcards") << QByteArray("%a%b_c%") << QByteArray("xAyyBzC") << true;
    // Without %, the pattern must cover the whole text, and a_ cannot match four characters.
    QTest::newRow("anchored at both ends") << QByteArray("a_") << QByteArray("ab c") << false;
    // The NUL ends the pattern at %ab, which the text ABc does not end with, so the % after the
    // NUL is never seen.
    QTest::newRow("the pattern ends at its NUL") << QByteArray("%ab\0%", 5) << QByteArray("ABc") << false;
    // The text ends at ab, so the c after the NUL is never reached.
    QTest::newRow("the text ends at its NUL") << QByteArray("%c%") << QByteArray("ab\0c", 4) << false;
    QTest::newRow("broken UTF-8 around a letter") << QByteArray("%ą\xFF%") << QByteArray("\x80Ą\xFF\xC5") << true;
    QTest::newRow("a stray continuation byte joins the letter before it")
        << QByteArray("%é%") << QByteArray("\xC3\x89\x85") << false;
    // An empty pattern matches the empty text.
    QTest::newRow("empty") << QByteArray("") << QByteArray("") << true;
}

// foldedlike(pattern, text) answers as casefold(text) LIKE casefold(pattern) does, broken
// UTF-8 and NUL included, reading the texts unfolded.
void TestDbModule::foldedLike()
{
    QFETCH(QByteArray, pattern);
    QFETCH(QByteArray, text);
    QFETCH(bool, matches);
    const QString expected = matches ? "1" : "0";
    std::unique_ptr<VeskDBResult> rows(
        m_db->query("SELECT foldedlike(?1, ?2), casefold(?2) LIKE casefold(?1)", {pattern, text}));
    QVERIFY(rows);
    // The reference is checked first, so a wrong expectation in the data fails here before
    // foldedlike is blamed.
    QCOMPARE(rows->value(0, 1), expected);
    QCOMPARE(rows->value(0, 0), expected);
}

// NULL gives NULL, and a pattern as long as LIKE refuses fails the same.
void TestDbModule::foldedLikeRefusesWhatLikeRefuses()
{
    std::unique_ptr<VeskDBResult> rows(
        m_db->query("SELECT foldedlike(NULL, 'a') IS NULL, foldedlike('a', NULL) IS NULL"));
    QVERIFY(rows);
    QCOMPARE(rows->value(0, 0), QString("1"));
    QCOMPARE(rows->value(0, 1), QString("1"));
    // A pattern of 50000 characters is accepted and one of 50001 makes the whole query fail, for
    // LIKE and foldedlike alike.
    for (const char *function : {"'a' LIKE ?", "foldedlike(?, 'a')"}) {
        QVERIFY(std::unique_ptr<VeskDBResult>(m_db->query(QString("SELECT %1").arg(function), {QString(50000, '%')})));
        QVERIFY(!std::unique_ptr<VeskDBResult>(m_db->query(QString("SELECT %1").arg(function), {QString(50001, '%')})));
    }
}

void TestDbModule::lastInsertIdIgnoresTriggers()
{
    // Before any insert the id is -1.
    QCOMPARE(m_db->lastInsertId(), -1);
    QCOMPARE(m_db->exec("CREATE TABLE t(ID INTEGER PRIMARY KEY, v TEXT)"), 0);
    QCOMPARE(m_db->exec("CREATE TABLE log(ID INTEGER PRIMARY KEY, v TEXT)"), 0);
    // Seeding log at 500 gives the trigger's rows IDs 501 and up, so they cannot be mistaken for
    // t's IDs.
    QCOMPARE(m_db->exec("INSERT INTO log(ID, v) VALUES(500, 'seed')"), 1);
    QCOMPARE(m_db->exec("CREATE TRIGGER tl AFTER INSERT ON t BEGIN INSERT INTO log(ID, v) VALUES(NULL, new.v); END"),
             0);
    QCOMPARE(m_db->exec("INSERT INTO t(ID, v) VALUES(NULL, 'a')"), 1);
    // This is t's new ID 1, not the 501 the trigger just wrote into log.
    QCOMPARE(m_db->lastInsertId(), 1);
    QCOMPARE(m_db->exec("INSERT INTO t(ID, v) VALUES(NULL, 'b')"), 1);
    QCOMPARE(m_db->lastInsertId(), 2);
    // 5000000000 is beyond the int range; the row is stored, but lastInsertId reports -1 for it.
    QCOMPARE(m_db->exec("INSERT INTO t(ID, v) VALUES(5000000000, 'c')"), 1);
    QCOMPARE(m_db->lastInsertId(), -1);
}

void TestDbModule::garbageFileDoesNotOpen()
{
    const QString path = m_path + ".garbage";
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // 8192 bytes of 'x' carry no SQLite header, so open must fail.
    file.write(QByteArray(8192, 'x'));
    file.close();
    std::unique_ptr<VeskDBConnection> db(VeskDBModule::getDBConnection(path, false));
    QVERIFY(!db->open());
    QVERIFY(!db->isOpen());
    // A connection that failed to open refuses statements like a closed one.
    QCOMPARE(db->exec("CREATE TABLE t(v TEXT)"), -1);
    // With true, a missing file stays missing: open fails and nothing is created.
    std::unique_ptr<VeskDBConnection> missing(VeskDBModule::getDBConnection(path + ".none", true));
    QVERIFY(!missing->open());
    QVERIFY(!QFile::exists(path + ".none"));
}

void TestDbModule::writersOnTwoThreadsWaitForEachOther()
{
    // Each thread has its own connection to the file and writes in transactions of its
    // own; a busy file makes the other wait instead of failing.
    QCOMPARE(m_db->exec("CREATE TABLE t(thread INTEGER, n INTEGER)"), 0);
    const int rows = 300;
    QAtomicInt failures;
    // Captures by reference; both threads share failures, rows and m_path, and only failures is
    // written, through atomic adds.
    const auto writer = [&](int thread) {
        // Each thread opens its own connection instead of sharing m_db.
        std::unique_ptr<VeskDBConnection> db(VeskDBModule::getDBConnection(m_path, false));
        if (!db->open()) {
            // A failed open counts all of its rows as failures.
            failures.fetchAndAddRelaxed(rows);
            return;
        }
        for (int n = 0; n < rows; ++n) {
            // BEGIN IMMEDIATE takes the write lock at the start, so a clash between the threads
            // shows at BEGIN; a failure at any of the three steps counts one row.
            const bool ok = db->exec("BEGIN IMMEDIATE TRANSACTION") == 0
                && db->exec("INSERT INTO t VALUES(?, ?)", {thread, n}) == 1 && db->exec("COMMIT TRANSACTION") == 0;
            if (!ok)
                failures.fetchAndAddRelaxed(1);
        }
    };
    std::unique_ptr<QThread> first(QThread::create(writer, 1));
    std::unique_ptr<QThread> second(QThread::create(writer, 2));
    first->start();
    second->start();
    // Each thread gets 30 seconds; one still running by then fails the test.
    QVERIFY(first->wait(30000));
    QVERIFY(second->wait(30000));
    QCOMPARE(failures.loadRelaxed(), 0);
    std::unique_ptr<VeskDBResult> count(m_db->query("SELECT count(*), count(DISTINCT thread) FROM t"));
    // 600 rows from two distinct threads show that no insert was lost.
    QCOMPARE(count->value(0, 0), QString::number(2 * rows));
    QCOMPARE(count->value(0, 1), QString("2"));
}

VESK_TEST_MAIN(TestDbModule)
#include "tst_dbmodule.moc"
