#include "vesktest.h"

#include "archivefile.h"
#include "veskarchivemodule.h"
#include "veskconstrange.h"

#include <QRandomGenerator>

using namespace VeskArchive;

// Word search narrows its candidates through the file's trigram index; the result must
// stay exactly that of LIKE over the case-folded texts of every message, which this test
// writes out itself.
class TestArchiveSearch : public QObject
{
    Q_OBJECT

private slots:
    void caseBlindInEveryAlphabet_data();
    void caseBlindInEveryAlphabet();
    void wordsNarrowThroughTheIndexInEveryAlphabet_data();
    void wordsNarrowThroughTheIndexInEveryAlphabet();
    void sameResultsAsFoldedScan();
    void emptyWordsNarrowNothing_data();
    void emptyWordsNarrowNothing();
    void longTextsAreIndexedByTheirStart();
    void indexOfTheEarlierVersionReadsItsLongTextsAgain();

private:
    QString randomWord(QRandomGenerator &random, const QStringList &texts) const;
};

namespace {
// The last words hold letters the index folds otherwise than the search: newer Cyrillic,
// Cherokee and Georgian forms beside their older counterparts.
const QStringList vocabulary = {  // clazy:exclude=non-pod-global-static test data; no static initialiser reads it
    "Zażółć", "gęślą", "jaźń",    "ŻÓŁW", "żółw", "Żółw",  "Hello",      "hello",   "HELLO",     "world", "50%",
    "50",     "500",   "100_000", "a_b",  "aXb",  "it's",  "\"quoted\"", "łódź",    "ŁÓDŹ",      "Łódź",  "abc",
    "abcd",   "ABCD",  "xyz",     "zł",   "ść",   "naïve", "Straße",     "emoji😀x", "tab\there", "GDAŃSKU", "gdańsku",
    "ΟΔΟΣ",   "οδος",  "οδός",    "вода", "ᲀода", "ВОДА",  "ᏸᏹᏺ",        "ᏰᏱᏲ",     "ꮿꮿꮿ",       "ᏯᏯᏯ",   "ᲐᲑᲒ",
    "აბგ",
};

// The words are bound as the module binds them, so that a NUL or a lone surrogate in a
// word reaches LIKE in the same form.
QString plainSql(const QStringList &words)
{
    QStringList selects;
    for (int i = 0; i < words.size(); ++i)
        selects.append("SELECT m.Chat_ID FROM   Messages m WHERE  casefold(m.Text) LIKE casefold(?)");
    return "SELECT c.ID FROM   Chats c WHERE  1 = 1 AND c.ID IN (" + selects.join(" INTERSECT ")
        + ") ORDER BY c.ID DESC";
}

QVariantList plainValues(const QStringList &words)
{
    QVariantList values;
    for (const QString &word : words)
        values.append(QString('%' + word + '%'));
    return values;
}

// A new conversation with "bob" holding one message of the text, none for a null text.
int conversationWith(VeskArchiveModule &module, const QString &text)
{
    const int id = module.startConversation(VeskArchiveBackendConversation::Chat, {"bob"}, "me", "xmpp", QString());
    if (id > 0 && !text.isNull())
        module.addEntry(id, "bob", text, QDateTime(QDate(2011, 2, 10), QTime(12, 0), Qt::UTC), QString(),
                        VeskArchiveBackendConversationEntry::Received);
    return id;
}

// Characters LIKE sees otherwise than the words' UTF-16 suggests.
const QString nul(QChar(0)); // clazy:exclude=non-pod-global-static test data; no static initialiser reads it
const QString loneHigh(QChar(0xD83D)); // clazy:exclude=non-pod-global-static test data; no static initialiser reads it
const QString loneLow(QChar(0xDE00)); // clazy:exclude=non-pod-global-static test data; no static initialiser reads it
} // namespace

