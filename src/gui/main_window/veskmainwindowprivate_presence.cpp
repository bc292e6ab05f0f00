#include "veskmainwindowprivate.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskaudio.h"
#include "veskavatarquicksetwidget.h"
#include "veskbuddyfunctions.h"
#include "veskchatmanager.h"
#include "veskchatwindow.h"
#include "veskconstrange.h"
#include "veskcontextmenu.h"
#include "veskfield.h"
#include "veskguiplugin.h"
#include "veskguipluginhelper.h"
#include "veskguiutils.h"
#include "veskmodalrunner.h"
#include "vesknotificationmodule.h"
#include "veskprofilemanager.h"
#include "veskprotocol.h"
#include "veskroster.h"
#include "veskrostermodel.h"
#include "veskrosterview.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "veskstatuswindow.h"
#include "vesktrayicon.h"

#include <QBoxLayout>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPixmapCache>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

namespace {

VeskSettingsManagerPrivate *settings()
{
    return VeskSettingsManagerPrivate::getInstance();
}

QString translated(const char *text, const char *comment = "nc")
{
    return QCoreApplication::translate("translation", text, comment);
}

bool settingOn(const QString &key, bool fallback)
{
    return settings()->readGlobalSetting(VeskField::checkBox(QString(), key, fallback)).isChecked();
}

bool hiddenAccount(VeskAccountConnection *account)
{
    return settingOn(
        QStringLiteral("hide_account_") + account->getUid() + QLatin1Char('@') + account->getProtocolName(), false);
}

// Why the server ended each shown account for good, a "uid: why" line each: the pop-up that
// told it is long gone for a user who was away.
QStringList endReasons(const QFontMetrics &metrics)
{
    QStringList lines;
    for (VeskAccountConnection *account : vesk_constRange(VeskAccountManager::getInstance()->getAccounts())) {
        if (!account->getEndReason().isEmpty() && !hiddenAccount(account))
            lines << VeskGuiUtils::singleLineRemoteText(account->getUid(), metrics) + QStringLiteral(": ")
                    + account->getEndReason();
    }
    return lines;
}

// A theme folder with its closing slash, however it is given.
QString folder(const QString &dir)
{
    return dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
}

QString accountKey(VeskAccountConnection *account)
{
    return account->getUid() + QLatin1Char(' ') + account->getProtocolName();
}

QPixmap cachedPixmap(const QString &path)
{
    QPixmap pixmap;
    if (!QPixmapCache::find(path, &pixmap)) {
        pixmap.load(path);
        QPixmapCache::insert(path, pixmap);
    }
    return pixmap;
}

// The icon of the main account's protocol for a presence of that flag; the fixed file
// without a main account.
QString flagIcon(VeskAccountConnection *main, VeskPresence::Flag flag, const char *fallback)
{
    if (main && main->getProtocol())
        return main->getProtocol()->createPresenceWithFlag(flag, QString()).getIcon();
    return QLatin1String(fallback);
}

} // namespace

VeskAccountConnection *VeskMainWindowPrivate::accountOfKey(const QString &key)
{
    const QStringList parts = key.split(QLatin1Char(' '));
    if (parts.size() != 2)
        return nullptr;
    return VeskAccountManager::getInstance()->getAccount(parts.at(0), parts.at(1));
}

void VeskMainWindowPrivate::accountsMenuChanged()
{
    VeskContextMenu *menu = m_guiPlugin->generateAccountsMenu();
    m_guiPlugin->signalEmit(QStringLiteral("context_menu_requested"),
                            {VeskArg(static_cast<void *>(menu)), VeskArg(-1), VeskArg(-1)});
}

void VeskMainWindowPrivate::menuClicked()
{
    VeskAccountConnection *account = nullptr;
    if (!m_unifiedPresence) {
        const QString key = m_presenceButtons.key(qobject_cast<QToolButton *>(sender()));
        m_lastClickedKey = key;
        account = accountOfKey(key);
    }
    QPointer<VeskMainWindowPrivate> alive(this);
    if (presenceIconActivated(Button, account) || !alive)
        return;
    VeskContextMenu *menu =
        m_guiPlugin->generateStatusMenu(QStringLiteral("vesk_status_menu"), m_fullDescription, account);
    m_guiPlugin->signalEmit(QStringLiteral("context_menu_requested"),
                            {VeskArg(static_cast<void *>(menu)), VeskArg(-1), VeskArg(-1)});
}

