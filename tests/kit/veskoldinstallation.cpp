/*
 * Writes an older installation's files in their own byte layouts. Option files are scrambled with
 * a keystream whose multiplier and addend are fixed for each object. A registry INI file and
 * settings.ini are written as text. Chat and SMS archives are an index file of fixed-size records
 * pointing into a data file. Numbers go in little-endian through put, doubles as their raw bit
 * pattern, and text in Windows-1250 ending in a zero byte. writeLargeArchive streams its chat data
 * straight to disk and builds the index afterwards from the offsets and counts it gathered.
 */
#include "veskoldinstallation.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>
#include <QTextCodec>
#include <QVector>
#include <QtEndian>

#include <cstring>

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    // Parent folders are created first; failing to open the file or to write every byte stops the
    // run with qFatal.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

template<typename T> void put(QByteArray &bytes, int at, T value)
{
    // Writes over bytes that already exist; the caller sizes the array so that at plus sizeof(T)
    // fits.
    qToLittleEndian<T>(value, reinterpret_cast<uchar *>(bytes.data()) + at);
}

void putDouble(QByteArray &bytes, int at, double value)
{
    quint64 bits;
    // memcpy moves the double's bits unchanged into an integer, which is then written
    // little-endian like any other number.
    std::memcpy(&bits, &value, sizeof bits);
    put<quint64>(bytes, at, bits);
}

void putString(QByteArray &bytes, int at, int size, const QString &text)
{
    // Text longer than the field is cut to size; shorter text leaves the rest of the field as it
    // was, which is zero in every record built here.
    const QByteArray latin = text.toLatin1().left(size);
    std::memcpy(bytes.data() + at, latin.constData(), static_cast<size_t>(latin.size()));
}

QString registryFile()
{
    // This INI file in the generic config location stands for the registry.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/VeskNet.ini");
}

} // namespace

VeskOldInstallation::VeskOldInstallation(const QString &dir)
    : m_dir(dir)
{
    // A value with exactly two comma-separated parts fixes the pair, each masked to 0–255, so
    // "300,7" gives 44 and 7, and a non-numeric part gives 0. Any other value, or none, draws both
    // at random.
    const QByteArray fixed = qgetenv("VESK_OLD_KEYSTREAM");
    const QList<QByteArray> parts = fixed.split(',');
    if (parts.size() == 2) {
        m_multiplier = parts.at(0).toInt() & 0xff;
        m_addend = parts.at(1).toInt() & 0xff;
    } else {
        m_multiplier = static_cast<int>(QRandomGenerator::global()->bounded(256));
        m_addend = static_cast<int>(QRandomGenerator::global()->bounded(256));
    }
    // Printed so that a failing run can be repeated with the same pair.
    qInfo("older installation keystream: VESK_OLD_KEYSTREAM=%d,%d", m_multiplier, m_addend);
}

QByteArray VeskOldInstallation::scramble(const QByteArray &body, quint16 skip, int multiplier, int addend)
{
    // The first two bytes hold skip, low byte first; the scrambled body follows.
    QByteArray file(2, '\0');
    put<quint16>(file, 0, skip);
    // The key starts at the body length mod 256 and advances skip times before the first byte.
    // Example: a 3-byte body, skip 1, multiplier 5, addend 1 gives k = 3, then 16 after the skip,
    // and the bytes are XORed with 81, 150 and 239.
    int k = body.size() % 256;
    for (int i = 0; i < skip; ++i)
        k = (k * multiplier + addend) % 256;
    for (const char byte : body) {
        k = (k * multiplier + addend) % 256;
        file += static_cast<char>(static_cast<quint8>(byte) ^ k);
    }
    return file;
}

QByteArray VeskOldInstallation::toWindows1250(const QString &text)
{
    return QTextCodec::codecForName("Windows-1250")->fromUnicode(text);
}

void VeskOldInstallation::writeOptions(const QString &relativePath, const QString &text, quint16 skip)
{
    writeFile(m_dir + QLatin1Char('/') + relativePath, scramble(toWindows1250(text), skip, m_multiplier, m_addend));
}

void VeskOldInstallation::writeProfiles(const QStringList &names, quint16 skip)
{
    QString list;
    for (const QString &name : names) {
        // An empty name gets no name attribute and the placeholder jid "x", and no options file of
        // its own.
        const QString attribute = name.isEmpty() ? QString() : QStringLiteral(" name=\"%1\"").arg(name);
        list += QStringLiteral("<profile%1><jid>%2</jid></profile>\r\n")
                    .arg(attribute, name.isEmpty() ? QStringLiteral("x") : name);
        if (!name.isEmpty())
            writeOptions(QStringLiteral("Profiles/%1/options.dat").arg(name),
                         QStringLiteral("<options><4>four</4><nick>%1</nick></options>").arg(name), skip + 7);
    }
    writeOptions(QStringLiteral("profiles.dat"), list, skip);
}

