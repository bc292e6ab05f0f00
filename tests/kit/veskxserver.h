#pragma once

#include <QByteArray>
#include <QSize>

#include <sys/types.h>

// A private X server (Xvfb) on the first free display, for tests of what only a real window
// system answers. It has no window manager: a test sets the properties one would. The
// server ends with the object.
class VeskXServer
{
public:
    explicit VeskXServer(const QSize &screen = QSize(1024, 768));
    ~VeskXServer();

    VeskXServer(const VeskXServer &) = delete;
    VeskXServer &operator=(const VeskXServer &) = delete;

    bool isRunning() const { return !m_display.isEmpty(); }
    // ":<number>", for $DISPLAY; empty when the server could not start.
    QByteArray display() const { return m_display; }

private:
    pid_t m_pid = -1;
    QByteArray m_display;
};

// A test program's main() for a test object that needs a real window system: its own data
// root, a private server with a screen of the given size and Qt on it through xcb. `prepare`
// is called with the application before the test object is made (e.g. to set attributes).
#define VESK_XSERVER_TEST_MAIN_ON(TestObject, screen, prepare)                                                         \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        VeskDataRoot dataRoot;                                                                                         \
        VeskXServer server(screen);                                                                                    \
        if (!server.isRunning()) {                                                                                     \
            qCritical("cannot start an X server");                                                                     \
            return 1;                                                                                                  \
        }                                                                                                              \
        qputenv("DISPLAY", server.display());                                                                          \
        qputenv("QT_QPA_PLATFORM", "xcb");                                                                             \
        QApplication app(argc, argv);                                                                                  \
        prepare(app);                                                                                                  \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }

// The same on a 1024x768 screen.
#define VESK_XSERVER_TEST_MAIN_WITH(TestObject, prepare)                                                               \
    VESK_XSERVER_TEST_MAIN_ON(TestObject, QSize(1024, 768), prepare)

#define VESK_XSERVER_TEST_MAIN(TestObject) VESK_XSERVER_TEST_MAIN_WITH(TestObject, [](QApplication &) {})
