/*
 * Reports how long the X session has gone without input. It loads libXss beside a VeskXlib
 * connection and asks the MIT-SCREEN-SAVER extension. open probes once and caches the outcome
 * through m_tried. Success keeps both the Xlib connection and the Saver, and failure keeps
 * neither, so a set m_saver means every function pointer and the info block are usable.
 * idleMilliseconds opens lazily and reuses the one info block for each query, and the destructor
 * releases the info block, then the display, then libXss, then Xlib.
 */
#include "veskx11idletime.h"

#include <QLoggingCategory>

#include "veskxlib_p.h"

// After Xlib: its macros clash with Qt's names.
#include <X11/extensions/scrnsaver.h>

Q_LOGGING_CATEGORY(lcVeskIdle, "vesk.gui.idle")

struct VeskX11IdleTime::Saver
{
    // Stays null until dlopen succeeds; the destructor closes the library only then.
    void *handle = nullptr;
    XScreenSaverInfo *info = nullptr;

    decltype(&XScreenSaverQueryExtension) queryExtension = nullptr;
    decltype(&XScreenSaverAllocInfo) allocInfo = nullptr;
    decltype(&XScreenSaverQueryInfo) queryInfo = nullptr;

    Saver() = default;
    Saver(const Saver &) = delete;
    Saver &operator=(const Saver &) = delete;
    // The info block comes from Xlib's allocator: the owner frees it while Xlib is loaded.
    ~Saver()
    {
        if (handle)
            dlclose(handle);
    }
};

VeskX11IdleTime::VeskX11IdleTime() = default;

VeskX11IdleTime::~VeskX11IdleTime()
{
    // Without a Saver, open failed or never ran, and m_xlib was never filled either, so nothing is
    // left to release.
    if (!m_saver)
        return;
    m_xlib->free(m_saver->info);
    // libXss hooks the display's closing: the display goes while libXss is still loaded.
    m_xlib->closeDisplay(m_xlib->display);
    // Cleared so that VeskXlib's own destructor does not close the display a second time when
    // m_xlib is reset below.
    m_xlib->display = nullptr;
    m_saver.reset();
    m_xlib.reset();
}

bool VeskX11IdleTime::isAvailable()
{
    return open();
}

bool VeskX11IdleTime::open()
{
    // Only the first call probes; every later call returns the cached answer, success or failure,
    // without trying again.
    if (m_tried)
        return m_saver != nullptr;
    m_tried = true;
    std::unique_ptr<VeskXlib> xlib = VeskXlib::open("the session's idle time is");
    if (!xlib)
        return false;
    // Returning early from here on destroys both the Saver and the VeskXlib, so a failed probe
    // keeps neither library loaded.
    auto saver = std::make_unique<Saver>();
    saver->handle = dlopen("libXss.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!saver->handle) {
        qCInfo(lcVeskIdle) << "no libXss, only this program's input counts:" << dlerror();
        return false;
    }
    if (!VeskXlib::resolve(saver->handle, &saver->queryExtension, "XScreenSaverQueryExtension")
        || !VeskXlib::resolve(saver->handle, &saver->allocInfo, "XScreenSaverAllocInfo")
        || !VeskXlib::resolve(saver->handle, &saver->queryInfo, "XScreenSaverQueryInfo")) {
        qCInfo(lcVeskIdle) << "libXss lacks a function, only this program's input counts";
        return false;
    }
    int eventBase = 0;
    int errorBase = 0;
    const bool present = saver->queryExtension(xlib->display, &eventBase, &errorBase);
    if (present)
        saver->info = saver->allocInfo();
    // info stays null both when the extension is absent and when allocation fails; only the first
    // case is logged.
    if (!saver->info) {
        if (!present)
            qCInfo(lcVeskIdle) << "the X server has no screen-saver extension, only this program's input counts";
        xlib.reset();
        return false;
    }
    m_xlib = std::move(xlib);
    m_saver = std::move(saver);
    return true;
}

qint64 VeskX11IdleTime::idleMilliseconds()
{
    // When unavailable, and when the query below fails, the result is 0, which callers cannot tell
    // from a session that has just seen input.
    if (!open())
        return 0;
    // The idle time is asked of the default screen's root window; info->idle holds milliseconds.
    if (!m_saver->queryInfo(m_xlib->display, DefaultRootWindow(m_xlib->display), m_saver->info))
        return 0;
    return qint64(m_saver->info->idle);
}
