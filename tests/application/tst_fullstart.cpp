#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskaccountmanager_p.h"
#include "veskaccountstab.h"
#include "veskapplication.h"
#include "veskarchivemanager.h"
#include "veskaudio.h"
#include "veskbusrecorder.h"
#include "veskchatmanager.h"
#include "veskchats.h"
#include "veskchatwindow.h"
#include "veskchatwindow_p.h"
#include "veskconstrange.h"
#include "veskd.h"
#include "veskdataroot.h"
#include "veskextensions.h"
#include "veskfield.h"
#include "veskguiplugin.h"
#include "veskguipluginhelper.h"
#include "veskmainwindowprivate.h"
#include "veskplugin.h"
#include "veskpluginlibrary.h"
#include "veskpluginloader.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskprofilemanager.h"
#include "veskprofilemanager_p.h"
#include "veskprogramrun.h"
#include "veskprotocolplugin.h"
#include "veskroster.h"
#include "veskroster_p.h"
#include "veskrosterfiltersmanager.h"
#include "veskrostersortersmanager.h"
#include "veskscriptedmodals.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "vesksettingsmanagerwindow.h"
#include "veskshortcutsmanager.h"
#include "vesktransfersmanager.h"
#include "veskuiloader.h"
#include "veskupnp.h"
#include "veskxserver.h"

#include <QAbstractButton>
#include <QDialog>
#include <QListWidget>
#include <QListWidgetItem>
#include <QMenu>
#include <QNetworkProxy>
#include <QPushButton>
#include <QSplashScreen>
#include <QtTest>

#include <memory>

// The chat window proper behind its handle.
class VeskChatWindowTestAccess
{
public:
    static QWidget *widget(VeskChatWindow *window) { return window->d; }
};

namespace {
VeskApplication *app()
{
    return VeskApplication::instance();
}

// Every text a splash screen of the application shows, from the moment it is shown.
class SplashTexts : public QObject
{
public:
    SplashTexts() { qApp->installEventFilter(this); }
    ~SplashTexts() override { qApp->removeEventFilter(this); }

    QStringList texts;
    int splashes = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *screen = qobject_cast<QSplashScreen *>(watched);
        if (screen && event->type() == QEvent::Show && !screen->property("vesk_watched").toBool()) {
            screen->setProperty("vesk_watched", true);
            ++splashes;
            connect(screen, &QSplashScreen::messageChanged, this, [this](const QString &text) { texts << text; });
        }
        return false;
    }
};

const QString startPluginId = QStringLiteral("VeskPluginLoader.StartFixture");

// A profile made before the start as an earlier run would, the default one without password.
// The profiles named in withPlugin list the fixture plug-in as loaded, which then lies in the
// data root's plug-in folder.
void makeProfiles(const QStringList &names, bool splash, const QStringList &withPlugin = QStringList())
{
    VeskProfileManager *profiles = VeskProfileManager::getInstance();
    for (const QString &name : names) {
        profiles->addProfile(name);
        profiles->loadProfile(name);
        VeskSettingsManagerPrivate::getInstance()->writeGlobalSetting(
            VeskField::checkBox(QString(), QStringLiteral("show_splash_screen"), splash));
        if (withPlugin.contains(name)) {
            VeskSettingsManager::getInstance()->writeGlobalSetting(VeskField::comboBox(
                QString(), QStringLiteral("plugins/loaded"), {startPluginId}, QStringList(), QString()));
        }
        profiles->unloadCurrentProfile();
    }
    if (!withPlugin.isEmpty()) {
        const QString folder = VeskSettingsManager::getInstance()->getPluginsDir();
        QDir().mkpath(folder);
        QFile::copy(QStringLiteral(VESK_START_PLUGIN), folder + QStringLiteral("StartFixture.jvx"));
    }
    profiles->setProfileDefault(names.first(), true);
    delete VeskProfileManagerPrivate::instance;
    delete VeskSettingsManagerPrivate::settingsMgrInstance;
    VeskUpnp::setRouterDescriptionUrl(QStringLiteral("http://127.0.0.1:9/"));
}

// Chooses that profile in the profiles window.
VeskScriptedModals::Answer chooseProfile(const QString &name)
{
    return [name](QDialog *dialog) {
        auto *list = dialog->findChild<QListWidget *>(QStringLiteral("Profiles_List"));
        const QList<QListWidgetItem *> items =
            list ? list->findItems(name, Qt::MatchExactly) : QList<QListWidgetItem *>();
        if (items.isEmpty())
            return int(QDialog::Rejected);
        list->setCurrentItem(items.first());
        return int(QDialog::Accepted);
    };
}