void VeskOldInstallation::setInstallDir(const QString &dir)
{
    QDir().mkpath(QFileInfo(registryFile()).absolutePath());
    QSettings registry(registryFile(), QSettings::IniFormat);
    // An empty dir removes the key rather than storing an empty value.
    if (dir.isEmpty())
        registry.remove(QStringLiteral("Install_Dir"));
    else
        registry.setValue(QStringLiteral("Install_Dir"), dir);
}

void VeskOldInstallation::setKeystreamInRegistry(int multiplier, int addend)
{
    QDir().mkpath(QFileInfo(registryFile()).absolutePath());
    QSettings registry(registryFile(), QSettings::IniFormat);
    registry.setValue(QStringLiteral("Importer/KeystreamMultiplier"), multiplier);
    registry.setValue(QStringLiteral("Importer/KeystreamAddend"), addend);
}

void VeskOldInstallation::writeSettingsIni(const QString &installDir, const QString &confDir, const QString &path)
{
    QString text = QStringLiteral("[settings]\r\n");
    // A null confDir or path leaves its line out, while an empty but non-null one writes the key
    // with nothing after "=".
    if (!confDir.isNull())
        text += QStringLiteral("confdir=%1\r\n").arg(confDir);
    if (!path.isNull())
        text += QStringLiteral("path=%1\r\n").arg(path);
    writeFile(installDir + QStringLiteral("/settings.ini"), text.toLatin1());
}

double VeskOldInstallation::stamp(const QDateTime &local)
{
    // Converted to local time first so the stamp counts local wall-clock days; noon on 31 December
    // 1899 local gives 1.5.
    const QDateTime wall = local.toLocalTime();
    const qint64 days = QDate(1899, 12, 30).daysTo(wall.date());
    return double(days) + double(QTime(0, 0).secsTo(wall.time())) / 86400.0;
}

QString VeskOldInstallation::databaseDir(const QString &profile) const
{
    // The trailing slash lets file names be appended directly.
    return m_dir + QStringLiteral("/Profiles/") + profile + QStringLiteral("/DataBase/");
}

void VeskOldInstallation::writeChats(const QString &profile, QList<Conversation> conversations,
                                     const QList<Message> &messages)
{
    QByteArray dat;
    // firstOffset holds, per conversation id, the byte offset in chats.dat of its first message
    // header; counts holds how many messages it has.
    QHash<qint32, qint32> firstOffset;
    QHash<qint32, qint32> counts;
    for (const Message &message : messages) {
        const QByteArray text = toWindows1250(message.text) + '\0';
        // Header layout: time at 0, flags at 8, text length including the zero byte at 12,
        // conversation id at 16, the rest zero.
        QByteArray header(24, '\0');
        putDouble(header, 0, message.time);
        put<qint32>(header, 8, message.flags);
        put<qint32>(header, 12, text.size());
        put<qint32>(header, 16, message.conversation);
        // The offset is taken before the message is appended, so it points at the message's
        // header.
        if (!firstOffset.contains(message.conversation))
            firstOffset.insert(message.conversation, dat.size());
        ++counts[message.conversation];
        dat += header + text;
    }
    QByteArray idx;
    for (Conversation &conversation : conversations) {
        // Index record layout: name in 32 bytes, time at 32, flags as one byte at 40, data offset
        // at 44, message count at 48, id at 52, the other bytes zero.
        QByteArray record(56, '\0');
        putString(record, 0, 32, conversation.name);
        putDouble(record, 32, conversation.time);
        record[40] = static_cast<char>(conversation.flags);
        // A negative offset or count takes the value gathered from the messages (0 for a
        // conversation without messages); any value of zero or more is written as given, even if
        // it disagrees with chats.dat.
        put<qint32>(record, 44, conversation.offset >= 0 ? conversation.offset : firstOffset.value(conversation.id));
        put<qint32>(record, 48, conversation.count >= 0 ? conversation.count : counts.value(conversation.id));
        put<qint32>(record, 52, conversation.id);
        idx += record;
    }
    writeFile(databaseDir(profile) + QStringLiteral("chats.idx"), idx);
    writeFile(databaseDir(profile) + QStringLiteral("chats.dat"), dat);
}

