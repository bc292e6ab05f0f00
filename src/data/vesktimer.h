#pragma once

#include "vesk_data_export.h"

#include <QList>
#include <QPointer>
#include <QString>

class VeskTimerPrivate;
class VeskTimerReceiver;

// A named one-shot timer for classes that are not QObjects. Each start fires once,
// on the thread that started it. Starting again while a timer is pending leaves that
// one running; stopTimer() stops the latest. Destroying the VeskTimer stops all of
// its pending timers, so no callback reaches a receiver that went with it.
class VESK_DATA_EXPORT VeskTimer
{
public:
    VeskTimer();
    ~VeskTimer();

    VeskTimer(const VeskTimer &) = delete;
    VeskTimer &operator=(const VeskTimer &) = delete;

    // With a null receiver nothing is started.
    void startTimer(VeskTimerReceiver *receiver, int msec, QString name);
    // Stops the latest timer when it has not fired yet; otherwise does nothing.
    void stopTimer();

private:
    QPointer<VeskTimerPrivate> d;
    QList<QPointer<VeskTimerPrivate>> m_started;
};
