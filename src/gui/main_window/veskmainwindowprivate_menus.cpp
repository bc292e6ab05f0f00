// The tool bar and menus: plug-in buttons and entries, the accounts and profiles menus, the
// status menu, the shortcut keys shown in the menus, and the account-dependent controls.

#include "veskmainwindowprivate.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskactionguard.h"
#include "veskavatarquicksetwidget.h"
#include "veskconstrange.h"
#include "veskcontextmenu.h"
#include "veskcontextmenubuilder.h"
#include "veskcontextmenuevent.h"
#include "veskfield.h"
#include "veskguiplugin.h"
#include "veskguipluginhelper.h"
#include "veskmodalrunner.h"
#include "veskplugin.h"
#include "veskpresence.h"
#include "veskprofilemanager.h"
#include "veskprofilemanager_p.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "veskshortcutsmanager.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <QInputDialog>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QRegExp>
#include <QToolButton>

namespace {

VeskSettingsManagerPrivate *settings()
{
    return VeskSettingsManagerPrivate::getInstance();
}

QString translated(const char *text, const char *comment = "nc")
{
    return QCoreApplication::translate("translation", text, comment);
}

// A plug-in's label never makes a shortcut key of the window's menus and buttons.
QString label(const QString &text)
{
    return QString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QString receiverId(const VeskAction &action)
{
    const VeskPlugin *receiver = action.getPluginAction().getReceiver();
    return receiver ? receiver->getPluginId() : QString();
}

} // namespace

// ---- Plug-in entries

void VeskMainWindowPrivate::addAction(const VeskAction &action)
{
    for (const PluginEntry &entry : qAsConst(m_toolbarEntries)) {
        if (entry.action == action)
            return;
    }
    const bool textUnder =
        settings()
            ->readGlobalSetting(VeskField::checkBox(QString(), QStringLiteral("text_under_icons_mainwindow"), true))
            .isChecked();
    auto *button = new QToolButton;
    button->setObjectName(QStringLiteral("MainWindow_") + action.getLabel() + QStringLiteral("Button"));
    button->setText(label(action.getLabel()));
    button->setIcon(QIcon(action.getIcon()));
    if (m_emailButton)
        button->setToolButtonStyle(m_emailButton->toolButtonStyle());
    if (m_toolbar && m_toolbar->layout())
        m_toolbar->layout()->addWidget(button);
    else
        button->setParent(m_toolbar ? m_toolbar : this);

    PluginEntry entry {action, receiverId(action), new VeskActionGuard(action.getPluginAction(), nullptr, button)};
    m_toolbarEntries.insert(button, entry);
    connect(button, &QToolButton::clicked, this, &VeskMainWindowPrivate::actionTriggered);

    button->setStyleSheet(qApp->styleSheet());
    button->setToolButtonStyle(textUnder ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    button->ensurePolished();
    if (m_toolbarIconSize.isValid())
        button->setIconSize(m_toolbarIconSize);
}

void VeskMainWindowPrivate::removeAction(const VeskAction &action)
{
    for (auto it = m_toolbarEntries.begin(); it != m_toolbarEntries.end(); ++it) {
        if (it.value().action == action) {
            QToolButton *button = it.key();
            m_toolbarEntries.erase(it);
            delete button;
            return;
        }
    }
}

void VeskMainWindowPrivate::actionTriggered()
{
    auto *button = qobject_cast<QToolButton *>(sender());
    if (!button || !m_toolbarEntries.contains(button))
        return;
    const PluginEntry entry = m_toolbarEntries.value(button);
    if (!entry.guard->isAlive())
        return;
    QList<VeskArg> args = entry.action.getActionData();
    entry.action.getPluginAction()(args);
}

void VeskMainWindowPrivate::addMenuAction(const VeskAction &action, const QString &menu)
{
    for (const PluginEntry &entry : qAsConst(m_menuEntries)) {
        if (entry.action == action)
            return;
    }
    auto *target = findChild<QMenu *>(QStringLiteral("MainWindow_Menu") + menu);
    if (!target)
        return;
    auto *item = new QAction(QIcon(action.getIcon()), label(action.getLabel()), this);
    item->setShortcut(QKeySequence(action.getShortcut()));
    target->addAction(item);
    PluginEntry entry {action, receiverId(action), new VeskActionGuard(action.getPluginAction(), nullptr, item)};
    m_menuEntries.insert(item, entry);
    connect(item, &QAction::triggered, this, &VeskMainWindowPrivate::menuActionTriggered);
}

void VeskMainWindowPrivate::removeMenuAction(const VeskAction &action)
{
    for (auto it = m_menuEntries.begin(); it != m_menuEntries.end(); ++it) {
        if (it.value().action == action) {
            QAction *item = it.key();
            m_menuEntries.erase(it);
            delete item;
            return;
        }
    }
}

void VeskMainWindowPrivate::menuActionTriggered()
{
    auto *item = qobject_cast<QAction *>(sender());
    if (!item || !m_menuEntries.contains(item))
        return;
    const PluginEntry entry = m_menuEntries.value(item);
    if (!entry.guard->isAlive())
        return;
    QList<VeskArg> args = entry.action.getActionData();
    entry.action.getPluginAction()(args);
}

void VeskMainWindowPrivate::pluginUnloaded(const QString &id)
{
    // Every entry of the plug-in goes, not only the one it added last.
    const QList<QToolButton *> buttons = m_toolbarEntries.keys();
    for (QToolButton *button : buttons) {
        if (m_toolbarEntries.value(button).pluginId == id) {
            m_toolbarEntries.remove(button);
            delete button;
        }
    }
    const QList<QAction *> items = m_menuEntries.keys();
    for (QAction *item : items) {
        if (m_menuEntries.value(item).pluginId == id) {
            m_menuEntries.remove(item);
            delete item;
        }
    }
}

// ---- Menus of the window

void VeskMainWindowPrivate::createMenus()
{
    if (m_accountsMenu)
        connect(m_accountsMenu, &QMenu::triggered, this, &VeskMainWindowPrivate::accountsAction);
    if (m_removeContactsAction)
        m_removeContactsAction->setEnabled(false);

    m_profileActions = new QActionGroup(this);
    updateProfiles();
    m_profileActions->setExclusive(true);
    connect(m_profileActions, &QActionGroup::triggered, this, &VeskMainWindowPrivate::switchToProfile);

    // The application switches once the menu's handler has returned.
    if (qApp && qApp->metaObject()->indexOfSlot("switchToProfile(QString)") >= 0)
        connect(this, SIGNAL(switchProfile(QString)), qApp, SLOT(switchToProfile(QString)), Qt::QueuedConnection);
}

void VeskMainWindowPrivate::reloadShortcuts()
{
    const struct
    {
        const char *action;
        const char *name;
    } entries[] = {
        {"MainWindow_ActionVeskQuit", "quit"},
        {"MainWindow_ActionChatNewText", "new chat"},
        {"MainWindow_ActionVeskPreferences", "open settings"},
        {"MainWindow_ActionVeskOpenEmail", "open email"},
        {"MainWindow_ActionChatArchive", "open archive"},
        {"MainWindow_ActionContactsAdd", "add contact"},
        {"MainWindow_ActionContactsRemove", "remove contacts"},
        {"MainWindow_ActionChatRestore", "open last closed chat"},
        {"MainWindow_ActionChatTransfers", "open transfers"},
    };
    VeskShortcutsManager *shortcuts = VeskShortcutsManager::getInstance();
    const QRegExp fromTab(QStringLiteral("\t.*"), Qt::CaseSensitive);
    for (const auto &entry : entries) {
        auto *action = findChild<QAction *>(QLatin1String(entry.action));
        if (!action)
            continue;
        QString text = action->text();
        text.remove(fromTab);
        action->setText(text + QLatin1Char('\t') + shortcuts->getShortcutForAction(QString::fromLatin1(entry.name)));
    }
}

void VeskMainWindowPrivate::showMenu()
{
    QMenuBar *bar = menuBar();
    if (!bar)
        return;
    const bool shown = !bar->isVisible();
    bar->setVisible(shown);
    settings()->writeGlobalSetting(
        VeskField::checkBox(QString(), QStringLiteral("show_menu_mainwindow"), shown,
                            translated("main window", "main window perferences in settings panel")));
}

void VeskMainWindowPrivate::quitApp()
{
    m_guiPlugin->helper->prepareApplicationQuit(true, false);
}

void VeskMainWindowPrivate::customEvent(QEvent *event)
{
    if (event->type() != VeskContextMenuEvent::EventType)
        return;
    VeskContextMenu *menu = static_cast<VeskContextMenuEvent *>(event)->getMenu();
    if (!menu)
        return;
    if (menu->getId() == QLatin1String("accounts_menu")) {
        showAccountsMenu(menu);
        return;
    }
    // Without the menu bar, the settings stay reachable from the status menu.
    if (menu->getId() == QLatin1String("vesk_status_menu") && menuBar() && menuBar()->isHidden()) {
        menu->addSeparator();
        menu->addAction(
            translated("Settings", "settings action in menu"),
            VeskSettingsManager::getInstance()->getCurrentThemeDir() + QStringLiteral("/icons/settings.png"),
            VeskPluginAction(m_guiPlugin, static_cast<VeskPluginAction::Member>(&VeskGuiPlugin::openSettings), {}), {});
    }
    showMenu(menu);
}

void VeskMainWindowPrivate::showMenu(VeskContextMenu *menu)
{
    QMenu *built = VeskContextMenuBuilder::build(menu, nullptr);
    // The per-account button clicked last, while each account has its own.
    QWidget *anchor = m_statusButton;
    if (!m_unifiedPresence && m_presenceButtons.contains(m_lastClickedKey))
        anchor = m_presenceButtons.value(m_lastClickedKey);
    QPointer<VeskMainWindowPrivate> alive(this);
    QPoint position;
    if (anchor) {
        built->adjustSize();
        position = anchor->mapToGlobal(QPoint(0, 0)) - QPoint(built->width(), built->height());
        built->move(position);
    }
    built->activateWindow();
    QAction *chosen = VeskModalRunner::runMenu(built, position);
    // The GUI plug-in runs the entry only while its plug-in is still loaded.
    if (chosen && alive)
        m_guiPlugin->helper->callActionCallback(chosen, menu);
    delete built;
    delete menu;
}

// ---- Accounts

void VeskMainWindowPrivate::showAccountsMenu(VeskContextMenu *menu)
{
    delete m_accountsMenuModel;
    m_accountsMenuModel = nullptr;
    if (!m_accountsMenu) {
        delete menu;
        return;
    }
    // Sub-menus first, with the entries plug-ins put there; a sub-menu takes its own
    // entry with it.
    std::function<void(QMenu *)> empty = [&empty](QMenu *target) {
        const QList<QAction *> actions = target->actions();
        for (QAction *action : actions) {
            if (QMenu *sub = action->menu()) {
                empty(sub);
                delete sub;
            } else {
                delete action;
            }
        }
        target->clear();
    };
    empty(m_accountsMenu);
    VeskContextMenuBuilder::build(menu, m_accountsMenu);
    m_accountsMenuModel = menu;
    m_accountsMenu->addSeparator();
    m_accountsMenu->addAction(translated("Logout All", "accounts menu"), this, SLOT(logoutAll()));
}

void VeskMainWindowPrivate::accountsAction(QAction *action)
{
    if (!action || !VeskContextMenuBuilder::entryOf(action))
        return;
    m_guiPlugin->helper->callActionCallback(action, nullptr);
}

void VeskMainWindowPrivate::logoutAll()
{
    const QList<VeskAccountConnection *> accounts = VeskAccountManager::getInstance()->getAccounts();
    for (VeskAccountConnection *account : accounts) {
        const VeskPresence presence = account->getPresence();
        if (presence.getFlag() != VeskPresence::Unavailable)
            account->setPresence(VeskPresence::Unavailable, presence.getDescription());
    }
}

void VeskMainWindowPrivate::setGuiForAccountsState()
{
    VeskAccountManager *accounts = VeskAccountManager::getInstance();
    const bool someone = !accounts->getLoggedInAccounts().isEmpty();
    for (QWidget *control : {static_cast<QWidget *>(m_searchButton), static_cast<QWidget *>(m_addButton)}) {
        if (control)
            control->setEnabled(someone);
    }
    for (const char *name :
         {"MainWindow_ActionContactsSearch", "MainWindow_ActionChatNewText", "MainWindow_ActionChatChats"}) {
        if (auto *action = findChild<QAction *>(QLatin1String(name)))
            action->setEnabled(someone);
    }
    if (m_emailButton)
        m_emailButton->setEnabled(!accounts->getLoggedInAccountsForProtocol(QStringLiteral("VeskNet")).isEmpty());
}

void VeskMainWindowPrivate::setAvatar(const QString &path)
{
    const QList<VeskAccountConnection *> accounts = VeskAccountManager::getInstance()->getAccounts();
    for (VeskAccountConnection *account : accounts) {
        if (!account->isLoggedIn())
            continue;
        if (path.isEmpty())
            account->removeAvatar();
        else
            account->setAvatar(path);
    }
}

void VeskMainWindowPrivate::accountAvatarChanged(VeskAccountConnection *account)
{
    if (account)
        m_avatar->setImage(account->getCurrentAvatarPath());
}

// ---- Profiles

void VeskMainWindowPrivate::updateProfiles(const QString &)
{
    updateProfiles();
}

void VeskMainWindowPrivate::updateProfiles()
{
    if (!m_profilesMenu || !m_profileActions)
        return;
    // The entries belong to the menu, which deletes them.
    m_profilesMenu->clear();
    QAction *manage = m_profilesMenu->addAction(translated("Manage", "manage profiles"));
    if (qApp && qApp->metaObject()->indexOfSlot("manageProfiles()") >= 0)
        connect(manage, SIGNAL(triggered()), qApp, SLOT(manageProfiles()), Qt::QueuedConnection);
    QAction *password = m_profilesMenu->addAction(translated("Change password", "manage profiles"));
    connect(password, &QAction::triggered, this, &VeskMainWindowPrivate::changePassword, Qt::QueuedConnection);
    m_profilesMenu->addSeparator();

    VeskProfileManager *profiles = VeskProfileManager::getInstance();
    const QString current = profiles->getCurrentProfile();
    for (const QString &name : vesk_constRange(profiles->getProfilesList())) {
        QAction *entry = m_profilesMenu->addAction(label(name));
        entry->setData(name);
        entry->setCheckable(true);
        entry->setChecked(name == current);
        m_profileActions->addAction(entry);
    }
}

bool VeskMainWindowPrivate::askPassword(const QString &title, QString *answer)
{
    QInputDialog dialog;
    dialog.setWindowTitle(title);
    dialog.setLabelText(title);
    dialog.setTextEchoMode(QLineEdit::Password);
    dialog.setTextValue(QString());
    const bool accepted = VeskModalRunner::run(&dialog) == QDialog::Accepted;
    *answer = accepted ? dialog.textValue() : QString();
    return accepted;
}

void VeskMainWindowPrivate::switchToProfile(QAction *action)
{
    if (!action)
        return;
    // The data keeps the name as it is; the text may have its "&" doubled.
    const QString name = action->data().toString();
    const QString stored = VeskProfileManager::getInstance()->getProfilePassword(name);
    QPointer<VeskMainWindowPrivate> alive(this);
    bool allowed = stored.isEmpty();
    bool accepted = false;
    if (!allowed) {
        QString typed;
        accepted = askPassword(translated("Enter password"), &typed);
        if (!alive)
            return;
        allowed = accepted && typed == stored;
    }
    if (allowed) {
        emit switchProfile(name);
        return;
    }
    if (accepted) {
        QMessageBox box(QMessageBox::Critical, translated("Wrong password"), translated("Wrong password"),
                        QMessageBox::Ok);
        VeskModalRunner::run(&box);
        if (!alive)
            return;
    }
    updateProfiles();
}

void VeskMainWindowPrivate::changePassword()
{
    QPointer<VeskMainWindowPrivate> alive(this);
    QString first;
    if (!askPassword(translated("Enter password"), &first) || !alive)
        return;
    QString second;
    if (!askPassword(translated("Confirm password"), &second) || !alive)
        return;
    if (first == second) {
        VeskProfileManager *profiles = VeskProfileManager::getInstance();
        profiles->setProfilePassword(profiles->getCurrentProfile(), first);
        return;
    }
    QMessageBox box(QMessageBox::Critical, translated("Passwords don't match"), translated("Passwords don't match"),
                    QMessageBox::Ok, this);
    VeskModalRunner::run(&box);
}
