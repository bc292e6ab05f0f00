#include "veskarchivemodule.h"

#include "veskarchivecastexception.h"
#include "veskarchivetransactionguard.h"
#include "veskcasefolding.h"
#include "veskconstrange.h"
#include "veskdbconnection.h"
#include "veskdbmodule.h"
#include "veskdbresult.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <memory>

namespace VeskArchive {

const QString VeskArchiveModule::ARCHIVE_ID = QStringLiteral("VeskArchiveSQLite");

namespace {

using Result = std::unique_ptr<VeskDatabase::VeskDBResult>;

const char *const schemaStatements[] = {
    "CREATE TABLE IF NOT EXISTS Chats(ID         INTEGER PRIMARY KEY, Time       TEXT, Type       INTEGER NOT NULL, "
    "Owner_ID   INTEGER NOT NULL, Properties TEXT)",
    "CREATE TABLE IF NOT EXISTS Users(ID         INTEGER PRIMARY KEY, UID        TEXT NOT NULL, Protocol   TEXT NOT "
    "NULL, Owner_ID   INTEGER NOT NULL, Properties TEXT)",
    "CREATE TABLE IF NOT EXISTS Messages(ID         INTEGER PRIMARY KEY, Text       TEXT NOT NULL, Time       TEXT NOT "
    "NULL, User_ID    INTEGER NOT NULL, Chat_ID    INTEGER NOT NULL, Type       INTEGER NOT NULL, Properties TEXT)",
    "CREATE TABLE IF NOT EXISTS UserToChat(User_ID INTEGER NOT NULL, Chat_ID INTEGER NOT NULL)",
    "DROP TABLE WordToMessage",
    "DROP TABLE Words",
    "CREATE INDEX IF NOT EXISTS MessagesIndex ON Messages(Chat_ID)",
    "CREATE INDEX IF NOT EXISTS ChatsIndex ON Chats(Owner_ID)",
    "CREATE INDEX IF NOT EXISTS UserToChatIndex1 ON UserToChat(User_ID)",
    "CREATE INDEX IF NOT EXISTS UserToChatIndex2 ON UserToChat(Chat_ID)",
};

// A trigram index over the message texts, kept in step with Messages by triggers, so
// that rows written by any code that opens the file stay covered. Word searches use it
// only to narrow the candidates; LIKE over the case-folded texts decides (the index folds
// case itself, with SQLite's folding).
//
// A message may be megabytes long, and the index takes its time with every character it
// reads: of a long text it reads only the start, followed by a term no search word holds
// (three U+0001), which makes the text a candidate of every search: LIKE, which takes a
// few milliseconds over megabytes, then decides on the whole text. What the index reads
// of each row is the view MessagesTextSource, so that a rebuild reads the same.
const int searchIndexedLength = 65536;
const char *const searchIndexLongTerm = "\"\x01\x01\x01\"";
const char *const searchIndexDrops[] = {
    "DROP TRIGGER IF EXISTS MessagesTextInsert", "DROP TRIGGER IF EXISTS MessagesTextDelete",
    "DROP TRIGGER IF EXISTS MessagesTextUpdate", "DROP TABLE IF EXISTS MessagesText",
    "DROP VIEW IF EXISTS MessagesTextSource",
};
const char *const searchIndexRebuild = "INSERT INTO MessagesText(MessagesText) VALUES('rebuild')";

// What the index reads of a text, `column` being a column of Messages or of a trigger's row.
QString searchIndexedText(const char *column)
{
    return QStringLiteral("CASE WHEN length(CAST(%1 AS BLOB)) > %2 THEN substr(%1, 1, %2) || char(1, 1, 1) ELSE "
                          "%1 END")
        .arg(QLatin1String(column))
        .arg(searchIndexedLength);
}

// The statements that make the index's view, table and triggers, in that order; the file
// holds them word for word, which tells an index made by another version.
QStringList searchIndexObjects()
{
    return {
        QStringLiteral("CREATE VIEW MessagesTextSource(ID, Text) AS SELECT ID, %1 FROM Messages")
            .arg(searchIndexedText("Text")),
        QStringLiteral("CREATE VIRTUAL TABLE MessagesText USING fts5(Text, content='MessagesTextSource', "
                       "content_rowid='ID', tokenize='trigram', detail=none, columnsize=0)"),
        QStringLiteral("CREATE TRIGGER MessagesTextInsert AFTER INSERT ON Messages BEGIN "
                       "INSERT INTO MessagesText(rowid, Text) VALUES(new.ID, %1); END")
            .arg(searchIndexedText("new.Text")),
        QStringLiteral("CREATE TRIGGER MessagesTextDelete AFTER DELETE ON Messages BEGIN "
                       "INSERT INTO MessagesText(MessagesText, rowid, Text) VALUES('delete', old.ID, %1); END")
            .arg(searchIndexedText("old.Text")),
        QStringLiteral("CREATE TRIGGER MessagesTextUpdate AFTER UPDATE ON Messages BEGIN "
                       "INSERT INTO MessagesText(MessagesText, rowid, Text) VALUES('delete', old.ID, %1); "
                       "INSERT INTO MessagesText(rowid, Text) VALUES(new.ID, %2); END")
            .arg(searchIndexedText("old.Text"), searchIndexedText("new.Text")),
    };
}

// The index as the earlier version made it: a table over Messages itself and triggers
// that read texts whole. Opening such a file keeps the table and reads only its long texts
// again, as the triggers now read them: a scan of the texts, where indexing every one anew
// would hold up the start for as long as the archive is big. Its table then stays beside
// this version's triggers (never rebuilt: a rebuild would read long texts whole).
const char *const earlierSearchTable = "CREATE VIRTUAL TABLE MessagesText USING fts5(Text, content='Messages', "
                                       "content_rowid='ID', tokenize='trigram', detail=none, columnsize=0)";
const char *const earlierSearchTriggers[] = {
    "CREATE TRIGGER MessagesTextInsert AFTER INSERT ON Messages BEGIN "
    "INSERT INTO MessagesText(rowid, Text) VALUES(new.ID, new.Text); END",
    "CREATE TRIGGER MessagesTextDelete AFTER DELETE ON Messages BEGIN "
    "INSERT INTO MessagesText(MessagesText, rowid, Text) VALUES('delete', old.ID, old.Text); END",
    "CREATE TRIGGER MessagesTextUpdate AFTER UPDATE ON Messages BEGIN "
    "INSERT INTO MessagesText(MessagesText, rowid, Text) VALUES('delete', old.ID, old.Text); "
    "INSERT INTO MessagesText(rowid, Text) VALUES(new.ID, new.Text); END",
};

// The index's terms: every three characters in a row.
const int searchIndexTrigram = 3;
// The most terms a word's query asks the index for (see searchIndexMatch), unless its first
// trigram alone takes more.
const int searchIndexTerms = 16;

// Conversations whose entries are read by one query.
const int entriesBatch = 500;

// A trigram index folds case itself, with SQLite's folding, of an older Unicode than the
// exact check's: it keeps apart some characters that the check takes for one (newer
// Cyrillic, Cherokee and Georgian letters, letters beyond the Basic Multilingual Plane),
// and a text holds under its own trigrams whichever of them it was written with. Asked
// once of the SQLite library in use: a trigram table in memory with the index's tokenizer
// holds each character that shares its fold, between two letters, and its list of terms
// tells how the index folds it. The characters it folds alike come under one key.
const QHash<uint, uint> &indexFoldKeys()
{
    static const QHash<uint, uint> keys = [] {
        QHash<uint, uint> learnt;
        const QVector<uint> characters = VeskDatabase::VeskCaseFolding::charactersWithVariants();
        VeskDatabase::VeskDBConnection probe(QStringLiteral(":memory:"), false);
        bool ok = probe.open()
            && probe.exec(QStringLiteral("CREATE VIRTUAL TABLE Probe USING fts5(Text, tokenize='trigram')")) != -1
            && probe.exec(QStringLiteral("CREATE VIRTUAL TABLE ProbeTerms USING fts5vocab(Probe, 'instance')")) != -1;
        const int rowsAtOnce = 500;
        for (int first = 0; ok && first < characters.size(); first += rowsAtOnce) {
            const int count = qMin(rowsAtOnce, characters.size() - first);
            QVariantList values;
            QString rows;
            for (int i = first; i < first + count; ++i) {
                const uint character = characters.at(i);
                values << int(character)
                       << QString(QLatin1Char('x') + QString::fromUcs4(&character, 1) + QLatin1Char('y'));
                rows += i > first ? QStringLiteral(", (?, ?)") : QStringLiteral("(?, ?)");
            }
            ok = probe.exec(QStringLiteral("INSERT INTO Probe(rowid, Text) VALUES ") + rows, values) == count;
        }
        Result terms(ok ? probe.query(QStringLiteral("SELECT doc, term FROM ProbeTerms")) : nullptr);
        if (!terms || terms->rowCount() != characters.size()) {
            // Nothing learnt: see indexVariants.
            return learnt;
        }
        for (int row = 0; row < terms->rowCount(); ++row) {
            const QVector<uint> term = terms->value(row, 1).toUcs4();
            if (term.size() == searchIndexTrigram)
                learnt.insert(terms->value(row, 0).toUInt(), term.at(1));
        }
        return learnt.size() == characters.size() ? learnt : QHash<uint, uint>();
    }();
    return keys;
}

// The case variants of a character that the index can hold as distinct terms, one of each
// that it folds alike: a text the exact check accepts holds one of them. Where the index
// was not learnt, ASCII letters are taken to fold alike, as every SQLite folds them, and
// any other variants apart: a longer query, never a missed text.
QVector<uint> indexVariants(uint character)
{
    const QHash<uint, uint> &keys = indexFoldKeys();
    QVector<uint> variants;
    QVector<uint> seen;
    for (const uint variant : vesk_constRange(VeskDatabase::VeskCaseFolding::variants(character))) {
        const uint plain = variant >= 'A' && variant <= 'Z' ? variant + ('a' - 'A') : variant;
        const uint key = keys.value(variant, plain);
        if (!seen.contains(key)) {
            seen.append(key);
            variants.append(variant);
        }
    }
    return variants;
}

QString placeholders(int count)
{
    QString text;
    text.reserve(count * 3);
    for (int i = 0; i < count; ++i)
        text += i ? QStringLiteral(", ?") : QStringLiteral("?");
    return text;
}

} // namespace

VeskArchiveModule::VeskArchiveModule(const QString &databasePath)
{
    restoreBackup(databasePath);
    m_connection = VeskDatabase::VeskDBModule::getDBConnection(databasePath, false);
    start();
}

bool VeskArchiveModule::restoreBackup(const QString &databasePath)
{
    const QString backup = databasePath + QStringLiteral(".backup");
    if (databasePath.isEmpty() || !QFile::exists(backup))
        return false;
    // The journals belong to the file being replaced.
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(databasePath + QLatin1String(suffix));
    return QFile::rename(backup, databasePath);
}

VeskArchiveModule::~VeskArchiveModule()
{
    delete m_connection;
}

void VeskArchiveModule::start()
{
    if (m_connection && m_connection->open() && createTables()) {
        ensureSearchIndex();
        readAllUsersFromDB();
    }
}

bool VeskArchiveModule::createTables() const
{
    for (const char *statement : schemaStatements) {
        const QString sql = QString::fromLatin1(statement);
        if (m_connection->exec(sql) == -1 && !sql.startsWith(QLatin1String("DROP")))
            return false;
    }
    return true;
}

int VeskArchiveModule::schemaObjects(const QStringList &statements) const
{
    Result present(m_connection->query(
        QStringLiteral("SELECT count(*) FROM sqlite_master WHERE sql IN (%1)").arg(placeholders(statements.size())),
        QVariantList(statements.cbegin(), statements.cend())));
    return present ? present->value(0, 0).toInt() : 0;
}

bool VeskArchiveModule::ensureSearchIndex()
{
    m_searchIndex = false;
    if (!m_connection)
        return false;
    const QStringList objects = searchIndexObjects();
    const QStringList triggers = objects.mid(2);
    QStringList earlier(QString::fromLatin1(earlierSearchTable));
    if (schemaObjects(objects) == objects.size() || schemaObjects(earlier + triggers) == triggers.size() + 1) {
        m_searchIndex = true;
        return true;
    }
    for (const char *trigger : earlierSearchTriggers)
        earlier.append(QString::fromLatin1(trigger));
    const bool keepTable = schemaObjects(earlier) == earlier.size();

    VeskArchiveTransactionGuard guard(m_connection, true);
    for (const char *statement : searchIndexDrops) {
        if ((!keepTable || QLatin1String(statement).contains(QLatin1String(" TRIGGER ")))
            && m_connection->exec(QString::fromLatin1(statement)) == -1)
            return false;
    }
    for (const QString &statement : keepTable ? triggers : objects) {
        if (m_connection->exec(statement) == -1)
            return false;
    }
    bool built = false;
    if (keepTable) {
        const QString longTexts =
            QStringLiteral(" FROM Messages WHERE length(CAST(Text AS BLOB)) > %1").arg(searchIndexedLength);
        built = m_connection->exec(QStringLiteral("INSERT INTO MessagesText(MessagesText, rowid, Text) SELECT "
                                                  "'delete', ID, Text")
                                   + longTexts)
                != -1
            && m_connection->exec(QStringLiteral("INSERT INTO MessagesText(rowid, Text) SELECT ID, ")
                                  + searchIndexedText("Text") + longTexts)
                != -1;
    } else {
        built = m_connection->exec(QString::fromLatin1(searchIndexRebuild)) != -1;
    }
    if (!built || !guard.commit())
        return false;
    m_searchIndex = true;
    return true;
}

bool VeskArchiveModule::readAllUsersFromDB()
{
    m_users.clear();
    Result result(m_connection->query(QStringLiteral("SELECT ID, UID, Protocol, Owner_ID FROM Users")));
    if (!result)
        return false;
    try {
        for (int row = 0; row < result->rowCount(); ++row) {
            const int id = strToInt(result->value(row, 0));
            const QString uid = result->value(row, 1);
            const QString protocol = result->value(row, 2);
            const int owner = strToInt(result->value(row, 3));
            if (id >= 1 && !uid.isEmpty() && !protocol.isEmpty() && owner >= 0)
                m_users.addUser(id, uid, protocol, owner);
        }
    } catch (const VeskArchiveCastException &) {
        return false;
    }
    return true;
}

void VeskArchiveModule::open()
{
    if (!m_connection)
        return;
    m_connection->open();
    // Other code may have written the file without the search index.
    ensureSearchIndex();
    readAllUsersFromDB();
}

void VeskArchiveModule::close()
{
    if (m_connection)
        m_connection->close();
}

void VeskArchiveModule::removeAll()
{
    if (!m_connection)
        return;
    const QString path = m_connection->databasePath();
    close();
    QFile::remove(path);
    // A journal left beside a new file of the same name would be played into it.
    QFile::remove(path + QLatin1String("-wal"));
    QFile::remove(path + QLatin1String("-shm"));
    m_chats.clear();
    m_users.clear();
    // Archiving goes on in a fresh file.
    start();
}

void VeskArchiveModule::compact()
{
    if (!m_connection)
        return;
    m_connection->exec(QStringLiteral("VACUUM"));
    // In WAL mode the compacted file is still in the journal: the space comes free only
    // once it is written back.
    m_connection->exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

QString VeskArchiveModule::backendId() const
{
    return ARCHIVE_ID;
}

void VeskArchiveModule::setCaseSensitive(bool on) const
{
    m_connection->exec(on ? QStringLiteral("PRAGMA case_sensitive_like = 1")
                          : QStringLiteral("PRAGMA case_sensitive_like = 0"));
}

int VeskArchiveModule::strToInt(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok)
        throw VeskArchiveCastException();
    return value;
}

QString VeskArchiveModule::timeToText(const QDateTime &time)
{
    if (!time.isValid())
        return QLatin1String("");
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

QDateTime VeskArchiveModule::textToTime(const QString &text)
{
    // The usual zone-less text is read field by field: read as local time it could fall
    // into a daylight-saving gap and move.
    if (text.size() == 19 && text.at(10) == QLatin1Char('T')) {
        const QDate date = QDate::fromString(text.left(10), ARCHIVE_TIME_FORMAT);
        const QTime time = QTime::fromString(text.mid(11), ARCHIVE_TIME_FORMAT);
        return date.isValid() && time.isValid() ? QDateTime(date, time, Qt::UTC) : QDateTime();
    }
    const QDateTime time = QDateTime::fromString(text, ARCHIVE_TIME_FORMAT);
    if (!time.isValid())
        return QDateTime();
    if (time.timeSpec() == Qt::LocalTime)
        return QDateTime(time.date(), time.time(), Qt::UTC);
    return time.toUTC();
}

// Writing ------------------------------------------------------------------------------

int VeskArchiveModule::insertRow(const QString &sql, const QVariantList &values) const
{
    if (m_connection->exec(sql, values) != 1)
        return 0;
    const int id = m_connection->lastInsertId();
    return id == -1 ? 0 : id;
}

int VeskArchiveModule::insertUserRowToDB(const QString &uid, const QString &protocolId, int ownerIndex,
                                         const QString &properties) const
{
    return insertRow(
        QStringLiteral("INSERT INTO Users(ID, UID, Protocol, Owner_ID, Properties) VALUES(NULL, ?, ?, ?, ?)"),
        {uid, protocolId, ownerIndex, properties});
}

int VeskArchiveModule::insertChatRowToDB(const QDateTime &time, int type, int ownerIndex,
                                         const QString &properties) const
{
    return insertRow(QStringLiteral("INSERT INTO Chats(ID, Time, Type, Owner_ID, Properties) VALUES(NULL, ?, ?, ?, ?)"),
                     {timeToText(time), type, ownerIndex, properties});
}

int VeskArchiveModule::insertMessageRowToDB(const QString &text, const QDateTime &time, int userIndex, int chatId,
                                            int type, const QString &properties) const
{
    return insertRow(QStringLiteral("INSERT INTO Messages(ID, Text, Time, User_ID, Chat_ID, Type, Properties) "
                                    "VALUES(NULL, ?, ?, ?, ?, ?, ?)"),
                     {text, timeToText(time), userIndex, chatId, type, properties});
}

int VeskArchiveModule::insertUserToChatRowToDB(int userIndex, int chatId) const
{
    return insertRow(QStringLiteral("INSERT INTO UserToChat(User_ID, Chat_ID) VALUES(?, ?)"), {userIndex, chatId});
}

bool VeskArchiveModule::updateChatTimeInDB(int chatId, const QDateTime &time) const
{
    return m_connection->exec(QStringLiteral("UPDATE Chats SET    Time = ? WHERE  ID   = ?"),
                              {timeToText(time), chatId})
        == 1;
}

int VeskArchiveModule::startConversation(VeskArchiveBackendConversation::Type type, QStringList recipients,
                                         const QString &ownerId, const QString &protocolId, const QString &properties)
{
    if (!m_connection || ownerId.isEmpty() || protocolId.isEmpty())
        return -1;
    VeskArchiveTransactionGuard guard(m_connection, true);

    // Rows written by this call reach the caches only once they are committed: a row id
    // of a rolled-back row is given again to the next row inserted.
    QList<VeskArchiveUser> newUsers;
    QHash<QString, int> newUserIndexes;

    int ownerIndex = m_users.getUserIndex(ownerId, protocolId, 0);
    if (ownerIndex == 0) {
        ownerIndex = insertUserRowToDB(ownerId, protocolId, 0, QString());
        if (ownerIndex == 0)
            return -1;
        newUsers.append(VeskArchiveUser(ownerIndex, ownerId, protocolId, 0));
    }

    const int chatId = insertChatRowToDB(QDateTime(), type, ownerIndex, properties);
    if (chatId == 0)
        return -1;

    QList<QPair<QString, int>> chatRecipients;
    QSet<QString> seen;
    for (const QString &uid : qAsConst(recipients)) {
        if (uid.isEmpty())
            return -1;
        // A UID named twice is one recipient with one row.
        if (seen.contains(uid))
            continue;
        seen.insert(uid);
        const QString key = VeskArchiveUsersSet::generateKey(uid, protocolId, ownerIndex);
        int index = m_users.getUserIndex(uid, protocolId, ownerIndex);
        if (index == 0)
            index = newUserIndexes.value(key, 0);
        if (index == 0) {
            index = insertUserRowToDB(uid, protocolId, ownerIndex, QString());
            if (index == 0)
                return -1;
            newUsers.append(VeskArchiveUser(index, uid, protocolId, ownerIndex));
            newUserIndexes.insert(key, index);
        }
        chatRecipients.append(qMakePair(uid, index));
        if (insertUserToChatRowToDB(index, chatId) == 0)
            return -1;
    }

    if (!guard.commit())
        return -1;
    for (const VeskArchiveUser &user : qAsConst(newUsers))
        m_users.addUser(user.getIndex(), user.getID(), user.getProtocolID(), user.getOwnerIndex());
    m_chats.addChat(chatId, ownerIndex, ownerId, protocolId, QDateTime::currentDateTimeUtc(), type);
    QString roomId;
    if (VeskArchiveBackendConversation::splitConferenceProperties(properties, &roomId, nullptr))
        m_chats.setChatRoom(chatId, roomId);
    for (const auto &recipient : qAsConst(chatRecipients))
        m_chats.addRecipientToChat(chatId, recipient.second, recipient.first);
    return chatId;
}

void VeskArchiveModule::addRecipient(int conversationId, const QString &recipientId)
{
    storeRecipient(conversationId, recipientId);
}

bool VeskArchiveModule::storeRecipient(int conversationId, const QString &recipientId)
{
    if (!m_connection || conversationId < 1 || recipientId.isEmpty() || !m_chats.isChat(conversationId)
        || m_chats.isUserInChat(conversationId, recipientId))
        return false;
    VeskArchiveTransactionGuard guard(m_connection, true);
    const QString protocolId = m_chats.getChatProtocol(conversationId);
    const int ownerIndex = m_chats.getChatOwnerIndex(conversationId);
    if (protocolId.isEmpty() || ownerIndex <= 0)
        return false;
    int index = m_users.getUserIndex(recipientId, protocolId, ownerIndex);
    const bool newUser = index == 0;
    if (newUser) {
        index = insertUserRowToDB(recipientId, protocolId, ownerIndex, QString());
        if (index == 0)
            return false;
    }
    if (insertUserToChatRowToDB(index, conversationId) == 0 || !guard.commit())
        return false;
    if (newUser)
        m_users.addUser(index, recipientId, protocolId, ownerIndex);
    m_chats.addRecipientToChat(conversationId, index, recipientId);
    return true;
}

void VeskArchiveModule::addEntry(int conversationId, const QString &sender, const QString &message,
                                 const QDateTime &timestamp, const QString &properties,
                                 VeskArchiveBackendConversationEntry::Type type)
{
    storeEntry(conversationId, sender, message, timestamp, properties, type);
}

bool VeskArchiveModule::storeEntry(int conversationId, const QString &sender, const QString &message,
                                   const QDateTime &timestamp, const QString &properties,
                                   VeskArchiveBackendConversationEntry::Type type)
{
    if (!m_connection || conversationId < 1 || message.isEmpty() || !timestamp.isValid()
        || !m_chats.isChat(conversationId))
        return false;
    // Conference notices come without a sender: the room speaks them.
    const QString from = sender.isEmpty() ? m_chats.getChatRoom(conversationId) : sender;
    if (from.isEmpty())
        return false;
    if (!m_chats.isUserInChat(conversationId, from))
        storeRecipient(conversationId, from);
    const int userIndex = m_chats.getUserIndexFromChat(conversationId, from);
    if (userIndex <= 0)
        return false;

    VeskArchiveTransactionGuard guard(m_connection, true);
    if (insertMessageRowToDB(message, timestamp, userIndex, conversationId, type, properties) == 0)
        return false;
    const bool setTime = !m_chats.isSetChatTime(conversationId);
    if (setTime && !updateChatTimeInDB(conversationId, timestamp))
        return false;
    if (!guard.commit())
        return false;
    if (setTime)
        m_chats.setChatTime(conversationId);
    return true;
}

void VeskArchiveModule::finishConversation(int conversationId)
{
    if (!m_connection || conversationId <= 0 || !m_chats.isChat(conversationId))
        return;
    if (!m_chats.isSetChatTime(conversationId)) {
        const QDateTime start = m_chats.getChatStartTime(conversationId);
        if (!start.isValid() || !updateChatTimeInDB(conversationId, start))
            return;
        m_chats.setChatTime(conversationId);
    }
    m_chats.removeChat(conversationId);
}

// Listing and searching ----------------------------------------------------------------

VeskArchiveQuery
VeskArchiveModule::createQuerySearchChatsTypes(const QList<VeskArchiveBackendConversation::Type> &types)
{
    VeskArchiveQuery query;
    for (int i = 0; i < types.size(); ++i)
        query.append(i ? QStringLiteral(" OR c.Type = ?") : QStringLiteral("c.Type = ?"), int(types.at(i)));
    return query;
}

VeskArchiveQuery VeskArchiveModule::createQuerySearchChatsRecipientsAny(const QStringList &uids)
{
    VeskArchiveQuery query;
    query.append(QStringLiteral("SELECT utc.Chat_ID FROM   Users u, UserToChat utc WHERE u.UID IN (")
                 + placeholders(uids.size()) + QStringLiteral(") AND u.ID = utc.User_ID"));
    for (const QString &uid : uids)
        query.values.append(uid);
    return query;
}

VeskArchiveQuery VeskArchiveModule::createQuerySearchChatsRecipientsAll(const QStringList &uids)
{
    VeskArchiveQuery query;
    for (int i = 0; i < uids.size(); ++i) {
        if (i)
            query.append(QStringLiteral(" INTERSECT "));
        query.append(QStringLiteral("SELECT utc.Chat_ID FROM Users u, UserToChat utc WHERE u.UID = ? "
                                    "AND u.ID  = utc.User_ID"),
                     uids.at(i));
    }
    return query;
}

QString VeskArchiveModule::searchIndexMatch(const QString &word)
{
    // "%" and "_" stay LIKE wildcards, so only the literal runs between them must occur
    // in a matching text, and with them every three characters in a row of each run, in
    // one of the case variants the index holds. The index keeps no positions, so it answers
    // for the trigrams one by one: a superset of the texts that hold the runs, which the
    // exact check then sifts.
    //
    // Each term costs the index a look-up in each of its segments, whether the term is
    // there or not, so a word asks for a limited number: first the trigrams side by side
    // that cover its runs, then those that overlap them, while the budget lasts. Leaving a
    // trigram out makes more candidates, never other answers.
    QVector<QVector<QVector<uint>>> runs(1);
    // The trigrams are those of the text LIKE gets: the word as stored (UTF-8, where a lone
    // surrogate becomes a stand-in character), and only up to a NUL, where LIKE's pattern ends.
    QString pattern = QString::fromUtf8(word.toUtf8());
    const int end = pattern.indexOf(QChar(0));
    if (end >= 0)
        pattern.truncate(end);
    for (const uint c : vesk_constRange(pattern.toUcs4())) {
        if (c == '%' || c == '_')
            runs.append(QVector<QVector<uint>>());
        else
            runs.last().append(indexVariants(c));
    }
    QVector<QPair<int, int>> order; // run, first character
    for (int overlapping = 0; overlapping < 2; ++overlapping) {
        for (int r = 0; r < runs.size(); ++r) {
            const int last = runs.at(r).size() - searchIndexTrigram;
            for (int i = 0; i <= last; ++i) {
                const bool sideBySide = i % searchIndexTrigram == 0 || i == last;
                if (sideBySide != bool(overlapping))
                    order.append(qMakePair(r, i));
            }
        }
    }

    QStringList groups;
    int terms = 0;
    for (const auto &trigram : qAsConst(order)) {
        QStringList variants {QString()};
        for (int k = trigram.second; k < trigram.second + searchIndexTrigram; ++k) {
            QStringList longer;
            for (const QString &start : qAsConst(variants)) {
                for (const uint character : runs.at(trigram.first).at(k))
                    longer.append(start + QString::fromUcs4(&character, 1));
            }
            variants = longer;
        }
        if (!groups.isEmpty() && terms + variants.size() > searchIndexTerms)
            continue;
        for (QString &variant : variants)
            variant = QLatin1Char('"') + variant.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
        const QString group = variants.size() == 1
            ? variants.first()
            : QLatin1Char('(') + variants.join(QLatin1String(" OR ")) + QLatin1Char(')');
        if (!groups.contains(group)) {
            groups.append(group);
            terms += variants.size();
        }
    }
    return groups.join(QLatin1String(" AND "));
}

VeskArchiveQuery VeskArchiveModule::createQuerySearchChatsWordsAll(const QStringList &words, bool useSearchIndex)
{
    VeskArchiveQuery query;
    for (int i = 0; i < words.size(); ++i) {
        if (i)
            query.append(QStringLiteral(" INTERSECT "));
        query.append(QStringLiteral("SELECT m.Chat_ID FROM   Messages m WHERE  foldedlike(?, m.Text)"),
                     QString(QLatin1Char('%') + words.at(i) + QLatin1Char('%')));
        const QString match = useSearchIndex ? searchIndexMatch(words.at(i)) : QString();
        if (!match.isEmpty())
            query.append(QStringLiteral(" AND m.ID IN (SELECT rowid FROM MessagesText WHERE MessagesText MATCH ?)"),
                         QStringLiteral("(%1) OR %2").arg(match, QLatin1String(searchIndexLongTerm)));
    }
    return query;
}

VeskArchiveQuery VeskArchiveModule::createQuerySearchChats(const VeskArchiveBackendSearchCriteria &criteria,
                                                           bool useSearchIndex)
{
    VeskArchiveQuery query;
    const bool byAccount = !criteria.protocolId.isEmpty() || !criteria.ownerId.isEmpty();
    query.append(byAccount ? QStringLiteral("SELECT c.ID FROM   Chats c, Users u WHERE  1 = 1")
                           : QStringLiteral("SELECT c.ID FROM   Chats c WHERE  1 = 1"));
    if (criteria.fromTime.isValid())
        query.append(QStringLiteral(" AND c.Time >= ?"), timeToText(criteria.fromTime));
    if (criteria.toTime.isValid())
        query.append(QStringLiteral(" AND c.Time <= ?"), timeToText(criteria.toTime));
    if (!criteria.types.isEmpty()) {
        query.append(QStringLiteral(" AND ("));
        query.append(createQuerySearchChatsTypes(criteria.types));
        query.append(QStringLiteral(")"));
    }
    if (!criteria.protocolId.isEmpty())
        query.append(QStringLiteral(" AND c.Owner_ID = u.ID AND u.Protocol = ?"), criteria.protocolId);
    if (!criteria.ownerId.isEmpty()) {
        query.append(criteria.protocolId.isEmpty() ? QStringLiteral(" AND c.Owner_ID = u.ID AND u.UID = ?")
                                                   : QStringLiteral(" AND u.UID = ?"),
                     criteria.ownerId);
    }
    if (!criteria.recipients.isEmpty()) {
        VeskArchiveQuery recipients;
        if (criteria.recipientsMode == VeskArchiveBackendSearchCriteria::AnyRecipient)
            recipients = createQuerySearchChatsRecipientsAny(criteria.recipients);
        else if (criteria.recipientsMode == VeskArchiveBackendSearchCriteria::AllRecipients)
            recipients = createQuerySearchChatsRecipientsAll(criteria.recipients);
        else
            return VeskArchiveQuery();
        query.append(QStringLiteral(" AND c.ID IN ("));
        query.append(recipients);
        query.append(QStringLiteral(")"));
    }
    // An empty word is in every text: it narrows nothing, and would cost a read of every message.
    QStringList words = criteria.words;
    words.removeAll(QString());
    if (!words.isEmpty()) {
        if (criteria.wordsMode != VeskArchiveBackendSearchCriteria::AllWords)
            return VeskArchiveQuery();
        query.append(QStringLiteral(" AND c.ID IN ("));
        query.append(createQuerySearchChatsWordsAll(words, useSearchIndex));
        query.append(QStringLiteral(")"));
    }
    return query;
}

VeskArchiveModule::ConversationList VeskArchiveModule::readChatsFromDB(const VeskArchiveQuery &idQuery,
                                                                       bool withEntries, bool caseSensitive) const
{
    const QString sql = QStringLiteral("SELECT c.ID, c.Time, c.Type, u1.UID, u1.Protocol, u2.UID, c.Properties "
                                       "FROM   Chats c, UserToChat utc, Users u1, Users u2 WHERE  c.ID IN (")
        + idQuery.sql
        + QStringLiteral(") AND c.Owner_ID = u1.ID                AND c.ID = utc.Chat_ID                "
                         "AND utc.User_ID = u2.ID ORDER BY c.ID DESC");
    if (caseSensitive)
        setCaseSensitive(true);
    Result result(m_connection->query(sql, idQuery.values));
    if (caseSensitive)
        setCaseSensitive(false);
    if (!result || result->isEmpty())
        return ConversationList();

    ConversationList conversations;
    try {
        QStringList recipients;
        const int rows = result->rowCount();
        for (int row = 0; row < rows; ++row) {
            recipients.append(result->value(row, 5));
            const QString id = result->value(row, 0);
            if (row + 1 < rows && result->value(row + 1, 0) == id)
                continue;
            conversations.append(VeskArchiveBackendConversation(
                strToInt(id), result->value(row, 4), result->value(row, 3), recipients,
                textToTime(result->value(row, 1)),
                static_cast<VeskArchiveBackendConversation::Type>(strToInt(result->value(row, 2))),
                result->value(row, 6)));
            recipients.clear();
        }
    } catch (const VeskArchiveCastException &) {
        return ConversationList();
    }
    result.reset();
    if (withEntries && !readChatMessages(conversations))
        return ConversationList();
    return conversations;
}

bool VeskArchiveModule::readChatMessages(ConversationList &conversations) const
{
    // The entries of many conversations come in a few queries, not one per conversation.
    for (int first = 0; first < conversations.size(); first += entriesBatch) {
        const int count = qMin(entriesBatch, conversations.size() - first);
        QHash<int, int> positions;
        QVariantList ids;
        for (int i = first; i < first + count; ++i) {
            positions.insert(conversations.at(i).getId(), i);
            ids.append(conversations.at(i).getId());
        }
        Result result(m_connection->query(
            QStringLiteral("SELECT m.Chat_ID, m.Text, m.Time, u.UID, m.Type, m.Properties FROM   Messages m, Users u "
                           "WHERE  m.Chat_ID IN (")
                + placeholders(ids.size()) + QStringLiteral(") AND m.User_ID = u.ID ORDER BY m.Chat_ID ASC, m.ID ASC"),
            ids));
        if (!result)
            return false;
        try {
            for (int row = 0; row < result->rowCount(); ++row) {
                const int position = positions.value(strToInt(result->value(row, 0)), -1);
                if (position < 0)
                    continue;
                conversations[position].addEntry(
                    result->value(row, 3), result->value(row, 1), textToTime(result->value(row, 2)),
                    result->value(row, 5),
                    static_cast<VeskArchiveBackendConversationEntry::Type>(strToInt(result->value(row, 4))));
            }
        } catch (const VeskArchiveCastException &) {
            return false;
        }
    }
    return true;
}

VeskArchiveModule::ConversationList
VeskArchiveModule::searchWithCriteria(const VeskArchiveBackendSearchCriteria &criteria, bool withEntries,
                                      bool caseSensitive) const
{
    const VeskArchiveQuery query = createQuerySearchChats(criteria, m_searchIndex);
    if (query.isEmpty())
        return ConversationList();
    return readChatsFromDB(query, withEntries, caseSensitive);
}

QList<VeskArchiveBuddy> VeskArchiveModule::getBuddies()
{
    return m_users.getBuddies();
}

QList<VeskArchiveBackendConversation> VeskArchiveModule::getAllConversations(bool withEntries) const
{
    if (!m_connection)
        return ConversationList();
    return searchWithCriteria(VeskArchiveBackendSearchCriteria(), withEntries, true);
}

VeskArchiveBackendConversation VeskArchiveModule::getConversation(int id, bool withEntries) const
{
    if (!m_connection)
        return VeskArchiveBackendConversation();
    VeskArchiveQuery query;
    query.append(QStringLiteral("SELECT ID FROM   Chats WHERE  ID = ?"), id);
    const ConversationList conversations = readChatsFromDB(query, withEntries, true);
    return conversations.size() == 1 ? conversations.first() : VeskArchiveBackendConversation();
}

QList<VeskArchiveBackendConversation> VeskArchiveModule::getConversationsForProtocol(const QString &protocolId,
                                                                                     bool withEntries) const
{
    if (!m_connection || protocolId.isEmpty())
        return ConversationList();
    VeskArchiveBackendSearchCriteria criteria;
    criteria.protocolId = protocolId;
    return searchWithCriteria(criteria, withEntries, true);
}

QList<VeskArchiveBackendConversation>
VeskArchiveModule::getConversationsForAccount(const QString &protocolId, const QString &ownerId, bool withEntries) const
{
    if (!m_connection || protocolId.isEmpty() || ownerId.isEmpty())
        return ConversationList();
    VeskArchiveBackendSearchCriteria criteria;
    criteria.protocolId = protocolId;
    criteria.ownerId = ownerId;
    return searchWithCriteria(criteria, withEntries, true);
}

QList<VeskArchiveBackendConversation> VeskArchiveModule::getConversationsForRecipients(const QString &protocolId,
                                                                                       const QString &ownerId,
                                                                                       const QStringList &recipients,
                                                                                       bool withEntries) const
{
    if (!m_connection || protocolId.isEmpty() || ownerId.isEmpty() || recipients.isEmpty())
        return ConversationList();
    VeskArchiveBackendSearchCriteria criteria;
    criteria.protocolId = protocolId;
    criteria.ownerId = ownerId;
    criteria.recipients = recipients;
    criteria.recipientsMode = VeskArchiveBackendSearchCriteria::AllRecipients;
    return searchWithCriteria(criteria, withEntries, true);
}

QList<VeskArchiveBackendConversation>
VeskArchiveModule::getConversationsForType(VeskArchiveBackendConversation::Type type, bool withEntries) const
{
    if (!m_connection)
        return ConversationList();
    VeskArchiveBackendSearchCriteria criteria;
    criteria.types.append(type);
    return searchWithCriteria(criteria, withEntries, true);
}

QList<VeskArchiveBackendConversation>
VeskArchiveModule::searchForConversations(const VeskArchiveBackendSearchCriteria &criteria, bool withEntries) const
{
    if (!m_connection)
        return ConversationList();
    return searchWithCriteria(criteria, withEntries, false);
}

VeskArchiveBackendConversation
VeskArchiveModule::getLastConversationForRecipient(const QString &protocolId, const QString &ownerId,
                                                   const QString &recipientId, bool withEntries,
                                                   VeskArchiveBackendConversation::Type type) const
{
    if (!m_connection || protocolId.isEmpty() || ownerId.isEmpty() || recipientId.isEmpty())
        return VeskArchiveBackendConversation();
    VeskArchiveQuery query;
    query.sql =
        QStringLiteral("SELECT max(c.ID) FROM   Users u1, Chats c, UserToChat utc, Users u2 WHERE  u1.UID      = ?   "
                       "AND u1.Protocol = ? AND u1.ID       = c.Owner_ID        AND c.ID        = utc.Chat_ID       "
                       "AND c.Type      = ? AND utc.User_ID = u2.ID             AND u2.UID      = ?");
    query.values = {ownerId, protocolId, int(type), recipientId};
    const ConversationList conversations = readChatsFromDB(query, withEntries, true);
    return conversations.isEmpty() ? VeskArchiveBackendConversation() : conversations.first();
}

VeskArchiveBackendConversation VeskArchiveModule::getLastEntriesForRecipient(const QString &protocolId,
                                                                             const QString &ownerId,
                                                                             const QString &recipientId,
                                                                             VeskArchiveBackendConversation::Type type,
                                                                             int count) const
{
    VeskArchiveBackendConversation conversation =
        getLastConversationForRecipient(protocolId, ownerId, recipientId, false, type);
    if (conversation.getId() == 0 || count <= 0)
        return conversation;
    // Only the rows shown: the newest first from the index, turned round below. A presence
    // log shows its presence changes; other conversations their messages and notices.
    using Entry = VeskArchiveBackendConversationEntry;
    const QList<int> shown = type == VeskArchiveBackendConversation::PresenceLog
        ? QList<int> {Entry::PresenceChange, Entry::PresenceChange, Entry::PresenceChange}
        : QList<int> {Entry::Received, Entry::Sent, Entry::Notice};
    Result result(m_connection->query(
        QStringLiteral("SELECT m.Text, m.Time, u.UID, m.Type, m.Properties FROM   Messages m, Users u "
                       "WHERE  m.Chat_ID = ? AND m.User_ID = u.ID AND m.Type IN (?, ?, ?) ORDER BY m.ID DESC LIMIT ?"),
        {conversation.getId(), shown.at(0), shown.at(1), shown.at(2), count}));
    if (!result)
        return VeskArchiveBackendConversation();
    try {
        for (int row = result->rowCount() - 1; row >= 0; --row) {
            conversation.addEntry(
                result->value(row, 2), result->value(row, 0), textToTime(result->value(row, 1)), result->value(row, 4),
                static_cast<VeskArchiveBackendConversationEntry::Type>(strToInt(result->value(row, 3))));
        }
    } catch (const VeskArchiveCastException &) {
        return VeskArchiveBackendConversation();
    }
    return conversation;
}

// Removing -----------------------------------------------------------------------------

QList<int> VeskArchiveModule::readChatsIndexesFromDB(const VeskArchiveQuery &idQuery) const
{
    Result result(m_connection->query(idQuery.sql, idQuery.values));
    if (!result)
        return QList<int>();
    QList<int> ids;
    try {
        for (int row = 0; row < result->rowCount(); ++row)
            ids.append(strToInt(result->value(row, 0)));
    } catch (const VeskArchiveCastException &) {
        return QList<int>();
    }
    return ids;
}

bool VeskArchiveModule::removeChatsFromDB(const QList<int> &ids) const
{
    for (const int id : ids) {
        m_chats.removeChat(id);
        if (m_connection->exec(QStringLiteral("DELETE FROM  Chats WHERE ID = ?"), {id}) == -1
            || m_connection->exec(QStringLiteral("DELETE FROM  Messages WHERE Chat_ID = ?"), {id}) == -1
            || m_connection->exec(QStringLiteral("DELETE FROM  UserToChat WHERE Chat_ID = ?"), {id}) == -1)
            return false;
    }
    return m_connection->exec(QStringLiteral("DELETE FROM Users WHERE ID NOT IN ( SELECT User_ID FROM UserToChat "
                                             "UNION SELECT Owner_ID FROM Chats )"))
        != -1;
}

void VeskArchiveModule::removeConversations(const QList<int> &ids)
{
    if (!m_connection || ids.isEmpty())
        return;
    VeskArchiveTransactionGuard guard(m_connection, true);
    if (!removeChatsFromDB(ids) || !guard.commit())
        return;
    readAllUsersFromDB();
}

void VeskArchiveModule::removeConversations(const VeskArchiveBackendSearchCriteria &criteria)
{
    if (!m_connection)
        return;
    const VeskArchiveQuery query = createQuerySearchChats(criteria, m_searchIndex);
    if (query.isEmpty())
        return;
    const QList<int> ids = readChatsIndexesFromDB(query);
    VeskArchiveTransactionGuard guard(m_connection, true);
    if (!removeChatsFromDB(ids) || !guard.commit())
        return;
    readAllUsersFromDB();
}

} // namespace VeskArchive
