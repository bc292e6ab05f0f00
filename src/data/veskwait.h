#pragma once

#include "vesk_data_export.h"

#include <QMutex>
#include <QWaitCondition>

#include <climits>

// A one-shot wake-up latch: once woken it stays woken.
class VESK_DATA_EXPORT VeskWait
{
public:
    VeskWait();
    ~VeskWait();

    VeskWait(const VeskWait &) = delete;
    VeskWait &operator=(const VeskWait &) = delete;

    // True once wakeUp() has been called, waiting at most time ms for it
    // (ULONG_MAX: no limit); false on time-out.
    bool wait(unsigned long time = ULONG_MAX);
    void wakeUp();

private:
    bool m_woken;
    QWaitCondition m_condition;
    QMutex m_lock;
};
