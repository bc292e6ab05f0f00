#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// Writes the files of an older installation as its own file tables describe them, for the
// importer's tests and benchmark: option files (".dat", scrambled), "settings.ini", the
// registry value "Install_Dir", and the chat and SMS archives of a profile. The keystream
// pair is drawn at random per run and printed; VESK_OLD_KEYSTREAM="M,A" repeats a run.
class VeskOldInstallation
{
public:
    // `dir` is the older settings folder.
    explicit VeskOldInstallation(const QString &dir);

    QString dir() const { return m_dir; }
    int multiplier() const { return m_multiplier; }
    int addend() const { return m_addend; }

    // The file bytes of an option file: the skip count, then the body XORed with the
    // keystream that starts at the body's length.
    static QByteArray scramble(const QByteArray &body, quint16 skip, int multiplier, int addend);
    static QByteArray toWindows1250(const QString &text);
    // Writes the text as an option file below the settings folder.
    void writeOptions(const QString &relativePath, const QString &text, quint16 skip);
    // "profiles.dat" listing these profiles (an empty name writes no "name" attribute),
    // each with an "options.dat" of its own.
    void writeProfiles(const QStringList &names, quint16 skip = 3);

    // The registry layer's "Install_Dir"; an empty dir removes it.
    static void setInstallDir(const QString &dir);
    static void setKeystreamInRegistry(int multiplier, int addend);
    static void writeSettingsIni(const QString &installDir, const QString &confDir, const QString &path);

    // An older time stamp: days since 30 December 1899 in local wall-clock time.
    static double stamp(const QDateTime &local);

    struct Conversation
    {
        QString name; // a login, or a Gadu-Gadu number
        double time;
        int flags;
        qint32 offset; // -1: where its first message lands
        qint32 count; // -1: the number of its messages
        qint32 id;
    };
    struct Message
    {
        qint32 conversation;
        double time;
        int flags; // bit 0: sent
        QString text;
    };
    struct Sms
    {
        QString number;
        double time;
        QString text;
    };
    // "chats.idx" and "chats.dat" of a profile, the messages in the order given.
    void writeChats(const QString &profile, QList<Conversation> conversations, const QList<Message> &messages);
    void writeSms(const QString &profile, const QList<Sms> &sms);
    // A large archive written as it is made: `messages` messages of 3 to 14 words in
    // `conversations` conversations whose messages interleave in runs of one to four,
    // and `sms` SMS. Returns the number of messages written.
    qint64 writeLargeArchive(const QString &profile, int conversations, qint64 messages, int sms);
    QString databaseDir(const QString &profile) const;

private:
    QString m_dir;
    int m_multiplier;
    int m_addend;
};
