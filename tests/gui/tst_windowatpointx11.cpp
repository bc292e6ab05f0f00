#include "veskdataroot.h"
#include "veskguiutils.h"
#include "veskxserver.h"

#include <QApplication>
#include <QWidget>
#include <QtTest>

// Xlib's macros clash with Qt's names: its headers come last.
#include <X11/Xlib.h>

// Whether a window is in sight at nine points, asked of a real X server. There is no window
// manager: windows shown later stack above earlier ones, and the test plays the frame a
// window manager puts around a program's window.
class TestWindowAtPointX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        m_display = XOpenDisplay(nullptr);
        QVERIFY(m_display);
        m_wmState = XInternAtom(m_display, "WM_STATE", False);
    }

    void cleanupTestCase()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }

    void coveredAtOnePoint()
    {
        QWidget window;
        window.setGeometry(100, 100, 300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(VeskGuiUtils::isWindowUncovered(&window));

        // Over the bottom right corner: covered.
        QWidget corner;
        corner.setWindowFlags(Qt::FramelessWindowHint);
        corner.setGeometry(390, 290, 20, 20);
        corner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&corner));
        QTRY_VERIFY(!VeskGuiUtils::isWindowUncovered(&window));
        corner.hide();
        QTRY_VERIFY(VeskGuiUtils::isWindowUncovered(&window));

        // Between the points: still in sight where it is asked.
        QWidget between;
        between.setWindowFlags(Qt::FramelessWindowHint);
        between.setGeometry(150, 130, 40, 40);
        between.show();
        QVERIFY(QTest::qWaitForWindowExposed(&between));
        QVERIFY(VeskGuiUtils::isWindowUncovered(&window));

        // Raised above the cover again.
        corner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&corner));
        QTRY_VERIFY(!VeskGuiUtils::isWindowUncovered(&window));
        window.raise();
        QTRY_VERIFY(VeskGuiUtils::isWindowUncovered(&window));
    }

    void frameStandsForItsWindow()
    {
        QWidget window;
        window.setGeometry(300, 200, 200, 150);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // A frame with a title bar, the program's window inside it.
        const Window frame = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 290, 170, 220, 190, 0, 0, 0);
        XReparentWindow(m_display, window.winId(), frame, 10, 30);
        XMapWindow(m_display, frame);
        XSync(m_display, False);
        // Unmarked, the frame is a window of its own that covers the program's.
        QTRY_VERIFY(!VeskGuiUtils::isWindowUncovered(&window));

        const long state[] = {1 /* NormalState */, 0};
        XChangeProperty(m_display, window.winId(), m_wmState, m_wmState, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(state), 2);
        XSync(m_display, False);
        QTRY_VERIFY(VeskGuiUtils::isWindowUncovered(&window));

        XReparentWindow(m_display, window.winId(), DefaultRootWindow(m_display), 300, 200);
        XDestroyWindow(m_display, frame);
        XSync(m_display, False);
    }

private:
    Display *m_display = nullptr;
    Atom m_wmState = 0;
};

VESK_XSERVER_TEST_MAIN(TestWindowAtPointX11)

#include "tst_windowatpointx11.moc"
