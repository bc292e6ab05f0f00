#include "veskdataroot.h"
#include "veskidletime.h"
#include "veskxserver.h"

#include <QApplication>
#include <QtTest>

// Xlib's macros clash with Qt's names: its headers come last.
#include <X11/Xlib.h>

// The session's idle time as a real X server keeps it. Nothing types on a private server,
// so the time only grows until the test resets the screen saver, as input would.
class TestIdleTimeX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        m_display = XOpenDisplay(nullptr);
        QVERIFY(m_display);
    }

    void cleanupTestCase()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }

    void growsAndResets()
    {
        reset();
        const qint64 start = VeskIdleTime::current();
        QVERIFY2(start < 2000, qPrintable(QString::number(start)));
        QTRY_VERIFY_WITH_TIMEOUT(VeskIdleTime::current() >= start + 1500, 10000);

        reset();
        const qint64 after = VeskIdleTime::current();
        QVERIFY2(after < 2000, qPrintable(QString::number(after)));
    }

    void installedSourceWins()
    {
        struct Fixed : VeskIdleTime
        {
            qint64 idleMilliseconds() override { return 123456; }
        } fixed;
        VeskIdleTime::install(&fixed);
        QCOMPARE(VeskIdleTime::current(), qint64(123456));
        VeskIdleTime::install(nullptr);
        QVERIFY(VeskIdleTime::current() < 123456);
    }

private:
    void reset()
    {
        XResetScreenSaver(m_display);
        XSync(m_display, False);
    }

    Display *m_display = nullptr;
};

VESK_XSERVER_TEST_MAIN(TestIdleTimeX11)

#include "tst_idletimex11.moc"
