/*
 * Runs the application object's tests inside one process whose main builds that object, a private
 * message bus standing in as the system bus and a fake logind on it, and then executes the test
 * slots in their declared order. The tests cover the state after construction, messages on the
 * local server kept until released, dispatch of a later start's message to the window, installer
 * and plug-in, composition of a message from arguments, suspend and resume through logind
 * inhibitors, and session-end signals before any GUI plug-in. They share the single application
 * object through app(), the logind pointer set by main, and the log list filled by recordMessage.
 */
#include "veskaccountconnection.h"
#include "veskapplication.h"
#include "veskdataroot.h"
#include "veskextensions.h"
#include "veskfakelogind.h"
#include "veskguifixture.h"
#include "veskguiplugin.h"
#include "veskguipluginhelper.h"
#include "veskinstancemessage.h"
#include "veskpowermonitor.h"
#include "veskscriptedmodals.h"
#include "veskstubmainwindow.h"
#include "vesktestaccounts.h"
#include "vesktimescale.h"

#include <QLocalSocket>
#include <QtEndian>
#include <QtTest>

#include <csignal>

namespace {
// Every test reaches the one application object constructed in main through this, rather than
// keeping its own pointer.
VeskApplication *app()
{
    return VeskApplication::instance();
}

// Calls the slot by name with a direct connection, so the message is fully handled before this
// returns, as if a later start had sent it; a missing slot records a failure in the running test.
void deliver(const QString &message)
{
    QVERIFY(QMetaObject::invokeMethod(app(), "showMainWindowSlot", Qt::DirectConnection, Q_ARG(QString, message)));
}

// Set by main(): logind on the test's own message bus, there before the first main window.
VeskFakeLogind *fakeLogind = nullptr;

// Every text passing the message handler while recordMessage is installed;
// sessionEndBeforeUserInterface clears it and counts lines in it.
QStringList logged;  // clazy:exclude=non-pod-global-static test data; no static initialiser reads it
// The handler in place before recordMessage; passing each message on to it keeps the usual output.
QtMessageHandler previousHandler = nullptr;
void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    logged << text;
    if (previousHandler)
        previousHandler(type, context, text);
}
} // namespace

// The application object: what it does with a message of a later start, with the
// machine's suspend and resume, and what it tells the host.
class TestApplication : public QObject
{
    Q_OBJECT

private slots:
    void constructed();
    void messagesWaitForTheStart();
    void dispatch_data();
    void dispatch();
    void messageBeforeMainWindow();
    void composition_data();
    void composition();
    void suspendAndResume();
    void sessionEndBeforeUserInterface();
    void cleanupTestCase();

private:
    // Lives as long as the test object, so the files composition_data creates still exist when
    // composition runs; its path is the base against which relative arguments resolve.
    QTemporaryDir m_files;
};

void TestApplication::constructed()
{
    QVERIFY(app());
    QVERIFY(app()->isInitialized());
    QVERIFY(app()->needRestart());
    QVERIFY(!app()->quitOnLastWindowClosed());
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("VeskNet"));
    QCOMPARE(VeskApplication::arguments(), QCoreApplication::arguments());
    QVERIFY(!app()->powerMonitor());
}

// Talks to the server directly over the wire format: a 4-byte big-endian length, then the text.
void TestApplication::messagesWaitForTheStart()
{
    // Until the start-up sequence lets them through, messages are acknowledged and kept.
    QSignalSpy received(app(), &VeskSingleApplication::messageReceived);
    QLocalSocket client;
    client.connectToServer(app()->serverPath());
    QVERIFY(client.waitForConnected(10000));
    const QByteArray text = QByteArrayLiteral("vesk://chat|early");
    QByteArray frame(4, '\0');
    qToBigEndian<quint32>(quint32(text.size()), frame.data());
    client.write(frame + text);
    // Waits for a reply byte or for the server to drop the connection; the single byte read must
    // be 0x06, the acknowledgement.
    QTRY_VERIFY(client.bytesAvailable() > 0 || client.state() == QLocalSocket::UnconnectedState);
    QCOMPARE(client.read(1), QByteArray("\x06"));
    QCOMPARE(received.size(), 0);
    // Releasing the hold emits the kept message exactly once, which the spy then sees.
    app()->holdMessages(false);
    QCOMPARE(received.size(), 1);
    QCOMPARE(received.first().first().toString(), QStringLiteral("vesk://chat|early"));
}

