#pragma once

#include "vesk_gui_utils_export.h"

class QWidget;

// The task bar of an EWMH desktop: a window that asks for it gets no button there.
class VESK_GUI_UTILS_EXPORT VeskX11Taskbar
{
public:
    VeskX11Taskbar() = delete;
    // Puts _NET_WM_STATE_SKIP_TASKBAR on the window's native window: asks the window manager
    // and sets the property itself, which a desktop without one reads. Nothing on other
    // platforms, without Xlib, or for a widget without a native window.
    static void skipTaskbar(QWidget *widget);
};