QString TestArchiveSearch::randomWord(QRandomGenerator &random, const QStringList &texts) const
{
    QString word;
    switch (random.bounded(4)) {
    case 0:
        word = vocabulary.at(random.bounded(vocabulary.size()));
        break;
    case 1:
        for (int i = random.bounded(1, 6); i > 0; --i)
            word += QChar(QStringLiteral("abcxyzłżóABCŁŻÓ 5%_'").at(random.bounded(20)));
        break;
    default: {
        const QString text = texts.at(random.bounded(texts.size()));
        const int start = random.bounded(text.size());
        word = text.mid(start, random.bounded(1, 9));
    }
    }
    for (QChar &c : word) {
        const int change = random.bounded(10);
        if (change == 0)
            c = c.toUpper();
        else if (change == 1)
            c = c.toLower();
        else if (change == 2)
            c = QLatin1Char(random.bounded(2) ? '%' : '_');
        else if (change == 3)
            c = QStringList({nul, loneHigh, loneLow}).at(random.bounded(3)).at(0);
    }
    return word;
}

void TestArchiveSearch::caseBlindInEveryAlphabet_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QStringList>("found"); // the texts of the conversations found, newest first

    const QString gdansk = "Truskawkowy poniedziałek w Gdańsku";
    const QString moscow = "Москва, ΟΔΟΣ";
    QTest::newRow("Polish, upper case") << QStringList {"GDAŃSKU"} << QStringList {gdansk};
    QTest::newRow("Polish, lower case") << QStringList {"gdańsku"} << QStringList {gdansk};
    QTest::newRow("Polish, mixed") << QStringList {"gDaŃsKu"} << QStringList {gdansk};
    QTest::newRow("Polish, ł and Ł") << QStringList {"PONIEDZIAŁEK"} << QStringList {gdansk};
    QTest::newRow("ASCII") << QStringList {"TRUSKAWKOWY"} << QStringList {gdansk};
    QTest::newRow("a phrase across words") << QStringList {"WY PONIEDZIAŁEK W GDAŃ"} << QStringList {gdansk};
    QTest::newRow("with wildcards") << QStringList {"gda_sku"} << QStringList {gdansk};
    QTest::newRow("two words") << QStringList {"ŁEK", "ΟΔΟΣ"} << QStringList {};
    QTest::newRow("Cyrillic and Greek") << QStringList {"москва", "οδος"} << QStringList {moscow};
    QTest::newRow("letters are not stripped of their marks") << QStringList {"GDANSKU"} << QStringList {};
    QTest::newRow("a Polish letter of a word not there") << QStringList {"Gdańskiem"} << QStringList {};
}

// Upper and lower case are one in every alphabet, as they are in ASCII.
void TestArchiveSearch::caseBlindInEveryAlphabet()
{
    QFETCH(QStringList, words);
    QFETCH(QStringList, found);
    QTemporaryDir dir;
    VeskArchiveModule module(dir.filePath("archive.db"));
    QHash<int, QString> texts;
    for (const QString &text : vesk_constRange(QStringList {"Truskawkowy poniedziałek w Gdańsku", "Москва, ΟΔΟΣ", "hello"})) {
        const int id = conversationWith(module, text);
        QVERIFY(id > 0);
        texts.insert(id, text);
    }
    VeskArchiveBackendSearchCriteria criteria;
    criteria.words = words;
    QStringList shown;
    for (const VeskArchiveBackendConversation &conversation :
         vesk_constRange(module.searchForConversations(criteria, false)))
        shown.append(texts.value(conversation.getId()));
    QCOMPARE(shown, found);
}

