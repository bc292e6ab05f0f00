/*
 * Imports an older program's per-profile chat and SMS files into a SQLite archive, one profile
 * after another, reporting status and progress through the importer. For each profile, run checks
 * the importer's settings, opens the archive with its statements prepared, copies it aside to a
 * backup file and starts an immediate transaction. It then reads new chats.idx records, stores
 * owner and contact users and one chat row per conversation, and reads chats.dat once, matching
 * each message header to a waiting conversation; SMS from sms.idx and sms.dat follow. On a failure
 * or stop the transaction is rolled back, or, when that fails, the backup is copied back. On
 * success it commits and records the highest chat id seen under the importer's resultMutex.
 */
#include "veskimporterthread.h"

#include "veskarchiveimporter.h"
#include "veskarchivemodule.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QTextCodec>
#include <QVector>
#include <QtEndian>

#include <sqlite3.h>

#include <cmath>
#include <cstring>
#include <memory>

// Used only for the warning about a damaged chats.dat.
Q_LOGGING_CATEGORY(lcVeskImporterThread, "vesk.archive.importer.thread")

namespace {

// Bytes per chats.idx record; reading stops at the first short read, so a trailing partial record
// is ignored.
const int chatRecordSize = 56;
// Bytes before each message's text in chats.dat: the stamp at byte 0, a type bit in byte 8, the
// text length at byte 12 and the conversation id at byte 16.
const int chatHeaderSize = 24;
const int smsRecordSize = 40;
// The chats.dat loop checks for a stop only when the stored-message count is a multiple of this.
const int stopCheckEvery = 1000;
// From 1 January 100 to 31 December 9999, the dates the archive's text form can hold.
const double firstDay = -657434.0;
const double lastDay = 2958465.0;

// Every string in this file is looked up under the "translation" context, with the second argument
// as the disambiguating comment.
QString translated(const char *text, const char *comment)
{
    return QCoreApplication::translate("translation", text, comment);
}

// Reads T from possibly unaligned bytes as little-endian, whatever the host's byte order.
template<typename T> T readLittle(const char *bytes)
{
    return qFromLittleEndian<T>(reinterpret_cast<const uchar *>(bytes));
}

double readDouble(const char *bytes)
{
    // The 8 bytes are read as a little-endian integer, then memcpy moves the bit pattern into a
    // double without a type-punned pointer.
    const quint64 bits = readLittle<quint64>(bytes);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// A NUL-ended 8-bit string of at most `size` bytes, as Latin-1.
QString fixedString(const char *bytes, int size)
{
    // qstrnlen stops at the first NUL or after `size` bytes, so a field filled to its end with no
    // NUL still yields exactly `size` characters.
    return QString::fromLatin1(bytes, static_cast<int>(qstrnlen(bytes, static_cast<uint>(size))));
}

QString fromWindows1250(const QByteArray &bytes)
{
    // The codec is looked up once; when the Qt build has no Windows-1250 codec, the bytes are read
    // as Latin-1 instead.
    static QTextCodec *codec = QTextCodec::codecForName("Windows-1250");
    return codec ? codec->toUnicode(bytes) : QString::fromLatin1(bytes);
}

// Older stamps to the archive's UTC text. A zone's offset holds for a whole local hour
// (rules change on hour boundaries), so it is looked up once per hour met.
class LocalTimes
{
public:
    // Returns empty for NaN, infinite or out-of-range stamps; callers treat empty text as a record
    // to skip.
    QString toArchiveText(double stamp)
    {
        if (!std::isfinite(stamp) || stamp < firstDay || stamp > lastDay)
            return QString();
        // Whole seconds from midnight of 30 December 1899, rounded as the older version did.
        const qint64 local = static_cast<qint64>(std::floor(stamp * 86400.0 + 0.5)) - epochOffset;
        // Floor division, so seconds before 1970 fall into their own hour: -1 and -3600 give hour
        // -1, while -3601 gives -2.
        const qint64 hour = local >= 0 ? local / 3600 : -((-local + 3599) / 3600);
        auto found = m_offsets.find(hour);
        if (found == m_offsets.end()) {
            // The local seconds are read as UTC only to get their date and time fields, which are
            // then reinterpreted in the system's local zone to learn its offset.
            const QDateTime wall = QDateTime::fromSecsSinceEpoch(local, Qt::UTC);
            const QDateTime asLocal(wall.date(), wall.time(), Qt::LocalTime);
            // When Qt rejects that local date and time, the stamp gives empty text and nothing is
            // cached for the hour.
            if (!asLocal.isValid())
                return QString();
            found = m_offsets.insert(hour, asLocal.offsetFromUtc());
        }
        // Subtracting the offset turns local into UTC: with an offset of 3600 (UTC+1), 12:00 local
        // becomes 11:00 UTC.
        const QDateTime utc = QDateTime::fromSecsSinceEpoch(local - found.value(), Qt::UTC);
        return VeskArchive::VeskArchiveModule::timeToText(utc);
    }

private:
    // Seconds from 30 December 1899 to 1 January 1970.
    static constexpr qint64 epochOffset = 25569LL * 86400LL;
    // Hour index to offset from UTC in seconds; it grows by one entry per distinct hour met, for
    // as long as the object lives.
    QHash<qint64, int> m_offsets;
};

// A chats.idx entry that passed the checks in run, waiting for its chat row and messages.
struct ChatRecord
{
    QString name;
    QString time;
    // Byte position in chats.dat at or after which this conversation's messages are taken.
    qint64 offset;
    // Messages still to take from chats.dat for this conversation.
    int count;
    int id;
    // True when the name begins with a digit; such conversations belong to the gadu owner.
    bool gadu;
};

struct SmsRecord
{
    QString number;
    QString time;
    qint64 offset;
    // Byte count in sms.dat, including a final byte that is dropped before decoding.
    int length;
};

// One SQLite connection with its statements prepared once; every value is bound.
class Archive
{
public:
    explicit Archive(const QString &path)
    {
        const QByteArray name = QFile::encodeName(path);
        // sqlite3_open_v2 can hand back a handle even when it fails, so that handle is closed and
        // m_db left null, which isOpen and error then reflect.
        if (sqlite3_open_v2(name.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr)
            != SQLITE_OK) {
            sqlite3_close(m_db);
            m_db = nullptr;
        }
        // Waits up to 5000 ms for another connection's lock before a statement gives up with a
        // busy error.
        if (m_db)
            sqlite3_busy_timeout(m_db, 5000);
    }
    ~Archive()
    {
        // Statements are finalized before the connection closes; sqlite3_close on a null handle
        // does nothing.
        for (sqlite3_stmt *statement : qAsConst(m_statements))
            sqlite3_finalize(statement);
        sqlite3_close(m_db);
    }
    Archive(const Archive &) = delete;
    Archive &operator=(const Archive &) = delete;

    bool isOpen() const { return m_db; }
    sqlite3 *handle() const { return m_db; }
    QString error() const { return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("cannot open"); }

    bool exec(const char *sql) { return m_db && sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

    // The order of these texts must match the enum below, since the methods fetch statements by
    // that index. It stops at the first statement that fails; those already prepared are still
    // finalized by the destructor.
    bool prepare()
    {
        static const char *const texts[] = {
            "SELECT ID FROM Users WHERE UID=?1 AND Protocol=?2",
            "SELECT ID FROM Users WHERE UID=?1 AND Protocol=?2 AND Owner_ID=?3",
            "INSERT INTO Users(ID, UID, Protocol, Owner_ID, Properties) VALUES(NULL, ?1, ?2, ?3, '')",
            "INSERT INTO Chats(ID, Time, Type, Owner_ID, Properties) VALUES(NULL, ?1, ?2, ?3, '')",
            "INSERT INTO UserToChat(User_ID, Chat_ID) VALUES(?1, ?2)",
            "INSERT INTO Messages(ID, Text, Time, User_ID, Chat_ID, Type, Properties) VALUES(NULL, ?1, ?2, ?3, ?4, "
            "?5, '')",
        };
        for (const char *text : texts) {
            sqlite3_stmt *statement = nullptr;
            if (sqlite3_prepare_v2(m_db, text, -1, &statement, nullptr) != SQLITE_OK)
                return false;
            m_statements << statement;
        }
        return true;
    }

    // The user's row, made when missing; 0 when neither works.
    qint64 user(const QString &uid, const QString &protocol, qint64 owner, bool byOwner)
    {
        // byOwner picks the lookup that also requires Owner_ID to match; otherwise any owner's row
        // with this UID and protocol is taken.
        sqlite3_stmt *find = m_statements.at(byOwner ? FindByOwner : Find);
        bind(find, 1, uid);
        bind(find, 2, protocol);
        if (byOwner)
            sqlite3_bind_int64(find, 3, owner);
        qint64 id = 0;
        if (sqlite3_step(find) == SQLITE_ROW)
            id = sqlite3_column_int64(find, 0);
        // The lookup is reset so the next call can run it again; all of its parameters are rebound
        // on each call.
        sqlite3_reset(find);
        if (id > 0)
            return id;
        sqlite3_stmt *insert = m_statements.at(InsertUser);
        bind(insert, 1, uid);
        bind(insert, 2, protocol);
        sqlite3_bind_int64(insert, 3, owner);
        // The new row's ID comes from sqlite3_last_insert_rowid on this connection; 0 when the
        // insert fails.
        return run(insert) ? sqlite3_last_insert_rowid(m_db) : 0;
    }

    // Inserts a chat row of the given type for the owner and returns its new ID, or 0 on failure.
    qint64 chat(const QString &time, int type, qint64 owner)
    {
        sqlite3_stmt *insert = m_statements.at(InsertChat);
        bind(insert, 1, time);
        sqlite3_bind_int(insert, 2, type);
        sqlite3_bind_int64(insert, 3, owner);
        return run(insert) ? sqlite3_last_insert_rowid(m_db) : 0;
    }

    bool participant(qint64 user, qint64 chat)
    {
        sqlite3_stmt *insert = m_statements.at(InsertParticipant);
        sqlite3_bind_int64(insert, 1, user);
        sqlite3_bind_int64(insert, 2, chat);
        return run(insert);
    }

    // The message's author is `user`; `type` goes to the Type column unchanged.
    bool message(const QString &text, const QString &time, qint64 user, qint64 chat, int type)
    {
        sqlite3_stmt *insert = m_statements.at(InsertMessage);
        bind(insert, 1, text);
        bind(insert, 2, time);
        sqlite3_bind_int64(insert, 3, user);
        sqlite3_bind_int64(insert, 4, chat);
        sqlite3_bind_int(insert, 5, type);
        return run(insert);
    }

private:
    // Indices into m_statements, in the same order as the texts prepared in prepare.
    enum { Find, FindByOwner, InsertUser, InsertChat, InsertParticipant, InsertMessage };

    static void bind(sqlite3_stmt *statement, int index, const QString &value)
    {
        const QByteArray utf8 = value.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because the UTF-8 buffer
        // is freed when bind returns.
        sqlite3_bind_text(statement, index, utf8.constData(), utf8.size(), SQLITE_TRANSIENT);
    }
    // True only for SQLITE_DONE, so an insert that errors counts as failure; reset and
    // clear_bindings leave the statement ready with no stale values.
    static bool run(sqlite3_stmt *statement)
    {
        const bool done = sqlite3_step(statement) == SQLITE_DONE;
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        return done;
    }

    sqlite3 *m_db = nullptr;
    QVector<sqlite3_stmt *> m_statements;
};

// A consistent copy of one database into another file, or back.
bool copyDatabase(sqlite3 *from, const QString &toPath)
{
    sqlite3 *to = nullptr;
    const QByteArray name = QFile::encodeName(toPath);
    bool done = false;
    // The destination file is created when missing; its main database is replaced page by page.
    if (sqlite3_open_v2(name.constData(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK) {
        if (sqlite3_backup *backup = sqlite3_backup_init(to, "main", from, "main")) {
            // Step -1 copies every page in one step; finish is called even after a failed step so
            // the backup object is released, and both must succeed.
            done = sqlite3_backup_step(backup, -1) == SQLITE_DONE;
            done = sqlite3_backup_finish(backup) == SQLITE_OK && done;
        }
    }
    // Closed even when opening failed, since the open may still have produced a handle.
    sqlite3_close(to);
    return done;
}

// Why a profile was not imported; empty while it goes well.
class Failure
{
public:
    // Only the first reason is kept, so the report names the first cause even if later steps fail
    // too.
    void set(const QString &why)
    {
        if (m_why.isEmpty())
            m_why = why;
    }
    bool failed() const { return !m_why.isEmpty(); }
    QString why() const { return m_why; }

private:
    QString m_why;
};

} // namespace

VeskImporterThread::VeskImporterThread(VeskArchiveImporter *importer)
    : m_importer(importer)
{ }

// Uses a fresh offset cache on each call, so nothing is shared with run.
QString VeskImporterThread::convertTime(double stamp)
{
    LocalTimes times;
    return times.toArchiveText(stamp);
}

bool VeskImporterThread::restoreBackup(const QString &archivePath)
{
    return VeskArchive::VeskArchiveModule::restoreBackup(archivePath);
}

void VeskImporterThread::run()
{
    VeskArchiveImporter *importer = m_importer;
    const QString baseDir = importer->oldSettingsDir;
    const QStringList profiles = importer->importProfiles;

    LocalTimes times;
    for (const QString &profile : profiles) {
        Failure failure;
        int messagesRead = 0;
        int conversations = 0;
        int smsCount = 0;
        int skipped = 0;
        int lastId = 0;
        {
            // resultMutex guards lastImportedIds and committedProfiles here and when a profile
            // succeeds.
            QMutexLocker locker(&importer->resultMutex);
            lastId = importer->lastImportedIds.value(profile, 0);
        }
        // Records with an id at or below this were imported before and are skipped; lastId rises
        // as newer ones are read.
        const int previousId = lastId;
        bool stopped = false;

        const QString archivePath = importer->archivePaths.value(profile);
        const QString backupPath = archivePath + QStringLiteral(".backup");
        const QString folder = baseDir + QStringLiteral("/Profiles/") + profile + QStringLiteral("/DataBase/");
        const QString owner = importer->ownerIds.value(profile);
        const QString gadu = importer->gaduNumbers.value(profile);

        // The checks run in order and only the first that fails is recorded.
        if (!VeskArchiveImporter::isSafeProfileName(profile))
            failure.set(translated("the profile name cannot name a folder", "archive importer"));
        else if (archivePath.isEmpty() || !QFile::exists(archivePath))
            failure.set(translated("no archive to import into", "archive importer"));
        else if (owner.isEmpty())
            failure.set(translated("no owner account", "archive importer"));

        std::unique_ptr<Archive> archive;
        bool inTransaction = false;
        if (!failure.failed()) {
            archive = std::make_unique<Archive>(archivePath);
            if (!archive->isOpen() || !archive->prepare())
                failure.set(archive->error());
        }
        if (!failure.failed()) {
            importer->reportStatus(translated("Importing archive from profile %1", "archive importer").arg(profile));
            // Any copy left by an earlier run is removed before a new one is taken.
            QFile::remove(backupPath);
            if (!copyDatabase(archive->handle(), backupPath))
                failure.set(translated("the archive could not be copied aside", "archive importer"));
            else if (!archive->exec("PRAGMA synchronous = OFF") || !archive->exec("PRAGMA cache_size = 8000")
                     || !archive->exec("BEGIN IMMEDIATE TRANSACTION"))
                failure.set(archive->error());
            else
                inTransaction = true;
        }

        // The chat index.
        QList<ChatRecord> records;
        if (!failure.failed()) {
            importer->reportStatus(translated("Loading chats.idx file...", "archive importer"));
            QFile index(folder + QStringLiteral("chats.idx"));
            if (!index.open(QIODevice::ReadOnly)) {
                failure.set(translated("File chats.idx for profile %1 not found", "archive imoporter").arg(profile));
            } else {
                // Offsets past this size are rejected; when chats.dat is missing the size is 0, so
                // any record with a positive offset is skipped.
                const qint64 datSize = QFileInfo(folder + QStringLiteral("chats.dat")).size();
                char raw[chatRecordSize];
                while (index.read(raw, chatRecordSize) == chatRecordSize) {
                    const int id = readLittle<qint32>(raw + 52);
                    const bool flagged = raw[40] & 1;
                    // Records with a negative id, an id already imported or bit 0 of byte 40 set
                    // are passed over without raising lastId.
                    if (id < 0 || id <= previousId || flagged)
                        continue;
                    ChatRecord record;
                    record.name = fixedString(raw, 32);
                    record.time = times.toArchiveText(readDouble(raw + 32));
                    record.offset = readLittle<qint32>(raw + 44);
                    record.count = readLittle<qint32>(raw + 48);
                    record.id = id;
                    record.gadu = !record.name.isEmpty() && record.name.at(0).isDigit();
                    // Raised before the checks below, so records skipped as damaged are not met
                    // again on a later import.
                    lastId = qMax(lastId, id);
                    if (record.name.isEmpty() || record.time.isEmpty() || record.count < 0 || record.offset < 0
                        || record.offset > datSize || (record.gadu && gadu.isEmpty())) {
                        ++skipped;
                        continue;
                    }
                    records << record;
                }
                importer->reportStatus(translated("Importing chats...", "archive importer"));
            }
        }

        // Owners and contacts: a failure here fails the profile.
        qint64 mainOwner = 0;
        qint64 gaduOwner = 0;
        QHash<QString, qint64> mainContacts;
        QHash<QString, qint64> gaduContacts;
        if (!failure.failed()) {
            // Owners only for conversations that need them: an index of nothing new adds nothing.
            bool anyMain = false;
            bool anyGadu = false;
            for (const ChatRecord &record : qAsConst(records))
                (record.gadu ? anyGadu : anyMain) = true;
            if (anyMain)
                mainOwner = archive->user(owner, QStringLiteral("VeskNet"), 0, false);
            if (anyGadu)
                gaduOwner = archive->user(gadu, QStringLiteral("gadu"), 0, false);
            if ((anyMain && !mainOwner) || (anyGadu && !gaduOwner))
                failure.set(translated("an owner could not be stored", "archive importer"));
            for (const ChatRecord &record : qAsConst(records)) {
                if (failure.failed())
                    break;
                // One user per distinct name and kind; main contacts get "@" and the importer's
                // main domain appended to their UID.
                QHash<QString, qint64> &contacts = record.gadu ? gaduContacts : mainContacts;
                if (contacts.contains(record.name))
                    continue;
                const qint64 id = record.gadu ? archive->user(record.name, QStringLiteral("gadu"), gaduOwner, true)
                                              : archive->user(record.name + QLatin1Char('@') + importer->mainDomain,
                                                              QStringLiteral("VeskNet"), mainOwner, true);
                if (!id)
                    failure.set(translated("a contact could not be stored", "archive importer"));
                // Stored even when 0; the next pass sees the failure and stops.
                contacts.insert(record.name, id);
            }
        }

        // Conversations, then one pass over chats.dat for their messages.
        struct Open
        {
            qint64 chat;
            qint64 user;
            qint64 offset;
            int left;
        };
        // Keyed by the chats.idx id, which is what each chats.dat header carries; entries sharing
        // an id are kept in index order.
        QHash<int, QList<Open>> wanted;
        // Count of entries with messages left; the chats.dat loop ends when it reaches 0.
        int open = 0;
        for (const ChatRecord &record : qAsConst(records)) {
            if (failure.failed() || stopped)
                break;
            if (importer->isStopRequested()) {
                stopped = true;
                break;
            }
            // Every record has an entry here, since the contacts pass ran over all records without
            // failing.
            const qint64 user = (record.gadu ? gaduContacts : mainContacts).value(record.name);
            const qint64 chat = archive->chat(record.time, 0, record.gadu ? gaduOwner : mainOwner);
            if (!chat || !archive->participant(user, chat)) {
                failure.set(archive->error());
                break;
            }
            ++conversations;
            // Conversations with a count of 0 get their chat row but nothing is read for them.
            if (record.count > 0) {
                wanted[record.id].append({chat, user, record.offset, record.count});
                ++open;
            }
        }
        if (!failure.failed() && !stopped && open > 0) {
            QFile dat(folder + QStringLiteral("chats.dat"));
            if (!dat.open(QIODevice::ReadOnly)) {
                failure.set(translated("chats.dat cannot be read", "archive importer"));
            } else {
                // The pass starts at the smallest wanted offset: with offsets 900 and 120 it
                // starts at 120 and covers both in one forward read.
                qint64 start = dat.size();
                for (const QList<Open> &list : qAsConst(wanted)) {
                    for (const Open &entry : list)
                        start = qMin(start, entry.offset);
                }
                const qint64 size = dat.size();
                int lastPercent = 0;
                dat.seek(start);
                char header[chatHeaderSize];
                while (open > 0) {
                    const qint64 at = dat.pos();
                    const qint64 got = dat.read(header, chatHeaderSize);
                    // Conversations still short of messages then keep what was read, and the
                    // profile is not failed.
                    if (got == 0)
                        break; // the file ended between messages
                    // A partial header gives length 0, which is reported as damage below.
                    const int length = got == chatHeaderSize ? readLittle<qint32>(header + 12) : 0;
                    if (length < 1 || length > size - dat.pos()) {
                        qCWarning(lcVeskImporterThread) << "chats.dat of" << profile << "is damaged at" << at;
                        failure.set(translated("chats.dat is damaged at byte %1", "archive importer").arg(at));
                        break;
                    }
                    const int conversation = readLittle<qint32>(header + 16);
                    // The first entry for this id with messages left whose offset is at or before
                    // this header takes the message; text before a conversation's offset is not
                    // its own.
                    auto found = wanted.find(conversation);
                    Open *target = nullptr;
                    if (found != wanted.end()) {
                        for (Open &entry : *found) {
                            if (entry.left > 0 && entry.offset <= at) {
                                target = &entry;
                                break;
                            }
                        }
                    }
                    if (!target) {
                        // Messages no entry wants are skipped without reading their text.
                        dat.seek(dat.pos() + length);
                        continue;
                    }
                    const QByteArray text = dat.read(length);
                    const QString time = times.toArchiveText(readDouble(header));
                    if (time.isEmpty()) {
                        ++skipped;
                    } else if (!archive->message(fromWindows1250(text.left(length - 1)), time, target->user,
                                                 target->chat, readLittle<qint32>(header + 8) & 1)) {
                        failure.set(archive->error());
                        break;
                    } else {
                        ++messagesRead;
                    }
                    // A message skipped for its time still counts against the conversation's
                    // total.
                    if (--target->left == 0)
                        --open;
                    // While the count stays on a multiple, as when messages are skipped, the stop
                    // check runs after every header.
                    if (messagesRead % stopCheckEvery == 0 && importer->isStopRequested()) {
                        stopped = true;
                        break;
                    }
                    // Progress over the span read: start 100, size 1100 and position 600 give 50.
                    const int percent = size > start ? int((dat.pos() - start) * 100 / (size - start)) : 0;
                    if (percent != lastPercent) {
                        lastPercent = percent;
                        importer->reportProgress(percent);
                    }
                }
            }
        }

        // SMS, imported in full every time.
        if (!failure.failed() && !stopped) {
            QFile index(folder + QStringLiteral("sms.idx"));
            QFile dat(folder + QStringLiteral("sms.dat"));
            // A missing sms.idx is not a failure; the profile simply has no SMS.
            if (index.open(QIODevice::ReadOnly)) {
                importer->reportStatus(translated("Importing SMS...", "archive importer"));
                QList<SmsRecord> sms;
                char raw[smsRecordSize];
                while (index.read(raw, smsRecordSize) == smsRecordSize) {
                    // Counts every index record, including those skipped below.
                    ++smsCount;
                    sms.append({fixedString(raw, 16), times.toArchiveText(readDouble(raw + 16)),
                                readLittle<qint32>(raw + 28), readLittle<qint16>(raw + 32)});
                }
                // -1 when sms.dat cannot be opened, which makes every SMS record count as skipped.
                const qint64 size = dat.open(QIODevice::ReadOnly) ? dat.size() : -1;
                qint64 smsOwner = 0;
                for (const SmsRecord &record : qAsConst(sms)) {
                    if (importer->isStopRequested()) {
                        stopped = true;
                        break;
                    }
                    if (size < 0 || record.offset < 0 || record.length < 1 || record.offset + record.length > size
                        || record.number.isEmpty() || record.time.isEmpty()) {
                        ++skipped;
                        continue;
                    }
                    dat.seek(record.offset);
                    const QByteArray text = dat.read(record.length);
                    // The SMS owner is made on the first usable SMS, so a profile with none adds
                    // no SMS owner.
                    if (!smsOwner)
                        smsOwner = archive->user(owner, QStringLiteral("SMS"), 0, false);
                    // Recipients are found by number and protocol alone, whatever their owner.
                    const qint64 recipient = archive->user(record.number, QStringLiteral("SMS"), smsOwner, false);
                    // Each SMS gets its own chat of type 5; a missing owner or recipient leaves
                    // the chat at 0, which fails the profile.
                    const qint64 chat = smsOwner && recipient ? archive->chat(record.time, 5, smsOwner) : 0;
                    const QString decoded = fromWindows1250(text.left(record.length - 1));
                    if (!chat || !archive->message(decoded, record.time, smsOwner, chat, 1)
                        || !archive->participant(recipient, chat)) {
                        failure.set(archive->error());
                        break;
                    }
                }
            }
        }

        // A stop counts as a failure, so the profile's partial import is undone below.
        if (stopped)
            failure.set(translated("stopped", "archive importer"));
        if (!failure.failed()) {
            importer->reportProgress(100);
            // The first count is of messages stored, not records read.
            QString done = translated("Imported %1 chats in %2 conversations and %3 SMS", "archive imoporter")
                               .arg(messagesRead)
                               .arg(conversations)
                               .arg(smsCount);
            if (skipped > 0)
                done += translated(" (%1 damaged records skipped)", "archive importer").arg(skipped);
            importer->reportStatus(done);
            importer->reportStatus(translated("Saving database. Please wait...", "archive importer"));
            if (!archive->exec("COMMIT TRANSACTION"))
                failure.set(archive->error());
            else
                inTransaction = false;
        }

        if (failure.failed()) {
            // Nothing half-imported: the transaction goes, and should that fail, the copy.
            bool restored = true;
            // A rollback that fails leaves restored false, so the copy taken earlier is written
            // back over the archive.
            if (inTransaction && !archive->exec("ROLLBACK TRANSACTION"))
                restored = false;
            // The connection is closed before any restore, so the archive file is written with no
            // connection of this thread open on it.
            archive.reset();
            if (!restored && QFile::exists(backupPath)) {
                Archive back(backupPath);
                restored = back.isOpen() && copyDatabase(back.handle(), archivePath);
            }
            // The backup stays on disk when neither the rollback nor the copy back worked.
            if (restored)
                QFile::remove(backupPath);
            importer->reportStatus(
                translated("Archive of profile %1 not imported: %2", "archive importer").arg(profile, failure.why()));
        } else {
            archive.reset();
            QFile::remove(backupPath);
            QMutexLocker locker(&importer->resultMutex);
            // Stored only after a commit, so the next import resumes after the highest id seen
            // here.
            importer->lastImportedIds.insert(profile, lastId);
            importer->committedProfiles << profile;
        }
        // Called for every profile, whether imported or not.
        importer->reportProfileDone(profile);
        // A stop ends the whole run; later profiles are not attempted.
        if (stopped)
            break;
    }

    // Reported after the loop, whether it ended normally or through a stop.
    importer->reportStatus(translated("Finished", "archive importer"));
    importer->reportFinished();
}
