/*
 * Checks VeskGuiUtils::isFullScreenMode against a live X server on the xcb platform, where no
 * window manager runs: the test writes the root window's _NET_ACTIVE_WINDOW and a window's
 * _NET_WM_STATE itself, as an EWMH window manager would. initTestCase opens a second Xlib
 * connection next to Qt's and interns the atoms. Each test shows a QWidget, names it active
 * through setActive and asks the probe. Every property change ends in XSync, so the server holds
 * it before the probe reads it. cleanup deletes the active-window property, so each test starts
 * with no focused window.
 */
#include "veskdataroot.h"
#include "veskguiutils.h"
#include "veskxserver.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <QtTest>

// Xlib's macros clash with Qt's names: its headers come last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

// The full-screen test against a real X server. There is no window manager: the test
// announces the focused window and its state itself, as an EWMH window manager would.
class TestFullScreenX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The probe under test reads X properties; on another platform the checks below would not
        // reach that path.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        // A connection of the test's own: properties written through it go to the same server Qt's
        // windows live on.
        m_display = XOpenDisplay(nullptr);
        QVERIFY(m_display);
        m_root = DefaultRootWindow(m_display);
        // False as the last argument creates each atom if it does not exist yet, which matters
        // with no window manager to have made them.
        m_active = XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False);
        m_state = XInternAtom(m_display, "_NET_WM_STATE", False);
        m_hidden = XInternAtom(m_display, "_NET_WM_STATE_HIDDEN", False);
        m_screen = QGuiApplication::primaryScreen()->geometry();
        // The geometries below rely on this size, e.g. smallerWindow expects 1024x767.
        QCOMPARE(m_screen.size(), QSize(1024, 768));
    }

    void cleanupTestCase()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }

    // Runs after every test, so a window named active by one test cannot count as focused in the
    // next.
    void cleanup() { setActive(0); }

    void noFocusedWindow() { QVERIFY(!VeskGuiUtils::isFullScreenMode()); }

    void coveringWindow()
    {
        QWidget window;
        window.setGeometry(m_screen);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!VeskGuiUtils::isFullScreenMode()); // not focused yet

        setActive(window.winId());
        QTRY_VERIFY(VeskGuiUtils::isFullScreenMode());

        // Writes a _NET_WM_STATE holding only the hidden atom; setHidden(false) deletes the whole
        // property rather than removing that one atom.
        setHidden(window.winId(), true);
        QVERIFY(!VeskGuiUtils::isFullScreenMode());
        setHidden(window.winId(), false);
        QVERIFY(VeskGuiUtils::isFullScreenMode());

        window.hide();
        QTRY_VERIFY(!VeskGuiUtils::isFullScreenMode());
    }

    void smallerWindow()
    {
        QWidget window;
        window.setGeometry(m_screen.adjusted(0, 0, 0, -1));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        setActive(window.winId());
        // With no window manager to adjust it, the window must keep the one-pixel-short height, or
        // the negative check below would prove nothing.
        QCOMPARE(window.windowHandle()->geometry().size(), QSize(1024, 767));
        QVERIFY(!VeskGuiUtils::isFullScreenMode());
    }

    void focusedWindowThatIsGone()
    {
        WId gone = 0;
        {
            QWidget window;
            window.setGeometry(m_screen);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // The id is kept while the widget is destroyed at the end of the inner scope.
            gone = window.winId();
        }
        XSync(m_display, False);
        // The active property now names an id that is no longer a window; the probe must answer
        // false rather than fail.
        setActive(gone); // a window manager that lags behind
        QVERIFY(!VeskGuiUtils::isFullScreenMode());
        QVERIFY(!VeskGuiUtils::isFullScreenMode()); // and the probe still works afterwards
    }

private:
    void setActive(WId window)
    {
        // Window is Xlib's unsigned long, the type Xlib expects for format-32 property data, so
        // the WId is copied into it before its address is passed.
        const Window id = window;
        if (id) {
            XChangeProperty(m_display, m_root, m_active, XA_WINDOW, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(&id), 1);
        } else {
            // Zero means no focused window: the property is removed instead of holding a zero id.
            XDeleteProperty(m_display, m_root, m_active);
        }
        XSync(m_display, False);
    }

    void setHidden(WId window, bool hidden)
    {
        if (hidden) {
            XChangeProperty(m_display, window, m_state, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(&m_hidden), 1);
        } else {
            XDeleteProperty(m_display, window, m_state);
        }
        XSync(m_display, False);
    }

    // Null until initTestCase opens it; cleanupTestCase closes it only when it was opened.
    Display *m_display = nullptr;
    Window m_root = 0;
    Atom m_active = 0;
    Atom m_state = 0;
    Atom m_hidden = 0;
    QRect m_screen;
};

VESK_XSERVER_TEST_MAIN(TestFullScreenX11)

#include "tst_fullscreenx11.moc"
