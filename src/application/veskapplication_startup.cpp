/*
 * Starts and shuts down the application object. initApp makes the managers, lets the user pick a
 * profile, reads one batch of global settings, and opens the archive. It then applies the proxy,
 * splash, font and certificates, writes a new profile's defaults through updateProfile, builds the
 * main window from the theme's form, and makes the GUI plug-in before the main protocol and the
 * other plug-ins load; a false return anywhere ends the program. openArchive and updateProfile
 * also serve loadProfile, and serverOverride reads the server from the command line. clearApp
 * undoes the start in a fixed order, from the camera thread and the plug-ins down to the settings,
 * the router service and the plug-in libraries.
 */
#include "veskapplication.h"

#include "veskaccountmanager.h"
#include "veskaccountmanager_p.h"
#include "veskaccountstab.h"
#include "veskarchivemanager.h"
#include "veskaudio.h"
#include "veskcertificatestore.h"
#include "veskchatmanager.h"
#include "veskconferencechatmanager.h"
#include "veskcoreplugin.h"
#include "veskdesktopassociations.h"
#include "veskextensions.h"
#include "veskfield.h"
#include "veskgarbagecollector.h"
#include "veskguiplugin.h"
#include "veskguipluginhelper.h"
#include "veskguiutils.h"
#include "vesklanguage.h"
#include "veskmainwindowprivate.h"
#include "vesknotificationmodule.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskprofilemanager.h"
#include "veskprofilemanager_p.h"
#include "veskprofileswindow.h"
#include "veskprotocolplugin.h"
#include "veskpubdirsearchdialog.h"
#include "veskregistrationwizard.h"
#include "veskroster.h"
#include "veskroster_p.h"
#include "veskrosterfiltersmanager.h"
#include "veskrostersortersmanager.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "vesksettingsmanagerwindow.h"
#include "veskshortcutsmanager.h"
#include "veskstandardpluginloader.h"
#include "veskstyledchat.h"
#include "vesktransfersmanager.h"
#include "veskuiloader.h"
#include "veskupnp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QNetworkProxy>
#include <QSplashScreen>
#include <QStandardPaths>
#include <QThread>
#include <QUiLoader>
#include <QWebSettings>

#include <cstdio>

#include <stdio.h>

namespace {
// The start-up notes share the program's one translation context.
QString loadingText(const char *text)
{
    // When no translation is found, the text itself comes back.
    return QCoreApplication::translate("translation", text, "nc");
}

// A profile is a folder in the profiles folder; files there are none.
bool hasProfiles()
{
    const QDir folder(VeskSettingsManager::getInstance()->getProfilesDir());
    // A missing folder, or one that holds only files, counts as no profile, and that sends initApp
    // to the first-run wizard.
    return folder.exists() && !folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty();
}

// The value after an option, when the option is there and something follows it.
QString optionValue(const QStringList &arguments, const QString &option, bool *present)
{
    // Only the first occurrence counts. For {"vesk","-veskport","5222"} the index is 1 and 2 < 3,
    // so the result is "5222". With "-veskport" as the last argument, present is false and the
    // result is null.
    const int at = arguments.indexOf(option);
    *present = at >= 0 && at + 1 < arguments.size();
    return *present ? arguments.at(at + 1) : QString();
}
} // namespace

bool VeskApplication::restoreArchiveBackup(const QString &accountsFolder)
{
    // The folder is joined without a separator, so it must end with one.
    const QString archive = accountsFolder + QStringLiteral("archive.db");
    const QString backup = archive + QStringLiteral(".backup");
    // With no copy there is nothing to restore, and the call succeeds.
    if (!QFile::exists(backup))
        return true;
    // An import that did not finish: its safety copy is the archive. The abandoned
    // archive's journal goes first, so it is never replayed onto the copy; the copy then
    // replaces the archive in one step.
    const QStringList journal {archive + QStringLiteral("-wal"), archive + QStringLiteral("-shm")};
    for (const QString &path : journal) {
        // A journal file that exists but cannot be removed stops the restore with the copy kept,
        // so the next call tries again.
        if (QFileInfo(path).exists() && !QFile::remove(path)) {
            qWarning("vesk7: cannot remove %s; the archive's safety copy is kept", qPrintable(path));
            return false;
        }
    }
    // The C library rename is used because QFile::rename does not overwrite an existing file.
    if (::rename(QFile::encodeName(backup).constData(), QFile::encodeName(archive).constData()) != 0) {
        qWarning("vesk7: cannot put the archive's safety copy %s in place", qPrintable(backup));
        return false;
    }
    return true;
}

