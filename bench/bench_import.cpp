// The archive import on a large older archive: 1,000,000 messages in 50,000 interleaved
// conversations and 10,000 SMS through VeskImporterThread, against prepared inserts of the
// same rows into an empty archive with the same settings, in the same run; and the peak
// memory growth of the import per message.
//
// bench_import [folder for the temporary files]

#include "benchtiming.h"
#include "veskarchiveimporter.h"
#include "veskarchivemodule.h"
#include "veskdataroot.h"
#include "veskimporterthread.h"
#include "veskoldinstallation.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QVector>

#include <sqlite3.h>

#include <cstdio>

namespace {

const int conversations = benchSize<int>(50000, 200);
const qint64 messages = benchSize<qint64>(1000000, 2000);
const int smsCount = benchSize<int>(10000, 50);

// Removes whatever file an earlier run left at the path before the module opens it, so each
// archive starts empty. The module is made only for what it does to the file and goes out of scope
// at once. The path comes back so that the call can sit in an initializer.
QString makeArchive(const QString &path)
{
    QFile::remove(path);
    VeskArchive::VeskArchiveModule module(path);
    return path;
}

// One row of Messages. The text and time stay as the bytes SQLite returned, so they bind back
// unchanged.
struct Row
{
    QByteArray text;
    QByteArray time;
    qint64 user;
    qint64 chat;
    int type;
};

// Every table's rows of the imported archive, to insert again.
struct Rows
{
    QVector<QVector<QByteArray>> users; // ID, UID, Protocol, Owner_ID
    QVector<QVector<QByteArray>> chats; // ID, Time, Type, Owner_ID
    // User_ID and Chat_ID pairs from UserToChat.
    QVector<QPair<qint64, qint64>> participants;
    QVector<Row> messages;
};

// Users, Chats and Messages are read in ID order, so the inserts replay them in the order the
// import left them. UserToChat has no key to order by and is read as SQLite returns it.
Rows readRows(const QString &path)
{
    Rows rows;
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    auto each = [db](const char *sql, const std::function<void(sqlite3_stmt *)> &take) {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
        // Stops at the first step that is not a row, so a failed prepare or a missing table gives
        // fewer rows rather than an error.
        while (sqlite3_step(statement) == SQLITE_ROW)
            take(statement);
        sqlite3_finalize(statement);
    };
    auto text = [](sqlite3_stmt *s, int i) {
        // Copies exactly sqlite3_column_bytes bytes, so a NUL inside the text survives. A NULL
        // column gives an empty array.
        return QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(s, i)), sqlite3_column_bytes(s, i));
    };
    each("SELECT ID, UID, Protocol, Owner_ID FROM Users ORDER BY ID", [&](sqlite3_stmt *s) {
        rows.users.append({text(s, 0), text(s, 1), text(s, 2), text(s, 3)});
    });
    each("SELECT ID, Time, Type, Owner_ID FROM Chats ORDER BY ID", [&](sqlite3_stmt *s) {
        rows.chats.append({text(s, 0), text(s, 1), text(s, 2), text(s, 3)});
    });
    each("SELECT User_ID, Chat_ID FROM UserToChat", [&](sqlite3_stmt *s) {
        rows.participants.append({sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1)});
    });
    each("SELECT Text, Time, User_ID, Chat_ID, Type FROM Messages ORDER BY ID", [&](sqlite3_stmt *s) {
        rows.messages.append(
            {text(s, 0), text(s, 1), sqlite3_column_int64(s, 2), sqlite3_column_int64(s, 3), sqlite3_column_int(s, 4)});
    });
    sqlite3_close(db);
    return rows;
}

