/*
 * Implements the latch as a mutex-guarded flag with a condition variable; wakeUp sets the flag and
 * wakes every waiter.
 */
#include "veskwait.h"

#include <QDeadlineTimer>

VeskWait::VeskWait()
    : m_woken(false)
{ }

VeskWait::~VeskWait() = default;

bool VeskWait::wait(unsigned long time)
{
    QMutexLocker locker(&m_lock);
    // Times above LLONG_MAX are clamped to it before the conversion to qint64; ULONG_MAX alone
    // means no deadline.
    const QDeadlineTimer deadline = time == ULONG_MAX ? QDeadlineTimer(QDeadlineTimer::Forever)
                                                      : QDeadlineTimer(qint64(qMin<unsigned long>(time, LLONG_MAX)));
    // The deadline is fixed once, so spurious wake-ups loop without extending the wait.
    while (!m_woken) {
        if (!m_condition.wait(&m_lock, deadline))
            return m_woken;
    }
    return true;
}

void VeskWait::wakeUp()
{
    QMutexLocker locker(&m_lock);
    m_woken = true;
    m_condition.wakeAll();
}