// The libraries of plug-ins a loader or a pin holds in this process: they stay mapped once
// loaded, and their plug-in objects go with the last release.
QStringList heldPluginLibraries()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    QStringList found;
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("/proc/self/maps unreadable")};
    const QList<QByteArray> lines = maps.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const QString path = QString::fromLocal8Bit(line.mid(line.lastIndexOf(' ') + 1));
        if (line.trimmed().endsWith(".jvx") && VeskPluginLoader::heldLoads(path) > 0)
            found << path;
    }
    found.removeDuplicates();
    return found;
}

bool startPluginLoaded()
{
    return VeskPluginManagerPrivate::instance && VeskPluginManagerPrivate::instance->pluginsById.value(startPluginId);
}

// Whether the account's connection to veskd is logged in.
bool loggedIn(const Veskd &server, const QString &id)
{
    const int connection = server.connectionOf(id);
    return connection >= 0 && server.isLoggedIn(connection);
}

// A VeskNet account of the current profile, made as the accounts window makes one, with
// veskd knowing it; it logs in.
VeskAccountConnection *addAccount(Veskd &server, const QString &name)
{
    VeskProtocolPlugin *protocol = VeskProtocolPlugin::instance;
    server.addAccount(protocol->toFullId(name), QStringLiteral("secret"));
    VeskField resource = protocol->getAccountSettings().value(0).deepCopy();
    resource.setSelectedId(QStringLiteral("vesk"));
    VeskAccountConnection *account = VeskAccountManager::getInstance()->createAccount(
        name, name, QStringLiteral("secret"), true, protocol,
        protocol->createPresenceWithFlag(VeskPresence::Available, QString()), {resource});
    if (account)
        account->setPresence(VeskPresence::Available, QString());
    return account;
}

bool protocolRegistered()
{
    VeskPluginManagerPrivate *manager = VeskPluginManagerPrivate::instance;
    VeskProtocolPlugin *protocol = VeskProtocolPlugin::instance;
    return manager && protocol && manager->pluginsById.value(protocol->name()) == protocol
        && manager->protocols.values().contains(protocol);
}

// How many filter tabs the main window shows.
int shownFilterTabs()
{
    QWidget *window = app()->mainWindowWidget();
    int shown = 0;
    for (const QPushButton *tab :
         vesk_constRange(window->findChildren<QPushButton *>(QStringLiteral("MainWindow_FilterButton"))))
        shown += tab->isVisibleTo(window) ? 1 : 0;
    return shown;
}

QString translated(const char *text)
{
    return QCoreApplication::translate("translation", text, "nc");
}

// A throw-away data root the program finds through APPDATA; the old value comes back at the
// end of the case, also when a failed check ends it early.
struct AppDataRoot
{
    AppDataRoot()
        : saved(qgetenv("APPDATA"))
    {
        qputenv("APPDATA", QFile::encodeName(dir.path()));
    }
    ~AppDataRoot() { qputenv("APPDATA", saved); }
    QString path() const { return dir.path(); }

    QTemporaryDir dir;
    QByteArray saved;
};
} // namespace

// The whole start-up sequence and the shutdown in one process, as the program runs them,
// with the main window's Designer plug-in beside the test.
class TestFullStart : public QObject
{
    Q_OBJECT

private slots:
    // A test that failed half-way leaves no run behind for the next.
    void cleanup() { app()->clearApp(); }
    void serverOverride_data();
    void serverOverride();
    void defaultProfileStartsAndShutsDown_data();
    void defaultProfileStartsAndShutsDown();
    void startAgainstVeskd();
    void switchProfiles();
    void filterTabsAfterSwitchingBack();
    void manageProfiles();
    void manageProfilesCancelledQuits();
    void removedProfileStaysRemoved();
    void shutdownWithRestart();
    void pluginReleasedWhileTheStyleKeepsItsItem();
    void programAgainstVeskd();
};

void TestFullStart::serverOverride_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::newRow("none") << QStringList {"vesk7"} << QString() << -1;
    QTest::newRow("both") << QStringList {"vesk7", "-veskserver", "h.example", "-veskport", "5223"} << "h.example"
                          << 5223;
    QTest::newRow("server last, no value") << QStringList {"vesk7", "-veskserver"} << QString() << -1;
    QTest::newRow("port no number") << QStringList {"vesk7", "-veskport", "x"} << QString() << -1;
    QTest::newRow("port 0") << QStringList {"vesk7", "-veskport", "0"} << QString() << -1;
    QTest::newRow("port too large") << QStringList {"vesk7", "-veskport", "65536"} << QString() << -1;
    QTest::newRow("highest port") << QStringList {"vesk7", "-veskport", "65535"} << QString() << 65535;
}

void TestFullStart::serverOverride()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, host);
    QFETCH(int, port);
    QString named = QStringLiteral("unset");
    QCOMPARE(VeskApplication::serverOverride(arguments, &named), port);
    QCOMPARE(named, host);
    QCOMPARE(named.isNull(), host.isNull());
}

void TestFullStart::defaultProfileStartsAndShutsDown_data()
{
    QTest::addColumn<bool>("splash");
    QTest::newRow("splash screen") << true;
    QTest::newRow("no splash screen") << false;
}