double insertRows(const QString &path, const Rows &rows)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    QElapsedTimer timer;
    // The timer starts after the open, so opening the file is not counted. Preparing the
    // statements and the commit are counted.
    timer.start();
    sqlite3_exec(db, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA cache_size = 8000", nullptr, nullptr, nullptr);
    // One immediate transaction round all the inserts, with synchronous off, so no single insert
    // waits for its own write to disk.
    sqlite3_exec(db, "BEGIN IMMEDIATE TRANSACTION", nullptr, nullptr, nullptr);
    sqlite3_stmt *user = nullptr;
    sqlite3_stmt *chat = nullptr;
    sqlite3_stmt *part = nullptr;
    sqlite3_stmt *message = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Users(ID, UID, Protocol, Owner_ID, Properties) VALUES(?, ?, ?, ?, '')", -1,
                       &user, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO Chats(ID, Time, Type, Owner_ID, Properties) VALUES(?, ?, ?, ?, '')", -1, &chat,
                       nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO UserToChat(User_ID, Chat_ID) VALUES(?, ?)", -1, &part, nullptr);
    // ID is NULL, so SQLite numbers the messages afresh. Users and Chats keep the IDs they were
    // read with, so every User_ID and Chat_ID still points at the row it did in the import.
    sqlite3_prepare_v2(db,
                       "INSERT INTO Messages(ID, Text, Time, User_ID, Chat_ID, Type, Properties) VALUES(NULL, ?, ?, ?, "
                       "?, ?, '')",
                       -1, &message, nullptr);
    // All four columns are bound as the text readRows read. SQLITE_STATIC is enough because rows
    // outlives every step, and the reset after each step readies the statement for the next row.
    auto fourColumns = [](sqlite3_stmt *s, const QVector<QByteArray> &row) {
        for (int i = 0; i < 4; ++i)
            sqlite3_bind_text(s, i + 1, row[i].constData(), row[i].size(), SQLITE_STATIC);
        sqlite3_step(s);
        sqlite3_reset(s);
    };
    for (const auto &row : rows.users)
        fourColumns(user, row);
    for (const auto &row : rows.chats)
        fourColumns(chat, row);
    for (const auto &row : rows.participants) {
        sqlite3_bind_int64(part, 1, row.first);
        sqlite3_bind_int64(part, 2, row.second);
        sqlite3_step(part);
        sqlite3_reset(part);
    }
    for (const Row &row : rows.messages) {
        sqlite3_bind_text(message, 1, row.text.constData(), row.text.size(), SQLITE_STATIC);
        sqlite3_bind_text(message, 2, row.time.constData(), row.time.size(), SQLITE_STATIC);
        sqlite3_bind_int64(message, 3, row.user);
        sqlite3_bind_int64(message, 4, row.chat);
        sqlite3_bind_int(message, 5, row.type);
        sqlite3_step(message);
        sqlite3_reset(message);
    }
    sqlite3_exec(db, "COMMIT TRANSACTION", nullptr, nullptr, nullptr);
    // The time is read after the commit and before the statements are finalized, so the commit
    // counts and the cleanup does not.
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    for (sqlite3_stmt *s : {user, chat, part, message})
        sqlite3_finalize(s);
    sqlite3_close(db);
    return ms;
}

} // namespace

int main(int argc, char *argv[])
{
    VeskDataRoot root;
    QCoreApplication app(argc, argv);
    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : root.path();
    const QString oldDir = base + QStringLiteral("/old");
    VeskOldInstallation old(oldDir);
    std::printf("generating %lld messages...\n", static_cast<long long>(messages));
    std::fflush(stdout);
    // The count actually written, not the figure asked for. The per-message memory figure divides
    // by it.
    const qint64 written = old.writeLargeArchive(QStringLiteral("me"), conversations, messages, smsCount);

    const QString imported = makeArchive(base + QStringLiteral("/imported.db"));
    VeskArchiveImporter importer;
    importer.oldSettingsDir = oldDir;
    importer.importProfiles = QStringList {QStringLiteral("me")};
    importer.ownerIds.insert(QStringLiteral("me"), QStringLiteral("me@vesknet.pl"));
    importer.gaduNumbers.insert(QStringLiteral("me"), QStringLiteral("999"));
    importer.lastImportedIds.insert(QStringLiteral("me"), -1);
    importer.archivePaths.insert(QStringLiteral("me"), imported);
    auto *thread = new VeskImporterThread(&importer);
    importer.importThread = thread;
    // The peak is reset just before the import, so VmHWM afterwards is the highest RSS reached
    // during the import, and its growth is measured from VmRSS here.
    resetPeak();
    const qint64 rssBefore = statusKb("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    thread->start();
    // The main thread blocks until the import thread ends, so the time covers the import's run
    // alone. finish() comes after the timer is read and is not counted.
    thread->wait();
    const double importMs = double(timer.nsecsElapsed()) / 1e6;
    const qint64 peak = statusKb("VmHWM:");
    importer.finish();

    // The inserts replay the rows the import produced, so both sides write the same data.
    const Rows rows = readRows(imported);
    const QString plain = makeArchive(base + QStringLiteral("/plain.db"));
    const double insertMs = insertRows(plain, rows);

    std::printf("| %-44s | %10s | %10s | %6s |\n", "operation", "import ms", "inserts ms", "ratio");
    std::printf("| %-44s | %10.0f | %10.0f | %6.2f |\n", "1,000,000 messages, 50,000 chats, 10,000 SMS", importMs,
                insertMs, importMs / insertMs);
    std::printf("rows: %d users, %d chats, %d messages (%lld written to chats.dat)\n", rows.users.size(),
                rows.chats.size(), rows.messages.size(), static_cast<long long>(written));
    // For example, a peak 51,200 KB over the starting RSS with 1,000,000 messages written gives
    // 51,200 × 1024 / 1,000,000 ≈ 52.4 bytes per message.
    std::printf("peak RSS growth during the import: %lld KB, %.1f bytes per message\n",
                static_cast<long long>(peak - rssBefore), double(peak - rssBefore) * 1024.0 / double(written));
    return 0;
}