// In the "empty parts kept" row, splitting on ';' gives three parts, and each empty part still
// produces an extension box. A ".JVX" suffix in capitals is not taken as a file, so it goes on as
// a link, while a link ending in ".jve" is taken as a package and never reaches openChat.
void TestApplication::dispatch_data()
{
    QTest::addColumn<QString>("message");
    // The boxes the installer shows, one per entry of an install list, by their file names.
    QTest::addColumn<QStringList>("boxes");
    // What reached the GUI plug-in's openChat.
    QTest::addColumn<QString>("chat");
    QTest::newRow("empty") << QString() << QStringList() << QString();
    QTest::newRow("file and package") << "/nowhere/a.jvx;/nowhere/b.jve"
                                      << QStringList {"plugin: /nowhere/a.jvx", "extension: b.jve"} << QString();
    QTest::newRow("empty parts kept") << "/nowhere/x.jvx;;"
                                      << QStringList {"plugin: /nowhere/x.jvx", "extension", "extension"} << QString();
    QTest::newRow("capitals") << "/nowhere/X.JVX" << QStringList() << "/nowhere/X.JVX";
    QTest::newRow("link") << "vesk://chat|bob" << QStringList() << "vesk://chat|bob";
    QTest::newRow("link holding a package name")
        << "vesk://chat|a?x=.jve" << QStringList {"extension: chat|a?x=.jve"} << QString();
}

void TestApplication::dispatch()
{
    QFETCH(QString, message);
    QFETCH(QStringList, boxes);
    QFETCH(QString, chat);
    VeskGuiFixture world;
    VeskScriptedModals modals;
    // Starting minimised lets the check after delivery show that the window was restored, not
    // merely left visible.
    world.mainWindow->showMinimized();
    app()->setMainWindow(world.mainWindow);

    deliver(message);
    // The window comes forward first, whatever the message.
    QVERIFY(world.mainWindow->isVisible());
    QVERIFY(!(world.mainWindow->windowState() & Qt::WindowMinimized));
    QCOMPARE(world.plugin->pendingLink, chat);
    QCOMPARE(modals.seen.size(), boxes.size());
    for (int i = 0; i < boxes.size(); ++i)
        QVERIFY2(modals.seen.at(i).text.contains(boxes.at(i)), qPrintable(modals.seen.at(i).text));
    // Clearing the main window and deleting the extensions object leaves the next data row to
    // start from nothing.
    app()->setMainWindow(nullptr);
    delete VeskExtensions::instance;
}

// With no main window nothing is shown, yet the link still reaches the plug-in as pending.
void TestApplication::messageBeforeMainWindow()
{
    VeskGuiFixture world;
    VeskScriptedModals modals;
    app()->setMainWindow(nullptr);
    deliver(QStringLiteral("vesk://chat|carol"));
    QVERIFY(!world.mainWindow->isVisible());
    QCOMPARE(world.plugin->pendingLink, QStringLiteral("vesk://chat|carol"));
}