void VeskApplication::openArchive(int conversationGap)
{
    const QString accounts = VeskSettingsManager::getInstance()->getAccountsDir();
    // A left-over safety copy goes in place before the archive is opened.
    restoreArchiveBackup(accounts);
    // The archive is opened whatever the restore returned; a kept copy waits for the next call.
    VeskArchiveManager::load(accounts + QStringLiteral("archive.db"), conversationGap);
}

int VeskApplication::serverOverride(const QStringList &arguments, QString *host)
{
    bool hostGiven = false;
    bool portGiven = false;
    const QString named = optionValue(arguments, QStringLiteral("-veskserver"), &hostGiven);
    *host = hostGiven ? named : QString();
    const QString portText = optionValue(arguments, QStringLiteral("-veskport"), &portGiven);
    // A missing port gives -1 even when a host is named; the caller passes both on.
    if (!portGiven)
        return -1;
    bool number = false;
    // "80x" fails toInt and "0" is out of range, so both print the note and return -1; "5222"
    // returns 5222.
    const int port = portText.toInt(&number);
    // A port no server can have leaves the configured one.
    if (!number || port < 1 || port > 65535) {
        fprintf(stderr, "vesk7: -veskport takes a port from 1 to 65535, not \"%s\"; the configured port is used\n",
                qPrintable(portText));
        return -1;
    }
    return port;
}

