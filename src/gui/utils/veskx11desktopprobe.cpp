#include "veskx11desktopprobe.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QScreen>
#include <QVector>

// Xlib's macros (None, Bool, Status, ...) clash with Qt's names: its headers come last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

Q_LOGGING_CATEGORY(lcVeskDesktop, "vesk.gui.desktop")

struct VeskXlib
{
    void *handle = nullptr;
    Display *display = nullptr;
    Atom activeWindow = 0;
    Atom windowState = 0;
    Atom windowStateHidden = 0;

    decltype(&XOpenDisplay) openDisplay = nullptr;
    decltype(&XCloseDisplay) closeDisplay = nullptr;
    decltype(&XInternAtom) internAtom = nullptr;
    decltype(&XGetWindowProperty) getWindowProperty = nullptr;
    decltype(&XGetWindowAttributes) getWindowAttributes = nullptr;
    decltype(&XTranslateCoordinates) translateCoordinates = nullptr;
    decltype(&XSetErrorHandler) setErrorHandler = nullptr;
    decltype(&XSync) sync = nullptr;
    decltype(&XFree) free = nullptr;

    ~VeskXlib()
    {
        if (display)
            closeDisplay(display);
        if (handle)
            dlclose(handle);
    }

    template<typename F> bool resolve(F *function, const char *name)
    {
        *function = reinterpret_cast<F>(dlsym(handle, name));
        return *function != nullptr;
    }

    // The 32-bit items of a window property; empty when it is missing or of another type.
    QVector<unsigned long> property(Window window, Atom name, Atom type) const
    {
        Atom actualType = 0;
        int actualFormat = 0;
        unsigned long count = 0;
        unsigned long remaining = 0;
        unsigned char *data = nullptr;
        QVector<unsigned long> result;
        if (getWindowProperty(display, window, name, 0, 64, False, type, &actualType, &actualFormat, &count, &remaining,
                              &data)
                == Success
            && actualType == type && actualFormat == 32 && data) {
            // Xlib hands 32-bit items over as longs.
            const auto *items = reinterpret_cast<const unsigned long *>(data);
            result = QVector<unsigned long>(items, items + count);
        }
        if (data)
            free(data);
        return result;
    }
};

namespace {

// Set while a probe runs: a window may vanish between two requests, and Xlib's default
// handler would end the program on the error that follows.
bool requestFailed = false;

int recordError(Display *, XErrorEvent *)
{
    requestFailed = true;
    return 0;
}

} // namespace

VeskX11DesktopProbe::VeskX11DesktopProbe() = default;

VeskX11DesktopProbe::~VeskX11DesktopProbe() = default;

bool VeskX11DesktopProbe::open()
{
    if (m_tried)
        return m_xlib != nullptr;
    m_tried = true;
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;

    auto xlib = std::make_unique<VeskXlib>();
    xlib->handle = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!xlib->handle) {
        qCInfo(lcVeskDesktop) << "no Xlib, full-screen windows are not detected:" << dlerror();
        return false;
    }
    const bool resolved = xlib->resolve(&xlib->openDisplay, "XOpenDisplay")
        && xlib->resolve(&xlib->closeDisplay, "XCloseDisplay") && xlib->resolve(&xlib->internAtom, "XInternAtom")
        && xlib->resolve(&xlib->getWindowProperty, "XGetWindowProperty")
        && xlib->resolve(&xlib->getWindowAttributes, "XGetWindowAttributes")
        && xlib->resolve(&xlib->translateCoordinates, "XTranslateCoordinates")
        && xlib->resolve(&xlib->setErrorHandler, "XSetErrorHandler") && xlib->resolve(&xlib->sync, "XSync")
        && xlib->resolve(&xlib->free, "XFree");
    if (!resolved) {
        qCInfo(lcVeskDesktop) << "Xlib lacks a function, full-screen windows are not detected";
        return false;
    }
    xlib->display = xlib->openDisplay(nullptr);
    if (!xlib->display) {
        qCInfo(lcVeskDesktop) << "cannot open the X display, full-screen windows are not detected";
        return false;
    }
    xlib->activeWindow = xlib->internAtom(xlib->display, "_NET_ACTIVE_WINDOW", False);
    xlib->windowState = xlib->internAtom(xlib->display, "_NET_WM_STATE", False);
    xlib->windowStateHidden = xlib->internAtom(xlib->display, "_NET_WM_STATE_HIDDEN", False);
    m_xlib = std::move(xlib);
    return true;
}

bool VeskX11DesktopProbe::foregroundWindow(ForegroundWindow *window)
{
    if (!open())
        return false;
    VeskXlib &x = *m_xlib;
    requestFailed = false;
    const XErrorHandler previous = x.setErrorHandler(recordError);

    bool found = false;
    const QVector<unsigned long> active = x.property(DefaultRootWindow(x.display), x.activeWindow, XA_WINDOW);
    const Window focused = active.isEmpty() ? 0 : active.first();
    XWindowAttributes attributes;
    if (focused && x.getWindowAttributes(x.display, focused, &attributes)) {
        int left = 0;
        int top = 0;
        Window child = 0;
        if (x.translateCoordinates(x.display, focused, attributes.root, 0, 0, &left, &top, &child)) {
            window->visible = attributes.map_state == IsViewable;
            window->minimized = x.property(focused, x.windowState, XA_ATOM).contains(x.windowStateHidden);
            window->rect = QRect(left, top, attributes.width, attributes.height);
            found = true;
        }
    }

    x.sync(x.display, False);
    x.setErrorHandler(previous);
    return found && !requestFailed;
}

QSize VeskX11DesktopProbe::screenSize()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QSize();
    // Window rectangles come in device pixels.
    return screen->geometry().size() * screen->devicePixelRatio();
}