void VeskMainWindowPrivate::setPresenceIcon()
{
    // Before the form is wired there is nothing to show it on.
    if (!m_statusButton)
        return;
    VeskSettingsManager *manager = VeskSettingsManager::getInstance();
    const QString rosterDir = folder(manager->getCurrentRosterThemeDir());
    const QString themeDir = folder(manager->getCurrentThemeDir());
    VeskAccountManager *accountManager = VeskAccountManager::getInstance();
    VeskAccountConnection *main = accountManager->getMainAccount();
    for (auto it = m_typingAccounts.begin(); it != m_typingAccounts.end();)
        it = it.value().isAlive() ? std::next(it) : m_typingAccounts.erase(it);
    m_blinkPhase = !m_blinkPhase;
    bool reconnecting = false;
    int unreadTotal = 0;
    for (int count : qAsConst(m_unreadCounts))
        unreadTotal += count;

    m_statusButton->setVisible(m_unifiedPresence);
    const QList<VeskAccountConnection *> accounts = accountManager->getAccounts();

    if (m_trayUnifiedPresence || m_unifiedPresence || accounts.isEmpty()) {
        QString path;
        if (unreadTotal > 0 && m_blinkPhase) {
            path = rosterDir + QStringLiteral("icons/unread.png");
        } else if (!m_typingAccounts.isEmpty() && m_showTypingStatus) {
            path = themeDir + QStringLiteral("icons/chats.png");
        } else if (!mailIconPath(nullptr).isEmpty()) {
            path = mailIconPath(nullptr);
        } else if (accounts.isEmpty()) {
            path = rosterDir + QStringLiteral("icons/unavail.png");
        } else {
            QString iconName;
            QSet<QString> ids;
            VeskPresence best;
            bool haveBest = false;
            for (VeskAccountConnection *account : accounts) {
                if (hiddenAccount(account))
                    continue;
                const VeskPresence presence = account->getPresence();
                if (presence != account->getDesiredPresence()) {
                    reconnecting = true;
                    iconName = m_blinkPhase ? flagIcon(main, VeskPresence::Available, "avail.png")
                                            : flagIcon(main, VeskPresence::Unavailable, "unavail.png");
                    break;
                }
                ids.insert(presence.getId());
                if (!haveBest || presence.getPriority() > best.getPriority()
                    || (presence.getPriority() == best.getPriority() && account == main)) {
                    best = presence;
                    haveBest = true;
                }
                if (account == main)
                    iconName = presence.getIcon();
            }
            if (ids.size() == 1 || reconnecting) {
                if (iconName.isEmpty())
                    iconName = accounts.first()->getPresence().getIcon();
                path = rosterDir + QStringLiteral("icons/") + iconName;
            } else if (m_maxPresence) {
                path = rosterDir + QStringLiteral("icons/") + best.getIcon();
            } else {
                int unavailable = 0;
                for (VeskAccountConnection *account : accounts) {
                    if (account->getPresence().getFlag() == VeskPresence::Unavailable)
                        ++unavailable;
                }
                if (unavailable == 0)
                    path = rosterDir + QStringLiteral("icons/") + flagIcon(main, VeskPresence::Available, "avail.png");
                else if (unavailable == accounts.size())
                    path =
                        rosterDir + QStringLiteral("icons/") + flagIcon(main, VeskPresence::Unavailable, "unavail.png");
                else
                    path = rosterDir + QStringLiteral("icons/half.png");
            }
        }
        const QPixmap pixmap = cachedPixmap(path);
        if (m_trayUnifiedPresence || accounts.isEmpty()) {
            // An empty key takes every per-account icon, the GUI plug-in's too.
            m_notificationModule->removeTrayIcon(QString());
            m_trayIconKeys.clear();
            if (VeskTrayIcon *tray = m_notificationModule->getTrayIcon()) {
                tray->setIcon(QIcon(pixmap));
                tray->setVisible(true);
            }
        }
        if (m_unifiedPresence || accounts.isEmpty()) {
            m_statusButton->setIconSize(pixmap.size());
            m_statusButton->setIcon(QIcon(pixmap));
            m_statusButton->setVisible(true);
            qDeleteAll(m_presenceButtons);
            m_presenceButtons.clear();
        }
    }

    if (!(m_trayUnifiedPresence && m_unifiedPresence) && !accounts.isEmpty()) {
        if (VeskTrayIcon *tray = m_notificationModule->getTrayIcon())
            tray->setVisible(m_trayUnifiedPresence);
        QSet<QString> keys;
        const QFontMetrics metrics = fontMetrics();
        for (VeskAccountConnection *account : accounts) {
            if (hiddenAccount(account))
                continue;
            const VeskPresence presence = account->getPresence();
            QString path = rosterDir + QStringLiteral("icons/") + presence.getIcon();
            if (m_typingAccounts.contains(account) && m_showTypingStatus)
                path = themeDir + QStringLiteral("icons/chats.png");
            else if (!mailIconPath(account).isEmpty())
                path = mailIconPath(account);
            QString toolTip;
            for (auto it = m_unreadCounts.cbegin(); it != m_unreadCounts.cend(); ++it) {
                if (buddyAccount(it.key()) != account)
                    continue;
                if (toolTip.isEmpty()) {
                    toolTip = translated("unread messages:");
                    if (m_blinkPhase)
                        path = rosterDir + QStringLiteral("icons/unread.png");
                }
                toolTip += QStringLiteral("\n%1 - %2")
                               .arg(it.value())
                               .arg(VeskGuiUtils::singleLineRemoteText(it.key().getDisplay(), metrics));
            }
            if (presence != account->getDesiredPresence()) {
                reconnecting = true;
                path = rosterDir + QStringLiteral("icons/")
                    + (m_blinkPhase ? presence.getIcon() : account->getNeededPresence().getIcon());
            }
            const QString key = accountKey(account);
            keys.insert(key);
            const QPixmap pixmap = cachedPixmap(path);
            VeskTrayIcon *tray = nullptr;
            if (!m_trayUnifiedPresence) {
                tray = m_notificationModule->setTrayIcon(key, QIcon(pixmap));
                // The GUI plug-in wires the same icons: one connection each.
                if (tray && !m_trayIconKeys.contains(key)) {
                    disconnect(tray, nullptr, this, nullptr);
                    connect(tray, SIGNAL(activated(QSystemTrayIcon::ActivationReason)), this,
                            SLOT(systrayActivated(QSystemTrayIcon::ActivationReason)), Qt::UniqueConnection);
                }
            }
            if (!presence.getDescription().isEmpty()) {
                if (!toolTip.isEmpty())
                    toolTip += translated("\nDescription: ");
                toolTip += presence.getDescription();
            }
            if (!account->getEndReason().isEmpty())
                toolTip += (toolTip.isEmpty() ? QString() : QStringLiteral("\n")) + account->getEndReason();
            if (!m_unifiedPresence) {
                QToolButton *button = m_presenceButtons.value(key);
                if (!button) {
                    button = new QToolButton(this);
                    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
                    button->setObjectName(QStringLiteral("MainWindow_StatusButton"));
                    if (m_statusPlacement && m_statusPlacement->layout())
                        m_statusPlacement->layout()->addWidget(button);
                    m_presenceButtons.insert(key, button);
                    connect(button, &QToolButton::clicked, this, &VeskMainWindowPrivate::menuClicked);
                }
                button->setIconSize(pixmap.size());
                button->setIcon(QIcon(pixmap));
                button->setToolTip(toolTip.isEmpty()
                                       ? QString()
                                       : QStringLiteral("<p>") + toolTip.toHtmlEscaped() + QStringLiteral("</p>"));
            }
            if (tray)
                tray->setToolTip(toolTip);
        }
        if (!m_trayUnifiedPresence) {
            for (const QString &key : qAsConst(m_trayIconKeys)) {
                if (!keys.contains(key))
                    delete m_notificationModule->removeTrayIcon(key);
            }
        }
        if (!m_unifiedPresence) {
            for (auto it = m_presenceButtons.begin(); it != m_presenceButtons.end();) {
                if (keys.contains(it.key())) {
                    ++it;
                } else {
                    delete it.value();
                    it = m_presenceButtons.erase(it);
                }
            }
        }
        m_trayIconKeys = keys;
    }

    if (reconnecting || unreadTotal > 0) {
        if (!m_presenceTimer->isActive())
            m_presenceTimer->start();
    } else {
        m_presenceTimer->stop();
    }
}