void TestFullStart::defaultProfileStartsAndShutsDown()
{
    QFETCH(bool, splash);
    const AppDataRoot root;
    // A default profile without password, made before the start as an earlier run would.
    VeskProfileManager *profiles = VeskProfileManager::getInstance();
    profiles->addProfile(QStringLiteral("ala"));
    profiles->setProfileDefault(QStringLiteral("ala"), true);
    profiles->loadProfile(QStringLiteral("ala"));
    VeskSettingsManagerPrivate::getInstance()->writeGlobalSetting(
        VeskField::checkBox(QString(), QStringLiteral("show_splash_screen"), splash));
    profiles->unloadCurrentProfile();
    delete VeskProfileManagerPrivate::instance;
    delete VeskSettingsManagerPrivate::settingsMgrInstance;
    VeskUpnp::setRouterDescriptionUrl(QStringLiteral("http://127.0.0.1:9/"));

    VeskScriptedModals modals;
    SplashTexts shown;
    QVERIFY(app()->initApp());
    // No window asked: the default profile opened directly.
    QCOMPARE(modals.seen.size(), 0);
    QCOMPARE(VeskProfileManager::getInstance()->getCurrentProfile(), QStringLiteral("ala"));
    QVERIFY(qobject_cast<VeskMainWindowPrivate *>(app()->mainWindowWidget()));
    QVERIFY(VeskGuiPlugin::instance);
    // "app_initialized" reached the GUI plug-in.
    QVERIFY(VeskGuiPlugin::instance->guiReady);
    // The new profile got its defaults.
    QVERIFY(
        QFile::exists(VeskSettingsManager::getInstance()->getSettingsDir() + QStringLiteral("/roster_filters/online")));
    QVERIFY(!VeskSettingsManager::getInstance()->getDownloadDir().isEmpty());

    // The splash screen, when wanted, tells the steps in their order.
    QCOMPARE(shown.splashes, splash ? 1 : 0);
    QStringList steps = shown.texts;
    steps.removeAll(QString());
    const QStringList expected {translated("Loading settings"),         translated("Loading archive"),
                                translated("Loading chat manager"),     translated("Loading account manager"),
                                translated("Loading roster"),           translated("Loading pubdir search"),
                                translated("Loading main window"),      translated("Loading gui plugin"),
                                translated("Loading VeskNet protocol"), translated("Loading plugins")};
    QCOMPARE(steps, splash ? expected : QStringList());

    // The UI loader's own forms find the Designer plug-ins of the program folder too.
    QStringList pluginPaths = VeskUILoader::getInstance()->pluginPaths();
    for (QString &path : pluginPaths)
        path = QDir::cleanPath(path);
    QVERIFY(pluginPaths.contains(QDir::cleanPath(QCoreApplication::applicationDirPath())));

    // Later starts bring the main window forward.
    QCOMPARE(app()->activationWindow(), app()->mainWindowWidget());

    app()->clearApp();
    QVERIFY(!app()->mainWindowWidget());
    QVERIFY(!VeskGuiPlugin::instance);
    QVERIFY(!VeskProfileManagerPrivate::instance);
    // The GUI plug-in existed and wished no restart.
    QVERIFY(!app()->needRestart());
}

