/*
 * Gives a test a D-Bus of its own and a fake logind on it. VeskPrivateBus writes a session-bus
 * configuration into a temporary folder, starts dbus-daemon with it and reads the address the
 * daemon prints. VeskFakeLogind connects to that address under a connection name of its own,
 * exports itself as the login1 manager object and takes the service name. Inhibit hands the caller
 * the write end of a fresh pipe and keeps the read end, so inhibitorsHeld can tell by polling
 * which inhibitors the caller has let go.
 */
#include "veskfakelogind.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusUnixFileDescriptor>
#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

VeskPrivateBus::VeskPrivateBus()
{
    // Without a temporary folder there is nowhere for the configuration or the socket, so the
    // address stays empty.
    if (!m_dir.isValid())
        return;
    const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>unix:dir="
               + m_dir.path().toUtf8()
               + "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                 "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                 "<allow own=\"*\"/></policy></busconfig>\n");
    file.close();
    m_daemon.start(
        QStringLiteral("dbus-daemon"),
        {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!m_daemon.waitForStarted(10000))
        return;
    // With --print-address=1 the daemon writes its address as one line on standard output; wait
    // until that whole line is there, or until ten seconds pass without data, which leaves the
    // address empty.
    while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(10000)) { }
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
}

VeskPrivateBus::~VeskPrivateBus()
{
    // Ask the daemon to stop, and kill it if it lingers past five seconds, so it does not outlive
    // the test.
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000)) {
            m_daemon.kill();
            m_daemon.waitForFinished(5000);
        }
    }
}

// The connection name carries this object's address, so two fakes alive at once never share a
// named connection. m_valid holds only if connecting, exporting the object and owning the name all
// succeed, tried in that order.
VeskFakeLogind::VeskFakeLogind(const QString &busAddress)
    : m_connectionName(QStringLiteral("vesk-fake-logind-%1").arg(quintptr(this)))
{
    QDBusConnection bus = QDBusConnection::connectToBus(busAddress, m_connectionName);
    m_valid = bus.isConnected()
        && bus.registerObject(QStringLiteral("/org/freedesktop/login1"), this,
                              QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)
        && bus.registerService(QStringLiteral("org.freedesktop.login1"));
}

VeskFakeLogind::~VeskFakeLogind()
{
    {
        // The named connection is fetched in a scope of its own, so this handle is released before
        // disconnectFromBus.
        QDBusConnection bus(m_connectionName);
        bus.unregisterService(QStringLiteral("org.freedesktop.login1"));
        bus.unregisterObject(QStringLiteral("/org/freedesktop/login1"));
    }
    QDBusConnection::disconnectFromBus(m_connectionName);
    // The read ends kept by Inhibit are closed here.
    for (int end : qAsConst(m_ends))
        ::close(end);
}

void VeskFakeLogind::prepareForSleep(bool start)
{
    emit PrepareForSleep(start);
}

QDBusUnixFileDescriptor VeskFakeLogind::Inhibit(const QString &what, const QString &who, const QString &why,
                                                const QString &mode)
{
    m_lastInhibit = QStringList {what, who, why, mode}.join(QLatin1Char('|'));
    int ends[2];
    // Each call gets a new pipe; if none can be made the caller gets an invalid descriptor, and
    // only the arguments were recorded.
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return QDBusUnixFileDescriptor();
    m_ends << ends[0];
    // The reply carries its own copy; ours goes, so the client's is the last writer.
    QDBusUnixFileDescriptor handed(ends[1]);
    ::close(ends[1]);
    return handed;
}

int VeskFakeLogind::inhibitorsHeld() const
{
    int held = 0;
    for (int end : m_ends) {
        // A zero timeout makes poll only probe: no event at all, or events without hang-up, count
        // as still held.
        pollfd probe {end, POLLIN, 0};
        // A closed writer shows as hang-up on the reading end.
        if (::poll(&probe, 1, 0) == 0 || !(probe.revents & POLLHUP))
            ++held;
    }
    return held;
}
