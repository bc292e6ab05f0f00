#pragma once

#include <QVector>

#include <memory>

// Xlib's macros (None, Bool, Status, ...) clash with Qt's names: its headers come last.
#include <X11/Xlib.h>

// Xlib opened at run time, with the calls the desktop probes make: the program still starts
// where the library is missing. One display connection of its own per object.
struct VeskXlib
{
    // Null unless the platform is "xcb" and Xlib and its display open; `purpose` names
    // what goes undetected otherwise, for the log.
    static std::unique_ptr<VeskXlib> open(const char *purpose);

    VeskXlib() = default;
    VeskXlib(const VeskXlib &) = delete;
    VeskXlib &operator=(const VeskXlib &) = delete;
    ~VeskXlib();

    template<typename F> static bool resolve(void *library, F *function, const char *name);

    // The 32-bit items of a window property; empty when it is missing or of another type.
    QVector<unsigned long> property(Window window, Atom name, Atom type) const;

    void *handle = nullptr;
    Display *display = nullptr;

    decltype(&XOpenDisplay) openDisplay = nullptr;
    decltype(&XCloseDisplay) closeDisplay = nullptr;
    decltype(&XInternAtom) internAtom = nullptr;
    decltype(&XGetWindowProperty) getWindowProperty = nullptr;
    decltype(&XGetWindowAttributes) getWindowAttributes = nullptr;
    decltype(&XTranslateCoordinates) translateCoordinates = nullptr;
    decltype(&XSetErrorHandler) setErrorHandler = nullptr;
    decltype(&XSync) sync = nullptr;
    decltype(&XFree) free = nullptr;
    decltype(&XChangeProperty) changeProperty = nullptr;
    decltype(&XSendEvent) sendEvent = nullptr;
    decltype(&XFlush) flush = nullptr;
    decltype(&XQueryTree) queryTree = nullptr;
    decltype(&XQueryPointer) queryPointer = nullptr;
};

#include <dlfcn.h>

template<typename F> bool VeskXlib::resolve(void *library, F *function, const char *name)
{
    *function = reinterpret_cast<F>(dlsym(library, name));
    return *function != nullptr;
}
