#pragma once

#include "vesk_gui_utils_export.h"

#include <QtGui/qwindowdefs.h>

// The top-level window under the mouse pointer as the X server sees it: the root window's
// child there, which under a window manager is the frame around the program's window.
class VESK_GUI_UTILS_EXPORT VeskX11WindowPicker
{
public:
    VeskX11WindowPicker() = delete;

    // False where there is no X display (another platform, no Xlib). On success `window` is
    // 0 when the pointer is over the bare desktop.
    static bool topLevelUnderPointer(WId *window);
};