void TestArchiveSearch::wordsNarrowThroughTheIndexInEveryAlphabet_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("narrowed"); // whether the index can narrow the word at all

    const QString polish = "Truskawkowy poniedziałek w Gdańsku";
    const QString greek = "Καλημέρα, σήμερα βρέχει";
    const QString russian = "Сегодня в Москве тепло, спасибо";
    const QString georgian = "გამარჯობა, მეგობარო";
    QTest::newRow("Polish") << polish << "gdańsku" << true;
    QTest::newRow("Polish, upper case") << polish << "GDAŃSKU" << true;
    QTest::newRow("Greek") << greek << "σήμερα" << true;
    QTest::newRow("Greek, upper case") << greek << "ΣΉΜΕΡΑ" << true;
    QTest::newRow("Russian") << russian << "сегодня" << true;
    QTest::newRow("Russian, upper case") << russian << "СЕГОДНЯ" << true;
    QTest::newRow("Russian, in a word's other case") << russian << "москве" << true;
    QTest::newRow("Russian, a run between wildcards") << russian << "СПА_ИБО" << true;
    QTest::newRow("Russian, an older letter form in the text") << "ᲀода" << "ВОДА" << true;
    QTest::newRow("Georgian") << georgian << "გამარჯობა" << true;
    QTest::newRow("Georgian, upper case") << georgian << "ᲒᲐᲛᲐᲠᲯᲝᲑᲐ" << true;
    QTest::newRow("Georgian, the text in upper case") << "ᲒᲐᲛᲐᲠᲯᲝᲑᲐ" << "გამარჯობა" << true;
    QTest::newRow("Russian, two letters") << russian << "СЕ" << false;
    QTest::newRow("Georgian, letters between wildcards") << georgian << "გა_არ" << false;
}

// A word of three letters or more is looked up in the index, whatever its alphabet and
// case: of two conversations that hold it, the one whose message the index lacks is not
// found. Words the index cannot narrow are found by reading every text.
void TestArchiveSearch::wordsNarrowThroughTheIndexInEveryAlphabet()
{
    QFETCH(QString, text);
    QFETCH(QString, word);
    QFETCH(bool, narrowed);
    QTemporaryDir dir;
    const QString path = dir.filePath("archive.db");
    VeskArchiveModule module(path);
    const QDateTime time(QDate(2011, 2, 10), QTime(12, 0), Qt::UTC);
    QList<int> ids;
    for (const QString &entry : {text, text, QString("hello")}) {
        const int id = module.startConversation(VeskArchiveBackendConversation::Chat, {"bob"}, "me", "xmpp", QString());
        QVERIFY(module.storeEntry(id, "bob", entry, time, QString(), VeskArchiveBackendConversationEntry::Received));
        ids.append(id);
    }
    const int indexed = ids.at(0);
    const int unindexed = ids.at(1);
    ArchiveFile file(path);
    QCOMPARE(file.exec("INSERT INTO MessagesText(MessagesText, rowid, Text) "
                       "SELECT 'delete', ID, Text FROM Messages WHERE Chat_ID = ?",
                       {unindexed}),
             1);

    VeskArchiveBackendSearchCriteria criteria;
    criteria.words = QStringList {word};
    QList<int> found;
    for (const VeskArchiveBackendConversation &conversation :
         vesk_constRange(module.searchForConversations(criteria, false)))
        found.append(conversation.getId());
    const QList<int> expected = narrowed ? QList<int> {indexed} : QList<int> {unindexed, indexed};
    QCOMPARE(found, expected);
}

