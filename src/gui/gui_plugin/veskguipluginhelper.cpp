#include "veskguipluginhelper.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskaccountstab.h"
#include "veskchatmanager_p.h"
#include "veskchatwindow.h"
#include "veskfield.h"
#include "veskguiplugin.h"
#include "veskloginwindow.h"
#include "veskpubdirsearchdialog.h"
#include "veskregistrationwizard.h"
#include "veskroster.h"
#include "veskrosterview.h"
#include "vesksettingsmanager.h"
#include "veskstatuswindow.h"
#include "vesktimescale.h"
#include "vesktransfersmanager.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QHeaderView>
#include <QMetaType>
#include <QSplashScreen>
#include <QTimer>
#include <QWidget>

namespace {

bool readCheck(const QString &key)
{
    return VeskSettingsManager::getInstance()
        ->readGlobalSetting(VeskField::checkBox(QString(), key, false))
        .isChecked();
}

} // namespace

VeskGuiPluginHelper::VeskGuiPluginHelper(VeskGuiPlugin *plugin)
    : QObject(nullptr)
    , plugin(plugin)
{
    rosterView = VeskRosterView::getInstance();
    rosterView->installEventFilter(this);
    if (!QMetaType::type("VeskArg"))
        qRegisterMetaType<VeskArg>("VeskArg");

    cleanUpTimer = new QTimer(this);
    connect(cleanUpTimer, &QTimer::timeout, this, &VeskGuiPluginHelper::cleanUnused);
    cleanUpTimer->start(VeskTimeScale::interval(cleanUpInterval));

    autoAwayTimer = new QTimer(this);
    connect(autoAwayTimer, &QTimer::timeout, this, &VeskGuiPluginHelper::timeout);
    autoAwayTimer->start(VeskTimeScale::interval(autoAwayInterval));

    if (VeskChatManagerPrivate::instance) {
        connect(VeskChatManagerPrivate::instance, &VeskChatManagerPrivate::chatWindowCreated, this,
                &VeskGuiPluginHelper::emitChatWindowCreated);
    }
    VeskTransfersManager *transfers = VeskTransfersManager::getInstance();
    connect(transfers, &VeskTransfersManager::transferClickStop, this, &VeskGuiPluginHelper::transferClickStop);
    connect(transfers, &VeskTransfersManager::transferStopped, this, &VeskGuiPluginHelper::transferStopped);
}

VeskGuiPluginHelper::~VeskGuiPluginHelper()
{
    delete statusWindow;
}

void VeskGuiPluginHelper::setMainWindow(QWidget *window)
{
    mainWindow = window;

    // newMail too, or each profile load would add one more connection of it.
    for (const char *signal :
         {SIGNAL(protocolLoaded(QString)), SIGNAL(protocolUnloaded(QString)),
          SIGNAL(accountLoggedIn(VeskAccountConnection *)), SIGNAL(accountLoggedOut(VeskAccountConnection *)),
          SIGNAL(accountPresenceChanged(VeskAccountConnection *)),
          SIGNAL(accountAvatarChanged(VeskAccountConnection *)), SIGNAL(pubdirSearchResultReceived(QList<VeskArg>)),
          SIGNAL(lastActivityReceived(QList<VeskArg>)), SIGNAL(showRoster()), SIGNAL(updateFilters()),
          SIGNAL(readMessage(VeskBuddy)), SIGNAL(unreadMessage(VeskBuddy)), SIGNAL(composeMail(QUrl)),
          SIGNAL(openMail(VeskAccountConnection *, QString, QByteArray)),
          SIGNAL(typingNotify(VeskAccountConnection *, int)), SIGNAL(newMail(VeskAccountConnection *, QString))})
        disconnect(this, signal, nullptr, nullptr);

    connectWindows();

    // A later call comes with a newly loaded profile, whose stored rooms must come back.
    if (m_windowSetBefore)
        plugin->readCustomItems();
    m_windowSetBefore = true;
}

