/*
 * Turns logind's PrepareForSleep signal on the system bus into suspending and resumed signals, and
 * takes and releases a "delay" sleep inhibitor through logind's Inhibit call. m_active gates the
 * inhibitor: if the bus or logind is missing or the connection fails, takeInhibitor only records
 * the wish. The request is asynchronous. m_pending marks the one request in flight, m_wanted
 * records whether the inhibitor is still wanted, and m_inhibitor holds the duplicated descriptor
 * whose closing lets the suspend go on.
 */
#include "veskpowermonitor.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>

#include <unistd.h>

namespace {
const char *const service = "org.freedesktop.login1";
const char *const path = "/org/freedesktop/login1";
const char *const manager = "org.freedesktop.login1.Manager";
} // namespace

VeskPowerMonitor::VeskPowerMonitor(QObject *parent)
    : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        qInfo("vesk7: no system bus; suspend and resume are not watched");
        return;
    }
    if (!bus.interface() || !bus.interface()->isServiceRegistered(QString::fromLatin1(service)).value()) {
        qInfo("vesk7: no logind on the system bus; suspend and resume are not watched");
        return;
    }
    m_active = bus.connect(QString::fromLatin1(service), QString::fromLatin1(path), QString::fromLatin1(manager),
                           QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
    if (!m_active)
        qInfo("vesk7: logind's PrepareForSleep cannot be watched: %s", qPrintable(bus.lastError().message()));
}

VeskPowerMonitor::~VeskPowerMonitor()
{
    releaseInhibitor();
}

void VeskPowerMonitor::prepareForSleep(bool start)
{
    // logind sends true just before the machine sleeps and false after it wakes.
    if (start)
        emit suspending();
    else
        emit resumed();
}

void VeskPowerMonitor::takeInhibitor()
{
    m_wanted = true;
    // m_wanted is set before returning, so a call while a request is in flight sends no second
    // Inhibit.
    if (!m_active || m_inhibitor >= 0 || m_pending)
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(path),
                                                       QString::fromLatin1(manager), QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << QStringLiteral("VeskNet") << QStringLiteral("Storing the accounts' presence")
         << QStringLiteral("delay");
    // Asynchronous: the answer must not hold up the user interface.
    m_pending = new QDBusPendingCallWatcher(QDBusConnection::systemBus().asyncCall(call), this);
    connect(m_pending, &QDBusPendingCallWatcher::finished, this, &VeskPowerMonitor::inhibitorReply);
}

void VeskPowerMonitor::inhibitorReply(QDBusPendingCallWatcher *watcher)
{
    // Every finished watcher is freed; one orphaned by releaseInhibitor no longer equals m_pending
    // and is dropped here.
    watcher->deleteLater();
    if (watcher != m_pending)
        return;
    m_pending = nullptr;
    const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *watcher;
    if (reply.isError() || !reply.value().isValid()) {
        qInfo("vesk7: logind gave no sleep inhibitor: %s", qPrintable(reply.error().message()));
        return;
    }
    if (!m_wanted)
        return;
    // The reply's descriptor goes away with the reply, so a duplicate is kept; if dup fails,
    // m_inhibitor stays negative and no signal is sent.
    m_inhibitor = ::dup(reply.value().fileDescriptor());
    if (m_inhibitor >= 0)
        emit inhibitorTaken();
}

void VeskPowerMonitor::releaseInhibitor()
{
    m_wanted = false;
    if (m_pending) {
        // A late answer is dropped; its descriptor closes with the reply.
        m_pending = nullptr;
    }
    // Closing the kept copy ends the delay; -1 marks none held, so a second release does nothing.
    if (m_inhibitor >= 0) {
        ::close(m_inhibitor);
        m_inhibitor = -1;
    }
}