void VeskMainWindowPrivate::accountPresenceChanged(VeskAccountConnection *account)
{
    QPointer<VeskMainWindowPrivate> alive(this);
    accountsMenuChanged();
    if (!alive)
        return;
    setGuiForAccountsState();
    if (!account) {
        setPresenceIcon();
        updateTooltip();
        return;
    }
    if (VeskRoster::getInstance()->isEmpty())
        showFirstLogin();
    if (account->getPresence().getFlag() == VeskPresence::Available) {
        getUnread(account);
        if (!alive || !VeskAccountManager::getInstance()->getAccounts().contains(account))
            return;
    }

    const VeskPresence presence = account->getPresence();
    m_fullDescription = presence.getDescription();
    elideStatus();
    showAccountsStatus();
}

void VeskMainWindowPrivate::showAccountsStatus()
{
    QSet<QString> descriptions;
    QHash<QString, int> avatarUse;
    QStringList avatarOrder;
    const QList<VeskAccountConnection *> accounts = VeskAccountManager::getInstance()->getAccounts();
    for (VeskAccountConnection *each : accounts) {
        descriptions.insert(each->getPresence().getDescription());
        const QString avatar = each->getCurrentAvatarPath();
        if (avatar.isEmpty())
            continue;
        if (!avatarUse.contains(avatar))
            avatarOrder << avatar;
        ++avatarUse[avatar];
    }
    m_fullDescription = descriptions.size() == 1 ? *descriptions.cbegin() : QString();
    elideStatus();
    updateTooltip();
    setPresenceIcon();

    QString mostUsed;
    for (const QString &avatar : qAsConst(avatarOrder)) {
        if (mostUsed.isEmpty() || avatarUse.value(avatar) > avatarUse.value(mostUsed))
            mostUsed = avatar;
    }
    m_avatar->setImage(mostUsed);
}