void TestArchiveSearch::sameResultsAsFoldedScan()
{
    const quint32 seed = qEnvironmentVariableIsSet("VESK_SEED") ? qEnvironmentVariableIntValue("VESK_SEED")
                                                                : QRandomGenerator::global()->generate();
    qInfo("seed %u (set VESK_SEED to repeat)", seed);
    QRandomGenerator random(seed);

    QTemporaryDir dir;
    const QString path = dir.filePath("archive.db");
    VeskArchiveModule module(path);
    // Texts with lone surrogates, as a broken peer may send them.
    QStringList texts {"say Hello", "odd " + loneHigh + "half", "odd " + loneLow + "half"};
    const QDateTime time(QDate(2011, 2, 10), QTime(12, 0), Qt::UTC);
    const int odd = module.startConversation(VeskArchiveBackendConversation::Chat, {"odd"}, "me", "xmpp", QString());
    for (const QString &text : qAsConst(texts))
        module.addEntry(odd, "odd", text, time, QString(), VeskArchiveBackendConversationEntry::Received);
    for (int c = 0; c < 120; ++c) {
        const int id = module.startConversation(VeskArchiveBackendConversation::Chat, {QString("user%1").arg(c % 9)},
                                                "me", "xmpp", QString());
        QVERIFY(id > 0);
        for (int m = random.bounded(1, 25); m > 0; --m) {
            QStringList tokens;
            for (int t = random.bounded(1, 7); t > 0; --t)
                tokens.append(vocabulary.at(random.bounded(vocabulary.size())));
            const QString text = tokens.join(random.bounded(3) ? " " : "");
            texts.append(text);
            module.addEntry(id, "me", text, time, QString(), VeskArchiveBackendConversationEntry::Sent);
        }
    }

    // Texts longer than the index reads of them, found by the words of their ends too.
    QStringList tails;
    for (int c = 0; c < 3; ++c) {
        const int id = module.startConversation(VeskArchiveBackendConversation::Chat, {"long"}, "me", "xmpp", QString());
        QString text;
        while (text.size() < 70000)
            text += vocabulary.at(random.bounded(vocabulary.size())) + ' ';
        text += QString("tail%1end").arg(c);
        texts.append(text);
        tails.append(text.right(14));
        module.addEntry(id, "long", text, time, QString(), VeskArchiveBackendConversationEntry::Received);
    }

    ArchiveFile file(path);
    QVERIFY(file.cell("SELECT count(*) FROM MessagesText").toInt() == texts.size());
    // First the words that differ from their UTF-16 form, then random ones.
    const QList<QStringList> fixed {
        {"Hello" + nul + "xyz"},
        {nul + "abc"},
        {"Hel" + nul},
        {"odd " + loneHigh + "half"},
        {"d " + loneLow + "h"},
        {loneHigh},
        {"say", "ello" + nul + "world"},
        {tails.at(0)},
        {"TAIL1END", "hello"},
        {"tail2", tails.at(1)},
        // Words whose letters the index folds otherwise than the search.
        {"ВОДА"},
        {"ᏰᏱᏲ"},
        {"ᲐᲑᲒ"},
        {"ꮿꮿ"},
        {"ᏸᏹᏺ"},
    };
    int nonEmpty = 0;
    for (int round = 0; round < 400 + fixed.size(); ++round) {
        VeskArchiveBackendSearchCriteria criteria;
        if (round < fixed.size()) {
            criteria.words = fixed.at(round);
        } else {
            for (int w = random.bounded(1, 3); w > 0; --w)
                criteria.words.append(randomWord(random, texts));
        }

        QStringList expected = file.column(plainSql(criteria.words), plainValues(criteria.words));
        QStringList found;
        for (const VeskArchiveBackendConversation &conversation :
             vesk_constRange(module.searchForConversations(criteria, false)))
            found.append(QString::number(conversation.getId()));
        if (found != expected) {
            QStringList shown;
            for (const QString &word : qAsConst(criteria.words))
                shown.append(QString::fromLatin1(word.toUtf8().toPercentEncoding(" %_'\"")));
            QFAIL(qPrintable(QString("words [%1]: found %2, expected %3")
                                 .arg(shown.join("] ["), found.join(","), expected.join(","))));
        }
        nonEmpty += found.isEmpty() ? 0 : 1;
    }
    // The rounds must say something: most random words do occur somewhere.
    QVERIFY2(nonEmpty > 100, qPrintable(QString::number(nonEmpty)));
}

