/*
 * Switches the client from one profile to another while it runs. switchToProfile and
 * manageProfiles both call unloadProfile and then loadProfile. Unloading empties the main window,
 * removes the chat and conference windows, hides the top-level windows, unloads the plug-ins and
 * the main protocol, deletes the profile-bound singletons and clears the roster. Only then does
 * the profile manager let the profile go. Loading reverses that order and ends by showing the main
 * window, and most steps first check that the singleton they use exists.
 */
#include "veskapplication.h"

#include "veskaccountstab.h"
#include "veskarchivemanager.h"
#include "veskchatmanager.h"
#include "veskchats.h"
#include "veskchatwindow.h"
#include "veskconferencechatmanager.h"
#include "veskfield.h"
#include "veskguiplugin.h"
#include "veskguipluginhelper.h"
#include "veskmainwindowprivate.h"
#include "veskmodalrunner.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskprofilemanager.h"
#include "veskprofileswindow.h"
#include "veskprotocolplugin.h"
#include "veskroster_p.h"
#include "veskrosterfiltersmanager.h"
#include "veskrostermodel.h"
#include "veskrostersortersmanager.h"
#include "veskrosterview.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "vesksettingsmanagerwindow.h"
#include "veskstandardpluginloader.h"

#include <QFile>
#include <QMessageBox>

namespace {
// Null when the window is gone or is not the main window's private class; each caller then skips
// its step.
VeskMainWindowPrivate *profileWindow(QWidget *window)
{
    return qobject_cast<VeskMainWindowPrivate *>(window);
}
} // namespace

void VeskApplication::switchToProfile(const QString &name)
{
    VeskProfileManager *profiles = VeskProfileManager::getInstance();
    // Loading a name that is no profile would leave the client without one.
    if (!profiles->getProfilesList().contains(name)) {
        qWarning("vesk7: no profile \"%s\" to switch to", qPrintable(name));
        return;
    }
    // The old profile is fully taken down before any part of the new one is made.
    unloadProfile();
    loadProfile(name);
}

void VeskApplication::manageProfiles()
{
    const QString previous = VeskProfileManager::getInstance()->getCurrentProfile();
    // An empty name means no profile is loaded, so there is nothing to log out and no question is
    // asked.
    if (!previous.isEmpty()) {
        QMessageBox box(
            QMessageBox::Question, QCoreApplication::translate("translation", "Manage profiles", "nc"),
            QCoreApplication::translate(
                "translation", "To manage profiles you must logout current profile. Do you want to logout?", "nc"),
            QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        // Any answer but Yes, closing the box included, keeps the current profile and never opens
        // the profiles window.
        if (VeskModalRunner::run(&box) != QMessageBox::Yes)
            return;
        unloadProfile();
    }
    VeskProfilesWindow window(previous);
    // result() is read straight after construction, with no exec call here.
    if (!window.result()) {
        // After a logout, cancelling leaves no profile, so the GUI plug-in's quit sequence starts;
        // without that plug-in the method just returns with no profile loaded.
        if (VeskGuiPlugin *gui = VeskGuiPlugin::instance)
            gui->helper->prepareApplicationQuit(false, false);
        return;
    }
    loadProfile(window.getProfile());
}

void VeskApplication::unloadProfile()
{
    if (VeskMainWindowPrivate *window = profileWindow(mainWindow))
        window->clear();

    // The chat windows belong to the accounts deleted below: they go, not merely hide.
    if (VeskChatManager *chats = VeskChatManager::instance) {
        // Both lists are taken as copies, so removing entries cannot disturb the loops.
        const QList<VeskChatWindow *> windows = chats->getExistingChatWindows();
        for (VeskChatWindow *chat : windows)
            chats->removeChatWindow(chat);
    }
    if (VeskConferenceChatManager *rooms = VeskConferenceChatManager::instance) {
        const QStringList ids = rooms->listConferences();
        for (const QString &id : ids)
            rooms->removeConference(id);
    }
    const QWidgetList windows = topLevelWidgets();
    for (QWidget *widget : windows) {
        // Only nameless plain QWidget windows are skipped; every other top-level window, the main
        // window included, is hidden, and loadProfile shows the main window again.
        if (widget->objectName().isEmpty() && widget->metaObject() == &QWidget::staticMetaObject)
            continue;
        widget->hide();
    }

    VeskPluginManagerPrivate *manager = VeskPluginManagerPrivate::instance;
    VeskProtocolPlugin *protocol = VeskProtocolPlugin::instance;
    if (manager) {
        // The loaded set is saved before any plug-in unloads.
        manager->saveLoadedPlugins();
        const QList<_VeskPluginData *> plugins = VeskPluginManager::getInstance()->getPlugins();
        for (_VeskPluginData *plugin : plugins)
            manager->pluginUnload(plugin, true);
        // The main protocol is unregistered and stopped here, and loadProfile inserts, loads and
        // registers it again.
        if (protocol) {
            manager->protocolUnregister(protocol);
            manager->pluginStop(protocol);
        }
    }

    delete VeskArchiveManager::getInstance();
    delete VeskRosterSortersManager::instance;
    delete VeskRosterFiltersManager::instance;
    delete VeskSettingsManagerWindow::instance;
    delete VeskAccountsTab::instance;
    delete VeskChats::instance;

    // The roster and its model are kept and only lose their contents.
    if (VeskRosterPrivate::instance)
        VeskRosterPrivate::instance->clear();
    if (VeskRosterModel::instance)
        VeskRosterModel::instance->clear();
    VeskProfileManager::getInstance()->unloadCurrentProfile();
}

void VeskApplication::loadProfile(const QString &name)
{
    // The new profile is loaded before any setting is read, so the settings below are its own.
    VeskProfileManager::getInstance()->loadProfile(name);
    const QHash<QString, VeskField> read = VeskSettingsManagerPrivate::getInstance()->readGlobalSettings(
        {VeskField::spinBox(QString(), QStringLiteral("conversation_gap"), 2147483647, 0, 30)});
    // No profile runs without an archive: a left-over safety copy is put in place and a
    // missing one created, as at start-up.
    openArchive(read.value(QStringLiteral("conversation_gap")).getIntValue());
    updateProfile();
    // Made again, since unloadProfile deleted it.
    VeskAccountsTab::getInstance();
    VeskGuiPlugin *gui = VeskGuiPlugin::instance;
    if (gui && gui->helper)
        gui->helper->setMainWindow(mainWindow);
    if (VeskRosterPrivate::instance)
        VeskRosterPrivate::instance->readGroupsAndMetas();

    VeskPluginManagerPrivate *manager = VeskPluginManagerPrivate::instance;
    VeskProtocolPlugin *protocol = VeskProtocolPlugin::instance;
    if (manager && protocol) {
        // The same order as in initApp: the id table, then load, then register, before the other
        // plug-ins load.
        manager->pluginsById.insert(protocol->name(), protocol);
        protocol->load();
        manager->protocolRegister(protocol);
    }
    if (manager && pluginLoader)
        manager->loadPluginsForLoader(pluginLoader);

    // The filter tabs and contents are rebuilt and the roster is restyled before the window is
    // shown, so it first appears holding the new profile.
    if (VeskMainWindowPrivate *window = profileWindow(mainWindow)) {
        window->updateFilterTabs();
        window->reload();
    }
    if (VeskRosterModel::instance)
        VeskRosterModel::instance->setupPaintingStyle();
    if (VeskRosterView::instance)
        VeskRosterView::instance->setupPaintingStyle();
    if (VeskMainWindowPrivate *window = profileWindow(mainWindow))
        window->show();
}