void TestFullStart::startAgainstVeskd()
{
    const AppDataRoot root;
    makeProfiles({QStringLiteral("ala"), QStringLiteral("ola")}, false, {QStringLiteral("ala")});
    QVERIFY(QFile::exists(root.path() + QStringLiteral("/VeskNet/plugins/StartFixture.jvx")));
    Veskd server;
    QVERIFY(server.listen());
    VeskScriptedModals modals;

    // The core signals as a plug-in hears them from the start on.
    VeskPluginManager::getInstance();
    VeskBusRecorder watcher(QStringLiteral("watcher"));
    VeskBusRecorder plugins(QStringLiteral("plugins"), watcher.log);
    watcher.enterTable();
    plugins.enterTable();
    const QString core = QStringLiteral("__VeskPluginCore");
    QVERIFY(watcher.connectTo(core, QStringLiteral("protocol_loaded")));
    QVERIFY(watcher.connectTo(core, QStringLiteral("app_initialized"), true));
    QVERIFY(plugins.connectTo(core, QStringLiteral("plugin_loaded")));
    const auto startPluginLoads = [&plugins] {
        int count = 0;
        for (const VeskBusRecorder::Call &call : qAsConst(*plugins.log))
            count += call.receiver == QLatin1String("plugins") && call.args.value(0).toString() == startPluginId;
        return count;
    };
    // The main window's accounts menu, as it is when the main protocol comes.
    QStringList accountsMenuAtProtocol {QStringLiteral("not seen")};
    watcher.reaction = [&](VeskBusRecorder *, const QString &, QList<VeskArg> &) {
        if (watcher.log->size() != 1)
            return;
        QWidget *window = app()->mainWindowWidget();
        auto *menu = window ? window->findChild<QMenu *>(QStringLiteral("MainWindow_MenuAccounts")) : nullptr;
        accountsMenuAtProtocol.clear();
        for (QAction *action : vesk_constRange(menu ? menu->actions() : QList<QAction *>()))
            accountsMenuAtProtocol << action->text();
    };
    QVERIFY(app()->initApp());
    // The main protocol is loaded first, then the listed plug-ins, then the start is
    // announced once.
    QCOMPARE(watcher.order(), QStringList({"watcher", "plugins", "watcher/2"}));
    VeskProtocolPlugin *protocol = VeskProtocolPlugin::instance;
    QCOMPARE(watcher.log->first().args.value(0).toString(), protocol->name());
    QCOMPARE(watcher.log->at(1).args.value(0).toString(), startPluginId);
    QVERIFY(startPluginLoaded());
    QVERIFY(!heldPluginLibraries().isEmpty());
    // The GUI plug-in built the accounts menu before any protocol came.
    QVERIFY2(accountsMenuAtProtocol.contains(QCoreApplication::translate("translation", "Logout All", "accounts menu")),
             qPrintable(accountsMenuAtProtocol.join(QLatin1Char('|'))));

    // An account of profile ala logs in to veskd, and has a chat open.
    protocol->setCustomHostAndPort(QStringLiteral("127.0.0.1"), server.port());
    const QString alice = protocol->toFullId(QStringLiteral("alice"));
    VeskAccountConnection *account = addAccount(server, QStringLiteral("alice"));
    QVERIFY(account);
    QTRY_VERIFY(loggedIn(server, alice));
    const int first = server.connectionOf(alice);
    const VeskBuddy bob = VeskRoster::getInstance()->addTemporaryContact(
        account, protocol->toFullId(QStringLiteral("bob")),
        protocol->createPresenceWithFlag(VeskPresence::Unavailable, QString()));
    QVERIFY(bob.isValid());
    VeskChatWindow *chat = VeskChatManager::getInstance()->createChatWindow(bob);
    QVERIFY(chat);
    chat->show();
    const QPointer<QWidget> chatWidget = VeskChatWindowTestAccess::widget(chat);
    QVERIFY(chatWidget);

    // Away to ola: ala's account logs out, its chat goes, its plug-in is unloaded; ola's own
    // account logs in.
    app()->switchToProfile(QStringLiteral("ola"));
    QTRY_VERIFY(!server.isConnected(first));
    QVERIFY(!chatWidget);
    QVERIFY(VeskChatManager::getInstance()->getExistingChatWindows().isEmpty());
    QVERIFY(!startPluginLoaded());
    QCOMPARE(VeskAccountManager::getInstance()->getAccounts().size(), 0);
    const QString olga = protocol->toFullId(QStringLiteral("olga"));
    QVERIFY(addAccount(server, QStringLiteral("olga")));
    QTRY_VERIFY(loggedIn(server, olga));
    const int olgaFirst = server.connectionOf(olga);

    // Back to ala: its account logs in again on its own, ola's logs out, ala's plug-in set
    // comes back.
    app()->switchToProfile(QStringLiteral("ala"));
    QTRY_VERIFY(server.connectionOf(alice) > first && loggedIn(server, alice));
    QTRY_VERIFY(!server.isConnected(olgaFirst));
    QVERIFY(startPluginLoaded());
    QCOMPARE(VeskAccountManager::getInstance()->getAccounts().size(), 1);
    QCOMPARE(startPluginLoads(), 2);

    // The current profile unloads its plug-ins and loads them again.
    qputenv("VESK_FIXTURE_UNLOADED", QByteArray());
    app()->switchToProfile(QStringLiteral("ala"));
    QCOMPARE(qgetenv("VESK_FIXTURE_UNLOADED"), QByteArray("StartFixture;"));
    QVERIFY(startPluginLoaded());
    QCOMPARE(startPluginLoads(), 3);
    QTRY_VERIFY(loggedIn(server, alice));
    // The switches announce no second start.
    QCOMPARE(watcher.order().count(QStringLiteral("watcher/2")), 1);
    QCOMPARE(modals.unexpected, 0);

    watcher.leaveTable();
    plugins.leaveTable();
    app()->clearApp();
    // No plug-in library stays held.
    QCOMPARE(heldPluginLibraries(), QStringList());
}

