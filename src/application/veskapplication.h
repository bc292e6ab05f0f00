#pragma once

#include "vesk_application_export.h"
#include "vesksingleapplication.h"

#include <QPointer>
#include <QStringList>

#include <functional>

class QSessionManager;
class QSocketNotifier;
class QSplashScreen;
class QThread;
class VeskPowerMonitor;
class VeskStandardPluginLoader;

// The running client's one application object. The host makes it first, runs the start-up
// sequence, the event loop and the shutdown, and starts itself again when needRestart()
// says so. Nothing links against this library: the main window reaches the object through
// queued connections to the global application instance.
class VESK_APPLICATION_EXPORT VeskApplication : public VeskSingleApplication
{
    Q_OBJECT

public:
    // Power event codes, as the machine reports them.
    enum PowerEvent { Suspending = 4, ResumedByUser = 7, ResumedAutomatically = 18 };

    VeskApplication(int &argc, char **argv);
    ~VeskApplication() override;

    // The start-up of a program on this library; false ends the program.
    using Start = std::function<bool(VeskApplication &app)>;
    // A program's whole run on a new application object: a later start on the same data
    // root hands its command line to the running instance and ends; the first runs start
    // (initApp when not given), reads its own command line as a later start's, runs the
    // event loop and the shutdown, and starts the program again in its own place, with the
    // same arguments, when needRestart() says so. The exit code.
    static int runProgram(int &argc, char **argv, const Start &start = Start());

    static VeskApplication *instance();
    // The command line as it was at construction.
    static QStringList arguments();

    bool isInitialized() const { return initialized; }
    // Meaningful after clearApp(); true while no GUI plug-in ever existed.
    bool needRestart() const { return restart; }

    // Installs plug-in files and extension packages, asking before anything is overwritten.
    void installExtensions(const QStringList &paths);
    // A link or command for the GUI plug-in, opened now or once the user interface is ready.
    void openChat(const QString &text);

    // The start-up sequence; false ends the program.
    bool initApp();
    // A safety copy of the archive left by an import that did not finish ("archive.db"
    // with ".backup" appended in the accounts folder) replaces the archive and its journal.
    // False, with the copy kept, when that could not be done.
    static bool restoreArchiveBackup(const QString &accountsFolder);
    // The main protocol's server named on the command line: host is the argument after
    // "-veskserver" (null without one), the result the port after "-veskport", -1 without
    // one or when it is no port from 1 to 65535 (told on stderr).
    static int serverOverride(const QStringList &arguments, QString *host);
    // The shutdown order.
    void clearApp();

    // The main window the messages and power events act on; the start-up sequence sets it
    // (tests too). While it exists the machine's suspend waits for the accounts' presence
    // to be stored.
    void setMainWindow(QWidget *window);
    QWidget *mainWindowWidget() const { return mainWindow; }

    // The machine's power events: 4 stores the accounts' presence and logs them out, 7 and
    // 18 restore it after 5 s. False for other codes, and before the main window and the
    // plug-in manager exist.
    bool powerEvent(int code);
    // Made with the first main window; null before.
    VeskPowerMonitor *powerMonitor() const { return m_powerMonitor; }

    // The session ends (the session manager asks, or SIGTERM/SIGHUP): the GUI plug-in's
    // quit sequence with confirmation allowed and without restart. A request while one
    // runs is ignored; before the GUI plug-in exists nothing happens.
    void sessionEnd();

    void setSplash(QSplashScreen *screen);

public slots:
    void setShowMainWindow(bool show);
    // Unloads the current profile and loads that one, without a question or a password;
    // a name the profile manager does not list changes nothing.
    void switchToProfile(const QString &name);
    // Asks before logging out of the current profile, then lets the user choose one in the
    // profiles window; cancelling it quits.
    void manageProfiles();

private slots:
    // A later start's message: the main window comes up, then the message is opened.
    void showMainWindowSlot(QString message);
    // Opens what a command line names: extensions to install, or a link to open.
    void openMessage(const QString &message);
    void showLoadingStatus(QString text);
    void splashClosed();
    // The defaults of a new profile; also run for a profile that is not new.
    void updateProfile();

private:
    // Puts a left-over safety copy of the archive in place and opens the current profile's
    // archive, creating it when missing.
    static void openArchive(int conversationGap);
    void loadProfile(const QString &name);
    void unloadProfile();
    void commitData(QSessionManager &manager);
    void signalArrived();
    void suspending();
    void resumed();
    // Starts the camera discovery thread (once).
    void getVideoDevice();

    bool initialized = false;
    bool restart = true;
    QPointer<QWidget> mainWindow;
    VeskStandardPluginLoader *pluginLoader = nullptr;
    bool showMainWindow = false;
    QSplashScreen *splash = nullptr;

    VeskPowerMonitor *m_powerMonitor = nullptr;
    QSocketNotifier *m_signalNotifier = nullptr;
    bool m_quitting = false;
    QPointer<QThread> m_cameraThread;

    static VeskApplication *appinstance;
    static QStringList args;
};
