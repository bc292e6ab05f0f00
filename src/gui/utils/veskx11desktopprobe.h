#pragma once

#include "veskdesktopprobe.h"

#include <memory>

struct VeskXlib;

// The focused window as the EWMH window manager announces it (_NET_ACTIVE_WINDOW on the
// root window). Xlib is opened at run time on the "xcb" platform only; without it, or
// without a window manager that keeps the property, there is no foreground window. The
// window at a point is the program's window (the one holding WM_STATE) inside the frame a
// window manager put around it, or the root window's child itself without one.
class VeskX11DesktopProbe : public VeskDesktopProbe
{
public:
    VeskX11DesktopProbe();
    ~VeskX11DesktopProbe() override;

    bool foregroundWindow(ForegroundWindow *window) override;
    QSize screenSize() override;
    WId topLevelAt(const QPoint &point) override;
    // _NET_FRAME_EXTENTS of the window.
    QMargins frameExtents(WId window) override;

private:
    bool open();

    struct Atoms;
    std::unique_ptr<VeskXlib> m_xlib;
    std::unique_ptr<Atoms> m_atoms;
    bool m_tried = false;
};
