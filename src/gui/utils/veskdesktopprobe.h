#pragma once

#include "vesk_gui_utils_export.h"

#include <QRect>
#include <QSize>

// What the desktop tells about the window that has the input focus, whichever program
// owns it. The window system answers through the platform's probe; tests install their own.
class VESK_GUI_UTILS_EXPORT VeskDesktopProbe
{
public:
    struct ForegroundWindow
    {
        bool visible = false;
        bool minimized = false;
        QRect rect;
    };

    virtual ~VeskDesktopProbe();

    // False when no window has the focus or its state cannot be read.
    virtual bool foregroundWindow(ForegroundWindow *window) = 0;
    // The primary screen's size in the units of the window rectangles.
    virtual QSize screenSize() = 0;
};