void VeskGuiPluginHelper::connectWindows()
{
    VeskAccountsTab *accountsTab = VeskAccountsTab::getInstance();
    VeskPubdirSearchDialog *search = VeskPubdirSearchDialog::getInstance();
    QWidget *window = mainWindow;

    connect(this, &VeskGuiPluginHelper::protocolLoaded, accountsTab, &VeskAccountsTab::readProtocolAccounts);
    connect(this, &VeskGuiPluginHelper::protocolLoaded, search, &VeskPubdirSearchDialog::readProtocolAccounts);
    if (window)
        connect(this, SIGNAL(protocolLoaded(QString)), window, SLOT(protocolChanged(const QString &)));
    connect(this, &VeskGuiPluginHelper::protocolUnloaded, accountsTab, &VeskAccountsTab::removeProtocolAccounts);
    connect(this, &VeskGuiPluginHelper::protocolUnloaded, search, &VeskPubdirSearchDialog::removeProtocolAccounts);
    if (window)
        connect(this, SIGNAL(protocolUnloaded(QString)), window, SLOT(protocolChanged(const QString &)));
    connect(this, &VeskGuiPluginHelper::accountLoggedIn, search, &VeskPubdirSearchDialog::addAccount);
    if (window) {
        connect(this, SIGNAL(accountLoggedIn(VeskAccountConnection *)), window,
                SLOT(accountPresenceChanged(VeskAccountConnection *)));
    }
    connect(this, &VeskGuiPluginHelper::accountLoggedOut, search, &VeskPubdirSearchDialog::removeAccount);
    if (window) {
        connect(this, SIGNAL(accountPresenceChanged(VeskAccountConnection *)), window,
                SLOT(accountPresenceChanged(VeskAccountConnection *)));
        connect(this, SIGNAL(accountAvatarChanged(VeskAccountConnection *)), window,
                SLOT(accountAvatarChanged(VeskAccountConnection *)));
    }
    VeskRosterView *view = VeskRosterView::getInstance();
    connect(this, &VeskGuiPluginHelper::lastActivityReceived, view, &VeskRosterView::showLastActivity);
    connect(this, &VeskGuiPluginHelper::pubdirSearchResultReceived, search, &VeskPubdirSearchDialog::showSearchResults);
    connect(this, &VeskGuiPluginHelper::pubdirSearchResultReceived, view, &VeskRosterView::showSearchResults);
    if (VeskChatManagerPrivate::instance) {
        connect(this, &VeskGuiPluginHelper::pubdirSearchResultReceived, VeskChatManagerPrivate::instance,
                &VeskChatManagerPrivate::showSearchResults);
    }
    if (!window)
        return;
    connect(this, SIGNAL(newMail(VeskAccountConnection *, QString)), window,
            SLOT(newMail(VeskAccountConnection *, QString)));
    connect(this, SIGNAL(showRoster()), window, SLOT(showRoster()));
    connect(this, SIGNAL(typingNotify(VeskAccountConnection *, int)), window,
            SLOT(typingNotify(VeskAccountConnection *, int)));
    connect(this, SIGNAL(updateFilters()), window, SLOT(updateFilterTabs()));
    connect(this, SIGNAL(readMessage(VeskBuddy)), window, SLOT(readMessage(const VeskBuddy &)));
    connect(this, SIGNAL(unreadMessage(VeskBuddy)), window, SLOT(unreadMessage(const VeskBuddy &)));
    connect(this, SIGNAL(composeMail(QUrl)), window, SLOT(composeMail(const QUrl &)));
    connect(this, SIGNAL(openMail(VeskAccountConnection *, QString, QByteArray)), window,
            SLOT(openMail(VeskAccountConnection *, const QString &, const QByteArray &)));
}

void VeskGuiPluginHelper::updateRosterView()
{
    if (rosterUpdatePending)
        return;
    rosterUpdatePending = true;
    QTimer::singleShot(VeskTimeScale::interval(rosterRefreshDelay), this, &VeskGuiPluginHelper::updateRosterViewNow);
}

void VeskGuiPluginHelper::updateRosterViewNow()
{
    if (rosterView) {
        rosterView->updateFilter();
        rosterView->sortByColumn(0, rosterView->header()->sortIndicatorOrder());
    }
    rosterUpdatePending = false;
}

void VeskGuiPluginHelper::finishSplash(QWidget *window)
{
    if (splash && window)
        splash->finish(window);
}