void VeskMainWindowPrivate::unreadMessage(const VeskBuddy &buddy)
{
    if (VeskRosterModel::instance)
        VeskRosterModel::instance->updateBuddy(buddy);
    ++m_unreadCounts[buddy];
    updateTooltip();
    setPresenceIcon();
    writeUnread();
}

void VeskMainWindowPrivate::readMessage(const VeskBuddy &buddy)
{
    if (VeskRosterModel::instance)
        VeskRosterModel::instance->updateBuddy(buddy);
    m_unreadCounts.remove(buddy);
    setPresenceIcon();
    updateTooltip();
    writeUnread();
}

namespace {

bool unreadFileWritten = true;

// Empty without a loaded profile: the file would land in the working folder.
QString unreadPath()
{
    if (VeskProfileManager::getInstance()->getCurrentProfile().isNull())
        return QString();
    const QString dir = VeskSettingsManager::getInstance()->getCurrentProfileDir();
    return dir.isEmpty() ? QString() : folder(dir) + QStringLiteral("unread.txt");
}

bool fitsUnreadLine(const QString &field)
{
    return !field.isEmpty() && !field.contains(QLatin1Char(' ')) && !field.contains(QLatin1Char('\n'))
        && !field.contains(QLatin1Char('\r'));
}

} // namespace

void VeskMainWindowPrivate::readUnread()
{
    const QString path = unreadPath();
    if (path.isEmpty())
        return;
    // The last state handed to the writer is what is read, also within one run.
    m_unreadWriter.waitForDone();
    QFile file(path);
    // A line per contact: a file far beyond any roster is not read.
    const qint64 largest = 4 * 1024 * 1024;
    if (file.size() > largest) {
        qWarning("unread.txt is larger than %lld bytes and is not read", largest);
    } else if (file.open(QIODevice::ReadOnly)) {
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        for (QString line : lines) {
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            const QStringList parts = line.split(QLatin1Char(' '), Qt::KeepEmptyParts);
            if (parts.size() != 4)
                continue;
            m_pendingUnread.append({parts.at(0), parts.at(1), parts.at(2), parts.at(3).toInt(nullptr, 10)});
        }
        file.close();
    }
    // What waits stays in the file until its account is available; nothing waiting, no file.
    flushUnread();
}

void VeskMainWindowPrivate::writeUnread()
{
    if (m_unreadWriteQueued)
        return;
    m_unreadWriteQueued = true;
    QTimer::singleShot(0, this, &VeskMainWindowPrivate::flushUnread);
}

void VeskMainWindowPrivate::setUnreadFileWritten(bool written)
{
    unreadFileWritten = written;
}