void TestArchiveSearch::emptyWordsNarrowNothing_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<int>("found");
    QTest::newRow("a blank phrase") << QStringList {""} << 3;
    QTest::newRow("two blanks") << QStringList {"", ""} << 3;
    QTest::newRow("a word and a blank after it") << QStringList {"hello", ""} << 1;
    QTest::newRow("a word between blanks") << QStringList {"", "HELLO", QString()} << 1;
}

// An empty word (a phrase split at two blanks in a row, or at one at its end) narrows nothing:
// a search with it finds what the search without it finds, conversations without a message too.
void TestArchiveSearch::emptyWordsNarrowNothing()
{
    QFETCH(QStringList, words);
    QFETCH(int, found);
    QTemporaryDir dir;
    VeskArchiveModule module(dir.filePath("archive.db"));
    for (const QString &text : {QString("hello there"), QString("goodbye"), QString()})
        QVERIFY(conversationWith(module, text) > 0);
    VeskArchiveBackendSearchCriteria criteria;
    criteria.words = words;
    QCOMPARE(module.searchForConversations(criteria, false).size(), found);
}

void TestArchiveSearch::longTextsAreIndexedByTheirStart()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("archive.db");
    VeskArchiveModule module(path);
    const QDateTime time(QDate(2011, 2, 10), QTime(12, 0), Qt::UTC);
    const int id = module.startConversation(VeskArchiveBackendConversation::Chat, {"bob"}, "me", "xmpp", QString());
    const QString text = "opening words " + QString("lorem ipsum ").repeated(100000) + "closing needle";
    QVERIFY(module.storeEntry(id, "bob", text, time, QString(), VeskArchiveBackendConversationEntry::Received));

    ArchiveFile file(path);
    // Kept whole; the index read only its start.
    QCOMPARE(file.cell("SELECT Text FROM Messages"), text);
    QCOMPARE(file.cell("SELECT count(*) FROM MessagesText WHERE MessagesText MATCH '\"ope\" AND \"nin\"'"),
             QString("1"));
    QCOMPARE(file.cell("SELECT count(*) FROM MessagesText WHERE MessagesText MATCH '\"nee\" AND \"dle\"'"),
             QString("0"));
    QVERIFY(file.exec("INSERT INTO MessagesText(MessagesText) VALUES('integrity-check')") != -1);

    VeskArchiveBackendSearchCriteria criteria;
    const QList<QStringList> present {{"closing needle"}, {"NEEDLE", "opening"}, {"ipsum"}};
    for (const QStringList &words : present) {
        criteria.words = words;
        QCOMPARE(module.searchForConversations(criteria, false).size(), 1);
    }
    const QList<QStringList> absent {{"needles"}, {"needle", "absent"}};
    for (const QStringList &words : absent) {
        criteria.words = words;
        QVERIFY(module.searchForConversations(criteria, false).isEmpty());
    }

    // Rows changed and removed by other code leave the index in step: its triggers take out
    // what they put in.
    QCOMPARE(file.exec("UPDATE Messages SET Text = Text || ' and more'"), 1);
    QVERIFY(file.exec("INSERT INTO MessagesText(MessagesText) VALUES('integrity-check')") != -1);
    criteria.words = QStringList {"needle and more"};
    QCOMPARE(module.searchForConversations(criteria, false).size(), 1);
    QCOMPARE(file.exec("UPDATE Messages SET Text = 'short now'"), 1);
    criteria.words = QStringList {"needle"};
    QVERIFY(module.searchForConversations(criteria, false).isEmpty());
    QCOMPARE(file.exec("UPDATE Messages SET Text = ?", {text}), 1);
    module.removeConversations(QList<int> {id});
    QCOMPARE(file.cell("SELECT count(*) FROM Messages"), QString("0"));
    QVERIFY(file.exec("INSERT INTO MessagesText(MessagesText) VALUES('integrity-check')") != -1);
}

