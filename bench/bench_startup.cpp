// The client's start and idle memory: the built vesk7 on a profile of 5,000 contacts in 50
// groups (its roster files) whose VeskNet account logs in to veskd, on a private X server,
// against a baseline program that loads the same Qt and QtWebKit libraries and shows the
// theme's main window form through a plain QUiLoader with a 5,000-row model. Figures: the
// time from exec to the main window mapped (seen on the X server), as a ratio to the
// baseline's (target at most 3.0), and VmRSS after 10 s without input, the client with ten
// chats opened through instance messages ("vesk://chat|id"; target under 150 MB), the
// baseline's beside it. Medians of a few runs, client and baseline alternating.
#include "benchtiming.h"
#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskd.h"
#include "veskdataroot.h"
#include "veskfield.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskprofilemanager.h"
#include "veskprogramrun.h"
#include "veskprotocolplugin.h"
#include "veskroster.h"
#include "vesksettingsmanager.h"
#include "veskxserver.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <cstdio>

namespace {
const int contactCount = benchSize<int>(5000, 100);
const int groupCount = benchSize<int>(50, 5);
const int chatCount = benchSize<int>(10, 2);
const int runs = benchSize<int>(3, 1);
const int idleMilliseconds = benchSize<int>(10000, 1000);
constexpr int patience = 120000;

QString contactName(int i)
{
    return QStringLiteral("contact%1").arg(i);
}

QString groupName(int i)
{
    return QStringLiteral("Group %1").arg(i % groupCount);
}

// Serves the event loop (veskd lives in this process) until the condition holds or the
// time is up; false then.
bool waitFor(const std::function<bool()> &condition, int milliseconds = patience)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// VmRSS of a process in MiB, -1 when unreadable.
double residentMiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// The plug-in libraries a process has mapped: a client without them would start faster and
// smaller than a user's, and its figures would mean nothing.
int pluginLibraries(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return 0;
    QSet<QByteArray> libraries;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const int at = line.indexOf('/');
        if (at >= 0 && line.endsWith(".jvx"))
            libraries.insert(line.mid(at));
    }
    return libraries.size();
}

// The profile "bench" as a run of the client leaves it: the default profile, its VeskNet
// account alice enabled and available, its roster file of 5,000 contacts, and links to the
// network's contacts opened by that account.
bool seedProfile(const QString &password)
{
    VeskProfileManager *profiles = VeskProfileManager::getInstance();
    profiles->addProfile(QStringLiteral("bench"));
    profiles->setProfileDefault(QStringLiteral("bench"), true);
    profiles->loadProfile(QStringLiteral("bench"));
    VeskRoster *roster = VeskRoster::getInstance();
    VeskPluginManagerPrivate *manager = VeskPluginManager::getInstance()->d;
    VeskProtocolPlugin *protocol = VeskProtocolPlugin::getInstance();
    manager->pluginsById.insert(protocol->name(), protocol);
    protocol->load();
    manager->protocolRegister(protocol);

    VeskField resource = protocol->getAccountSettings().value(0).deepCopy();
    resource.setSelectedId(QStringLiteral("vesk"));
    VeskAccountConnection *account = VeskAccountManager::getInstance()->createAccount(
        QStringLiteral("alice"), QStringLiteral("alice"), password, true, protocol,
        protocol->createPresenceWithFlag(VeskPresence::Available, QString()), {resource});
    if (!account)
        return false;
    const VeskPresence offline = protocol->createPresenceWithFlag(VeskPresence::Unavailable, QString());
    for (int i = 0; i < contactCount; ++i) {
        roster->addContact(account, protocol->toFullId(contactName(i)), QStringLiteral("Contact %1").arg(i), offline,
                           groupName(i), QString(), VeskSubscriptionType(QString(), QStringLiteral("both")));
    }
    roster->saveRoster(account);
    VeskSettingsManager::getInstance()->writeGlobalSetting(VeskField::comboBox(
        QString(), QStringLiteral("proto_assign_VeskNet"), {account->getUid()}, QStringList(), account->getUid()));
    // Writes the account as the client does when the protocol goes.
    manager->protocolUnregister(protocol);
    return true;
}

struct Figures
{
    double mapped = -1; // seconds from exec to the main window mapped
    double rss = -1; // MiB after the idle time
    bool loggedIn = false;
    bool chatShown = false;
    int plugins = 0;
};

// One run of the client: mapped time, the ten chats, idle RSS, then SIGTERM.
Figures runClient(const QString &program, const QString &root, const QByteArray &display, Veskd &server,
                  const QString &alice)
{
    Figures figures;
    const QProcessEnvironment screen = vesk_xcbEnvironment(display);
    QElapsedTimer timer;
    timer.start();
    VeskProgramRun client(program, root, screen,
                          {QStringLiteral("-veskserver"), QStringLiteral("127.0.0.1"), QStringLiteral("-veskport"),
                           QString::number(server.port())});
    const auto windows = [&display] { return vesk_viewableWindows(display, QStringLiteral("vesk7")); };
    if (!waitFor([&] { return windows().contains(QStringLiteral("VeskNet")); })) {
        fprintf(stderr, "bench_startup: the client's output ends with:\n%s\n",
                client.readAllStandardError().right(2000).constData());
        return figures;
    }
    figures.mapped = timer.nsecsElapsed() / 1e9;
    figures.loggedIn = waitFor(
        [&] {
            const int connection = server.connectionOf(alice);
            return connection >= 0 && server.isLoggedIn(connection);
        },
        30000);
    for (int i = 0; i < chatCount; ++i) {
        VeskProgramRun link(
            program, root, screen,
            {QStringLiteral("vesk://chat|") + VeskProtocolPlugin::getInstance()->toFullId(contactName(i * 97))});
        waitFor([&link] { return link.state() == QProcess::NotRunning; });
    }
    // The chats share one tabbed window, named after the chat in front: the last one opened.
    const QRegularExpression last(QStringLiteral("contact ?%1").arg((chatCount - 1) * 97),
                                  QRegularExpression::CaseInsensitiveOption);
    figures.chatShown = waitFor([&] { return !windows().filter(last).isEmpty(); }, 30000);
    // Idle: no input, the loop served for veskd.
    waitFor([] { return false; }, idleMilliseconds);
    figures.rss = residentMiB(client.processId());
    figures.plugins = pluginLibraries(client.processId());
    client.terminate();
    waitFor([&client] { return client.state() == QProcess::NotRunning; });
    return figures;
}

