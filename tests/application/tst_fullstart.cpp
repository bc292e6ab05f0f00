#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskaccountmanager_p.h"
#include "veskaccountstab.h"
#include "veskapplication.h"
#include "veskarchivemanager.h"
#include "veskbusrecorder.h"
#include "veskchats.h"
#include "veskd.h"
#include "veskdataroot.h"
#include "veskextensions.h"
#include "veskfield.h"
#include "veskguiplugin.h"
#include "veskguipluginhelper.h"
#include "veskmainwindowprivate.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskprofilemanager.h"
#include "veskprofilemanager_p.h"
#include "veskprotocolplugin.h"
#include "veskroster.h"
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

#include <QDialog>
#include <QListWidget>
#include <QSplashScreen>
#include <QtTest>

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

// A profile made before the start as an earlier run would, the default one without password.
void makeProfiles(const QStringList &names, bool splash)
{
    VeskProfileManager *profiles = VeskProfileManager::getInstance();
    for (const QString &name : names) {
        profiles->addProfile(name);
        profiles->loadProfile(name);
        VeskSettingsManagerPrivate::getInstance()->writeGlobalSetting(
            VeskField::checkBox(QString(), QStringLiteral("show_splash_screen"), splash));
        profiles->unloadCurrentProfile();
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

bool protocolRegistered()
{
    VeskPluginManagerPrivate *manager = VeskPluginManagerPrivate::instance;
    VeskProtocolPlugin *protocol = VeskProtocolPlugin::instance;
    return manager && protocol && manager->pluginsById.value(protocol->name()) == protocol
        && manager->protocols.values().contains(protocol);
}

QString translated(const char *text)
{
    return QCoreApplication::translate("translation", text, "nc");
}
} // namespace

// The whole start-up sequence and the shutdown in one process, as the program runs them,
// with the main window's Designer plug-in beside the test.
class TestFullStart : public QObject
{
    Q_OBJECT

private slots:
    void serverOverride_data();
    void serverOverride();
    void defaultProfileStartsAndShutsDown_data();
    void defaultProfileStartsAndShutsDown();
    void startAgainstVeskd();
    void switchProfiles();
    void manageProfiles();
    void manageProfilesCancelledQuits();
    void shutdownWithRestart();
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
    QTemporaryDir root;
    const QByteArray savedAppData = qgetenv("APPDATA");
    qputenv("APPDATA", QFile::encodeName(root.path()));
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

    // Later starts bring the main window forward.
    QCOMPARE(app()->activationWindow(), app()->mainWindowWidget());

    app()->clearApp();
    QVERIFY(!app()->mainWindowWidget());
    QVERIFY(!VeskGuiPlugin::instance);
    QVERIFY(!VeskProfileManagerPrivate::instance);
    // The GUI plug-in existed and wished no restart.
    QVERIFY(!app()->needRestart());
    qputenv("APPDATA", savedAppData);
}

void TestFullStart::startAgainstVeskd()
{
    QTemporaryDir root;
    const QByteArray savedAppData = qgetenv("APPDATA");
    qputenv("APPDATA", QFile::encodeName(root.path()));
    makeProfiles({QStringLiteral("ala"), QStringLiteral("ola")}, false);
    Veskd server;
    QVERIFY(server.listen());
    VeskScriptedModals modals;

    // The core signals as a plug-in hears them from the start on.
    VeskPluginManager::getInstance();
    VeskBusRecorder watcher(QStringLiteral("watcher"));
    watcher.enterTable();
    const QString core = QStringLiteral("__VeskPluginCore");
    QVERIFY(watcher.connectTo(core, QStringLiteral("protocol_loaded")));
    QVERIFY(watcher.connectTo(core, QStringLiteral("app_initialized"), true));
    QVERIFY(app()->initApp());
    // The main protocol is loaded first, then the start is announced once.
    QCOMPARE(watcher.order(), QStringList({"watcher", "watcher/2"}));
    VeskProtocolPlugin *protocol = VeskProtocolPlugin::instance;
    QCOMPARE(watcher.log->first().args.value(0).toString(), protocol->name());

    // An account of profile ala logs in to veskd.
    protocol->setCustomHostAndPort(QStringLiteral("127.0.0.1"), server.port());
    const QString alice = protocol->toFullId(QStringLiteral("alice"));
    server.addAccount(alice, QStringLiteral("secret"));
    VeskField resource = protocol->getAccountSettings().value(0).deepCopy();
    resource.setSelectedId(QStringLiteral("vesk"));
    VeskAccountConnection *account = VeskAccountManager::getInstance()->createAccount(
        QStringLiteral("alice"), QStringLiteral("alice"), QStringLiteral("secret"), true, protocol,
        protocol->createPresenceWithFlag(VeskPresence::Available, QString()), {resource});
    QVERIFY(account);
    account->setPresence(VeskPresence::Available, QString());
    QTRY_VERIFY(server.connectionOf(alice) >= 0 && server.isLoggedIn(server.connectionOf(alice)));
    const int first = server.connectionOf(alice);

    // Away to ola: the account logs out; back to ala: it logs in again on its own.
    app()->switchToProfile(QStringLiteral("ola"));
    QTRY_VERIFY(!server.isConnected(first));
    QCOMPARE(VeskAccountManager::getInstance()->getAccounts().size(), 0);
    app()->switchToProfile(QStringLiteral("ala"));
    QTRY_VERIFY(server.connectionOf(alice) > first && server.isLoggedIn(server.connectionOf(alice)));
    // The switches announce no second start.
    QCOMPARE(watcher.order().count(QStringLiteral("watcher/2")), 1);
    QCOMPARE(modals.unexpected, 0);

    watcher.leaveTable();
    app()->clearApp();
    qputenv("APPDATA", savedAppData);
}

void TestFullStart::switchProfiles()
{
    QTemporaryDir root;
    const QByteArray savedAppData = qgetenv("APPDATA");
    qputenv("APPDATA", QFile::encodeName(root.path()));
    makeProfiles({QStringLiteral("ala"), QStringLiteral("ola")}, false);
    VeskScriptedModals modals;
    QVERIFY(app()->initApp());
    VeskProfileManager *profiles = VeskProfileManager::getInstance();
    QCOMPARE(profiles->getCurrentProfile(), QStringLiteral("ala"));
    QVERIFY(protocolRegistered());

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
    qputenv("APPDATA", savedAppData);
}

void TestFullStart::manageProfiles()
{
    QTemporaryDir root;
    const QByteArray savedAppData = qgetenv("APPDATA");
    qputenv("APPDATA", QFile::encodeName(root.path()));
    makeProfiles({QStringLiteral("ala"), QStringLiteral("ola")}, false);
    VeskScriptedModals modals;
    QVERIFY(app()->initApp());
    VeskProfileManager *profiles = VeskProfileManager::getInstance();

    // No: nothing changes.
    const QPointer<QWidget> accountsTab = VeskAccountsTab::instance;
    modals.enqueue(VeskScriptedModals::press(QMessageBox::No));
    app()->manageProfiles();
    QCOMPARE(modals.seen.size(), 1);
    QCOMPARE(modals.seen.first().title, QStringLiteral("Manage profiles"));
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
    qputenv("APPDATA", savedAppData);
}

void TestFullStart::manageProfilesCancelledQuits()
{
    QTemporaryDir root;
    const QByteArray savedAppData = qgetenv("APPDATA");
    qputenv("APPDATA", QFile::encodeName(root.path()));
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
    qputenv("APPDATA", savedAppData);
}

void TestFullStart::shutdownWithRestart()
{
    QTemporaryDir root;
    const QByteArray savedAppData = qgetenv("APPDATA");
    qputenv("APPDATA", QFile::encodeName(root.path()));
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

    QFile written(globals);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(written.readAll().contains("Ctrl+Shift+F11"));
    QCOMPARE(modals.unexpected, 0);
    qputenv("APPDATA", savedAppData);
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
