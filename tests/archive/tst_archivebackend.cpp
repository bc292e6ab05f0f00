/*
 * Tests the archive value types and one default of the backend base class. They check how a
 * conversation derives its recipient id from its properties or recipients, and that copies and
 * assignment give each conversation its own entries. They also check that out-of-range enum values
 * are kept, how buddy equality and hashing treat their fields, and how search criteria compare.
 * NoCompactBackend counts every call it overrides, so calling compact through the base shows what
 * the default does.
 */
#include "vesktest.h"

#include "veskarchivebackend.h"

using Conversation = VeskArchiveBackendConversation;
using Entry = VeskArchiveBackendConversationEntry;

class TestArchiveBackend : public QObject
{
    Q_OBJECT

private slots:
    void recipientId_data();
    void recipientId();
    void copiesOwnTheirEntries();
    void assignmentReplacesEntries();
    void unknownTypesPassThrough();
    void buddyEqualityAndHash();
    void criteriaComparison();
    void compactDoesNothingByDefault();
};

void TestArchiveBackend::recipientId_data()
{
    QTest::addColumn<QStringList>("recipients");
    QTest::addColumn<QString>("properties");
    QTest::addColumn<QString>("recipientId");
    QTest::addColumn<QString>("keptProperties");

    // When properties start with "confId=", the text up to the first tab becomes the recipient id
    // and the rest is kept. Without a tab, the whole string is kept as the properties.
    QTest::newRow("room and rest") << QStringList() << "confId=r1\tt1"
                                   << "r1"
                                   << "t1";
    QTest::newRow("room without tab") << QStringList() << "confId=r1"
                                      << "r1"
                                      << "confId=r1";
    QTest::newRow("room, empty rest") << QStringList {"a1"} << "confId=r1\t"
                                      << "r1"
                                      << "";
    // Only the first tab splits: "confId=r1\tt1\tt2" gives id "r1" and keeps "t1\tt2".
    QTest::newRow("only first tab splits") << QStringList() << "confId=r1\tt1\tt2"
                                           << "r1"
                                           << "t1\tt2";
    // "confid=" does not match the prefix, so non-empty properties stand whole as both the id and
    // the kept text, even with a recipient present.
    QTest::newRow("prefix is case-sensitive") << QStringList {"a1"} << "confid=r1\tt1"
                                              << "confid=r1\tt1"
                                              << "confid=r1\tt1";
    // With empty properties the id is the sole recipient, and it is empty when there are none or
    // several.
    QTest::newRow("one recipient") << QStringList {"a1"} << ""
                                   << "a1"
                                   << "";
    QTest::newRow("two recipients") << QStringList {"a1", "a2"} << ""
                                    << ""
                                    << "";
    QTest::newRow("no recipients") << QStringList() << ""
                                   << ""
                                   << "";
    QTest::newRow("properties win") << QStringList {"a1"} << "p"
                                    << "p"
                                    << "p";
}

void TestArchiveBackend::recipientId()
{
    QFETCH(QStringList, recipients);
    QFETCH(QString, properties);
    // A fixed time makes the timestamp comparison exact.
    const QDateTime time(QDate(2011, 2, 10), QTime(12, 15, 37), Qt::UTC);
    // Every row builds a Conference, so the expected ids hold for that type.
    const Conversation conversation(7, "xmpp", "me", recipients, time, Conversation::Conference, properties);
    QTEST(conversation.getRecipientId(), "recipientId");
    QTEST(conversation.getProperties(), "keptProperties");
    QCOMPARE(conversation.getId(), 7);
    QCOMPARE(conversation.getRecipients(), recipients);
    QCOMPARE(conversation.getTimestamp(), time);
    QVERIFY(conversation.getEntries().isEmpty());
}

