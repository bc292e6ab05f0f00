#pragma once

#include "vesk_gui_utils_export.h"

#include <QtGlobal>

// How long the user of the desktop session has not touched keyboard or mouse. On X11 the
// server's screen-saver extension answers for the whole session; elsewhere, or without it,
// only the input this program receives counts; without a desktop (offscreen) it is 0.
// Tests install their own source.
class VESK_GUI_UTILS_EXPORT VeskIdleTime
{
public:
    virtual ~VeskIdleTime();

    // Milliseconds since the last input; 0 when the source cannot tell.
    virtual qint64 idleMilliseconds() = 0;

    // The installed source's answer, else the platform's.
    static qint64 current();
    // Null brings the platform's source back. Not owned.
    static void install(VeskIdleTime *source);
};
