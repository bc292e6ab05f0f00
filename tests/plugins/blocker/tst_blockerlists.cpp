/*
 * Tests VeskBlockerLists, a store of (protocol, id) pairs kept in numbered lists, through its
 * insert, remove, contains, membership and holdsId calls and through reading and writing its XML
 * form. A helper flattens one list into "protocol|id" strings, so whole lists, order included,
 * compare with QCOMPARE. The reading test is data-driven: each row gives a file, whether read
 * succeeds, the expected lists 0 and 1, and how many entries must be refused with a warning. Each
 * row is then written and read again to check the round trip. Further tests check that read adds
 * to what is already held and that write escapes markup and leaves out entries XML cannot hold.
 */
#include "vesktest.h"

#include "veskblockerlists.h"

#include <QRegularExpression>

namespace {

// Joins protocol and id with '|' in the order entries() gives them, so comparisons also check
// insertion order; an empty protocol shows as "|a".
QStringList pairs(const VeskBlockerLists &lists, int list)
{
    QStringList texts;
    for (const VeskBlockerLists::Entry &entry : lists.entries(list))
        texts << entry.protocol + QLatin1Char('|') + entry.id;
    return texts;
}

} // namespace

class TestBlockerLists : public QObject
{
    Q_OBJECT

private slots:
    void insertAndRemove();
    void reading_data();
    void reading();
    void readingAdds();
    void writingEscapes();
};

void TestBlockerLists::insertAndRemove()
{
    VeskBlockerLists lists;
    // insert answers true only when the pair is new to that list.
    QVERIFY(lists.insert(0, QStringLiteral("XMPP"), QStringLiteral("a@b")));
    QVERIFY(!lists.insert(0, QStringLiteral("XMPP"), QStringLiteral("a@b")));
    // Ids compare case-sensitively, so "A@b" is a second entry beside "a@b".
    QVERIFY(lists.insert(0, QStringLiteral("XMPP"), QStringLiteral("A@b")));
    QVERIFY(lists.insert(1, QStringLiteral("XMPP"), QStringLiteral("a@b")));
    // An index past the last list, such as 5, is refused, and contains with -1 answers false
    // instead of failing.
    QVERIFY(!lists.insert(5, QStringLiteral("XMPP"), QStringLiteral("a@b")));
    QVERIFY(!lists.contains(-1, QStringLiteral("XMPP"), QStringLiteral("a@b")));
    // List 0 keeps insertion order, and list 1 holding the same pair does not affect it.
    QCOMPARE(pairs(lists, 0), QStringList({"XMPP|a@b", "XMPP|A@b"}));
    QVERIFY(lists.remove(0, QStringLiteral("XMPP"), QStringLiteral("a@b")));
    QVERIFY(!lists.remove(0, QStringLiteral("XMPP"), QStringLiteral("a@b")));
    QVERIFY(!lists.contains(0, QStringLiteral("XMPP"), QStringLiteral("a@b")));
    QVERIFY(lists.contains(1, QStringLiteral("XMPP"), QStringLiteral("a@b")));
    QCOMPARE(pairs(lists, 0), QStringList {"XMPP|A@b"});

    // One id under two protocols: each pair keeps its own lists, and the id stays known
    // to the filter until its last pair goes.
    QVERIFY(lists.insert(2, QStringLiteral("Gadu"), QStringLiteral("a@b")));
    // membership is a bit mask with bit n set for each list n holding the pair: Gadu in list 2
    // gives 4, XMPP only in list 1 gives 2, and an unknown protocol gives 0.
    QCOMPARE(lists.membership(QStringLiteral("Gadu"), QStringLiteral("a@b")), 1 << 2);
    QCOMPARE(lists.membership(QStringLiteral("XMPP"), QStringLiteral("a@b")), 1 << 1);
    QCOMPARE(lists.membership(QStringLiteral("VeskNet"), QStringLiteral("a@b")), 0);
    QVERIFY(lists.remove(1, QStringLiteral("XMPP"), QStringLiteral("a@b")));
    QVERIFY(lists.holdsId(QStringLiteral("a@b")));
    QVERIFY(lists.contains(2, QStringLiteral("Gadu"), QStringLiteral("a@b")));
    QVERIFY(lists.remove(2, QStringLiteral("Gadu"), QStringLiteral("a@b")));
    // holdsId matches the id alone across protocols, so it turns false only once both the XMPP and
    // Gadu pairs are gone, while "A@b" is still held in list 0.
    QVERIFY(!lists.holdsId(QStringLiteral("a@b")));
    QVERIFY(lists.holdsId(QStringLiteral("A@b")));
    QVERIFY(!lists.holdsId(QStringLiteral("nobody")));
}

