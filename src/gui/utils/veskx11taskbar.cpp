#include "veskx11taskbar.h"

#include <QGuiApplication>
#include <QWidget>

// Xlib's macros clash with Qt's names: its headers come last.
#include "veskxlib_p.h"
#include <X11/Xatom.h>

namespace {

VeskXlib *xlib()
{
    // Kept open for the process: the display connection is cheap and used again.
    static VeskXlib *x = VeskXlib::open("the task bar entry").release();
    return x;
}

} // namespace

void VeskX11Taskbar::skipTaskbar(QWidget *widget)
{
    if (!widget || QGuiApplication::platformName() != QLatin1String("xcb")
        || !widget->testAttribute(Qt::WA_WState_Created))
        return;
    VeskXlib *x = xlib();
    if (!x)
        return;
    const Window window = widget->winId();
    const Atom state = x->internAtom(x->display, "_NET_WM_STATE", False);
    const Atom skip = x->internAtom(x->display, "_NET_WM_STATE_SKIP_TASKBAR", False);

    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = state;
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1; // _NET_WM_STATE_ADD
    event.xclient.data.l[1] = long(skip);
    event.xclient.data.l[3] = 1; // from a normal application
    x->sendEvent(x->display, DefaultRootWindow(x->display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                 &event);
    x->changeProperty(x->display, window, state, XA_ATOM, 32, PropModeAppend,
                      reinterpret_cast<const unsigned char *>(&skip), 1);
    x->flush(x->display);
}
