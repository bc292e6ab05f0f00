#include "veskguipluginhelper.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskaccountstab.h"
#include "veskbuddyfunctions.h"
#include "veskcallout.h"
#include "veskchatmanager.h"
#include "veskchatmanager_p.h"
#include "veskchatwindow.h"
#include "veskchatwindow_p.h"
#include "veskfield.h"
#include "veskguiplugin.h"
#include "veskloginwindow.h"
#include "veskmessagebox.h"
#include "vesknotificationmodule.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskpubdirsearchdialog.h"
#include "veskregistrationwizard.h"
#include "veskroster.h"
#include "veskroster_p.h"
#include "veskrosterview.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "veskstatuswindow.h"
#include "vesktimescale.h"
#include "vesktransfersmanager.h"
#include "vesktrayicon.h"
#include "veskupnp.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDebug>
#include <QHeaderView>
#include <QMetaType>
#include <QSplashScreen>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <limits>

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

void VeskGuiPluginHelper::showTrayMenu(VeskContextMenu *) { }

void VeskGuiPluginHelper::trayMenuAboutToHide() { }

void VeskGuiPluginHelper::addChatRoomToRoster(QString, QString) { }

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

namespace {

// One multi-message on its way, owned by its timer. A recipient keeps the uid and protocol
// of its account, so its turn finds out whether the account is still there without
// touching a connection that may be gone.
class PendingMultiMessage : public QObject
{
public:
    struct Recipient
    {
        QString id;
        QString uid;
        QString protocol;
    };

    using QObject::QObject;

    QList<Recipient> recipients;
    QString text;
    QString subject;
};

const char *const pendingProperty = "multiMessage";

} // namespace

void VeskGuiPluginHelper::sendMultiMessages(const QList<VeskBuddyContact> &contacts, const QString &text,
                                            const QString &subject)
{
    QList<PendingMultiMessage::Recipient> recipients;
    for (const VeskBuddyContact &contact : contacts) {
        VeskAccountConnection *account = contact.isValid() ? contact.getAccount() : nullptr;
        if (account && VeskAccountManager::getInstance()->getAccounts().contains(account))
            recipients << PendingMultiMessage::Recipient {contact.getId(), account->getUid(),
                                                          account->getProtocolName()};
    }
    if (recipients.isEmpty())
        return;
    auto *timer = new QTimer(this);
    auto *pending = new PendingMultiMessage(timer);
    pending->recipients = recipients;
    pending->text = text;
    pending->subject = subject;
    timer->setProperty(pendingProperty, QVariant::fromValue<void *>(pending));
    timer->setInterval(VeskTimeScale::interval(multiMessageInterval));
    connect(timer, &QTimer::timeout, this, &VeskGuiPluginHelper::sendNextMultiMessage);
    timer->start();
}

void VeskGuiPluginHelper::sendNextMultiMessage()
{
    auto *timer = qobject_cast<QTimer *>(sender());
    auto *pending =
        timer ? static_cast<PendingMultiMessage *>(timer->property(pendingProperty).value<void *>()) : nullptr;
    if (!pending || pending->recipients.isEmpty())
        return;
    const PendingMultiMessage::Recipient recipient = pending->recipients.takeFirst();
    const QString text = pending->text;
    const QString subject = pending->subject;
    // Done before the send: the protocol may call back into the plug-in while it writes.
    if (pending->recipients.isEmpty()) {
        timer->stop();
        timer->deleteLater();
    }
    // An account disabled or removed since the dialog closed is skipped.
    VeskAccountConnection *account = VeskAccountManager::getInstance()->getAccount(recipient.uid, recipient.protocol);
    if (account)
        account->sendMessage(recipient.id, text, QString(), subject);
}

// The quit sequence.

std::function<void()> VeskGuiPluginHelper::quitEventLoop = [] { QCoreApplication::quit(); };

void VeskGuiPluginHelper::prepareApplicationQuit(bool askConfirmation, bool restart)
{
    // Both would share the one wait and its counter.
    if (quitRunning) {
        qDebug() << "VeskGuiPluginHelper: a quit is already under way; request ignored";
        return;
    }
    quitRunning = true;
    if (askConfirmation && readCheck(QStringLiteral("exit_confirm"))) {
        QMessageBox::StandardButton answer = QMessageBox::Cancel;
        if (!vesk_callOut(this, [&] {
                answer = VeskMessageBox::question(
                    QCoreApplication::translate("translation", "Exit", "nc"),
                    QCoreApplication::translate("translation", "Do you want to exit?", "nc"),
                    QMessageBox::StandardButtons(QMessageBox::Yes | QMessageBox::Cancel), QMessageBox::Yes);
            }))
            return;
        if (answer != QMessageBox::Yes) {
            quitRunning = false;
            return;
        }
    }

    const bool earlierWish = restartWish;
    restartWish = restart;
    VeskPluginManager::getInstance();
    VeskPluginManagerPrivate *manager = VeskPluginManagerPrivate::instance;
    // Before any offline presence: from here on the accounts keep the presence to restore.
    if (!vesk_callOut(this, [manager] { manager->appQuitting(); }))
        return;

    const QList<VeskAccountConnection *> loggedIn = VeskAccountManager::getInstance()->getLoggedInAccounts();
    if (!loggedIn.isEmpty()) {
        if (readCheck(QStringLiteral("ask_exit_status"))) {
            delete statusWindow;
            statusWindow = new VeskStatusWindow;
            const QPointer<VeskStatusWindow> window(statusWindow);
            int result = 0;
            if (!vesk_callOut(this, [&] { result = window->exec(); }))
                return;
            if (result == 0) {
                // The quit is abandoned as a whole: presences are remembered again.
                if (window)
                    window->deleteLater();
                statusWindow = nullptr;
                restartWish = earlierWish;
                if (VeskPluginManagerPrivate::instance)
                    VeskPluginManagerPrivate::instance->quitting = false;
                quitRunning = false;
                return;
            }
            if (!window)
                statusWindow = nullptr;
        } else {
            const QPointer<VeskGuiPluginHelper> alive(this);
            setAccountsOffline(loggedIn);
            if (!alive)
                return;
        }
    }

    VeskUpnp::getInstance()->quit();
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (!widget->isHidden())
            widget->hide();
    }
    QTimer::singleShot(0, this, &VeskGuiPluginHelper::waitForLogout);
}

