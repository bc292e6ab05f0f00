#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A SIP registrar for tests: kamailio on 127.0.0.1 at a free UDP port, with a temporary
// configuration. Users and passwords come from the test; REGISTER is digest-authenticated
// (realm "127.0.0.1"), a wrong password is refused with 403 and the reason phrase the
// test chose; registrations live in memory, and INVITEs are relayed to the registered
// contacts. The server ends with the object.
class VeskSipRegistrar
{
public:
    VeskSipRegistrar();
    ~VeskSipRegistrar();

    VeskSipRegistrar(const VeskSipRegistrar &) = delete;
    VeskSipRegistrar &operator=(const VeskSipRegistrar &) = delete;

    // Before start(). Names and passwords: letters, digits and "._-" only.
    void addUser(const QString &user, const QString &password);
    // The reason phrase of the 403; no quote, backslash or line break.
    void setRefusalReason(const QByteArray &reason);

    // Starts the server and waits (bounded) until it answers an OPTIONS request.
    bool start();
    void stop();

    quint16 port() const { return m_port; }
    // "127.0.0.1:<port>"
    QString address() const;
    // What the server wrote to its log.
    QByteArray log() const;

    // A UDP port on 127.0.0.1 that nothing used a moment ago.
    static quint16 freeUdpPort();

private:
    QByteArray configuration() const;
    bool answersOptions();

    QTemporaryDir m_dir;
    QProcess m_process;
    QList<QPair<QString, QString>> m_users;
    QByteArray m_reason = "Forbidden";
    quint16 m_port = 0;
};
