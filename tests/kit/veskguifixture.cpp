/*
 * Builds and tears down the singletons the GUI plug-in works with. Both constructors make a fake
 * tray and then call build with a data folder; the one with a profile of its own keeps the profile
 * and its name, so restart can tear down, restart and reload the profile and build again. tearDown
 * deletes in reverse order, flushes deferred deletions before the accounts and archive go, and
 * leaves roster and account manager alone when the profile is shared.
 */
#include "veskguifixture.h"

#include "veskaccountmanager.h"
#include "veskaccountmanager_p.h"
#include "veskaccountstab.h"
#include "veskarchivemanager.h"
#include "veskchatmanager.h"
#include "veskconferencechatmanager.h"
#include "veskconstrange.h"
#include "veskfaketray.h"
#include "veskguiplugin.h"
#include "veskguipluginhelper.h"
#include "vesknotificationmodule.h"
#include "veskprofilemanager.h"
#include "veskpubdirsearchdialog.h"
#include "veskroster.h"
#include "veskrosterview.h"
#include "veskshortcutsmanager.h"
#include "veskstubmainwindow.h"
#include "vesktestaccounts.h"
#include "vesktransfersmanager.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>

VeskGuiFixture::VeskGuiFixture(const QString &profileName)
    : profile(std::make_unique<VeskProfileFixture>(profileName))
    , tray(std::make_unique<VeskFakeTray>())
    , m_profileName(profileName)
{
    build();
}

void VeskGuiFixture::build()
{
    build(profile->dataDir());
}

VeskGuiFixture::VeskGuiFixture(VeskProfileFixture &sharedProfile)
    : tray(std::make_unique<VeskFakeTray>())
    , m_sharedProfile(true)
{
    build(sharedProfile.dataDir());
}

void VeskGuiFixture::build(const QString &dataDir)
{
    // The singletons are made by these getInstance calls in this order; the archive is loaded from
    // archive.db, joined to dataDir without a separator, so dataDir must end in one.
    VeskRoster::getInstance();
    VeskAccountManager::getInstance();
    VeskArchiveManager::load(dataDir + QStringLiteral("archive.db"), 30);
    VeskChatManager::getInstance();
    VeskConferenceChatManager::getInstance();
    VeskNotificationModule::getInstance()->init();
    VeskRosterView::getInstance();
    VeskAccountsTab::getInstance();
    VeskPubdirSearchDialog::getInstance();
    VeskTransfersManager::getInstance();

    mainWindow = new VeskStubMainWindow;
    plugin = VeskGuiPlugin::getInstance();
    // What the main window connects itself.
    QObject::connect(plugin->helper, &VeskGuiPluginHelper::openSettingsWindowSig, mainWindow,
                     &VeskStubMainWindow::showSettingsManager);
    // With these two connections in place the stub main window is handed to the plug-in's helper.
    QObject::connect(plugin->helper, &VeskGuiPluginHelper::pluginUnloaded, mainWindow,
                     &VeskStubMainWindow::pluginUnloaded);
    plugin->helper->setMainWindow(mainWindow);
}

VeskGuiFixture::~VeskGuiFixture()
{
    tearDown();
    // The fake tray restores the previous tray backend only after tearDown; the profile goes last.
    tray.reset();
    profile.reset();
}

void VeskGuiFixture::tearDown()
{
    // The plug-in is deleted first, then the windows and managers.
    delete VeskGuiPlugin::instance;
    delete mainWindow;
    delete VeskTransfersManager::instance;
    delete VeskPubdirSearchDialog::getInstance();
    delete VeskAccountsTab::instance;
    delete VeskRosterView::instance;
    delete VeskNotificationModule::existingInstance();
    delete VeskConferenceChatManager::instance;
    delete VeskChatManager::instance;
    // Objects scheduled with deleteLater by the deletions above are deleted now, before the
    // accounts and the archive go.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_accounts.reset();
    delete VeskArchiveManager::getInstance();
    // With a shared profile its owner deletes roster and account manager later.
    if (!m_sharedProfile) {
        delete VeskAccountManagerPrivate::amInstance;
        if (VeskRoster *roster = VeskRoster::instance) {
            roster->unload();
            delete roster;
        }
    }
    delete VeskShortcutsManager::instance;
}

VeskTestAccounts &VeskGuiFixture::accounts(const QString &protocolName)
{
    // Made once; later calls return the same accounts whatever protocol name they pass.
    if (!m_accounts)
        m_accounts = std::make_unique<VeskTestAccounts>(protocolName);
    return *m_accounts;
}

void VeskGuiFixture::restart()
{
    tearDown();
    // Needs a fixture made with its own profile: profile and m_profileName are set only by that
    // constructor.
    profile->restart();
    VeskProfileManager::getInstance()->loadProfile(m_profileName);
    build();
}

void VeskGuiFixture::closeTransientWindows()
{
    for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets())) {
        // Only visible dialogs and widgets inheriting VeskNotifyWidget are closed; other windows
        // stay.
        if (widget->isVisible() && (qobject_cast<QDialog *>(widget) || widget->inherits("VeskNotifyWidget")))
            widget->close();
    }
    // Deletes at once what closing scheduled with deleteLater.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