void TestFullStart::switchProfiles()
{
    const AppDataRoot root;
    makeProfiles({QStringLiteral("ala"), QStringLiteral("ola")}, false);
    // Profile ala goes through a proxy.
    VeskProfileManager::getInstance()->loadProfile(QStringLiteral("ala"));
    VeskSettingsManagerPrivate::getInstance()->writeGlobalSettings(
        {VeskField::checkBox(QString(), QStringLiteral("proxy_enabled"), true),
         VeskField::lineEdit(QString(), QStringLiteral("proxy_server"), QStringLiteral("proxy.invalid"), 32767),
         VeskField::spinBox(QString(), QStringLiteral("proxy_port"), 65535, 0, 3128)});
    VeskProfileManager::getInstance()->unloadCurrentProfile();
    delete VeskProfileManagerPrivate::instance;
    delete VeskSettingsManagerPrivate::settingsMgrInstance;
    auto restoreProxy =
        qScopeGuard([] { QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::DefaultProxy)); });
    VeskScriptedModals modals;
    QVERIFY(app()->initApp());
    VeskProfileManager *profiles = VeskProfileManager::getInstance();
    QCOMPARE(profiles->getCurrentProfile(), QStringLiteral("ala"));
    QVERIFY(protocolRegistered());
    QCOMPARE(QNetworkProxy::applicationProxy().hostName(), QStringLiteral("proxy.invalid"));
    QCOMPARE(QNetworkProxy::applicationProxy().port(), quint16(3128));

    // A name no profile has changes nothing.
    const QPointer<QWidget> accountsTab = VeskAccountsTab::instance;
    QVERIFY(accountsTab);
    QVERIFY(VeskArchiveManager::getInstance());
    app()->switchToProfile(QStringLiteral("nobody"));
    QCOMPARE(profiles->getCurrentProfile(), QStringLiteral("ala"));
    QVERIFY(accountsTab);
    QVERIFY(VeskArchiveManager::getInstance());
    QVERIFY(protocolRegistered());

    // The profile's windows go or hide; the main window comes back; the new profile, which
    // never had an archive, gets one.
    const QPointer<VeskChats> roomBrowser = VeskChats::getInstance();
    QDialog probe;
    probe.setObjectName(QStringLiteral("probe"));
    probe.show();
    const QString olaArchive = root.path() + QStringLiteral("/VeskNet/vesk_profiles/ola/accounts/archive.db");
    QVERIFY(!QFile::exists(olaArchive));
    const QString alaGlobals = root.path() + QStringLiteral("/VeskNet/vesk_profiles/ala/settings/globals");
    QVERIFY(!QSettings(alaGlobals, QSettings::IniFormat).contains(QStringLiteral("plugins/loaded")));
    app()->switchToProfile(QStringLiteral("ola"));
    QCOMPARE(profiles->getCurrentProfile(), QStringLiteral("ola"));
    QVERIFY(!accountsTab);
    QVERIFY(VeskAccountsTab::instance);
    QVERIFY(!roomBrowser);
    QVERIFY(!VeskChats::instance);
    QVERIFY(!probe.isVisible());
    QVERIFY(app()->mainWindowWidget()->isVisible());
    QVERIFY(VeskArchiveManager::getInstance());
    QVERIFY(QFile::exists(olaArchive));
    QVERIFY(protocolRegistered());
    // Ola has no proxy of its own: ala's stays in force.
    QCOMPARE(QNetworkProxy::applicationProxy().hostName(), QStringLiteral("proxy.invalid"));
    // The switch saved the old profile's plug-in set before unloading it.
    QVERIFY(QSettings(alaGlobals, QSettings::IniFormat).contains(QStringLiteral("plugins/loaded")));

    // The current profile unloads and loads again.
    const QPointer<QWidget> olaAccountsTab = VeskAccountsTab::instance;
    app()->switchToProfile(QStringLiteral("ola"));
    QCOMPARE(profiles->getCurrentProfile(), QStringLiteral("ola"));
    QVERIFY(!olaAccountsTab);
    QVERIFY(VeskAccountsTab::instance);
    QVERIFY(VeskArchiveManager::getInstance());
    QVERIFY(protocolRegistered());

    app()->switchToProfile(QStringLiteral("ala"));
    QCOMPARE(profiles->getCurrentProfile(), QStringLiteral("ala"));
    QVERIFY(protocolRegistered());
    QCOMPARE(modals.unexpected, 0);

    app()->clearApp();
    QVERIFY(!VeskProtocolPlugin::instance);
    QVERIFY(!VeskArchiveManager::getInstance());
}