void TestBlockerLists::reading_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("read");
    QTest::addColumn<QStringList>("blocked");
    QTest::addColumn<QStringList>("ignored");
    // Entries left out because the file written back could not hold them.
    QTest::addColumn<int>("refused");
    // In these rows, buddy elements fill list 0 and ignored elements fill list 1.
    const QByteArray a = "<buddy><protocol>P</protocol><id>a</id></buddy>";
    const QByteArray b = "<buddy><protocol>P</protocol><id>b</id></buddy>";
    const QByteArray i = "<ignored><protocol>P</protocol><id>i</id></ignored>";
    QTest::newRow("empty store") << QByteArray("<blocked/>") << true << QStringList() << QStringList() << 0;
    QTest::newRow("lists mixed") << "<blocked>" + a + i + b + "</blocked>" << true << QStringList({"P|a", "P|b"})
                                 << QStringList {"P|i"} << 0;
    QTest::newRow("duplicates") << "<blocked>" + a + a + "</blocked>" << true << QStringList {"P|a"} << QStringList()
                                << 0;
    // A list is read from its first entry up to the first child that is no element.
    QTest::newRow("text stops a list") << "<blocked>" + a + "x" + b + i + "</blocked>" << true << QStringList {"P|a"}
                                       << QStringList {"P|i"} << 0;
    QTest::newRow("comment stops a list") << "<blocked>" + i + a + "<!-- -->" + b + "</blocked>" << true
                                          << QStringList {"P|a"} << QStringList {"P|i"} << 0;
    // A missing protocol or id is read as an empty string, so an empty buddy gives "|".
    QTest::newRow("missing children") << QByteArray("<blocked><buddy><id>a</id></buddy><buddy/></blocked>") << true
                                      << QStringList({"|a", "|"}) << QStringList() << 0;
    // Entity references are decoded, and the two UTF-8 bytes become the single character expected
    // below.
    QTest::newRow("escaped and non-ASCII") << QByteArray("<blocked><buddy><protocol>P</protocol><id>&lt;x&amp;\xc5\x82"
                                                         "</id></buddy></blocked>")
                                           << true << QStringList {"P|<x&\u0142"} << QStringList() << 0;
    // A foreign root, an unclosed document and empty input all make read fail and leave every list
    // empty.
    QTest::newRow("wrong root") << "<other>" + a + "</other>" << false << QStringList() << QStringList() << 0;
    QTest::newRow("cut") << "<blocked>" + a << false << QStringList() << QStringList() << 0;
    QTest::newRow("empty") << QByteArray() << false << QStringList() << QStringList() << 0;
    // Nesting this deep makes read fail and keep nothing, not even entry a that comes before it.
    QTest::newRow("too deep") << "<blocked>" + a + QByteArray("<x>").repeated(100) + QByteArray("</x>").repeated(100)
            + "</blocked>" << false
                              << QStringList() << QStringList() << 0;
    // The NUL and U+0001 character references do not fail the read, but both entries are dropped,
    // and the warning counts 2.
    QTest::newRow("characters XML cannot hold")
        << "<blocked>" + a + "<buddy><protocol>P</protocol><id>a&#0;b</id></buddy>"
            + "<buddy><protocol>P&#1;</protocol><id>c</id></buddy>" + b + i + "</blocked>"
        << true << QStringList({"P|a", "P|b"}) << QStringList {"P|i"} << 2;
    // An id of whitespace alone, kept through CDATA, is dropped and counted, while the next row
    // keeps whitespace around other text as it stands.
    QTest::newRow("whitespace alone, kept by CDATA")
        << "<blocked>" + a + "<buddy><protocol>P</protocol><id><![CDATA[ \t]]></id></buddy>" + "</blocked>" << true
        << QStringList {"P|a"} << QStringList() << 1;
    QTest::newRow("whitespace around text")
        << QByteArray("<blocked><buddy><protocol>P</protocol><id><![CDATA[ a\tb ]]></id></buddy></blocked>") << true
        << QStringList {"P| a\tb "} << QStringList() << 0;
}