bool VeskApplication::initApp()
{
    // 1. Web views show remote pages: their plug-ins stay off.
    QWebSettings::globalSettings()->setAttribute(QWebSettings::PluginsEnabled, false);
    // The language loads first, so every later note and window is translated.
    VeskLanguage::loadLanguage();
    VeskSettingsManager *settings = VeskSettingsManager::getInstance();
    VeskProfileManager *profiles = VeskProfileManager::getInstance();
    // Called for its side effect: the next line reads the private manager's instance and uses it
    // without a check.
    VeskPluginManager::getInstance();
    VeskPluginManagerPrivate *manager = VeskPluginManagerPrivate::instance;

    // The standard loader enters the id table and registers at once; loadPluginsForLoader uses it
    // near the end of the start.
    pluginLoader = new VeskStandardPluginLoader;
    manager->pluginsById.insert(pluginLoader->getPluginId(), pluginLoader);
    manager->pluginLoaderRegister(pluginLoader);
    VeskProtocolPlugin *protocol = VeskProtocolPlugin::getInstance();

    // 6. First run.
    if (!hasProfiles()) {
        // With no profile folder, the first-run wizard must finish or the program ends.
        VeskRegistrationWizard wizard(VeskRegistrationWizard::FirstRun);
        wizard.exec();
        if (!wizard.result())
            return false;
    }
    // 7. The profiles window is the only guard of a protected profile.
    QString profile = profiles->getDefaultProfile();
    // The window is skipped only for a default profile without a password. With no default or a
    // protected one, the user chooses, and cancelling ends the program.
    if (profile.isEmpty() || !profiles->getProfilePassword(profile).isEmpty()) {
        VeskProfilesWindow window(profile);
        if (!window.result())
            return false;
        profile = window.getProfile();
    }

    VeskUpnp::getInstance();
    // The chosen profile loads before the global settings below are read.
    profiles->loadProfile(profile);

    // 10. One batch of the global settings that matter before any window.
    VeskSettingsManagerPrivate *store = VeskSettingsManagerPrivate::getInstance();
    const QHash<QString, VeskField> global = store->readGlobalSettings(
        {VeskField::checkBox(QString(), QStringLiteral("proxy_enabled"), false),
         VeskField::lineEdit(QString(), QStringLiteral("proxy_server"), QString(), 32767),
         VeskField::spinBox(QString(), QStringLiteral("proxy_port"), 65535, 0, 0),
         VeskField::lineEdit(QString(), QStringLiteral("proxy_user"), QString(), 32767),
         VeskField::passwordEdit(QString(), QStringLiteral("proxy_password"), QString(), 32767),
         VeskField::spinBox(QString(), QStringLiteral("conversation_gap"), 2147483647, 0, 30),
         VeskField::checkBox(QString(), QStringLiteral("show_splash_screen"), true),
         VeskField::lineEdit(QString(), QStringLiteral("font"), QString(), 32767)});

    // The archive opens right after the profile is loaded and before any window is made.
    openArchive(global.value(QStringLiteral("conversation_gap")).getIntValue());

    // An HTTP proxy is set only when it is enabled and a server is named; the spin box value is
    // narrowed to a 16-bit port.
    if (global.value(QStringLiteral("proxy_enabled")).isChecked()
        && !global.value(QStringLiteral("proxy_server")).getText().isEmpty()) {
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, global.value(QStringLiteral("proxy_server")).getText(),
                          quint16(global.value(QStringLiteral("proxy_port")).getIntValue()),
                          global.value(QStringLiteral("proxy_user")).getText(),
                          global.value(QStringLiteral("proxy_password")).getText()));
    }

    VeskNotificationModule::getInstance();

    if (global.value(QStringLiteral("show_splash_screen")).isChecked()) {
        // The splash deletes itself when closed. processEvents paints it before the slow steps,
        // and the plug-in manager's status notes reach it until the plug-ins have loaded.
        auto *screen = new QSplashScreen(QPixmap(QStringLiteral(":/windows/icons/splash.png")));
        screen->setAttribute(Qt::WA_DeleteOnClose);
        screen->show();
        processEvents();
        connect(manager, &VeskPluginManagerPrivate::showLoadingStatus, this, &VeskApplication::showLoadingStatus);
        setSplash(screen);
    }
    showLoadingStatus(loadingText("Loading settings"));
    const QString font = global.value(QStringLiteral("font")).getText();
    // An empty setting keeps the platform font; otherwise the stored QFont string becomes the
    // application font.
    if (!font.isEmpty()) {
        QFont chosen;
        chosen.fromString(font);
        QApplication::setFont(chosen);
    }
    // 19. Each stored certificate is trusted for its own host only.
    VeskCertificateStore::trustStoredCertificates();

    // A new profile's defaults are written once its settings are open.
    updateProfile();
    VeskNotificationModule::getInstance()->init();
    VeskGuiUtils::setUrlHandlers();

    // With no download folder set, the documents folder is stored, or "Vesk_downloads" in the home
    // folder when the platform reports none.
    if (settings->getDownloadDir().isEmpty()) {
        QString downloads = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (downloads.isEmpty())
            downloads = QDir::homePath() + QStringLiteral("/Vesk_downloads");
        store->writeGlobalSetting(VeskField::dirEdit(QString(), QStringLiteral("download_dir"), downloads));
    }

    // 23 and 24: the main window's class comes from its Designer plug-in beside the program;
    // the UI loader singleton looks in the program folder on its own.
    VeskUILoader::getInstance();
    // This loader looks only in the program's folder, and the main window class must be available
    // there before any form is loaded.
    QUiLoader loader;
    loader.clearPluginPaths();
    loader.addPluginPath(applicationDirPath());
    if (!loader.availableWidgets().contains(QStringLiteral("VeskMainWindow"))) {
        const QString message =
            QStringLiteral("not found VeskMainWindow in: %1").arg(loader.pluginPaths().join(QLatin1Char(';')));
        fprintf(stderr, "vesk7: %s\n", qPrintable(message));
        // The box is skipped on the offscreen and minimal platforms; stderr gets the message in
        // every case.
        if (platformName() != QLatin1String("offscreen") && platformName() != QLatin1String("minimal"))
            QMessageBox::critical(nullptr, applicationName(), message);
        return false;
    }

    getVideoDevice();
    // Registered by name so that queued connections and invokeMethod can carry these types.
    qRegisterMetaType<QList<VeskArg>>("QList<VeskArg>");
    qRegisterMetaType<VeskBuddy>("VeskBuddy");
    qRegisterMetaType<VeskPluginAction>("VeskPluginAction");
    qRegisterMetaType<QByteArray>("QByteArray");
    qRegisterMetaType<QUrl>("QUrl");

    showLoadingStatus(loadingText("Loading chat manager"));
    VeskChatManager::getInstance();
    VeskConferenceChatManager::getInstance();
    showLoadingStatus(loadingText("Loading account manager"));
    VeskAccountManager::getInstance();
    showLoadingStatus(loadingText("Loading roster"));
    VeskRoster::getInstance();
    VeskAccountsTab::getInstance();
    showLoadingStatus(loadingText("Loading pubdir search"));
    VeskPubdirSearchDialog::getInstance();

    // 31. A form that is not the main window ends the start as its absence does.
    showLoadingStatus(loadingText("Loading main window"));
    QFile form(settings->getCurrentThemeDir() + QStringLiteral("ui/MainWindow.ui"));
    // A form that cannot be opened yields null and meets the same check as a wrong class.
    QWidget *built = form.open(QIODevice::ReadOnly) ? loader.load(&form) : nullptr;
    form.close();
    auto *window = qobject_cast<VeskMainWindowPrivate *>(built);
    if (!window) {
        // Whatever the loader built is deleted when it is not the main window.
        delete built;
        fprintf(stderr, "vesk7: the theme's main window form does not make the main window\n");
        return false;
    }
    window->initWindow();
    setMainWindow(window);
    setActivationWindow(window, true);
    // A later start's message first brings up the main window; holdMessages(false) releases
    // messages only once the event loop runs.
    connect(this, &VeskSingleApplication::messageReceived, this, &VeskApplication::showMainWindowSlot);
    // Delivered from the event loop: a link must not make the GUI plug-in before its step.
    QMetaObject::invokeMethod(
        this, [this] { holdMessages(false); }, Qt::QueuedConnection);

    showLoadingStatus(loadingText("Loading gui plugin"));
    VeskGuiPlugin *gui = VeskGuiPlugin::getInstance();
    // The GUI plug-in gets the main window and the splash; the splash is null when it is turned
    // off.
    gui->helper->setMainWindow(window);
    gui->helper->splash = splash;
    window->accountsMenuChanged();
    VeskGarbageCollector::getInstance();

    // 34. The main protocol's server, when the command line names one.
    QString host;
    // Host and port reach the protocol even when absent, as a null host and -1.
    const int port = serverOverride(VeskApplication::arguments(), &host);
    protocol->setCustomHostAndPort(host, port);
    if (VeskRosterPrivate::instance)
        VeskRosterPrivate::instance->readGroupsAndMetas();

    showLoadingStatus(loadingText("Loading VeskNet protocol"));
    // The main protocol is in the id table, loaded and registered before the other plug-ins load.
    manager->pluginsById.insert(protocol->name(), protocol);
    protocol->load();
    manager->protocolRegister(protocol);
    showLoadingStatus(loadingText("Loading plugins"));
    manager->loadPluginsForLoader(pluginLoader);
    // app_initialized is emitted once all plug-ins have loaded; after that, the loading notes are
    // disconnected from the splash.
    manager->emitCoreSignal(QStringLiteral("app_initialized"), QList<VeskArg>());
    if (VeskPluginManagerPrivate::instance)
        disconnect(VeskPluginManagerPrivate::instance, &VeskPluginManagerPrivate::showLoadingStatus, this,
                   &VeskApplication::showLoadingStatus);
    VeskExtensions::getInstance();
    return true;
}

