#include "veskx11taskbar.h"

#include <QGuiApplication>
#include <QWidget>

// Xlib's macros clash with Qt's names: its headers come last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

namespace {

// Xlib is opened at run time, once, so the program starts where it is missing.
struct Xlib
{
    void *handle = nullptr;
    Display *display = nullptr;
    decltype(&XInternAtom) internAtom = nullptr;
    decltype(&XChangeProperty) changeProperty = nullptr;
    decltype(&XSendEvent) sendEvent = nullptr;
    decltype(&XFlush) flush = nullptr;

    Xlib()
    {
        handle = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return;
        auto openDisplay = reinterpret_cast<decltype(&XOpenDisplay)>(dlsym(handle, "XOpenDisplay"));
        internAtom = reinterpret_cast<decltype(&XInternAtom)>(dlsym(handle, "XInternAtom"));
        changeProperty = reinterpret_cast<decltype(&XChangeProperty)>(dlsym(handle, "XChangeProperty"));
        sendEvent = reinterpret_cast<decltype(&XSendEvent)>(dlsym(handle, "XSendEvent"));
        flush = reinterpret_cast<decltype(&XFlush)>(dlsym(handle, "XFlush"));
        if (openDisplay && internAtom && changeProperty && sendEvent && flush)
            display = openDisplay(nullptr);
    }
};

Xlib &xlib()
{
    // Kept open for the process: the display connection is cheap and used again.
    static Xlib *x = new Xlib;
    return *x;
}

} // namespace

void VeskX11Taskbar::skipTaskbar(QWidget *widget)
{
    if (!widget || QGuiApplication::platformName() != QLatin1String("xcb")
        || !widget->testAttribute(Qt::WA_WState_Created))
        return;
    Xlib &x = xlib();
    if (!x.display)
        return;
    const Window window = widget->winId();
    const Atom state = x.internAtom(x.display, "_NET_WM_STATE", False);
    const Atom skip = x.internAtom(x.display, "_NET_WM_STATE_SKIP_TASKBAR", False);

    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = state;
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1; // _NET_WM_STATE_ADD
    event.xclient.data.l[1] = long(skip);
    event.xclient.data.l[3] = 1; // from a normal application
    x.sendEvent(x.display, DefaultRootWindow(x.display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                &event);
    x.changeProperty(x.display, window, state, XA_ATOM, 32, PropModeAppend,
                     reinterpret_cast<const unsigned char *>(&skip), 1);
    x.flush(x.display);
}
