#pragma once

#include "vesk_gui_utils_export.h"

#include <QMargins>
#include <QRect>
#include <QSize>
#include <QtGui/qwindowdefs.h>

// What the desktop tells about the window that has the input focus, whichever program
// owns it, and about the window at a point. The window system answers through the
// platform's probe; tests install their own.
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
    // The native top-level window that shows at a point of the screen (device pixels): the
    // root window where none does; 0 when the window system cannot tell.
    virtual WId topLevelAt(const QPoint &point);
    // How far the window manager's frame reaches beyond the program's window on each side,
    // in device pixels, as the window manager announces it; null while it tells nothing.
    virtual QMargins frameExtents(WId window);
};
