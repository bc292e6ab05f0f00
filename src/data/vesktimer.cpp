/*
 * Runs VeskTimer's one-shot timers. Each start creates a VeskTimerPrivate that owns a single-shot
 * QTimer and calls the receiver's timerFired with the name when it times out. Each
 * VeskTimerPrivate deletes itself once it fires or is stopped. VeskTimer holds a guarded pointer
 * to the latest start and a list of every start still pending. It prunes that list on each start
 * and stops the pending ones when it is destroyed.
 */
#include "vesktimer.h"
#include "vesktimer_p.h"

#include "vesktimerreceiver.h"

#include <QTimer>

#include <algorithm>

VeskTimerPrivate::VeskTimerPrivate()
    : receiver(nullptr)
    , timer(nullptr)
{ }

void VeskTimerPrivate::start(VeskTimerReceiver *timerReceiver, int msec, const QString &timerName)
{
    receiver = timerReceiver;
    name = timerName;
    if (!timer) {
        // Parented to this object, so the QTimer is deleted with it after deleteLater.
        timer = new QTimer(this);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, &VeskTimerPrivate::timeout);
    }
    timer->start(msec);
}

void VeskTimerPrivate::stop()
{
    receiver = nullptr;
    timer->stop();
    // Stopping ends this start for good; a new start always makes a new object.
    deleteLater();
}

bool VeskTimerPrivate::isPending() const
{
    return receiver != nullptr;
}

void VeskTimerPrivate::timeout()
{
    VeskTimerReceiver *target = receiver;
    if (!target)
        return;
    // No longer pending before the call: the receiver may stop, restart or destroy
    // its timer from inside timerFired.
    receiver = nullptr;
    // Deferred deletion keeps this object alive while timerFired runs.
    deleteLater();
    target->timerFired(name);
}

VeskTimer::VeskTimer() = default;

VeskTimer::~VeskTimer()
{
    for (const QPointer<VeskTimerPrivate> &started : qAsConst(m_started)) {
        if (started && started->isPending())
            started->stop();
    }
}

void VeskTimer::startTimer(VeskTimerReceiver *receiver, int msec, QString name)
{
    // Drops entries already deleted, which QPointer has nulled, and entries no longer pending, so
    // the list does not grow with finished timers.
    m_started.erase(
        std::remove_if(m_started.begin(), m_started.end(),
                       [](const QPointer<VeskTimerPrivate> &started) { return !started || !started->isPending(); }),
        m_started.end());
    if (!receiver) {
        d = nullptr;
        return;
    }
    d = new VeskTimerPrivate;
    d->start(receiver, msec, name);
    // Kept in the list so the destructor can still stop it after d moves on to a newer start.
    m_started.append(d);
}

void VeskTimer::stopTimer()
{
    if (d && d->isPending())
        d->stop();
}