void TestArchiveBackend::copiesOwnTheirEntries()
{
    const QDateTime time = QDateTime::currentDateTimeUtc();
    Conversation copy;
    {
        Conversation source(1, "xmpp", "me", {"a1"}, time, Conversation::Chat, "");
        source.addEntry("a1", "hello", time, "p", Entry::Received);
        source.addEntry("a1", "bye", time, "", Entry::Sent);
        copy = Conversation(source);
        QCOMPARE(copy.getEntries().size(), 2);
        // The entries are held by pointer, and distinct pointers show the copy made its own
        // entries rather than sharing the source's.
        QVERIFY(copy.getEntries().constFirst() != source.getEntries().constFirst());
    }
    QCOMPARE(copy.getRecipientId(), QString("a1"));
    QCOMPARE(copy.getEntries().size(), 2);
    QCOMPARE(copy.getEntries().at(0)->getMessage(), QString("hello"));
    QCOMPARE(copy.getEntries().at(0)->getProperties(), QString("p"));
    QCOMPARE(copy.getEntries().at(1)->getType(), Entry::Sent);
    QCOMPARE(copy.getEntries().at(1)->getTimestamp(), time);
}

void TestArchiveBackend::assignmentReplacesEntries()
{
    const QDateTime time = QDateTime::currentDateTimeUtc();
    Conversation two(1, "xmpp", "me", {}, time, Conversation::Conference, "confId=room\trest");
    two.addEntry("x", "one", time, "", Entry::Received);
    two.addEntry("y", "two", time, "", Entry::Notice);
    Conversation three(2, "gg", "other", {"b"}, time, Conversation::Chat, "");
    for (int i = 0; i < 3; ++i)
        three.addEntry("b", QString::number(i), time, "", Entry::Sent);

    // three had three entries and afterwards has two's two, so assignment replaces the old entries
    // rather than appending to them.
    three = two;
    QCOMPARE(three.getId(), 1);
    // two's properties "confId=room\trest" gave id "room" and kept "rest", and both carry over
    // with the assignment.
    QCOMPARE(three.getRecipientId(), QString("room"));
    QCOMPARE(three.getProperties(), QString("rest"));
    QCOMPARE(three.getEntries().size(), 2);
    QCOMPARE(three.getEntries().at(1)->getMessage(), QString("two"));
    QCOMPARE(three.getEntries().at(1)->getSender(), QString("y"));

    // Assigning the object to itself through a reference must leave its two entries intact.
    Conversation &self = three;
    three = self;
    QCOMPARE(three.getEntries().size(), 2);
    QCOMPARE(three.getEntries().at(0)->getMessage(), QString("one"));
}

void TestArchiveBackend::unknownTypesPassThrough()
{
    // 9 and 17 are not named values of their enums, and the constructors keep them unchanged.
    const Conversation conversation(1, "p", "o", {}, QDateTime(), static_cast<Conversation::Type>(9), "");
    QCOMPARE(int(conversation.getType()), 9);
    const Entry entry("s", "m", QDateTime(), "", static_cast<Entry::Type>(17));
    QCOMPARE(int(entry.getType()), 17);
}

void TestArchiveBackend::buddyEqualityAndHash()
{
    // Display names differ yet the buddies compare equal and hash alike. Id, protocol and owner
    // decide equality, and case counts: "John" is not "john".
    VeskArchiveBuddy a("john", "xmpp", "me");
    VeskArchiveBuddy b("john", "xmpp", "me");
    a.setDisplay("John");
    b.setDisplay("Johnny");
    QCOMPARE(a, b);
    QCOMPARE(qHash(a), qHash(b));
    QCOMPARE(a.getDisplay(), QString("John"));
    QVERIFY(VeskArchiveBuddy("John", "xmpp", "me") != b);

    // These buddies are unequal but hash alike, so the hash does not keep field borders apart. The
    // set still holds both because equality does.
    const VeskArchiveBuddy ab("ab", "c", "");
    const VeskArchiveBuddy a_bc("a", "bc", "");
    QVERIFY(ab != a_bc);
    QCOMPARE(qHash(ab), qHash(a_bc));

    const VeskArchiveBuddy none;
    QVERIFY(none.getID().isNull() && none.getProtocolID().isNull() && none.getOwnerId().isNull());
    QVERIFY(none.getDisplay().isNull());
    // a and b are equal, so four inserts leave three elements.
    QSet<VeskArchiveBuddy> set {a, b, ab, a_bc};
    QCOMPARE(set.size(), 3);
}