void TestFullStart::filterTabsAfterSwitchingBack()
{
    const AppDataRoot root;
    makeProfiles({QStringLiteral("ala"), QStringLiteral("ola")}, false);
    // Ala comes from an earlier run, so she keeps the built-in stack alone; ola is new and
    // gets the stack of the online ones beside it.
    VeskProfileManager::getInstance()->loadProfile(QStringLiteral("ala"));
    VeskSettingsManagerPrivate::getInstance()->writeGlobalSetting(
        VeskField::lineEdit(QString(), QStringLiteral("version"), QStringLiteral("7.1"), 32767));
    VeskProfileManager::getInstance()->unloadCurrentProfile();
    delete VeskProfileManagerPrivate::instance;
    delete VeskSettingsManagerPrivate::settingsMgrInstance;
    VeskScriptedModals modals;
    QVERIFY(app()->initApp());
    const QString alaGlobals = root.path() + QStringLiteral("/VeskNet/vesk_profiles/ala/settings/globals");
    QCOMPARE(shownFilterTabs(), 1);

    // Each profile's tabs are its own: the other profile's count of tabs tells nothing.
    for (int round = 1; round <= 2; ++round) {
        app()->switchToProfile(QStringLiteral("ola"));
        QCOMPARE(shownFilterTabs(), 2);
        app()->switchToProfile(QStringLiteral("ala"));
        QCOMPARE(shownFilterTabs(), 1);
        QVERIFY(QSettings(alaGlobals, QSettings::IniFormat).value(QStringLiteral("show_tabs"), true).toBool());
    }
    QCOMPARE(modals.unexpected, 0);
}

void TestFullStart::manageProfiles()
{
    const AppDataRoot root;
    makeProfiles({QStringLiteral("ala"), QStringLiteral("ola")}, false);
    VeskScriptedModals modals;
    QVERIFY(app()->initApp());
    VeskProfileManager *profiles = VeskProfileManager::getInstance();

    // No: nothing changes.
    const QPointer<QWidget> accountsTab = VeskAccountsTab::instance;
    modals.enqueue(VeskScriptedModals::press(QMessageBox::No));
    app()->manageProfiles();
    QCOMPARE(modals.seen.size(), 1);
    QCOMPARE(modals.seen.first().title, translated("Manage profiles"));
    QCOMPARE(profiles->getCurrentProfile(), QStringLiteral("ala"));
    QVERIFY(accountsTab);

    // Yes, then the other profile chosen: it loads.
    modals.enqueue(VeskScriptedModals::press(QMessageBox::Yes));
    modals.enqueue(chooseProfile(QStringLiteral("ola")));
    app()->manageProfiles();
    QCOMPARE(modals.seen.size(), 3);
    QCOMPARE(modals.seen.at(2).className, QStringLiteral("QDialog"));
    QCOMPARE(profiles->getCurrentProfile(), QStringLiteral("ola"));
    QVERIFY(!accountsTab);
    QVERIFY(protocolRegistered());
    QCOMPARE(modals.unexpected, 0);

    app()->clearApp();
    QVERIFY(!app()->needRestart());
}

void TestFullStart::manageProfilesCancelledQuits()
{
    const AppDataRoot root;
    makeProfiles({QStringLiteral("ala"), QStringLiteral("ola")}, false);
    VeskScriptedModals modals;
    QVERIFY(app()->initApp());
    QVERIFY(VeskGuiPlugin::instance);
    int quits = 0;
    VeskGuiPluginHelper::quitEventLoop = [&quits] { ++quits; };
    auto restoreHook = qScopeGuard([] { VeskGuiPluginHelper::quitEventLoop = [] { QCoreApplication::quit(); }; });

    modals.enqueue(VeskScriptedModals::press(QMessageBox::Yes));
    modals.enqueue(VeskScriptedModals::cancel());
    app()->manageProfiles();
    QCOMPARE(modals.seen.size(), 2);
    // The quit runs without a question and without restart.
    QTRY_COMPARE(quits, 1);
    QCOMPARE(VeskProfileManager::getInstance()->getCurrentProfile(), QString());
    app()->clearApp();
    QVERIFY(!app()->needRestart());
    QCOMPARE(modals.unexpected, 0);
}

void TestFullStart::removedProfileStaysRemoved()
{
    const AppDataRoot root;
    makeProfiles({QStringLiteral("ala"), QStringLiteral("ola")}, false);
    VeskScriptedModals modals;
    QVERIFY(app()->initApp());
    int quits = 0;
    VeskGuiPluginHelper::quitEventLoop = [&quits] { ++quits; };
    auto restoreHook = qScopeGuard([] { VeskGuiPluginHelper::quitEventLoop = [] { QCoreApplication::quit(); }; });

    // The profile that was loaded is removed in the window, which is then cancelled: the
    // quit and the shutdown write nothing into it.
    modals.enqueue(VeskScriptedModals::press(QMessageBox::Yes));
    modals.enqueue([](QDialog *dialog) {
        auto *list = dialog->findChild<QListWidget *>(QStringLiteral("Profiles_List"));
        list->setCurrentItem(list->findItems(QStringLiteral("ala"), Qt::MatchExactly).value(0));
        dialog->findChild<QAbstractButton *>(QStringLiteral("Profiles_Remove"))->click();
        return int(QDialog::Rejected);
    });
    modals.enqueue(VeskScriptedModals::press(QMessageBox::Yes));
    app()->manageProfiles();
    QCOMPARE(modals.seen.size(), 3);
    QTRY_COMPARE(quits, 1);
    const QString folder = root.path() + QStringLiteral("/VeskNet/vesk_profiles/ala");
    // What came back, for the failure message.
    const auto left = [&folder] {
        QStringList found;
        QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next().mid(folder.size());
        return found.join(QLatin1Char(' ')).toLocal8Bit();
    };
    QVERIFY2(!QFileInfo::exists(folder), left().constData());
    app()->clearApp();
    QVERIFY2(!QFileInfo::exists(folder), left().constData());
    QCOMPARE(VeskProfileManager::getInstance()->getProfilesList(), QStringList {QStringLiteral("ola")});
    delete VeskProfileManagerPrivate::instance;
    delete VeskSettingsManagerPrivate::settingsMgrInstance;
    QCOMPARE(modals.unexpected, 0);
}