void VeskMainWindowPrivate::flushUnread()
{
    m_unreadWriteQueued = false;
    const QString path = unreadPath();
    if (path.isEmpty() || !unreadFileWritten)
        return;
    auto addLine = [](QByteArray &text, const QString &id, const QByteArray &accountPart, int count) {
        text += id.toUtf8();
        text += ' ';
        text += accountPart;
        text += ' ';
        text += QByteArray::number(count);
        text += '\n';
    };
    // Many contacts share few accounts: each account's part of the line is made once.
    QHash<VeskAccountConnection *, QByteArray> accountParts;
    QByteArray text;
    for (auto it = m_unreadCounts.cbegin(); it != m_unreadCounts.cend(); ++it) {
        VeskAccountConnection *account = buddyAccount(it.key());
        if (!account)
            continue;
        auto part = accountParts.find(account);
        if (part == accountParts.end()) {
            const QString uid = account->getUid();
            const QString protocol = account->getProtocolName();
            const bool fits = fitsUnreadLine(uid) && fitsUnreadLine(protocol);
            part = accountParts.insert(account, fits ? uid.toUtf8() + ' ' + protocol.toUtf8() : QByteArray());
        }
        const QString id = buddyId(it.key());
        if (part->isEmpty() || !fitsUnreadLine(id)) {
            qWarning("unread.txt: an entry whose id or account holds a blank or line break is left out");
            continue;
        }
        addLine(text, id, *part, it.value());
    }
    for (const UnreadEntry &entry : qAsConst(m_pendingUnread))
        addLine(text, entry.buddyId, entry.accountUid.toUtf8() + ' ' + entry.protocolName.toUtf8(), entry.count);
    // Off this thread: a message must not wait for the disk.
    if (text.isEmpty())
        m_unreadWriter.remove(path);
    else
        m_unreadWriter.replace(path, text);
}

void VeskMainWindowPrivate::waitForUnreadFile()
{
    if (m_unreadWriteQueued)
        flushUnread();
    m_unreadWriter.waitForDone();
}

void VeskMainWindowPrivate::getUnread(VeskAccountConnection *account)
{
    const QList<UnreadEntry> pending = m_pendingUnread;
    bool changed = false;
    QPointer<VeskMainWindowPrivate> alive(this);
    for (const UnreadEntry &entry : pending) {
        if (entry.protocolName != account->getProtocolName() || entry.accountUid != account->getUid())
            continue;
        if (!m_pendingUnread.contains(entry))
            continue;
        m_pendingUnread.removeAll(entry);
        changed = true;
        const VeskBuddy contact = VeskRoster::getInstance()->getContactById(entry.buddyId, account);
        if (contact.isValid()) {
            if (VeskChatWindow *window = m_chatManager->createChatWindow(contact)) {
                window->show();
                window->bringToFront();
            }
        }
        // A chat window's opening may end the window or the account.
        if (!alive || !VeskAccountManager::getInstance()->getAccounts().contains(account))
            break;
    }
    if (changed && alive)
        writeUnread();
}

void VeskMainWindowPrivate::typingNotify(VeskAccountConnection *account, int state)
{
    if (state == 0)
        m_typingAccounts.insert(account, vesk_watch(account));
    else
        m_typingAccounts.remove(account);
    setPresenceIcon();
}

void VeskMainWindowPrivate::protocolChanged(const QString &)
{
    QPointer<VeskMainWindowPrivate> alive(this);
    accountsMenuChanged();
    if (alive)
        setPresenceIcon();
}

void VeskMainWindowPrivate::elideStatus()
{
    if (!m_status)
        return;
    const QFontMetrics metrics = m_status->fontMetrics();
    QString text = m_fullDescription;
    if (text.isEmpty()) {
        const QStringList ended = endReasons(metrics);
        text = ended.isEmpty() ? translated("click to set status", "descriptive presence field default value")
                               : ended.join(QStringLiteral("; "));
    }
    m_status->setText(metrics.elidedText(text, Qt::ElideRight, m_status->width() - metrics.maxWidth()));
    m_status->setToolTip(text);
    m_status->setCursorPosition(0);
}

void VeskMainWindowPrivate::setStatus()
{
    if (!m_status)
        return;
    const QString text = m_status->text();
    VeskStatusWindow::addRecentDescription(text);
    const QList<VeskAccountConnection *> accounts = VeskAccountManager::getInstance()->getAccounts();
    for (VeskAccountConnection *account : accounts) {
        VeskProtocol *protocol = account->getProtocol();
        if (protocol)
            account->setPresence(protocol->createPresenceWithId(account->getDesiredPresence().getId(), text));
    }
    m_fullDescription = text;
    if (m_rosterView)
        m_rosterView->setFocus(Qt::OtherFocusReason);
}