void VeskApplication::updateProfile()
{
    VeskSettingsManager *settings = VeskSettingsManager::getInstance();
    const QString settingsFolder = settings->getSettingsDir();
    const QStringList versionParts =
        VeskSettingsManagerPrivate::getInstance()->getSettingsVersion().split(QLatin1Char('.'), Qt::SkipEmptyParts);
    // A settings version that splits into no parts marks the profile as new.
    const bool isNew = versionParts.isEmpty();

    // The default filter is written only where the profile has none: a crash before the
    // version is stored must not undo the user's edit.
    const QString filter = settingsFolder + QStringLiteral("/roster_filters/online");
    if (isNew && !QFile::exists(filter)) {
        QDir().mkpath(settingsFolder + QStringLiteral("/roster_filters"));
        QFile source(QStringLiteral(":/common/roster_filters/online"));
        QFile target(filter);
        // A failure to read the bundled filter or to write the copy only logs a warning, and the
        // start goes on.
        if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly)
            || target.write(source.readAll()) < 0 || !target.flush())
            qWarning("vesk7: cannot write the default roster filter %s", qPrintable(filter));
    }

    VeskRosterSortersManager *sorters = VeskRosterSortersManager::getInstance();
    // Sorters are added only when the profile has none. Each chain is stored under its translated
    // name with one "t" per id, so "By name" gets {"t"}. Then the first chain becomes current.
    if (sorters->getSorters().isEmpty()) {
        const auto name = [](const char *text) {
            return QCoreApplication::translate("translation", text, "sortowanie");
        };
        const struct
        {
            const char *name;
            QStringList ids;
        } chains[] = {
            {"Presence first then name", {QStringLiteral("presence"), QStringLiteral("name")}},
            {"Presence by priority first then name", {QStringLiteral("presence_priority"), QStringLiteral("name")}},
            {"Presence first then chats count", {QStringLiteral("presence"), QStringLiteral("chats_count")}},
            {"By name", {QStringLiteral("name")}},
            {"By chats count", {QStringLiteral("chats_count")}}};
        for (const auto &chain : chains) {
            sorters->addSorter(name(chain.name), chain.ids);
            QStringList ascending;
            for (int i = 0; i < chain.ids.size(); ++i)
                ascending << QStringLiteral("t");
            sorters->setSorterAscending(name(chain.name), ascending);
        }
        sorters->setCurrentSorter(name("Presence first then name"));
    }

    showLoadingStatus(loadingText("Loading archive"));

    const QString sounds = settings->getThemesDir() + QStringLiteral("sounds/default/");
    // Sounds are copied only when their folder was missing and could be made; a file already there
    // is never overwritten, and a failed copy only logs a warning.
    if (!QDir(sounds).exists() && QDir().mkpath(sounds)) {
        const QStringList entries = QDir(QStringLiteral(":/common/sounds")).entryList(QDir::Files);
        for (const QString &entry : entries) {
            if (!QFile::exists(sounds + entry)
                && !QFile::copy(QStringLiteral(":/common/sounds/") + entry, sounds + entry))
                qWarning("vesk7: cannot copy the sound %s", qPrintable(entry));
        }
    }

    // Plug-in files, extension packages and "vesk:" links open with this program.
    if (isNew)
        VeskDesktopAssociations::writeProfileAssociations(applicationFilePath());
}

