#include "veskdataroot.h"
#include "veskguiutils.h"
#include "veskxserver.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>
#include <QtTest>

// Xlib's macros clash with Qt's names: its headers come last.
#include <X11/Xlib.h>

// Windows kept on a 1600x900 screen whose window manager (openbox) draws a title bar and
// borders around them: the whole frame lies on the screen, whether the window was kept there
// before the window manager framed it or after.
class TestKeepOnScreenWm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        QVERIFY2(!openbox.isEmpty(), "openbox is not installed");
        m_display = XOpenDisplay(nullptr);
        QVERIFY(m_display);
        m_wm.setProgram(openbox);
        m_wm.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_wm.start();
        QVERIFY(m_wm.waitForStarted());
        // A running window manager names its check window on the root window.
        const Atom check = XInternAtom(m_display, "_NET_SUPPORTING_WM_CHECK", False);
        QTRY_VERIFY_WITH_TIMEOUT(hasProperty(DefaultRootWindow(m_display), check), 20000);
        // It names it before it frames the windows it is given: a window it has framed says it
        // is at work, which the first case's race with the framing needs.
        QWidget probe;
        probe.resize(100, 100);
        probe.show();
        QVERIFY(QTest::qWaitForWindowExposed(&probe));
        QTRY_VERIFY_WITH_TIMEOUT(probe.frameGeometry().top() < probe.geometry().top(), 20000);
        m_available = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(1600, 900));
    }

    void cleanupTestCase()
    {
        m_wm.terminate();
        m_wm.waitForFinished();
        if (m_display)
            XCloseDisplay(m_display);
    }

    // Shown and at once grown to the screen's height, before the window manager framed it:
    // once framed, its title bar and bottom border lie on the screen too.
    void keptBeforeTheFrameIsKnown()
    {
        QWidget window;
        window.resize(500, 400);
        window.show();
        VeskGuiUtils::keepOnScreen(&window, QSize(600, m_available.height()));
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(window.frameGeometry().top() < window.geometry().top());
        QTRY_VERIFY2(m_available.contains(window.frameGeometry()), qPrintable(describe(window)));
        QVERIFY2(window.height() > m_available.height() / 2, qPrintable(describe(window)));
    }

    // Beside a framed window, a new one is given room for a frame like it at once.
    void roomForTheFrameOfTheOtherWindows()
    {
        QWidget framed;
        framed.resize(200, 100);
        framed.show();
        QVERIFY(QTest::qWaitForWindowExposed(&framed));
        QTRY_VERIFY(framed.frameGeometry().top() < framed.geometry().top());
        const QSize frame = framed.frameGeometry().size() - framed.size();

        QWidget window;
        window.resize(500, 400);
        window.show();
        VeskGuiUtils::keepOnScreen(&window, QSize(2000, 2000));
        QCOMPARE(window.size(), m_available.size() - frame);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY2(m_available.contains(window.frameGeometry()), qPrintable(describe(window)));
    }

    // A framed window grown below the screen's edge, as a page that needs more room makes it.
    void grownWhenFramed()
    {
        QWidget window;
        window.resize(400, 300);
        window.move(300, 500);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(window.frameGeometry().top() < window.geometry().top());
        VeskGuiUtils::keepOnScreen(&window, QSize(700, 880));
        QVERIFY2(m_available.contains(window.frameGeometry()), qPrintable(describe(window)));
        QCOMPARE(window.frameGeometry().bottom(), m_available.bottom());
        // The window manager agrees with where it was put.
        QTRY_VERIFY2(m_available.contains(window.frameGeometry()), qPrintable(describe(window)));
    }

    // About to be shown near the right edge, put there by its frame's corner with a width below
    // what its contents need: once framed, its whole frame lies on the screen, moved in from
    // the edge only, its title bar at the height it was put.
    void keptAsShownWithItsRealSize()
    {
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        auto *wide = new QWidget;
        wide->setMinimumSize(420, 300);
        layout->addWidget(wide);
        const QPoint corner(m_available.right() + 1 - 320, m_available.top() + 40);
        window.move(corner);
        window.resize(310, 300);
        VeskGuiUtils::keepOnScreenAsShown(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(window.frameGeometry().top() < window.geometry().top());
        QTRY_VERIFY2(m_available.contains(window.frameGeometry()), qPrintable(describe(window)));
        QVERIFY2(window.width() >= 420, qPrintable(describe(window)));
        QCOMPARE(window.frameGeometry().right(), m_available.right());
        QCOMPARE(window.frameGeometry().top(), corner.y());
    }

private:
    bool hasProperty(Window window, Atom property)
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long left = 0;
        unsigned char *data = nullptr;
        const bool found = XGetWindowProperty(m_display, window, property, 0, 1, False, AnyPropertyType, &type, &format,
                                              &count, &left, &data)
                == Success
            && count > 0;
        if (data)
            XFree(data);
        return found;
    }

    QString describe(const QWidget &window) const
    {
        const QRect frame = window.frameGeometry();
        const QRect inner = window.geometry();
        return QStringLiteral("window %7,%8 %9x%10, frame %1,%2 %3x%4 on %5x%6")
            .arg(frame.x())
            .arg(frame.y())
            .arg(frame.width())
            .arg(frame.height())
            .arg(m_available.width())
            .arg(m_available.height())
            .arg(inner.x())
            .arg(inner.y())
            .arg(inner.width())
            .arg(inner.height());
    }

    Display *m_display = nullptr;
    QProcess m_wm;
    QRect m_available;
};

VESK_XSERVER_TEST_MAIN_ON(TestKeepOnScreenWm, QSize(1600, 900), [](QApplication &) {})

#include "tst_keeponscreenwm.moc"