void TestFullStart::shutdownWithRestart()
{
    const AppDataRoot root;
    makeProfiles({QStringLiteral("ala")}, false);
    VeskScriptedModals modals;
    QVERIFY(app()->initApp());
    const QString globals = VeskSettingsManager::getInstance()->getSettingsDir() + QStringLiteral("globals");

    // A key the user changed is written by the shortcuts manager, which still finds the
    // settings at its turn.
    const QStringList actions = VeskShortcutsManager::getInstance()->getShortcuts().keys();
    QVERIFY(!actions.isEmpty());
    VeskShortcutsManager::getInstance()->setShortcut(actions.first(), QStringLiteral("Ctrl+Shift+F11"));

    int quits = 0;
    VeskGuiPluginHelper::quitEventLoop = [&quits] { ++quits; };
    auto restoreHook = qScopeGuard([] { VeskGuiPluginHelper::quitEventLoop = [] { QCoreApplication::quit(); }; });
    VeskGuiPlugin::instance->helper->prepareApplicationQuit(false, true);
    QTRY_COMPARE(quits, 1);
    app()->clearApp();
    QVERIFY(app()->needRestart());

    // Nothing of the run is left behind a pointer.
    QVERIFY(!VeskGuiPlugin::instance);
    QVERIFY(!app()->mainWindowWidget());
    QVERIFY(!VeskProtocolPlugin::instance);
    QVERIFY(!VeskRoster::instance);
    QVERIFY(!VeskPluginManagerPrivate::instance);
    QVERIFY(!VeskShortcutsManager::instance);
    QVERIFY(!VeskExtensions::instance);
    QVERIFY(!VeskUILoader::instance);
    QVERIFY(!VeskAccountsTab::instance);
    QVERIFY(!VeskSettingsManagerWindow::instance);
    QVERIFY(!VeskAccountManagerPrivate::amInstance);
    QVERIFY(!VeskRosterSortersManager::instance);
    QVERIFY(!VeskArchiveManager::getInstance());
    QVERIFY(!VeskRosterFiltersManager::instance);
    QVERIFY(!VeskTransfersManager::instance);
    QVERIFY(!VeskProfileManagerPrivate::instance);
    QVERIFY(!VeskSettingsManagerPrivate::settingsMgrInstance);
    QVERIFY(!VeskAudio::existingInstance());
    QVERIFY(!VeskUpnp::existingInstance());

    QFile written(globals);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(written.readAll().contains("Ctrl+Shift+F11"));
    QCOMPARE(modals.unexpected, 0);
}

void TestFullStart::pluginReleasedWhileTheStyleKeepsItsItem()
{
    const AppDataRoot root;
    makeProfiles({QStringLiteral("ala")}, false);
    VeskScriptedModals modals;
    QVERIFY(app()->initApp());
    // A list showed the plug-in's own name, a text in its library; the list is gone, the
    // item the style laid out last is not.
    auto library = std::make_unique<VeskPluginLibrary>(QStringLiteral(VESK_START_PLUGIN));
    QVERIFY(library->load());
    {
        QListWidget list;
        list.addItem(library->plugin()->name());
        list.show();
        list.grab();
    }
    QVERIFY(!heldPluginLibraries().isEmpty());
    library.reset();
    QCOMPARE(heldPluginLibraries(), QStringList());
    // The next item laid out takes the kept one's place, which ends that one.
    QListWidget other;
    other.addItem(QStringLiteral("other"));
    other.show();
    QVERIFY(!other.grab().isNull());
    app()->clearApp();
}