void VeskGuiPluginHelper::setAccountsOffline(const QList<VeskAccountConnection *> &accounts)
{
    const QHash<QString, VeskField> stored = VeskSettingsManagerPrivate::getInstance()->readGlobalSettings(
        {VeskField::comboBox(QString(), QStringLiteral("logout_description"), {}, {}, QString()),
         VeskField::checkBox(QString(), QStringLiteral("keep_description_on_exit"), false)});
    const QString logoutDescription = stored.value(QStringLiteral("logout_description")).getSelectedLabel();
    const bool keepDescription = stored.value(QStringLiteral("keep_description_on_exit")).isChecked();
    VeskAccountManager *manager = VeskAccountManager::getInstance();
    for (VeskAccountConnection *account : accounts) {
        // An earlier account's protocol may have taken this one away.
        if (!manager->getAccounts().contains(account))
            continue;
        const QString description = keepDescription ? account->getPresence().getDescription() : logoutDescription;
        if (!vesk_callOut(this, [&] { account->setPresence(VeskPresence::Unavailable, description); }))
            return;
    }
}

void VeskGuiPluginHelper::waitForLogout()
{
    if (VeskAccountManager::getInstance()->getLoggedInAccounts().isEmpty() || logoutPollCount == logoutPollLimit) {
        appQuit();
        return;
    }
    QTimer::singleShot(VeskTimeScale::interval(logoutPollInterval), this, &VeskGuiPluginHelper::waitForLogout);
    ++logoutPollCount;
}

void VeskGuiPluginHelper::appQuit()
{
    autoAwayTimer->stop();
    cleanUpTimer->stop();
    if (VeskNotificationModule *notifications = VeskNotificationModule::existingInstance()) {
        if (VeskTrayIcon *tray = notifications->getTrayIcon())
            disconnect(tray, SIGNAL(activated(QSystemTrayIcon::ActivationReason)), nullptr, nullptr);
    }
    if (rosterView)
        rosterView->setEnabled(false);

    storeChatGeometry();
    if (VeskRosterPrivate *roster = VeskRosterPrivate::instance)
        roster->writeGroupsAndMetas();

    // Unloading tells every plug-in, this one among the receivers: it may not survive.
    const QPointer<VeskGuiPluginHelper> alive(this);
    if (VeskPluginManagerPrivate *manager = VeskPluginManagerPrivate::instance)
        manager->unloadAllPlugins();
    if (alive)
        quitRunning = false;
    if (quitEventLoop)
        quitEventLoop();
}

void VeskGuiPluginHelper::storeChatGeometry()
{
    QList<VeskField> fields;
    const auto spin = [](const QString &key, int value) {
        return VeskField::spinBox(QString(), key, std::numeric_limits<int>::max(), std::numeric_limits<int>::min(),
                                  value);
    };
    if (VeskChatManager *chats = VeskChatManager::instance) {
        for (VeskChatWindow *window : chats->getExistingChatWindows()) {
            const VeskBuddy buddy = window->getBuddy();
            VeskAccountConnection *account = buddyAccount(buddy);
            // Without an account there is no protocol to name the window by.
            if (!account)
                continue;
            VeskChatWindowPrivate *widget = window->d;
            const QRect rect = widget->isHidden() ? widget->lastGeometry() : widget->geometry();
            const QString prefix =
                QStringLiteral("geometry/") + account->getProtocolName() + QLatin1Char('/') + buddyId(buddy);
            fields << spin(prefix + QStringLiteral("/x"), rect.left())
                   << spin(prefix + QStringLiteral("/y"), rect.top())
                   << spin(prefix + QStringLiteral("/width"), rect.right() - rect.left() + 1)
                   << spin(prefix + QStringLiteral("/height"), rect.bottom() - rect.top() + 1)
                   << VeskField::checkBox(QString(), prefix + QStringLiteral("/maximized"), widget->isMaximized());
        }
    }
    const QSize last = VeskChatWindowPrivate::lastSize();
    if (last.width() >= 1 && last.height() >= 1) {
        fields << spin(QStringLiteral("last_chat_width"), last.width())
               << spin(QStringLiteral("last_chat_height"), last.height());
    }
    VeskSettingsManagerPrivate::getInstance()->writeGlobalSettings(fields);
}