void VeskApplication::clearApp()
{
    // The camera lookup reads the settings deleted below.
    if (m_cameraThread) {
        m_cameraThread->requestInterruption();
        // The wait is capped at 5 s; after that, the shutdown goes on and only a warning is
        // logged.
        if (!m_cameraThread->wait(5000))
            qWarning("vesk7: the camera lookup has not ended within 5 s");
    }
    // The quit sequence has unloaded every plug-in; a loop that ended another way left them
    // in the bus's tables, where deleting them below would leave them behind.
    if (VeskPluginManagerPrivate *manager = VeskPluginManagerPrivate::instance)
        manager->unloadAllPlugins();
    VeskStyledChat::clear();
    if (VeskGuiPlugin *gui = VeskGuiPlugin::instance) {
        // The restart answer is read before the GUI plug-in is deleted; with no GUI plug-in,
        // restart keeps its initial true.
        restart = gui->helper->needRestart();
        gui->unload();
        delete VeskGuiPlugin::instance;
    }
    // The main window is deleted through the guarded pointer, and setMainWindow(nullptr) then
    // drops it.
    delete mainWindow.data();
    setMainWindow(nullptr);
    delete VeskProtocolPlugin::instance;
    if (VeskRoster *roster = VeskRoster::instance) {
        roster->unload();
        delete VeskRoster::instance;
    }
    if (VeskPluginManagerPrivate *manager = VeskPluginManagerPrivate::instance) {
        // The core plug-in, the standard loader and then the plug-in manager each unload before
        // deletion, and both pointers are cleared.
        if (VeskCorePlugin *core = manager->corePlugin) {
            core->unload();
            delete manager->corePlugin;
            manager->corePlugin = nullptr;
        }
        if (pluginLoader) {
            pluginLoader->unload();
            delete pluginLoader;
            pluginLoader = nullptr;
        }
        if (VeskPluginManagerPrivate::instance)
            delete VeskPluginManager::getInstance();
    }
    // The remaining singletons go in this fixed order, with the profile and settings managers near
    // the end.
    delete VeskShortcutsManager::instance;
    delete VeskExtensions::instance;
    delete VeskUILoader::instance;
    delete VeskAccountsTab::instance;
    delete VeskSettingsManagerWindow::instance;
    delete VeskAccountManagerPrivate::amInstance;
    delete VeskRosterSortersManager::instance;
    delete VeskArchiveManager::getInstance();
    delete VeskAudio::existingInstance();
    delete VeskRosterFiltersManager::instance;
    delete VeskTransfersManager::instance;
    delete VeskGarbageCollector::getInstance();
    delete VeskProfileManagerPrivate::instance;
    delete VeskSettingsManagerPrivate::settingsMgrInstance;
    // Made again here, the service would start a search for a router only to stop it.
    delete VeskUpnp::existingInstance();
    // Nothing made by the plug-ins' code is left: their libraries go.
    VeskPluginManagerPrivate::releaseKeptLibraries();
}