void VeskOldInstallation::writeSms(const QString &profile, const QList<Sms> &sms)
{
    QByteArray dat;
    QByteArray idx;
    for (const Sms &one : sms) {
        const QByteArray text = toWindows1250(one.text) + '\0';
        // SMS record layout: number in 16 bytes, time at 16, text offset in sms.dat at 28, text
        // length as 16 bits at 32, the other bytes zero.
        QByteArray record(40, '\0');
        putString(record, 0, 16, one.number);
        putDouble(record, 16, one.time);
        put<qint32>(record, 28, dat.size());
        put<qint16>(record, 32, static_cast<qint16>(text.size()));
        idx += record;
        dat += text;
    }
    writeFile(databaseDir(profile) + QStringLiteral("sms.idx"), idx);
    writeFile(databaseDir(profile) + QStringLiteral("sms.dat"), dat);
}

qint64 VeskOldInstallation::writeLargeArchive(const QString &profile, int conversations, qint64 messages, int sms)
{
    static const char *const words[] = {"ala",   "ma",      "kota",  "gęś",    "żółw",  "dom",    "okno",
                                        "jutro", "wczoraj", "praca", "obiad",  "kino",  "pociąg", "spotkanie",
                                        "tak",   "nie",     "może",  "dzięki", "cześć", "'quote'"};
    const int wordCount = int(sizeof words / sizeof *words);
    // The fixed seed makes the archive identical on every run with the same arguments.
    QRandomGenerator random(42);
    const QString folder = databaseDir(profile);
    QDir().mkpath(folder);
    QFile dat(folder + QStringLiteral("chats.dat"));
    if (!dat.open(QIODevice::WriteOnly))
        qFatal("cannot write chats.dat");
    const double start = stamp(QDateTime(QDate(2008, 3, 1), QTime(9, 0), Qt::LocalTime));
    // Integer division drops the remainder: 10 messages in 3 conversations write only 9. That is
    // why the count written is returned.
    const qint64 perConversation = messages / conversations;
    QVector<qint32> firstOffset(conversations, -1);
    QVector<qint32> counts(conversations, 0);
    qint64 written = 0;
    // Conversations open in windows of 8 and their messages interleave.
    const int window = 8;
    // Each window of up to 8 conversations is written out completely before the next one starts;
    // 20 conversations give windows of 8, 8 and 4.
    for (int base = 0; base < conversations; base += window) {
        const int last = qMin(base + window, conversations);
        QVector<qint64> left(last - base, perConversation);
        qint64 remaining = perConversation * (last - base);
        while (remaining > 0) {
            // A random conversation of the window gets a run of one to four messages, cut short
            // once it has none left; the window ends when remaining reaches zero.
            const int which = base + int(random.bounded(last - base));
            qint64 run = 1 + random.bounded(4);
            while (run-- > 0 && left[which - base] > 0) {
                QString text;
                const int length = 3 + int(random.bounded(12));
                for (int w = 0; w < length; ++w)
                    text += QLatin1String(w ? " " : "") + QString::fromUtf8(words[random.bounded(wordCount)]);
                const QByteArray bytes = toWindows1250(text) + '\0';
                QByteArray header(24, '\0');
                // Times rise by 1/2000 of a day per message in write order, and the sent flag
                // alternates with the parity of the running count.
                putDouble(header, 0, start + double(written) / 2000.0);
                put<qint32>(header, 8, int(written & 1));
                put<qint32>(header, 12, bytes.size());
                put<qint32>(header, 16, which);
                if (firstOffset[which] < 0)
                    firstOffset[which] = qint32(dat.pos());
                ++counts[which];
                dat.write(header);
                dat.write(bytes);
                --left[which - base];
                --remaining;
                ++written;
            }
        }
    }
    dat.close();
    QByteArray idx;
    idx.reserve(conversations * 56);
    for (int id = 0; id < conversations; ++id) {
        QByteArray record(56, '\0');
        // Every fifth id gets a numeric name and the others "user" plus id mod 5000, so names
        // repeat in archives with more than 5000 conversations.
        const QString name = id % 5 == 0 ? QString::number(100000 + id) : QStringLiteral("user%1").arg(id % 5000);
        putString(record, 0, 32, name);
        putDouble(record, 32, start + double(id) / 100.0);
        // A conversation that received no messages keeps -1 and is written with offset 0.
        put<qint32>(record, 44, qMax(firstOffset[id], 0));
        put<qint32>(record, 48, counts[id]);
        put<qint32>(record, 52, id);
        idx += record;
    }
    writeFile(folder + QStringLiteral("chats.idx"), idx);
    QList<Sms> texts;
    for (int i = 0; i < sms; ++i)
        texts.append({QStringLiteral("+48600%1").arg(100000 + i % 700), start + i / 50.0,
                      QStringLiteral("sms number %1 'x'").arg(i)});
    writeSms(profile, texts);
    return written;
}
