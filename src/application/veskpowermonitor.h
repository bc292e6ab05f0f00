#pragma once

#include "vesk_application_export.h"

#include <QObject>

class QDBusPendingCallWatcher;

// The machine's suspend and resume, from logind's PrepareForSleep on the system bus. While
// the application wants it, a "delay" inhibitor holds the suspend back until the accounts'
// presence is stored. Without a system bus or logind the monitor is off (logged once) and
// nothing else changes.
class VESK_APPLICATION_EXPORT VeskPowerMonitor : public QObject
{
    Q_OBJECT

public:
    explicit VeskPowerMonitor(QObject *parent = nullptr);
    ~VeskPowerMonitor() override;

    bool isActive() const { return m_active; }
    // Asks for the inhibitor unless one is held or asked for.
    void takeInhibitor();
    // Lets the suspend go on.
    void releaseInhibitor();
    bool holdsInhibitor() const { return m_inhibitor >= 0; }

signals:
    void suspending();
    void resumed();
    // The inhibitor arrived (tests wait for it).
    void inhibitorTaken();

private slots:
    void prepareForSleep(bool start);

private:
    void inhibitorReply(QDBusPendingCallWatcher *watcher);

    bool m_active = false;
    bool m_wanted = false;
    QDBusPendingCallWatcher *m_pending = nullptr;
    int m_inhibitor = -1;
};
