// The message archive on a large file: 1,000,000 messages in 20,000 conversations with
// 5,000 users, and 50,000 more in each of Russian, Greek and Georgian. Every figure of
// the module stands beside the time that plain sqlite3 takes for the plain statements of
// the same operation, on the same file, in the same run; the ratio is what to compare
// between machines.
//
// bench_archive [folder]   (the archive goes into a temporary folder inside it)

#include "benchtiming.h"
#include "veskarchivemodule.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <vector>

using namespace VeskArchive;

namespace {

const int ownerCount = 5;
const int userCount = benchSize<int>(5000, 100);
const int conversationCount = benchSize<int>(20000, 200);
const int messagesPerConversation = benchSize<int>(50, 5);
const int vocabularySize = 3000;
const int archivedSample = benchSize<int>(20000, 100);
// One conversation far longer than any other, for the read of its newest entries.
const int longConversationEntries = benchSize<int>(100000, 100);
const char longRecipient[] = "long@example.org";
// The messages in each of the other alphabets, in conversations of the same length.
const int alphabetMessages = benchSize<int>(50000, 100);
// A word of each alphabet that no generated word holds, added to this many messages.
const int rareWordMessages = 40;

// An alphabet's generated words, its rare word, and the rare word's first two letters,
// which occur nowhere else either: each in lower case, as the messages hold them, and in
// upper case.
struct Alphabet
{
    const char *name;
    QStringList syllables;
    QString rareWord;
    QString rareWordUpper;
    QString twoLetters;
    QString twoLettersUpper;
};

const QList<Alphabet> &alphabets()
{
    // Polish first: its words make up the 1,000,000 messages.
    static const QList<Alphabet> list = {
        {"Polish",
         {"ka", "ro", "ża", "mi",  "ło", "nie", "prze", "szcz", "dź",  "wa", "ty", "gę",
          "ść", "ba", "le", "cho", "zu", "pi",  "ńo",   "re",   "sta", "wi", "kó", "el"},
         "gdańsku",
         "GDAŃSKU",
         "gd",
         "GD"},
        {"Russian",
         {"ка", "ро", "жа", "ми", "ло", "не", "пре", "щи", "дзе", "ва", "ты", "гу",
          "шь", "ба", "ле", "хо", "зу", "пи", "ньо", "ре", "ста", "ви", "ко", "ел"},
         "сегодня",
         "СЕГОДНЯ",
         "се",
         "СЕ"},
        {"Greek",
         {"κα", "ρο",  "ζα", "μι", "λο",  "νέ", "πρε", "τσι", "δε",  "βα", "τυ", "γου",
          "ξι", "μπα", "λε", "χο", "ζου", "πι", "νιο", "ρά",  "στα", "βι", "κο", "ελ"},
         "σήμερα",
         "ΣΉΜΕΡΑ",
         "σή",
         "ΣΉ"},
        {"Georgian",
         {"კა", "რო", "ჟა", "მი", "ლო", "ნე", "პრე", "ცი", "დე",  "ვა", "ტუ", "გუ",
          "ში", "ბა", "ლე", "ხო", "ზუ", "პი", "ნიო", "რე", "სტა", "ვი", "კო", "ელ"},
         "გამარჯობა",
         "ᲒᲐᲛᲐᲠᲯᲝᲑᲐ",
         "გა",
         "ᲒᲐ"},
    };
    return list;
}

sqlite3 *openRaw(const QString &path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        qFatal("cannot open %s", qPrintable(path));
    // The same settings as the module's connection.
    sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
    return db;
}

void run(sqlite3 *db, const QString &sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK)
        qFatal("%s: %s", qPrintable(sql), error);
}

// Steps through every row and reads every cell as text, as a caller would.
int rowsOf(sqlite3 *db, const QString &sql)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
        qFatal("%s: %s", qPrintable(sql), sqlite3_errmsg(db));
    int rows = 0;
    const int columns = sqlite3_column_count(statement);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int i = 0; i < columns; ++i)
            sqlite3_column_text(statement, i);
        ++rows;
    }
    sqlite3_finalize(statement);
    return rows;
}

QString masked(QString text)
{
    return text.replace(QLatin1Char('\''), QLatin1String("''"));
}

