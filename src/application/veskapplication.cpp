#include "veskapplication.h"

#include "veskextensions.h"
#include "veskguiplugin.h"
#include "veskguipluginhelper.h"
#include "veskinstancemessage.h"
#include "veskmainwindowprivate.h"
#include "veskpluginmanager_p.h"
#include "veskpowermonitor.h"
#include "vesktimescale.h"

#include <QDir>
#include <QScopeGuard>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QSplashScreen>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <malloc.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "veskcamera.h"

// The compiled-in resource sets, also registered when the library is loaded.
static void registerResources()
{
    Q_INIT_RESOURCE(default_common);
    Q_INIT_RESOURCE(default_main);
    Q_INIT_RESOURCE(default_chat);
    Q_INIT_RESOURCE(default_emoticons);
    Q_INIT_RESOURCE(default_notify);
    Q_INIT_RESOURCE(default_roster);
    Q_INIT_RESOURCE(default_sounds);
    Q_INIT_RESOURCE(default_tooltip);
    Q_INIT_RESOURCE(vesk_languages);
}

VeskApplication *VeskApplication::appinstance = nullptr;
QStringList VeskApplication::args;

namespace {
// The self-pipe that carries SIGTERM and SIGHUP to the GUI thread.
int signalPipe[2] = {-1, -1};

extern "C" void sessionSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    if (::write(signalPipe[1], &byte, 1) < 0) {
        // A full pipe already holds a request.
    }
    errno = saved;
}

// Enumerates the capture devices off the GUI thread; the default camera's setting is
// brought up to date on the GUI thread when the finder reports.
class VeskCameraFinderThread : public QThread
{
protected:
    void run() override
    {
        std::unique_ptr<VeskCameraFinder> finder(VeskCameraFactory::getVeskCameraFinder());
        if (finder)
            delete finder->getDefaultCamera();
    }
};
} // namespace

VeskApplication::VeskApplication(int &argc, char **argv)
    : VeskSingleApplication(argc, argv)
{
    restart = true;
    mainWindow = nullptr;
    pluginLoader = nullptr;
    splash = nullptr;
    showMainWindow = false;
    registerResources();
    initialized = true;
    if (!appinstance)
        appinstance = this;
    setApplicationName(QCoreApplication::translate("translation", "VeskNet", "application name"));
    setQuitOnLastWindowClosed(false);
    args = QCoreApplication::arguments();
    // Start-up lets events through before the main window exists: messages wait for it.
    holdMessages(true);

    // The session manager's closing of every window is not wanted: the quit sequence runs.
    setFallbackSessionManagementEnabled(false);
    connect(this, &QGuiApplication::commitDataRequest, this, &VeskApplication::commitData, Qt::DirectConnection);
    if (signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0)
        signalPipe[0] = signalPipe[1] = -1;
    if (signalPipe[0] >= 0) {
        m_signalNotifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
        connect(m_signalNotifier, &QSocketNotifier::activated, this, &VeskApplication::signalArrived);
        struct sigaction action = {};
        action.sa_handler = sessionSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &action, nullptr);
        sigaction(SIGHUP, &action, nullptr);
    }
}

VeskApplication::~VeskApplication()
{
    if (m_signalNotifier) {
        signal(SIGTERM, SIG_DFL);
        signal(SIGHUP, SIG_DFL);
        delete m_signalNotifier;
        ::close(signalPipe[0]);
        ::close(signalPipe[1]);
        signalPipe[0] = signalPipe[1] = -1;
    }
    if (m_cameraThread)
        m_cameraThread->wait();
    if (appinstance == this)
        appinstance = nullptr;
}

int VeskApplication::runProgram(int &argc, char **argv, const Start &start)
{
    // The application object takes its own options out of argv; a new start gets them back.
    const std::vector<char *> commandLine(argv, argv + argc + 1);
    int code = 0;
    bool restart = false;
    {
        // No widget here renders through OpenGL; without this every window asks for a GL
        // surface, which loads the GL driver (Mesa's with LLVM: some 50 MB resident).
        QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
        VeskApplication app(argc, argv);
        const VeskInstanceMessage message = VeskInstanceMessage::compose(app.arguments().mid(1), QDir::currentPath());
        if (app.isRunning()) {
            if (!message.error.isEmpty()) {
                fprintf(stderr, "%s\n", qPrintable(message.error));
                return 1;
            }
            if (!app.sendMessage(message.text, 5000)) {
                fputs("vesk7: the running instance did not answer\n", stderr);
                return 1;
            }
            return 0;
        }
        if (!message.error.isEmpty())
            fprintf(stderr, "%s\n", qPrintable(message.error));
        // A quit may end a modal loop of the start-up (the first-run assistant shown for a
        // profile without accounts, say) before the event loop runs, where quit() would be
        // lost and the loop run for ever.
        bool quitAsked = false;
        const std::function<void()> quitHook = VeskGuiPluginHelper::quitEventLoop;
        VeskGuiPluginHelper::quitEventLoop = [&quitAsked] {
            quitAsked = true;
            QCoreApplication::quit();
        };
        const auto restoreHook = qScopeGuard([&quitHook] { VeskGuiPluginHelper::quitEventLoop = quitHook; });
        if (!(start ? start(app) : app.initApp())) {
            // What the start made goes; no restart after a start that did not finish. Ended
            // by the session, the program ends well.
            app.clearApp();
            return quitAsked ? 0 : 1;
        }
        // Our own command line is opened as a later start's would be; which window shows
        // first the start has decided (an assistant or a login window may hold the main
        // window back until it closes).
        if (message.error.isEmpty() && !message.text.isEmpty()) {
            QMetaObject::invokeMethod(&app, "openMessage", Qt::QueuedConnection, Q_ARG(QString, message.text));
        }
        // glibc keeps the pages the start-up built and freed again; given back once the loop
        // is idle.
#ifdef __GLIBC__
        QTimer::singleShot(0, &app, [] { malloc_trim(0); });
#endif
        if (!quitAsked)
            code = app.exec();
        app.clearApp();
        restart = app.needRestart();
    }
    // The old instance is gone (socket and lock released): the new one takes its place.
    if (restart) {
        execv("/proc/self/exe", commandLine.data());
        perror("vesk7: cannot start again");
        return 1;
    }
    return code;
}