void TestApplication::composition_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("refused");
    QVERIFY(m_files.isValid());
    const QString dir = m_files.path();
    // Empty files are enough: composition only needs them to exist. "x;y.jvx" exists but is
    // refused because its name holds the ';' separator.
    for (const char *name : {"a.jvx", "b.jve", "notes.txt", "x;y.jvx"}) {
        QFile file(m_files.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QTest::newRow("nothing") << QStringList() << QString() << false;
    QTest::newRow("options only") << QStringList {"-dir", "/tmp/x", "-veskserver", "h", "-veskport", "5"} << QString()
                                  << false;
    QTest::newRow("relative files") << QStringList {"a.jvx", "b.jve"} << dir + "/a.jvx;" + dir + "/b.jve" << false;
    QTest::newRow("file URL and path") << QStringList {"file://" + dir + "/a.jvx", dir + "/./notes.txt"}
                                       << dir + "/a.jvx;" + dir + "/notes.txt" << false;
    QTest::newRow("files win over a link") << QStringList {"vesk://chat|bob", "a.jvx"} << dir + "/a.jvx" << false;
    // "a.jvx" here is the value of -dir, not a file, and the mailto argument does not appear in
    // the text; only the vesk link is kept.
    QTest::newRow("option values are no files")
        << QStringList {"-dir", "a.jvx", "vesk://chat|bob", "mailto:x@y"} << "vesk://chat|bob" << false;
    QTest::newRow("folder is a link") << QStringList {dir} << dir << false;
    QTest::newRow("missing file is a link") << QStringList {"/nowhere/c.jvx"} << QString() << true;
    QTest::newRow("link holding a package") << QStringList {"vesk://chat|a?x=.jve"} << QString() << true;
    QTest::newRow("path holding the separator") << QStringList {"x;y.jvx"} << QString() << true;
    QTest::newRow("remote file URL") << QStringList {"file://host/share/a.jvx"} << QString() << true;
}

void TestApplication::composition()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, text);
    QFETCH(bool, refused);
    const VeskInstanceMessage message = VeskInstanceMessage::compose(arguments, m_files.path());
    QCOMPARE(message.text, text);
    // A row counts as refused when compose fills in an error, whatever the text.
    QCOMPARE(!message.error.isEmpty(), refused);
}

void TestApplication::suspendAndResume()
{
    VeskFakeLogind &logind = *fakeLogind;
    const int taken = logind.inhibitorsTaken();
    // Shrinks the program's timed intervals so the restore delays pass quickly; the factor is set
    // back to 1 at the end.
    VeskTimeScale::setFactor(0.01);
    VeskGuiFixture world;
    VeskTestProtocol &protocol = world.accounts().protocol();
    protocol.addPresenceType(QStringLiteral("available.png"), VeskPresence::Available);
    protocol.addPresenceType(QStringLiteral("unavailable.png"), VeskPresence::Unavailable);
    // Counts loginAccount calls. It is reset before the suspend, so at least 2 after the resume
    // shows that both accounts logged in again.
    int logins = 0;
    // The protocol reaction logs an account in on each login call and out when the wished presence
    // becomes unavailable, so presence changes finish without a server.
    protocol.reaction = [&](const QString &call, VeskAccountConnection *connection) {
        if (call == QLatin1String("loginAccount")) {
            ++logins;
            protocol.accountLoggedIn(connection);
        }
        if (call == QLatin1String("changePresence")
            && connection->getDesiredPresence().getFlag() == VeskPresence::Unavailable)
            protocol.accountLoggedOut(connection);
    };
    VeskAccountConnection *alice = world.accounts().add(QStringLiteral("alice"));
    VeskAccountConnection *bob = world.accounts().add(QStringLiteral("bob"));
    alice->setPresence(VeskPresence::Available, QString());
    bob->setPresence(VeskPresence::Available, QString());
    QTRY_VERIFY(alice->isLoggedIn() && bob->isLoggedIn());

    // Before a main window nothing is handled.
    QVERIFY(!app()->powerEvent(VeskApplication::Suspending));
    QVERIFY(alice->isLoggedIn());

    app()->setMainWindow(world.mainWindow);
    QVERIFY(app()->powerMonitor()->isActive());
    QTRY_COMPARE(logind.inhibitorsHeld(), 1);
    QCOMPARE(logind.lastInhibit(), QStringLiteral("sleep|VeskNet|Storing the accounts' presence|delay"));

    logins = 0;
    logind.prepareForSleep(true);
    QTRY_VERIFY(!alice->isLoggedIn() && !bob->isLoggedIn());
    // Stored: the inhibitor lets the machine sleep.
    QTRY_COMPARE(logind.inhibitorsHeld(), 0);
    QVERIFY(!app()->powerMonitor()->holdsInhibitor());

    logind.prepareForSleep(false);
    QTRY_VERIFY(alice->isLoggedIn() && bob->isLoggedIn());
    QVERIFY(logins >= 2);
    QTRY_COMPARE(logind.inhibitorsHeld(), 1);
    // Two inhibitors were taken: one when the main window arrived and a new one after the resume.
    QCOMPARE(logind.inhibitorsTaken(), taken + 2);

    // A second resume finds nothing remembered: alice, gone offline meanwhile, stays so
    // past the time its restore would have run.
    alice->setPresence(VeskPresence::Unavailable, QString());
    QTRY_VERIFY(!alice->isLoggedIn());
    QSignalSpy resumed(app()->powerMonitor(), &VeskPowerMonitor::resumed);
    logind.prepareForSleep(false);
    QVERIFY(resumed.wait(10000));
    QTimer after;
    after.setSingleShot(true);
    QSignalSpy passed(&after, &QTimer::timeout);
    // Waits twice the scaled 5000 ms restore interval, so a restore of alice, had it been
    // remembered, would already have run.
    after.start(VeskTimeScale::interval(5000) * 2);
    QVERIFY(passed.wait(10000));
    QVERIFY(!alice->isLoggedIn());
    QVERIFY(bob->isLoggedIn());

    // Codes other than suspend and the two resumes are not handled.
    QVERIFY(!app()->powerEvent(10));
    QVERIFY(app()->powerEvent(VeskApplication::ResumedByUser));
    // Removing the main window releases the held inhibitor.
    app()->setMainWindow(nullptr);
    QCOMPARE(logind.inhibitorsHeld(), 0);
    VeskTimeScale::setFactor(1);
}