// Median of a few runs, in milliseconds.
double timeMs(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < benchSize(runs, 1); ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The ratio is ours / raw unless given.
void report(const char *operation, double ours, double raw, const QString &note = QString(), double ratio = -1)
{
    if (ratio < 0)
        ratio = ours / raw;
    // Small ratios keep four decimals: two would show a bounded read as 0.00.
    std::printf("| %-34s | %12.3f | %12.3f | %7.*f | %s |\n", operation, ours, raw, ratio < 0.1 ? 4 : 2, ratio,
                qPrintable(note));
}

QStringList makeVocabulary(QRandomGenerator &random, const QStringList &syllables)
{
    QStringList words;
    while (words.size() < vocabularySize) {
        QString word;
        for (int i = random.bounded(2, 5); i > 0; --i)
            word += syllables.at(random.bounded(syllables.size()));
        if (!words.contains(word))
            words.append(word);
    }
    return words;
}

// Words by a log-uniform rank: a few common words, many rare ones.
QString someWord(QRandomGenerator &random, const QStringList &vocabulary)
{
    const double rank = std::pow(double(vocabulary.size()), random.generateDouble()) - 1;
    return vocabulary.at(qBound(0, int(rank), vocabulary.size() - 1));
}

void generate(const QString &path, const QList<QStringList> &vocabularies, QRandomGenerator &random)
{
    sqlite3 *db = openRaw(path);
    run(db, "BEGIN");
    sqlite3_stmt *user = nullptr;
    sqlite3_stmt *chat = nullptr;
    sqlite3_stmt *link = nullptr;
    sqlite3_stmt *message = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Users(ID, UID, Protocol, Owner_ID, Properties) VALUES(?, ?, 'xmpp', ?, '')", -1,
                       &user, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO Chats(ID, Time, Type, Owner_ID, Properties) VALUES(?, ?, 0, ?, '')", -1, &chat,
                       nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO UserToChat(User_ID, Chat_ID) VALUES(?, ?)", -1, &link, nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO Messages(ID, Text, Time, User_ID, Chat_ID, Type, Properties) "
                       "VALUES(NULL, ?, ?, ?, ?, ?, '')",
                       -1, &message, nullptr);
    const auto step = [&](sqlite3_stmt *statement) {
        if (sqlite3_step(statement) != SQLITE_DONE)
            qFatal("generate: %s", sqlite3_errmsg(db));
        sqlite3_reset(statement);
    };
    // Users 1..5 are the own accounts, the others their correspondents.
    for (int id = 1; id <= userCount; ++id) {
        const QByteArray uid =
            (id <= ownerCount ? QString("me%1@example.org").arg(id) : QString("friend%1@example.org").arg(id)).toUtf8();
        sqlite3_bind_int(user, 1, id);
        sqlite3_bind_text(user, 2, uid.constData(), uid.size(), SQLITE_TRANSIENT);
        sqlite3_bind_int(user, 3, id <= ownerCount ? 0 : (id % ownerCount) + 1);
        step(user);
    }
    QDateTime time(QDate(2009, 1, 1), QTime(8, 0), Qt::UTC);
    // Each alphabet's rare word ends one in so many of its messages.
    int written = 0;
    int rareEvery = 1;
    QString rareWord;
    // One conversation starting now between an own account and a correspondent, with its
    // messages a few seconds to a minute and a half apart.
    const auto conversation = [&](int id, int owner, int recipient, int entries, const QStringList &vocabulary) {
        const QByteArray start = VeskArchiveModule::timeToText(time).toUtf8();
        sqlite3_bind_int(chat, 1, id);
        sqlite3_bind_text(chat, 2, start.constData(), start.size(), SQLITE_TRANSIENT);
        sqlite3_bind_int(chat, 3, owner);
        step(chat);
        sqlite3_bind_int(link, 1, recipient);
        sqlite3_bind_int(link, 2, id);
        step(link);
        for (int m = 0; m < entries; ++m) {
            QStringList words;
            for (int w = random.bounded(3, 15); w > 0; --w)
                words.append(someWord(random, vocabulary));
            if (++written % rareEvery == 0 && written / rareEvery <= rareWordMessages)
                words.append(rareWord);
            const QByteArray text = words.join(QLatin1Char(' ')).toUtf8();
            const bool sent = random.bounded(2);
            time = time.addSecs(random.bounded(5, 90));
            const QByteArray at = VeskArchiveModule::timeToText(time).toUtf8();
            sqlite3_bind_text(message, 1, text.constData(), text.size(), SQLITE_TRANSIENT);
            sqlite3_bind_text(message, 2, at.constData(), at.size(), SQLITE_TRANSIENT);
            sqlite3_bind_int(message, 3, sent ? owner : recipient);
            sqlite3_bind_int(message, 4, id);
            sqlite3_bind_int(message, 5, sent ? 1 : 0);
            step(message);
        }
    };
    const auto alphabetConversations = [&](int firstId, int count, const QStringList &vocabulary, const QString &rare) {
        written = 0;
        rareEvery = count * messagesPerConversation / rareWordMessages;
        rareWord = rare;
        for (int id = firstId; id < firstId + count; ++id) {
            const int recipient = ownerCount + 1 + random.bounded(userCount - ownerCount);
            const int owner = (recipient % ownerCount) + 1;
            time = time.addSecs(random.bounded(600, 7200));
            conversation(id, owner, recipient, messagesPerConversation, vocabulary);
        }
    };
    alphabetConversations(1, conversationCount, vocabularies.first(), alphabets().first().rareWord);
    rareEvery = std::numeric_limits<int>::max();
    // The long conversation: own account 1 with a user of its own, after all the others.
    const int longUser = userCount + 1;
    sqlite3_bind_int(user, 1, longUser);
    sqlite3_bind_text(user, 2, longRecipient, -1, SQLITE_STATIC);
    sqlite3_bind_int(user, 3, 1);
    step(user);
    time = time.addSecs(600);
    conversation(conversationCount + 1, 1, longUser, longConversationEntries, vocabularies.first());
    // The other alphabets, in conversations after it.
    int firstId = conversationCount + 2;
    for (int a = 1; a < alphabets().size(); ++a) {
        const int count = alphabetMessages / messagesPerConversation;
        alphabetConversations(firstId, count, vocabularies.at(a), alphabets().at(a).rareWord);
        firstId += count;
    }
    for (sqlite3_stmt *statement : {user, chat, link, message})
        sqlite3_finalize(statement);
    run(db, "COMMIT");
    sqlite3_close(db);
}