void TestFullStart::programAgainstVeskd()
{
    // A data root as a run of the client leaves it: profile ala, whose account alice logs
    // in to veskd, with links to the network's contacts opened by that account.
    const AppDataRoot root;
    makeProfiles({QStringLiteral("ala")}, false);
    Veskd server;
    QVERIFY(server.listen());
    VeskScriptedModals modals;
    QVERIFY(app()->initApp());
    VeskProtocolPlugin *protocol = VeskProtocolPlugin::instance;
    protocol->setCustomHostAndPort(QStringLiteral("127.0.0.1"), server.port());
    const QString alice = protocol->toFullId(QStringLiteral("alice"));
    const QString bob = protocol->toFullId(QStringLiteral("bob"));
    VeskdRosterItem item;
    item.jid = bob;
    item.name = QStringLiteral("bob");
    item.subscription = QStringLiteral("both");
    server.addAccount(alice, QStringLiteral("secret"));
    server.setRoster(alice, {item});
    VeskAccountConnection *account = addAccount(server, QStringLiteral("alice"));
    QVERIFY(account);
    QTRY_VERIFY(loggedIn(server, alice));
    VeskSettingsManager::getInstance()->writeGlobalSetting(VeskField::comboBox(
        QString(), QStringLiteral("proto_assign_VeskNet"), {account->getUid()}, QStringList(), account->getUid()));
    int quits = 0;
    VeskGuiPluginHelper::quitEventLoop = [&quits] { ++quits; };
    auto restoreHook = qScopeGuard([] { VeskGuiPluginHelper::quitEventLoop = [] { QCoreApplication::quit(); }; });
    VeskGuiPlugin::instance->helper->prepareApplicationQuit(false, false);
    QTRY_COMPARE(quits, 1);
    app()->clearApp();
    const QString rosterFolder = root.path() + QStringLiteral("/VeskNet/vesk_profiles/ala/accounts/roster/");
    const QString globals = root.path() + QStringLiteral("/VeskNet/vesk_profiles/ala/settings/globals");
    QVERIFY(QDir(rosterFolder).removeRecursively());
    // A plug-in set the program's quit must replace.
    VeskProfileManager::getInstance()->loadProfile(QStringLiteral("ala"));
    VeskSettingsManager::getInstance()->writeGlobalSetting(
        VeskField::comboBox(QString(), QStringLiteral("plugins/loaded"), {QStringLiteral("VeskPluginLoader.Marker")},
                            QStringList(), QString()));
    delete VeskProfileManagerPrivate::instance;
    delete VeskSettingsManagerPrivate::settingsMgrInstance;

    // The built program on that data root, on a private X server: one main window, and the
    // account logs in.
    VeskXServer screen;
    QVERIFY(screen.isRunning());
    const QProcessEnvironment environment = vesk_xcbEnvironment(screen.display());
    const int before = server.connectionCount();
    VeskProgramRun program(QStringLiteral(VESK_PROGRAM), root.path(), environment,
                           {QStringLiteral("-veskserver"), QStringLiteral("127.0.0.1"), QStringLiteral("-veskport"),
                            QString::number(server.port())});
    const auto windows = [&screen] { return vesk_viewableWindows(screen.display(), QStringLiteral("vesk7")); };
    QTRY_VERIFY_WITH_TIMEOUT(windows().contains(QStringLiteral("VeskNet")), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(server.connectionCount() > before && loggedIn(server, alice), 60000);
    const int connection = server.connectionOf(alice);

    // Later starts hand over and end; veskd stays served meanwhile, so no blocking waits.
    {
        VeskProgramRun later(QStringLiteral(VESK_PROGRAM), root.path(), environment);
        QTRY_COMPARE_WITH_TIMEOUT(later.state(), QProcess::NotRunning, 60000);
        QCOMPARE(later.exitStatus(), QProcess::NormalExit);
        QCOMPARE(later.exitCode(), 0);
    }
    {
        VeskProgramRun link(QStringLiteral(VESK_PROGRAM), root.path(), environment,
                            {QStringLiteral("vesk://chat|bob")});
        QTRY_COMPARE_WITH_TIMEOUT(link.state(), QProcess::NotRunning, 60000);
        QCOMPARE(link.exitCode(), 0);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!windows().filter(QStringLiteral("bob")).isEmpty(), 60000);
    // The running instance kept its main window; the later starts made none of their own.
    QVERIFY(windows().contains(QStringLiteral("VeskNet")));
    QCOMPARE(program.state(), QProcess::Running);

    // The session ends: the quit sequence logs out and stores, and the program ends well.
    program.terminate();
    QTRY_COMPARE_WITH_TIMEOUT(program.state(), QProcess::NotRunning, 60000);
    QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0,
             program.readAllStandardError().right(4000).constData());
    QTRY_VERIFY(!server.isConnected(connection));
    const QString pluginSet = QSettings(globals, QSettings::IniFormat)
                                  .value(QStringLiteral("plugins/loaded"))
                                  .toStringList()
                                  .join(QLatin1Char(','));
    QVERIFY2(pluginSet.contains(QStringLiteral("VeskNet")) && !pluginSet.contains(QStringLiteral("Marker")),
             qPrintable(pluginSet));
    QVERIFY(!QDir(rosterFolder).entryList({QStringLiteral("*.blist")}, QDir::Files).isEmpty());
    QCOMPARE(modals.unexpected, 0);
}

int main(int argc, char *argv[])
{
    VeskDataRoot dataRoot;
    VeskApplication application(argc, argv);
    TestFullStart test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fullstart.moc"