Figures runBaseline(const QString &program, const QString &form, const QByteArray &display)
{
    Figures figures;
    QTemporaryDir root;
    QElapsedTimer timer;
    timer.start();
    VeskProgramRun baseline(program, root.path(), vesk_xcbEnvironment(display), {form});
    const QString instance = QFileInfo(program).fileName();
    if (!waitFor([&] { return !vesk_viewableWindows(display, instance).isEmpty(); })) {
        fprintf(stderr, "bench_startup: the baseline %s; its output ends with:\n%s\n",
                baseline.state() == QProcess::NotRunning ? "ended" : "runs",
                baseline.readAllStandardError().right(2000).constData());
        return figures;
    }
    figures.mapped = timer.nsecsElapsed() / 1e9;
    waitFor([] { return false; }, idleMilliseconds);
    figures.rss = residentMiB(baseline.processId());
    return figures;
}
} // namespace

int main(int argc, char *argv[])
{
    VeskDataRoot dataRoot;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder = QCoreApplication::applicationDirPath();
    const QString program = folder + QStringLiteral("/vesk7");
    const QString baselineProgram = folder + QStringLiteral("/bench_startup_baseline");
    const QString form = QStringLiteral(VESK_THEME_DIR "/ui/MainWindow.ui");
    if (!QFile::exists(program) || !QFile::exists(baselineProgram)) {
        fprintf(stderr, "bench_startup: vesk7 and bench_startup_baseline must be beside this program\n");
        return 1;
    }
    if (!seedProfile(QStringLiteral("secret"))) {
        fprintf(stderr, "bench_startup: cannot make the profile\n");
        return 1;
    }

    Veskd server;
    if (!server.listen())
        return 1;
    const QString alice = VeskProtocolPlugin::getInstance()->toFullId(QStringLiteral("alice"));
    server.addAccount(alice, QStringLiteral("secret"));
    QList<VeskdRosterItem> items;
    for (int i = 0; i < contactCount; ++i) {
        VeskdRosterItem item;
        item.jid = VeskProtocolPlugin::getInstance()->toFullId(contactName(i));
        item.name = QStringLiteral("Contact %1").arg(i);
        item.subscription = QStringLiteral("both");
        item.group = groupName(i);
        items << item;
    }
    server.setRoster(alice, items);
    VeskXServer screen(QSize(1280, 1024));
    if (!screen.isRunning()) {
        fprintf(stderr, "bench_startup: cannot start an X server\n");
        return 1;
    }

    std::vector<double> clientTimes, baselineTimes, ratios, clientRss, baselineRss;
    bool allLoggedIn = true;
    bool allChatsShown = true;
    int plugins = -1;
    for (int run = 0; run < runs; ++run) {
        const Figures client = runClient(program, dataRoot.appData(), screen.display(), server, alice);
        const Figures baseline = runBaseline(baselineProgram, form, screen.display());
        if (client.mapped < 0 || baseline.mapped < 0) {
            fprintf(stderr, "bench_startup: run %d: the %s window was never mapped\n", run + 1,
                    client.mapped < 0 ? "client's" : "baseline's");
            return 1;
        }
        clientTimes.push_back(client.mapped);
        baselineTimes.push_back(baseline.mapped);
        ratios.push_back(client.mapped / baseline.mapped);
        clientRss.push_back(client.rss);
        baselineRss.push_back(baseline.rss);
        allLoggedIn = allLoggedIn && client.loggedIn;
        allChatsShown = allChatsShown && client.chatShown;
        plugins = plugins < 0 ? client.plugins : qMin(plugins, client.plugins);
    }
    if (plugins <= 0) {
        fprintf(stderr, "bench_startup: the client loaded no plug-in library; build the whole tree first\n");
        return 1;
    }

    printf("bench_startup: %d contacts in %d groups, %d chats, medians of %d runs\n", contactCount, groupCount,
           chatCount, runs);
    printf("  exec to main window mapped: client %.3f s, baseline %.3f s, ratio %.2f (target <= 3.0)\n",
           median(clientTimes), median(baselineTimes), median(ratios));
    printf("  VmRSS after %d s idle: client %.1f MiB (target < 150), baseline %.1f MiB\n", idleMilliseconds / 1000,
           median(clientRss), median(baselineRss));
    printf("  in every run: account logged in to veskd: %s; the last chat's window mapped: %s; plug-in libraries "
           "loaded: at least %d\n",
           allLoggedIn ? "yes" : "no", allChatsShown ? "yes" : "no", plugins);
    return 0;
}