void TestBlockerLists::reading()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, read);
    QFETCH(QStringList, blocked);
    QFETCH(QStringList, ignored);
    QFETCH(int, refused);
    // The test fails unless a warning with this count actually arrives; rows with 0 expect no
    // warning.
    if (refused)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("holds %1 entries").arg(refused)));
    VeskBlockerLists lists;
    QCOMPARE(lists.read(file), read);
    QCOMPARE(pairs(lists, 0), blocked);
    QCOMPARE(pairs(lists, 1), ignored);
    // Rows never touch lists 2 and up.
    for (int list = 2; list < VeskBlockerLists::Count; ++list)
        QCOMPARE(lists.size(list), 0);
    // What was read is written so that the next start reads the same.
    VeskBlockerLists again;
    QVERIFY(again.read(lists.write()));
    for (int list = 0; list < VeskBlockerLists::Count; ++list)
        QCOMPARE(pairs(again, list), pairs(lists, list));
}

void TestBlockerLists::readingAdds()
{
    VeskBlockerLists lists;
    // read adds to what is held: h stays first, g is appended, and the h in the file is not added
    // a second time.
    lists.insert(4, QStringLiteral("P"), QStringLiteral("h"));
    QVERIFY(lists.read("<blocked><hide_status><protocol>P</protocol><id>g</id></hide_status>"
                       "<hide_status><protocol>P</protocol><id>h</id></hide_status></blocked>"));
    QCOMPARE(pairs(lists, 4), QStringList({"P|h", "P|g"}));
}

void TestBlockerLists::writingEscapes()
{
    VeskBlockerLists lists;
    // An empty store writes only the self-closing root, the same form the "empty store" row reads.
    QCOMPARE(lists.write(), QByteArray("<blocked/>"));
    const QString id = QStringLiteral("<a href=\"x\">&amp;</a> \u017c:1");
    lists.insert(3, QStringLiteral("P"), id);
    // An empty id is still written and reads back as "P|".
    lists.insert(2, QStringLiteral("P"), QString());
    const QByteArray written = lists.write();
    // The markup in the id is escaped, so no raw tag appears in the output, yet it reads back
    // unchanged.
    QVERIFY(!written.contains("<a href"));
    QVERIFY(written.startsWith("<blocked><archive>"));
    VeskBlockerLists again;
    QVERIFY(again.read(written));
    QCOMPARE(pairs(again, 3), QStringList {"P|" + id});
    QCOMPARE(pairs(again, 2), QStringList {"P|"});

    // An id that would not read back stays out of the file; the rest of it reads.
    lists.insert(0, QStringLiteral("P"), QStringLiteral("a\0b"));
    lists.insert(0, QStringLiteral("P\x01"), QStringLiteral("c"));
    lists.insert(0, QStringLiteral("P"), QStringLiteral("d"));
    // The warning is raised during write, so the expectation is set before write is called.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^2 entries .* not written")));
    VeskBlockerLists third;
    QVERIFY(third.read(lists.write()));
    QCOMPARE(pairs(third, 0), QStringList {"P|d"});
    // Entries written earlier still read back beside the one that survives in list 0.
    QCOMPARE(pairs(third, 3), QStringList {"P|" + id});
}

VESK_TEST_MAIN(TestBlockerLists)
#include "tst_blockerlists.moc"