QString listing(const QString &idQuery)
{
    return "SELECT c.ID, c.Time, c.Type, u1.UID, u1.Protocol, u2.UID, c.Properties FROM   Chats c, UserToChat utc, "
           "Users u1, Users u2 WHERE  c.ID IN ("
        + idQuery
        + ") AND c.Owner_ID = u1.ID                AND c.ID = utc.Chat_ID                AND utc.User_ID = u2.ID "
          "ORDER BY c.ID DESC";
}

QString wordsQuery(const QStringList &words)
{
    QStringList selects;
    for (const QString &word : words)
        selects.append("SELECT m.Chat_ID FROM   Messages m WHERE  m.Text LIKE '%" + masked(word) + "%'");
    return "SELECT c.ID FROM   Chats c WHERE  1 = 1 AND c.ID IN (" + selects.join(" INTERSECT ") + ")";
}

qint64 tableBytes(sqlite3 *db, const char *condition)
{
    sqlite3_stmt *statement = nullptr;
    const QByteArray sql = QByteArray("SELECT coalesce(sum(pgsize), 0) FROM dbstat WHERE ") + condition;
    sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr);
    qint64 bytes = 0;
    if (sqlite3_step(statement) == SQLITE_ROW)
        bytes = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return bytes;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir(app.arguments().size() > 1 ? app.arguments().at(1) + "/vesk-bench-XXXXXX"
                                                 : QDir::tempPath() + "/vesk-bench-XXXXXX");
    const QString path = dir.filePath("archive.db");
    const QString plainPath = dir.filePath("plain.db");
    QRandomGenerator random(20110210);
    QList<QStringList> vocabularies;
    for (const Alphabet &alphabet : alphabets())
        vocabularies.append(makeVocabulary(random, alphabet.syllables));
    const QStringList &vocabulary = vocabularies.first();

    QElapsedTimer timer;
    timer.start();
    {
        VeskArchiveModule schema(path);
    }
    generate(path, vocabularies, random);
    std::printf("generated %d messages in %d conversations, %d users, one conversation of %d messages and %d messages "
                "in each of %d other alphabets in %.1f s\n",
                conversationCount * messagesPerConversation, conversationCount, userCount, longConversationEntries,
                alphabetMessages, int(alphabets().size()) - 1, timer.nsecsElapsed() / 1e9);

    // A copy without the search index: the file as the plain statements alone keep it.
    QFile::copy(path, plainPath);
    {
        sqlite3 *plain = openRaw(plainPath);
        for (const char *drop : {"DROP TRIGGER MessagesTextInsert", "DROP TRIGGER MessagesTextDelete",
                                 "DROP TRIGGER MessagesTextUpdate", "DROP TABLE MessagesText"})
            run(plain, drop);
        sqlite3_close(plain);
    }

    sqlite3 *raw = openRaw(path);
    const qint64 total = tableBytes(raw, "1");
    const qint64 index = tableBytes(raw, "name LIKE 'MessagesText%'");
    const qint64 messages = tableBytes(raw, "name IN ('Messages', 'MessagesIndex')");
    std::printf("file %.1f MB, of which search index %.1f MB (%.0f%% of the file, %.2f x the Messages table)\n\n",
                total / 1e6, index / 1e6, 100.0 * index / total, double(index) / messages);

    std::printf("| %-34s | %12s | %12s | %7s | %s |\n", "operation", "module ms", "sqlite3 ms", "ratio", "note");
    std::printf("|%s|%s|%s|%s|%s|\n", "------------------------------------", "--------------", "--------------",
                "---------", "------");

    const double openOurs = timeMs(5, [&] { VeskArchiveModule module(path); });
    const double openRaw_ = timeMs(5, [&] {
        sqlite3 *db = openRaw(path);
        rowsOf(db, "SELECT ID, UID, Protocol, Owner_ID FROM Users");
        sqlite3_close(db);
    });
    report("open (users cache load)", openOurs, openRaw_);

    VeskArchiveModule module(path);
    const QList<QStringList> searches = {{vocabulary.at(300)}, {vocabulary.at(100), vocabulary.at(1000)}};
    const char *names[] = {"search, one word", "search, two words"};
    for (int i = 0; i < searches.size(); ++i) {
        VeskArchiveBackendSearchCriteria criteria;
        criteria.words = searches.at(i);
        int found = 0;
        const double ours = timeMs(5, [&] { found = module.searchForConversations(criteria, false).size(); });
        int rows = 0;
        const double plain = timeMs(3, [&] { rows = rowsOf(raw, listing(wordsQuery(searches.at(i)))); });
        if (rows != found)
            qFatal("search [%s]: %d conversations, the plain statement %d", qPrintable(searches.at(i).join(' ')), found,
                   rows);
        report(names[i], ours, plain, QString("%1 conversations").arg(found));
    }

    // A rare word of each alphabet, through the index in lower and upper case, and words it
    // cannot narrow (two letters, letters between wildcards), each beside the plain
    // statement with the word in lower case, as the messages hold it. The two run in turn,
    // timed in this thread's processor time, so that the machine's load, which changes
    // between runs, weighs on both alike; the ratio is the median of the pairs' ratios.
    const auto searchBesidePlain = [&](const char *name, const QStringList &words, const QString &plainWord) {
        VeskArchiveBackendSearchCriteria criteria;
        criteria.words = words;
        int found = 0;
        int rows = 0;
        std::vector<double> ours;
        std::vector<double> plain;
        std::vector<double> ratios;
        for (int run = 0; run < benchSize(5, 1); ++run) {
            ours.push_back(1e3 * threadSeconds([&] { found = module.searchForConversations(criteria, false).size(); }));
            plain.push_back(1e3 * threadSeconds([&] { rows = rowsOf(raw, listing(wordsQuery({plainWord}))); }));
            ratios.push_back(ours.back() / plain.back());
        }
        const QString shown = words.size() == 1 ? words.first() : '[' + words.join(QLatin1String("] [")) + ']';
        if (found != rows)
            qFatal("search %s: %d conversations, the plain statement [%s] %d", qPrintable(shown), found,
                   qPrintable(plainWord), rows);
        report(name, median(ours), median(plain), QString("%1: %2 conversations").arg(shown).arg(found),
               median(ratios));
    };
    for (const Alphabet &alphabet : alphabets()) {
        const QByteArray name = QByteArray("search, a rare ") + alphabet.name + " word";
        searchBesidePlain(name.constData(), {alphabet.rareWord}, alphabet.rareWord);
        searchBesidePlain("  the same in upper case", {alphabet.rareWordUpper}, alphabet.rareWord);
    }
    const Alphabet &polish = alphabets().first();
    // A phrase with two blanks in a row, or one at its end, splits into empty words too.
    searchBesidePlain("  the Polish word with empty words", {QString(), polish.rareWord, QString()}, polish.rareWord);
    for (const Alphabet &alphabet : alphabets()) {
        const QByteArray name = QByteArray("scan, two ") + alphabet.name + " letters";
        searchBesidePlain(name.constData(), {alphabet.twoLettersUpper}, alphabet.twoLetters);
    }
    const QString wildcard = polish.rareWord.left(2) + '_' + polish.rareWord.mid(3, 1);
    searchBesidePlain("scan, letters between wildcards", {wildcard.toUpper()}, wildcard);

    const double buddiesOurs = timeMs(21, [&] { module.getBuddies(); });
    const double buddiesRaw = timeMs(21, [&] {
        rowsOf(raw,
               "SELECT u.UID, u.Protocol, o.UID FROM Users u LEFT JOIN Users o ON o.ID = u.Owner_ID "
               "WHERE u.Owner_ID <> 0");
    });
    report("buddies list", buddiesOurs, buddiesRaw, QString("%1 buddies").arg(module.getBuddies().size()));

    const QString owner = "me3@example.org";
    const QString recipient = QString("friend%1@example.org").arg(ownerCount + 2 + ownerCount * 7);
    int lastId = 0;
    const double lastOurs = timeMs(21, [&] {
        lastId =
            module
                .getLastConversationForRecipient("xmpp", owner, recipient, false, VeskArchiveBackendConversation::Chat)
                .getId();
    });
    const double lastRaw = timeMs(21, [&] {
        rowsOf(raw,
               listing("SELECT max(c.ID) FROM   Users u1, Chats c, UserToChat utc, Users u2 WHERE  u1.UID      = '"
                       + owner
                       + "'   AND u1.Protocol = 'xmpp' AND u1.ID       = c.Owner_ID        AND c.ID "
                         "       = utc.Chat_ID       AND c.Type      = 0 AND utc.User_ID = u2.ID             AND "
                         "u2.UID      = '"
                       + recipient + "'"));
    });
    report("last conversation for recipient", lastOurs, lastRaw, QString("conversation %1").arg(lastId));

    const double lastWithEntries = timeMs(21, [&] {
        module.getLastConversationForRecipient("xmpp", owner, recipient, true, VeskArchiveBackendConversation::Chat);
    });
    report("  the same with its entries", lastWithEntries, lastRaw, "beside the listing alone");

    // The chat window's history: the newest 4 entries of a long conversation, against
    // reading it whole (what a module without its own read of the newest entries does).
    const QString longOwner = "me1@example.org";
    int shown = 0;
    const double newestOurs = timeMs(21, [&] {
        shown =
            module.getLastEntriesForRecipient("xmpp", longOwner, longRecipient, VeskArchiveBackendConversation::Chat, 4)
                .getEntries()
                .size();
    });
    int whole = 0;
    const double wholeOurs = timeMs(5, [&] {
        whole = module
                    .getLastConversationForRecipient("xmpp", longOwner, longRecipient, true,
                                                     VeskArchiveBackendConversation::Chat)
                    .getEntries()
                    .size();
    });
    if (shown != 4 || whole != longConversationEntries)
        qFatal("long conversation: %d newest entries, %d in the whole read", shown, whole);
    report("newest 4 entries of a long chat", newestOurs, wholeOurs,
           QString("beside the module reading all %1 entries").arg(whole));

    // Archiving: every entry is a transaction of its own, as a conversation happens.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const int chat = module.startConversation(VeskArchiveBackendConversation::Chat, {recipient}, owner, "xmpp", "");
    timer.restart();
    for (int i = 0; i < archivedSample; ++i)
        module.addEntry(chat, i % 2 ? owner : recipient, QString("archived message number %1, zażółć").arg(i), now,
                        QString(), VeskArchiveBackendConversationEntry::Type(i % 2));
    const double oursPerSecond = archivedSample / (timer.nsecsElapsed() / 1e9);
    module.finishConversation(chat);

    const auto rawInserts = [&](const QString &file) {
        sqlite3 *db = openRaw(file);
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < archivedSample; ++i)
            run(db,
                "INSERT INTO Messages(ID, Text, Time, User_ID, Chat_ID, Type, Properties) VALUES(NULL, "
                "'archived message number "
                    + QString::number(i) + ", zażółć', '" + VeskArchiveModule::timeToText(now) + "', 1, 1, 0, '')");
        const double perSecond = archivedSample / (clock.nsecsElapsed() / 1e9);
        sqlite3_close(db);
        return perSecond;
    };
    const double plainPerSecond = rawInserts(plainPath);
    const double indexedPerSecond = rawInserts(path);
    std::printf(
        "| %-34s | %12.0f | %12.0f | %7.2f | %s |\n", "messages archived per second", oursPerSecond, plainPerSecond,
        plainPerSecond / oursPerSecond,
        qPrintable(QString("sqlite3 on the copy without the index; with it %1/s").arg(indexedPerSecond, 0, 'f', 0)));
    sqlite3_close(raw);
    return 0;
}
