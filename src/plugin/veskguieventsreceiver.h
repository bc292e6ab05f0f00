#pragma once

#include "vesk_plugin_export.h"

#include "veskarg.h"

#include <QString>

// Implemented by whoever opens a plug-in window: the window's changes come back here.
class VESK_PLUGIN_EXPORT VeskGuiEventsReceiver
{
public:
    virtual void guiValueChanged(QString guiName, QString widget, VeskArg value) = 0;
    virtual void guiClosed(QString guiName) = 0;
    virtual ~VeskGuiEventsReceiver();
};
