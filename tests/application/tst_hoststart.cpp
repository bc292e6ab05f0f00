#include "vesktest.h"

#include "veskprogramrun.h"
#include "veskxserver.h"

#include <QSettings>

// Xlib's macros clash with Qt's names: its headers come last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {
// The program speaks Polish: the assistant's title as its catalogue gives it.
const QString assistantTitle = QStringLiteral("Vesk7 – asystent pierwszego uruchomienia");

Window windowNamed(Display *x, Window parent, const QByteArray &name)
{
    Window root = 0;
    Window up = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(x, parent, &root, &up, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        // The raw property, searched for the name: a title beyond Latin-1 comes in an encoding
        // of the toolkit's choice, which keeps ASCII as it is.
        XTextProperty title = {};
        if (XGetWMName(x, children[i], &title) && title.value) {
            if (QByteArray(reinterpret_cast<const char *>(title.value), int(title.nitems)).contains(name))
                found = children[i];
            XFree(title.value);
        }
        if (!found)
            found = windowNamed(x, children[i], name);
    }
    if (children)
        XFree(children);
    return found;
}

// Asks the window of that title to close, as a window manager's close button does.
bool closeWindow(const QByteArray &display, const QString &title)
{
    Display *x = XOpenDisplay(display.constData());
    if (!x)
        return false;
    const Window target = windowNamed(x, DefaultRootWindow(x), title.toUtf8());
    bool sent = false;
    if (target) {
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = target;
        event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(XInternAtom(x, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        sent = XSendEvent(x, target, False, NoEventMask, &event) != 0;
        XSync(x, False);
    }
    XCloseDisplay(x);
    return sent;
}

// Whether the program's main window ("VeskNet") is mapped and viewable.
bool mainWindowViewable(const VeskXServer &server)
{
    return vesk_viewableWindows(server.display(), QStringLiteral("vesk7")).contains(QStringLiteral("VeskNet"));
}

// A default profile without password, as an earlier run leaves it.
bool seedProfile(const QTemporaryDir &root, const QString &name)
{
    QFile list(root.filePath(QStringLiteral("VeskNet/vesk_profiles/profiles.ini")));
    return QDir().mkpath(root.filePath(QStringLiteral("VeskNet/vesk_profiles/") + name))
        && list.open(QIODevice::WriteOnly) && list.write("[General]\ndefault=" + name.toUtf8() + "\n") > 0;
}
} // namespace

// The built program started as a user starts it.
class TestHostStart : public QObject
{
    Q_OBJECT

private slots:
    void emptyDataRootShowsTheFirstRunAssistantUntilTheSessionEnds();
    void missingMainWindowEndsTheStart();
    void seededProfileRunsOnceAndEndsOnSigterm();
};

void TestHostStart::emptyDataRootShowsTheFirstRunAssistantUntilTheSessionEnds()
{
    VeskXServer server;
    QVERIFY(server.isRunning());
    QTemporaryDir root;
    const QProcessEnvironment screen = vesk_xcbEnvironment(server.display());
    VeskProgramRun program(QStringLiteral(VESK_PROGRAM), root.path(), screen);
    QVERIFY(program.waitForStarted(10000));
    const auto shown = [&] {
        return vesk_windowViewable(server.display(), assistantTitle);
    };
    QTRY_VERIFY_WITH_TIMEOUT(shown() || program.state() == QProcess::NotRunning, 60000);
    QVERIFY2(program.state() == QProcess::Running, program.readAllStandardError().right(4000).constData());

    // The session ends while the assistant asks: the program ends well, leaving no profile.
    program.terminate();
    QVERIFY2(program.waitForFinished(60000), program.readAllStandardError().right(4000).constData());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QVERIFY(!QFile::exists(root.filePath(QStringLiteral("VeskNet/vesk_profiles/profiles.ini"))));
}

void TestHostStart::missingMainWindowEndsTheStart()
{
    // A default profile without password: the start goes on to the main window, whose
    // class this program folder does not hold.
    QTemporaryDir root;
    QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("VeskNet/vesk_profiles/ala"))));
    QFile list(root.filePath(QStringLiteral("VeskNet/vesk_profiles/profiles.ini")));
    QVERIFY(list.open(QIODevice::WriteOnly) && list.write("[General]\ndefault=ala\n") > 0);
    list.close();
    QProcessEnvironment offscreen;
    offscreen.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    VeskProgramRun program(QStringLiteral(VESK_PROGRAM_ALONE), root.path(), offscreen);
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    QVERIFY2(errors.contains(QStringLiteral("vesk7: not found VeskMainWindow in: ")
                             + QFileInfo(QStringLiteral(VESK_PROGRAM_ALONE)).absolutePath()),
             qPrintable(errors));
}

void TestHostStart::seededProfileRunsOnceAndEndsOnSigterm()
{
    VeskXServer server;
    QVERIFY(server.isRunning());
    QTemporaryDir root;
    QVERIFY(seedProfile(root, QStringLiteral("ala")));
    // A file to install on the command line: the box of its failure comes up after whatever
    // the start's own message brings up.
    QFile broken(root.filePath(QStringLiteral("broken.jve")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.close();
    const QProcessEnvironment screen = vesk_xcbEnvironment(server.display());
    VeskProgramRun program(QStringLiteral(VESK_PROGRAM), root.path(), screen, {broken.fileName()});
    QVERIFY(program.waitForStarted(10000));
    const auto windows = [&server] { return vesk_viewableWindows(server.display(), QStringLiteral("vesk7")); };
    const QString box = QStringLiteral("rozszerzenie");
    QTRY_VERIFY_WITH_TIMEOUT(windows().contains(box) || program.state() == QProcess::NotRunning, 60000);
    QVERIFY2(program.state() == QProcess::Running, program.readAllStandardError().right(4000).constData());

    // The profile has no account: the first-run assistant shows alone, the main window only
    // once it closes.
    QVERIFY2(windows().contains(assistantTitle), qPrintable(windows().join(QLatin1Char(','))));
    QVERIFY2(!mainWindowViewable(server), qPrintable(windows().join(QLatin1Char(','))));
    QVERIFY(closeWindow(server.display(), box));
    QTRY_VERIFY_WITH_TIMEOUT(!windows().contains(box), 60000);
    QVERIFY(!mainWindowViewable(server));
    QVERIFY(closeWindow(server.display(), QStringLiteral("asystent pierwszego uruchomienia")));
    QTRY_VERIFY_WITH_TIMEOUT(mainWindowViewable(server), 60000);
    QVERIFY(!windows().contains(assistantTitle));

    // A second start hands over to the running one and ends.
    VeskProgramRun second(QStringLiteral(VESK_PROGRAM), root.path(), screen);
    QVERIFY(second.waitForFinished(60000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(program.state(), QProcess::Running);
    QVERIFY(mainWindowViewable(server));

    // The session ends: the quit sequence runs and the program ends well.
    program.terminate();
    QVERIFY2(program.waitForFinished(60000), program.readAllStandardError().right(4000).constData());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    const QSettings globals(root.filePath(QStringLiteral("VeskNet/vesk_profiles/ala/settings/globals")),
                            QSettings::IniFormat);
    QVERIFY(globals.contains(QStringLiteral("plugins/loaded")));
}

VESK_TEST_MAIN(TestHostStart)
#include "tst_hoststart.moc"