VeskApplication *VeskApplication::instance()
{
    return appinstance;
}

QStringList VeskApplication::arguments()
{
    return args;
}

void VeskApplication::setShowMainWindow(bool show)
{
    showMainWindow = show;
}

void VeskApplication::installExtensions(const QStringList &paths)
{
    VeskExtensions::getInstance()->installExtensions(paths, false);
}

void VeskApplication::openChat(const QString &text)
{
    VeskGuiPlugin::getInstance()->openChat(text);
}

void VeskApplication::setMainWindow(QWidget *window)
{
    mainWindow = window;
    // Power events matter only once there is a main window: the bus is asked then.
    if (window && !m_powerMonitor) {
        m_powerMonitor = new VeskPowerMonitor(this);
        connect(m_powerMonitor, &VeskPowerMonitor::suspending, this, &VeskApplication::suspending);
        connect(m_powerMonitor, &VeskPowerMonitor::resumed, this, &VeskApplication::resumed);
    }
    if (!m_powerMonitor)
        return;
    if (window)
        m_powerMonitor->takeInhibitor();
    else
        m_powerMonitor->releaseInhibitor();
}

void VeskApplication::setSplash(QSplashScreen *screen)
{
    splash = screen;
    if (screen)
        connect(screen, &QObject::destroyed, this, &VeskApplication::splashClosed);
}

void VeskApplication::showMainWindowSlot(QString message)
{
    if (mainWindow) {
        if (auto *window = qobject_cast<VeskMainWindowPrivate *>(mainWindow.data()))
            window->show();
        else
            mainWindow->show();
        // Showing may have run code that closed the window.
        if (mainWindow) {
            mainWindow->raise();
            mainWindow->activateWindow();
            mainWindow->setWindowState(mainWindow->windowState() & ~Qt::WindowMinimized);
        }
    }
    openMessage(message);
}

void VeskApplication::openMessage(const QString &message)
{
    if (message.isEmpty())
        return;
    if (message.contains(QLatin1String(".jve")) || message.contains(QLatin1String(".jvx")))
        installExtensions(message.split(QLatin1Char(';')));
    else
        openChat(message);
}

void VeskApplication::showLoadingStatus(QString text)
{
    if (splash)
        splash->showMessage(text, Qt::AlignHCenter | Qt::AlignBottom, Qt::white);
}

void VeskApplication::splashClosed()
{
    splash = nullptr;
}

bool VeskApplication::powerEvent(int code)
{
    if (!mainWindow || !VeskPluginManagerPrivate::instance)
        return false;
    switch (code) {
    case Suspending:
        VeskPluginManagerPrivate::instance->storeAccountsPresence();
        return true;
    case ResumedByUser:
    case ResumedAutomatically: {
        QPointer<VeskPluginManagerPrivate> manager = VeskPluginManagerPrivate::instance;
        QTimer::singleShot(VeskTimeScale::interval(5000), this, [manager] {
            if (manager)
                QMetaObject::invokeMethod(manager.data(), "restoreAccountsPresence");
        });
        return true;
    }
    default:
        return false;
    }
}

void VeskApplication::suspending()
{
    powerEvent(Suspending);
    // The presence is stored: the machine may sleep.
    if (m_powerMonitor)
        m_powerMonitor->releaseInhibitor();
}

void VeskApplication::resumed()
{
    powerEvent(ResumedAutomatically);
    if (mainWindow && m_powerMonitor)
        m_powerMonitor->takeInhibitor();
}

void VeskApplication::commitData(QSessionManager &)
{
    sessionEnd();
}

void VeskApplication::signalArrived()
{
    char bytes[16];
    while (::read(signalPipe[0], bytes, sizeof bytes) > 0) { }
    sessionEnd();
}

void VeskApplication::sessionEnd()
{
    if (m_quitting)
        return;
    VeskGuiPlugin *gui = VeskGuiPlugin::instance;
    if (!gui || !gui->helper) {
        // Nothing to close yet: a start-up window (the first-run assistant, the profiles
        // window) ends, and with it the program.
        qInfo("vesk7: the session ends during the start-up");
        if (VeskGuiPluginHelper::quitEventLoop)
            VeskGuiPluginHelper::quitEventLoop();
        return;
    }
    m_quitting = true;
    gui->helper->prepareApplicationQuit(true, false);
    m_quitting = false;
}

void VeskApplication::getVideoDevice()
{
    if (m_cameraThread)
        return;
    auto *thread = new VeskCameraFinderThread;
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    m_cameraThread = thread;
    thread->start(QThread::InheritPriority);
}
