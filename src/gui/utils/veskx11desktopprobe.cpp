/*
 * Answers questions about the desktop over an Xlib connection of its own: the focused window's
 * place and state, the top-level window under a point, a window's frame extents and the primary
 * screen's size. open() connects and interns the atoms on the first call only. Each query then
 * installs recordError, sends its requests, and syncs so that any error arrives before the
 * previous handler is put back. A failed request counts as no answer: false, 0 or empty margins.
 */
#include "veskx11desktopprobe.h"

#include <QGuiApplication>
#include <QScreen>

#include "veskxlib_p.h"

// After Xlib: its macros clash with Qt's names.
#include <X11/Xatom.h>

// Atom ids interned by open(); they are 0 until then.
struct VeskX11DesktopProbe::Atoms
{
    Atom activeWindow = 0;
    Atom windowState = 0;
    Atom windowStateHidden = 0;
    Atom wmState = 0;
    Atom frameExtents = 0;
};

namespace {

// Set while a probe runs: a window may vanish between two requests, and Xlib's default
// handler would end the program on the error that follows.
bool requestFailed = false;

// The return value is ignored by Xlib; the flag is what each query checks after its sync.
int recordError(Display *, XErrorEvent *)
{
    requestFailed = true;
    return 0;
}

// A window manager's frame, title bar included, stands for the program's window it holds:
// the first window marked with WM_STATE, breadth first, a few levels down; 0 when none is.
Window clientWindow(VeskXlib &x, Atom wmState, Window top)
{
    QVector<Window> level {top};
    // At most four levels deep and at most 256 windows gathered per level, so a deep or wide tree
    // cannot make one probe slow.
    for (int depth = 0; depth < 4 && !level.isEmpty(); ++depth) {
        QVector<Window> next;
        for (Window window : qAsConst(level)) {
            if (!x.property(window, wmState, wmState).isEmpty())
                return window;
            Window rootReturn = 0;
            Window parent = 0;
            Window *children = nullptr;
            unsigned int count = 0;
            if (x.queryTree(x.display, window, &rootReturn, &parent, &children, &count) && children) {
                for (unsigned int i = 0; i < count && next.size() < 256; ++i)
                    next << children[i];
                x.free(children);
            }
        }
        level = next;
    }
    return 0;
}

} // namespace

VeskX11DesktopProbe::VeskX11DesktopProbe() = default;

VeskX11DesktopProbe::~VeskX11DesktopProbe() = default;

bool VeskX11DesktopProbe::open()
{
    // One attempt only: a connection that failed is not retried, and later calls return false at
    // once.
    if (m_tried)
        return m_xlib != nullptr;
    m_tried = true;
    m_xlib = VeskXlib::open("full-screen windows are");
    if (!m_xlib)
        return false;
    m_atoms = std::make_unique<Atoms>();
    m_atoms->activeWindow = m_xlib->internAtom(m_xlib->display, "_NET_ACTIVE_WINDOW", False);
    m_atoms->windowState = m_xlib->internAtom(m_xlib->display, "_NET_WM_STATE", False);
    m_atoms->windowStateHidden = m_xlib->internAtom(m_xlib->display, "_NET_WM_STATE_HIDDEN", False);
    m_atoms->wmState = m_xlib->internAtom(m_xlib->display, "WM_STATE", False);
    m_atoms->frameExtents = m_xlib->internAtom(m_xlib->display, "_NET_FRAME_EXTENTS", False);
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
    const QVector<unsigned long> active = x.property(DefaultRootWindow(x.display), m_atoms->activeWindow, XA_WINDOW);
    // The first value of _NET_ACTIVE_WINDOW on the root; 0 when the window manager does not set
    // it.
    const Window focused = active.isEmpty() ? 0 : active.first();
    XWindowAttributes attributes;
    if (focused && x.getWindowAttributes(x.display, focused, &attributes)) {
        int left = 0;
        int top = 0;
        Window child = 0;
        // The inside's corner (0,0) in root coordinates. The rectangle therefore leaves out the
        // frame.
        if (x.translateCoordinates(x.display, focused, attributes.root, 0, 0, &left, &top, &child)) {
            window->visible = attributes.map_state == IsViewable;
            // Counted as minimised when the window's _NET_WM_STATE lists _NET_WM_STATE_HIDDEN.
            window->minimized = x.property(focused, m_atoms->windowState, XA_ATOM).contains(m_atoms->windowStateHidden);
            window->rect = QRect(left, top, attributes.width, attributes.height);
            found = true;
        }
    }

    // Errors arrive asynchronously. Syncing makes them reach recordError before the previous
    // handler is back, so requestFailed is complete here.
    x.sync(x.display, False);
    x.setErrorHandler(previous);
    return found && !requestFailed;
}

WId VeskX11DesktopProbe::topLevelAt(const QPoint &point)
{
    if (!open())
        return 0;
    VeskXlib &x = *m_xlib;
    requestFailed = false;
    const XErrorHandler previous = x.setErrorHandler(recordError);

    const Window root = DefaultRootWindow(x.display);
    // A point over no top-level window gives the root's id.
    Window found = root;
    Window top = 0;
    int left = 0;
    int upper = 0;
    // Translating from the root to itself fills `top` with the root's child under the point,
    // usually a window manager's frame.
    if (x.translateCoordinates(x.display, root, root, point.x(), point.y(), &left, &upper, &top) && top) {
        found = top;
        if (const Window client = clientWindow(x, m_atoms->wmState, top))
            found = client;
    }

    x.sync(x.display, False);
    x.setErrorHandler(previous);
    return requestFailed ? 0 : WId(found);
}

QMargins VeskX11DesktopProbe::frameExtents(WId window)
{
    if (!window || !open())
        return QMargins();
    VeskXlib &x = *m_xlib;
    requestFailed = false;
    const XErrorHandler previous = x.setErrorHandler(recordError);
    // Left, right, top, bottom.
    const QVector<unsigned long> extents = x.property(Window(window), m_atoms->frameExtents, XA_CARDINAL);
    x.sync(x.display, False);
    x.setErrorHandler(previous);
    // An unset property, or one without exactly four values, gives empty margins.
    if (requestFailed || extents.size() != 4)
        return QMargins();
    // Each side is capped at 1024 so the conversion to int stays in range.
    const auto side = [&extents](int i) { return int(qMin<unsigned long>(extents.at(i), 1024)); };
    // The property's order is left, right, top, bottom, while QMargins takes left, top, right,
    // bottom. For example, {2, 2, 30, 4} becomes QMargins(2, 30, 2, 4).
    return QMargins(side(0), side(2), side(1), side(3));
}

QSize VeskX11DesktopProbe::screenSize()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QSize();
    // Window rectangles come in device pixels.
    return screen->geometry().size() * screen->devicePixelRatio();
}
