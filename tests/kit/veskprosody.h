#pragma once

#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The real prosody on a free loopback port, with a configuration and data of its own in a
// temporary folder, serving the domain "localhost" with the kit's localhost certificate
// (or without TLS). It stops with the object.
class VeskProsody
{
public:
    struct Options
    {
        bool tls = true;
        // The server insists on STARTTLS before authentication.
        bool requireTls = false;
        // PLAIN offered on an unencrypted stream.
        bool plainWithoutTls = false;
        // Further modules by name ("privacy_lists" comes from prosody-modules,
        // "lastactivity" from prosody itself).
        QStringList modules;
        // A multi-user chat component at "conference.localhost".
        bool muc = false;
    };

    VeskProsody();
    explicit VeskProsody(const Options &options);
    ~VeskProsody();
    VeskProsody(const VeskProsody &) = delete;
    VeskProsody &operator=(const VeskProsody &) = delete;

    // Starts the server and waits until it listens on its own port (a new one when another
    // program took the first); false with the log in the test output when it did not come
    // up. port() is the server's once this returned true.
    bool start();
    bool addUser(const QString &name, const QString &password);
    // Puts jid into the stored roster of user@localhost ("none", "to", "from" or "both"),
    // with the name and groups given; before the user logs in. False when it cannot be written.
    bool addRosterItem(const QString &user, const QString &jid, const QString &subscription,
                       const QString &name = QString(), const QStringList &groups = QStringList());
    quint16 port() const { return m_port; }
    QString domain() const { return QStringLiteral("localhost"); }
    QString log() const;

private:
    enum Attempt { Started, PortTaken, Failed };
    Attempt startOnce();
    bool usePort(quint16 port);
    QString configPath() const;
    bool prosodyctl(const QStringList &arguments);

    Options m_options;
    // Lua entries of each user's stored roster.
    QMap<QString, QStringList> m_rosters;
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
};