void VeskGuiPluginHelper::allPluginsLoaded()
{
    bool showMain = true;
    VeskAccountManager *accounts = VeskAccountManager::getInstance();

    if (accounts->getAccountsInfo(QString()).isEmpty()) {
        auto *wizard = new VeskRegistrationWizard(VeskRegistrationWizard::FirstRun);
        finishSplash(wizard->getWindow());
        showMain = false;
        connect(wizard, &VeskRegistrationWizard::closed, this, &VeskGuiPluginHelper::showMainWindow);
        wizard->show();
    }

    const bool askStatus = readCheck(QStringLiteral("ask_startup_status"));
    const bool askDescription = askStatus && readCheck(QStringLiteral("ask_startup_status_and_description"));
    if (askDescription) {
        auto *window = new VeskStatusWindow;
        window->show(nullptr);
        finishSplash(window->getWindow());
        connect(window, &VeskStatusWindow::closed, this, &VeskGuiPluginHelper::showMainWindow);
        return;
    }

    for (VeskAccountConnection *account : accounts->getAccounts()) {
        if (!askStatus && !account->getPassword().isEmpty())
            continue;
        auto *login = new VeskLoginWindow;
        finishSplash(login->getWindow());
        showMain = false;
        connect(login, &VeskLoginWindow::closed, this, &VeskGuiPluginHelper::showMainWindow);
        login->show();
        break;
    }

    if (!showMain || !mainWindow)
        return;
    finishSplash(mainWindow);
    if (readCheck(QStringLiteral("start_minimized"))) {
        mainWindow->showMinimized();
        mainWindow->repaint();
    } else {
        mainWindow->show();
    }
}

void VeskGuiPluginHelper::showMainWindow()
{
    if (mainWindow)
        mainWindow->show();
}

// The slots below are filled in with the features they serve.

bool VeskGuiPluginHelper::eventFilter(QObject *watched, QEvent *event)
{
    return QObject::eventFilter(watched, event);
}

void VeskGuiPluginHelper::prepareApplicationQuit(bool, bool) { }

void VeskGuiPluginHelper::showTrayMenu(VeskContextMenu *) { }

void VeskGuiPluginHelper::trayMenuAboutToHide() { }

void VeskGuiPluginHelper::appQuit() { }

void VeskGuiPluginHelper::addChatRoomToRoster(QString name, QString id)
{
    VeskRoster::getInstance()->addCustom(
        name, QCoreApplication::translate("translation", "Chats", "group name"), QStringLiteral("chat_room"),
        plugin->name(), {{QStringLiteral("room_id"), VeskArg(id)}}, QString(), QStringLiteral("chat.png"), QString());
}

void VeskGuiPluginHelper::emitChatWindowCreated(VeskChatWindow *) { }

void VeskGuiPluginHelper::widgetValueChanged(int) { }

void VeskGuiPluginHelper::widgetValueChanged(QString) { }

void VeskGuiPluginHelper::widgetValueChangedBool(int) { }

void VeskGuiPluginHelper::widgetButtonPressed(bool) { }

void VeskGuiPluginHelper::widgetItemChanged(QListWidgetItem *) { }

void VeskGuiPluginHelper::widgetPlainTextChanged() { }

void VeskGuiPluginHelper::widgetTextChanged() { }

void VeskGuiPluginHelper::widgetDateTimeChanged(QDateTime) { }

void VeskGuiPluginHelper::videoClipResized(int, int) { }

void VeskGuiPluginHelper::transferClickStop(QString) { }

void VeskGuiPluginHelper::transferStopped(QList<VeskArg>, QString) { }

void VeskGuiPluginHelper::statusWindowClosed() { }

void VeskGuiPluginHelper::timeout() { }

void VeskGuiPluginHelper::cleanUnused() { }

void VeskGuiPluginHelper::updateTray() { }

void VeskGuiPluginHelper::manageAccounts() { }

void VeskGuiPluginHelper::quickFindInChat() { }

void VeskGuiPluginHelper::addAttachChatWindow(VeskChatWindow *) { }

void VeskGuiPluginHelper::quickFindClosed(QObject *) { }

void VeskGuiPluginHelper::waitForLogout() { }

void VeskGuiPluginHelper::sendNextMultiMessage() { }

void VeskGuiPluginHelper::copyToClipboard(const QString &text)
{
    QApplication::clipboard()->setText(text, QClipboard::Clipboard);
}
