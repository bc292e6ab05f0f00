#pragma once

#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A message bus of the test's own (dbus-daemon on a socket in a temporary folder).
class VeskPrivateBus
{
public:
    VeskPrivateBus();
    ~VeskPrivateBus();

    VeskPrivateBus(const VeskPrivateBus &) = delete;
    VeskPrivateBus &operator=(const VeskPrivateBus &) = delete;

    // Empty when the daemon did not start.
    QString address() const { return m_address; }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
};

// logind as far as a client of suspend and resume sees it: the service
// "org.freedesktop.login1" with the manager's PrepareForSleep signal and the Inhibit method,
// whose descriptors it watches.
class VeskFakeLogind : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    // False from isValid() when the service could not be registered on that bus.
    explicit VeskFakeLogind(const QString &busAddress);
    ~VeskFakeLogind() override;

    bool isValid() const { return m_valid; }
    void prepareForSleep(bool start);
    // Inhibitors handed out so far, and how many of them the client still holds open.
    int inhibitorsTaken() const { return m_ends.size(); }
    int inhibitorsHeld() const;
    // The last Inhibit call's arguments, joined by "|".
    QString lastInhibit() const { return m_lastInhibit; }

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString &what, const QString &who, const QString &why, const QString &mode);

signals:
    void PrepareForSleep(bool start);

private:
    QString m_connectionName;
    bool m_valid = false;
    QList<int> m_ends;
    QString m_lastInhibit;
};