void VeskMainWindowPrivate::showHideDescriptions()
{
    const bool shown = settingOn(QStringLiteral("show_descriptions"), true);
    settings()->writeGlobalSetting(VeskField::checkBox(QString(), QStringLiteral("show_descriptions"), !shown));
    if (VeskRosterModel::instance)
        VeskRosterModel::instance->setupPaintingStyle();
    if (m_rosterView)
        m_rosterView->setupPaintingStyle();
}

void VeskMainWindowPrivate::muteUnmute()
{
    const bool muted = !settingOn(QStringLiteral("mute"), false);
    settings()->writeGlobalSetting(VeskField::checkBox(QString(), QStringLiteral("mute"), muted));
    VeskAudio::getInstance()->mute(muted);
    m_guiPlugin->postNotification(QStringLiteral("info_notify"), translated("Information"),
                                  muted ? translated("Sounds muted", "mutting notiffication")
                                        : translated("Sounds unmuted", "mutting notification"),
                                  QString(), QString(), VeskPluginAction(), {});
}

void VeskMainWindowPrivate::systrayActivated(QSystemTrayIcon::ActivationReason reason)
{
    VeskAccountConnection *account = nullptr;
    auto *tray = qobject_cast<VeskTrayIcon *>(sender());
    if (!m_trayUnifiedPresence && tray)
        account = accountOfKey(m_notificationModule->getTrayIconId(tray));
    if (reason == QSystemTrayIcon::Trigger) {
        presenceIconActivated(Tray, account);
    } else if (reason == QSystemTrayIcon::Context) {
        m_guiPlugin->helper->trayIcon = tray;
        VeskContextMenu *menu =
            m_guiPlugin->generateStatusMenu(QStringLiteral("vesk_tray_menu"), m_fullDescription, account);
        menu->addSeparator();
        menu->addAction(
            translated("Quit", "quit application"), QString(),
            VeskPluginAction(m_guiPlugin, static_cast<VeskPluginAction::Member>(&VeskGuiPlugin::quitApplication), {}),
            {});
        m_guiPlugin->signalEmit(QStringLiteral("context_menu_requested"),
                                {VeskArg(static_cast<void *>(menu)), VeskArg(-1), VeskArg(-1)});
    }
}

bool VeskMainWindowPrivate::presenceIconActivated(StatusIcon icon, VeskAccountConnection *account)
{
    bool opened = false;
    if (!m_unreadCounts.isEmpty()) {
        const VeskBuddy contact = m_unreadCounts.cbegin().key();
        m_unreadCounts.erase(m_unreadCounts.begin());
        VeskAccountConnection *contactAccount = buddyAccount(contact);
        if (!account || account == contactAccount) {
            opened = true;
            const VeskBuddy entry = VeskRoster::getInstance()->getContactById(buddyId(contact), contactAccount);
            // Opening and showing the chat run call-outs and pending events, which may end
            // this window or the account.
            const VeskLifeWatch accountWatch = vesk_watch(account);
            VeskChatManager *chats = m_chatManager;
            const bool stays = vesk_callOut(this, [chats, &entry] {
                if (VeskChatWindow *window = chats->createChatWindow(entry))
                    VeskChatWindow::bringToFrontWithTab(window);
            });
            if (!stays || (account && !accountWatch.isAlive()))
                return opened;
        }
    }
    QPointer<VeskMainWindowPrivate> alive(this);
    launchWaitingMail(account);
    if (!alive)
        return opened;
    if (!opened && icon == Tray) {
        if (!VeskGuiUtils::isWindowUncovered(this)) {
            const QRect frame = frameGeometry();
            const QScreen *first = QGuiApplication::screens().value(0);
            // Without a window manager showing and activating does not restack.
            if (isMaximized()) {
                showMaximized();
                raise();
            } else if (m_autoHide
                       && (x() == frame.left() - frame.right() - 1 || (first && x() == first->geometry().right()))) {
                m_lastSlideIn = QTime::currentTime();
                showWindow();
            } else {
                showNormal();
                raise();
                activateWindow();
            }
            return false;
        }
        hide();
    }
    setPresenceIcon();
    return opened;
}

