/*
 * Loads libX11 at run time, binds the calls the desktop probes use, and opens a display connection
 * of the object's own; property reads a window property through that connection. open returns an
 * object only after every step has worked, so a non-null VeskXlib always has a display and every
 * function pointer set. Each failure logs its reason on the "vesk.gui.desktop" category and
 * returns null, and the partly built object is then destroyed, closing whatever it had already
 * opened.
 */
#include <QGuiApplication>
#include <QLoggingCategory>

#include "veskxlib_p.h"

Q_LOGGING_CATEGORY(lcVeskXlib, "vesk.gui.desktop")

std::unique_ptr<VeskXlib> VeskXlib::open(const char *purpose)
{
    // Checked before anything is loaded: on any other platform libX11 is never opened.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto xlib = std::make_unique<VeskXlib>();
    xlib->handle = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!xlib->handle) {
        qCInfo(lcVeskXlib) << "no Xlib," << purpose << "not detected:" << dlerror();
        return nullptr;
    }
    void *library = xlib->handle;
    // The && chain stops at the first symbol not found; the pointers after it stay null, which is
    // harmless only because the object is then discarded.
    const bool resolved = resolve(library, &xlib->openDisplay, "XOpenDisplay")
        && resolve(library, &xlib->closeDisplay, "XCloseDisplay") && resolve(library, &xlib->internAtom, "XInternAtom")
        && resolve(library, &xlib->getWindowProperty, "XGetWindowProperty")
        && resolve(library, &xlib->getWindowAttributes, "XGetWindowAttributes")
        && resolve(library, &xlib->translateCoordinates, "XTranslateCoordinates")
        && resolve(library, &xlib->setErrorHandler, "XSetErrorHandler") && resolve(library, &xlib->sync, "XSync")
        && resolve(library, &xlib->free, "XFree") && resolve(library, &xlib->changeProperty, "XChangeProperty")
        && resolve(library, &xlib->sendEvent, "XSendEvent") && resolve(library, &xlib->flush, "XFlush")
        && resolve(library, &xlib->queryTree, "XQueryTree")
        && resolve(library, &xlib->queryPointer, "XQueryPointer");
    if (!resolved) {
        qCInfo(lcVeskXlib) << "Xlib lacks a function," << purpose << "not detected";
        return nullptr;
    }
    // A null name opens the display named by the DISPLAY environment variable.
    xlib->display = xlib->openDisplay(nullptr);
    if (!xlib->display) {
        qCInfo(lcVeskXlib) << "cannot open the X display," << purpose << "not detected";
        return nullptr;
    }
    return xlib;
}

VeskXlib::~VeskXlib()
{
    // Closing needs closeDisplay from the still loaded library, so it comes before dlclose; an
    // owner that closes the display itself must set display to null first.
    if (display)
        closeDisplay(display);
    if (handle)
        dlclose(handle);
}

QVector<unsigned long> VeskXlib::property(Window window, Atom name, Atom type) const
{
    Atom actualType = 0;
    int actualFormat = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char *data = nullptr;
    QVector<unsigned long> result;
    // Asks for at most 64 items (the length counts 32-bit units) without deleting the property;
    // items past the 64th are left out, and a failed call, another type or a format other than 32
    // leave the result empty.
    if (getWindowProperty(display, window, name, 0, 64, False, type, &actualType, &actualFormat, &count, &remaining,
                          &data)
            == Success
        && actualType == type && actualFormat == 32 && data) {
        // Xlib hands 32-bit items over as longs.
        const auto *items = reinterpret_cast<const unsigned long *>(data);
        result = QVector<unsigned long>(items, items + count);
    }
    // data can be set even when the type or format did not match, so it is freed whenever present.
    if (data)
        free(data);
    return result;
}
