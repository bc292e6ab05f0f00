#pragma once

#include "vesk_data_export.h"

#include <QString>

// Implemented by classes that are not QObjects to be called back by VeskTimer.
class VESK_DATA_EXPORT VeskTimerReceiver
{
public:
    virtual ~VeskTimerReceiver();
    // Called with the name the timer was started with.
    virtual void timerFired(QString name) = 0;
};