void VeskMainWindowPrivate::updateTooltip()
{
    const QFontMetrics metrics = fontMetrics();
    QString toolTip;
    if (!m_fullDescription.isEmpty() && m_status)
        toolTip = m_status->text();
    if (m_unreadCounts.isEmpty()) {
        QSet<QString> descriptions;
        QStringList lines;
        const QList<VeskAccountConnection *> loggedIn = VeskAccountManager::getInstance()->getLoggedInAccounts();
        for (VeskAccountConnection *account : loggedIn) {
            const QString description = account->getPresence().getDescription();
            lines << VeskGuiUtils::singleLineRemoteText(account->getUid(), metrics) + QStringLiteral(": ")
                    + description;
            descriptions.insert(description);
        }
        if (!lines.isEmpty())
            toolTip += (toolTip.isEmpty() ? QString() : QStringLiteral("\n")) + lines.join(QLatin1Char('\n'));
        if (descriptions.size() == 1)
            toolTip = *descriptions.cbegin();
    } else {
        if (!toolTip.isEmpty())
            toolTip += QLatin1Char('\n');
        toolTip += translated("unread messages:");
        for (auto it = m_unreadCounts.cbegin(); it != m_unreadCounts.cend(); ++it) {
            toolTip += QStringLiteral("\n%1 - %2")
                           .arg(it.value())
                           .arg(VeskGuiUtils::singleLineRemoteText(it.key().getDisplay(), metrics));
        }
    }
    const QStringList ended = endReasons(metrics);
    if (!ended.isEmpty())
        toolTip += (toolTip.isEmpty() ? QString() : QStringLiteral("\n")) + ended.join(QLatin1Char('\n'));
    QStringList reconnecting;
    const QList<VeskAccountConnection *> accounts = VeskAccountManager::getInstance()->getAccounts();
    for (VeskAccountConnection *account : accounts) {
        if (account->getPresence() != account->getDesiredPresence())
            reconnecting << VeskGuiUtils::singleLineRemoteText(account->getUid(), metrics);
    }
    if (!reconnecting.isEmpty()) {
        if (!toolTip.isEmpty())
            toolTip += QLatin1Char('\n');
        toolTip += translated("Reconnecting accounts:\n") + reconnecting.join(QStringLiteral(", "));
    }
    if (m_unifiedPresence && m_statusButton)
        m_statusButton->setToolTip(QStringLiteral("<p>") + toolTip.toHtmlEscaped() + QStringLiteral("</p>"));
    if (m_trayUnifiedPresence) {
        if (VeskTrayIcon *tray = m_notificationModule->getTrayIcon())
            tray->setToolTip(toolTip);
    }
}

void VeskMainWindowPrivate::statusFieldEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            m_status->setText(m_fullDescription);
            if (m_rosterView)
                m_rosterView->setFocus(Qt::OtherFocusReason);
        }
        break;
    case QEvent::FocusIn:
        if (!m_statusContextMenu) {
            m_status->setText(m_fullDescription);
            m_status->setToolTip(m_fullDescription);
            if (m_statusApply)
                m_statusApply->show();
        }
        break;
    case QEvent::FocusOut:
        if (!m_statusContextMenu) {
            m_status->setText(m_fullDescription);
            if (m_statusApply)
                m_statusApply->hide();
            elideStatus();
        }
        break;
    case QEvent::Resize:
        if (!m_status->hasFocus())
            elideStatus();
        break;
    case QEvent::Wheel: {
        const QStringList stored = settings()
                                       ->readGlobalSetting(VeskField::comboBox(
                                           QString(), QStringLiteral("status_window/descriptions"), {}, {}, QString()))
                                       .getComboBoxIds();
        if (stored.isEmpty())
            break;
        const int at = qMax(0, stored.indexOf(m_status->text()));
        const int step = static_cast<QWheelEvent *>(event)->angleDelta().y() > 0 ? 1 : -1;
        m_status->setText(stored.at((at + step + stored.size()) % stored.size()));
        break;
    }
    case QEvent::ContextMenu: {
        m_statusContextMenu = true;
        QPointer<QMenu> menu = m_status->createStandardContextMenu();
        VeskModalRunner::runMenu(menu, static_cast<QContextMenuEvent *>(event)->globalPos());
        delete menu;
        m_statusContextMenu = false;
        break;
    }
    default:
        break;
    }
}