void TestArchiveBackend::criteriaComparison()
{
    VeskArchiveBackendSearchCriteria a;
    VeskArchiveBackendSearchCriteria b;
    QVERIFY(a == b);
    QCOMPARE(a.recipientsMode, 0);
    QCOMPARE(a.wordsMode, 4);

    b.recipients = QStringList {"x"};
    QVERIFY(!(a == b));
    // Recipients are the only field that differs here, which is the one case onlyRecipientsDiffer
    // accepts.
    QVERIFY(a.onlyRecipientsDiffer(b));

    b = a;
    // The same wall-clock second with different milliseconds and time specs compares equal, while
    // one second later does not.
    a.fromTime = QDateTime(QDate(2011, 2, 10), QTime(12, 15, 37, 100), Qt::UTC);
    b.fromTime = QDateTime(QDate(2011, 2, 10), QTime(12, 15, 37, 400), Qt::LocalTime);
    QVERIFY(a == b);
    b.fromTime = b.fromTime.addSecs(1);
    QVERIFY(a != b);
    QVERIFY(!a.onlyRecipientsDiffer(b));

    b = a;
    // The same types in another order compare unequal, so the types are compared in order.
    b.types = {VeskArchiveBackendConversation::Sms, VeskArchiveBackendConversation::Chat};
    a.types = {VeskArchiveBackendConversation::Chat, VeskArchiveBackendConversation::Sms};
    QVERIFY(a != b);
    b = a;
    b.words = QStringList {"w"};
    QVERIFY(a != b);
    QVERIFY(!a.onlyRecipientsDiffer(b));
}

// Overrides every call but compact and counts each one. A count still at zero after compact shows
// the base version ran and called none of them.
class NoCompactBackend : public VeskArchiveBackend
{
public:
    void removeAll() override { ++calls; }
    int startConversation(Conversation::Type, QStringList, const QString &, const QString &, const QString &) override
    {
        return ++calls;
    }
    QList<VeskArchiveBuddy> getBuddies() override { return {}; }
    void addEntry(int, const QString &, const QString &, const QDateTime &, const QString &, Entry::Type) override
    {
        ++calls;
    }
    void addRecipient(int, const QString &) override { ++calls; }
    void finishConversation(int) override { ++calls; }
    QList<Conversation> getAllConversations(bool) const override { return {}; }
    Conversation getConversation(int, bool) const override { return {}; }
    QList<Conversation> getConversationsForProtocol(const QString &, bool) const override { return {}; }
    QList<Conversation> getConversationsForAccount(const QString &, const QString &, bool) const override { return {}; }
    QList<Conversation> getConversationsForRecipients(const QString &, const QString &, const QStringList &,
                                                      bool) const override
    {
        return {};
    }
    QList<Conversation> getConversationsForType(Conversation::Type, bool) const override { return {}; }
    QList<Conversation> searchForConversations(const VeskArchiveBackendSearchCriteria &, bool) const override
    {
        return {};
    }
    Conversation getLastConversationForRecipient(const QString &, const QString &, const QString &, bool,
                                                 Conversation::Type) const override
    {
        return {};
    }
    void removeConversations(const VeskArchiveBackendSearchCriteria &) override { ++calls; }
    void removeConversations(const QList<int> &) override { ++calls; }
    QString backendId() const override { return "none"; }

    int calls = 0;
};

void TestArchiveBackend::compactDoesNothingByDefault()
{
    NoCompactBackend backend;
    VeskArchiveBackend *base = &backend;
    // The call goes through a base pointer, and since compact is not overridden, the base class's
    // version is what runs.
    base->compact();
    QCOMPARE(backend.calls, 0);
    QCOMPARE(base->backendId(), QString("none"));
}

VESK_TEST_MAIN(TestArchiveBackend)
#include "tst_archivebackend.moc"