// With no GUI plug-in, SIGTERM and SIGHUP each log the start-up message once and call the quit
// hook once. The checks use QTRY, which runs the event loop while waiting for each line.
void TestApplication::sessionEndBeforeUserInterface()
{
    QVERIFY(!VeskGuiPlugin::instance);
    logged.clear();
    previousHandler = qInstallMessageHandler(recordMessage);
    // Nothing to close yet: the start-up's windows end through the quit hook, which the
    // program's run points at its own quit (here it only counts).
    int quits = 0;
    const std::function<void()> quitHook = VeskGuiPluginHelper::quitEventLoop;
    VeskGuiPluginHelper::quitEventLoop = [&quits] { ++quits; };
    // The scope guard puts back the hook and the handler even when a check fails and returns
    // early.
    const auto restore = qScopeGuard([&] {
        VeskGuiPluginHelper::quitEventLoop = quitHook;
        qInstallMessageHandler(previousHandler);
    });
    const QString duringStart = QStringLiteral("vesk7: the session ends during the start-up");
    ::raise(SIGTERM);
    QTRY_COMPARE(logged.count(duringStart), 1);
    QCOMPARE(quits, 1);
    ::raise(SIGHUP);
    QTRY_COMPARE(logged.count(duringStart), 2);
    QCOMPARE(quits, 2);
}

void TestApplication::cleanupTestCase()
{
    VeskGuiFixture::closeTransientWindows();
}

// The data root and the application object come before the bus. The system bus address has to be
// in the environment before the first main window, since that is when the bus is first asked for.
int main(int argc, char *argv[])
{
    VeskDataRoot dataRoot;
    VeskApplication application(argc, argv);
    // The system bus is first asked for with the first main window.
    VeskPrivateBus bus;
    // An empty address means no private bus could be started; the run ends with code 1 before any
    // test.
    if (bus.address().isEmpty()) {
        fputs("no private message bus (dbus-daemon)\n", stderr);
        return 1;
    }
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", bus.address().toUtf8());
    VeskFakeLogind logind(bus.address());
    if (!logind.isValid()) {
        fputs("logind cannot be stood in for on the private bus\n", stderr);
        return 1;
    }
    fakeLogind = &logind;
    application.setAttribute(Qt::AA_Use96Dpi, true);
    TestApplication test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application.moc"