void TestArchiveSearch::indexOfTheEarlierVersionReadsItsLongTextsAgain()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("archive.db");
    const QString text = QString("lorem ipsum ").repeated(10000) + "closing needle";
    int id = 0;
    {
        VeskArchiveModule module(path);
        id = module.startConversation(VeskArchiveBackendConversation::Chat, {"bob"}, "me", "xmpp", QString());
        for (const QString &entry : {text, QString("short hello")})
            QVERIFY(module.storeEntry(id, "bob", entry, QDateTime(QDate(2011, 2, 10), QTime(12, 0), Qt::UTC), QString(),
                                      VeskArchiveBackendConversationEntry::Received));
    }
    const char *const earlierTable = "CREATE VIRTUAL TABLE MessagesText USING fts5(Text, content='Messages', "
                                     "content_rowid='ID', tokenize='trigram', detail=none, columnsize=0)";
    {
        // The index as the earlier version made it: over whole texts, read from Messages.
        ArchiveFile file(path);
        for (const char *statement :
             {"DROP TRIGGER MessagesTextInsert", "DROP TRIGGER MessagesTextDelete", "DROP TRIGGER MessagesTextUpdate",
              "DROP TABLE MessagesText", "DROP VIEW MessagesTextSource", earlierTable,
              "CREATE TRIGGER MessagesTextInsert AFTER INSERT ON Messages BEGIN "
              "INSERT INTO MessagesText(rowid, Text) VALUES(new.ID, new.Text); END",
              "CREATE TRIGGER MessagesTextDelete AFTER DELETE ON Messages BEGIN "
              "INSERT INTO MessagesText(MessagesText, rowid, Text) VALUES('delete', old.ID, old.Text); END",
              "CREATE TRIGGER MessagesTextUpdate AFTER UPDATE ON Messages BEGIN "
              "INSERT INTO MessagesText(MessagesText, rowid, Text) VALUES('delete', old.ID, old.Text); "
              "INSERT INTO MessagesText(rowid, Text) VALUES(new.ID, new.Text); END",
              "INSERT INTO MessagesText(MessagesText) VALUES('rebuild')"})
            QVERIFY2(file.exec(statement) != -1, statement);
        QCOMPARE(file.cell("SELECT count(*) FROM MessagesText WHERE MessagesText MATCH '\"nee\"'"), QString("1"));
    }
    const auto matching = [&](const ArchiveFile &file, const char *trigram) {
        return file.cell(QString("SELECT count(*) FROM MessagesText WHERE MessagesText MATCH '\"%1\"'").arg(trigram));
    };
    VeskArchiveBackendSearchCriteria criteria;
    for (int start = 0; start < 2; ++start) {
        // The table stays (nothing is indexed anew), under the triggers of this version; the
        // long text is read again as they read it.
        VeskArchiveModule module(path);
        ArchiveFile file(path);
        QCOMPARE(file.cell("SELECT sql FROM sqlite_master WHERE name = 'MessagesText'"), QString(earlierTable));
        QVERIFY(file.cell("SELECT sql FROM sqlite_master WHERE name = 'MessagesTextInsert'").contains("substr("));
        QCOMPARE(matching(file, "nee"), QString("0"));
        QCOMPARE(matching(file, "lor"), QString("1"));
        QCOMPARE(matching(file, "hel"), QString("1"));
        for (const char *word : {"needle", "hello"}) {
            criteria.words = QStringList {word};
            QCOMPARE(module.searchForConversations(criteria, false).size(), 1);
        }
    }
    // Removing the rows takes out exactly what the index holds of them.
    VeskArchiveModule module(path);
    module.removeConversations(QList<int> {id});
    ArchiveFile file(path);
    QCOMPARE(file.cell("SELECT count(*) FROM Messages"), QString("0"));
    for (const char *trigram : {"lor", "hel", "nee"})
        QCOMPARE(matching(file, trigram), QString("0"));
    criteria.words = QStringList {"needle"};
    QVERIFY(module.searchForConversations(criteria, false).isEmpty());
}

VESK_TEST_MAIN(TestArchiveSearch)
#include "tst_archivesearch.moc"
