// The filter tabs, the filter, sorter and display menus, the first-login panel and the
// settings window as the main window opens it.

#include "veskmainwindowprivate.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskconstrange.h"
#include "veskeditaccountdialog.h"
#include "veskfield.h"
#include "veskpresence.h"
#include "veskprotocol.h"
#include "veskrosterfiltersmanager.h"
#include "veskrosterfiltersstack.h"
#include "veskrostersortersmanager.h"
#include "veskrosterview.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "vesksettingsmanagerwindow.h"

#include <QAction>
#include <QActionGroup>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>

namespace {

VeskSettingsManagerPrivate *settings()
{
    return VeskSettingsManagerPrivate::getInstance();
}

QString translated(const char *text)
{
    return QCoreApplication::translate("translation", text, "nc");
}

// A stack name shown as a tab or an entry never makes a shortcut key.
QString label(const QString &name)
{
    return QString(name).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

const char *const nameProperty = "name";

void setShown(QWidget *widget, bool shown)
{
    if (widget)
        widget->setVisible(shown);
}

// Replaces an action's menu with a new one owned by the window, the old one deleted.
QMenu *freshMenu(QAction *action, QWidget *owner)
{
    if (!action)
        return nullptr;
    QMenu *old = action->menu();
    action->setMenu(nullptr);
    delete old;
    return new QMenu(owner);
}

} // namespace

// Rebuilds the filter tabs, the filter menu and the sort menu from the two managers, so it must
// run again whenever stacks or sorters change; it first counts enabled stacks to compare with the
// tabs left from the previous build.
void VeskMainWindowPrivate::updateFilterTabs()
{
    VeskRosterFiltersManager *filters = VeskRosterFiltersManager::getInstance();
    const QStringList names = filters->getFilterNames();
    int enabled = 0;
    for (const QString &name : names) {
        const VeskRosterFiltersStack *stack = filters->getStackFilter(name);
        enabled += stack && stack->isEnabled() ? 1 : 0;
    }

    // The tabs come and go by themselves as stacks are added or removed: only enabled
    // stacks make tabs, so only they are counted.
    const int built = m_filterButtons->buttons().size();
    // Example: 2 tabs built and 3 stacks enabled turns tabs on and reloads; 3 built and 1 enabled
    // turns them off. With 0 built, as on the first build, nothing is written and the stored
    // choice stands.
    if (built > 0 && built < enabled) {
        settings()->writeGlobalSetting(VeskField::checkBox(QString(), QStringLiteral("show_tabs"), true));
        reload();
    } else if (built > enabled && enabled == 1) {
        settings()->writeGlobalSetting(VeskField::checkBox(QString(), QStringLiteral("show_tabs"), false));
        reload();
    }

    // Deleting a button also takes it out of its group, so the group is empty before the new tabs
    // are added.
    qDeleteAll(m_filterButtons->buttons());

    QMenu *filterMenu = freshMenu(m_filterAction, this);
    // An exclusive group makes the entries act as radio items, so checking one unchecks the
    // others.
    auto *filterGroup = filterMenu ? new QActionGroup(filterMenu) : nullptr;
    if (filterGroup)
        filterGroup->setExclusive(true);

    // Read after the possible rewrite above, so the tabs follow the value just written.
    const bool showTabs =
        settings()->readGlobalSetting(VeskField::checkBox(QString(), QStringLiteral("show_tabs"), true)).isChecked();
    const QString current = filters->getCurrentFilterName();
    for (const QString &name : names) {
        const VeskRosterFiltersStack *stack = filters->getStackFilter(name);
        // Same test as the count above, so tabs and entries exist only for enabled stacks.
        if (!stack || !stack->isEnabled())
            continue;
        const QString text = label(stack->shownName());
        if (filterMenu) {
            // Menu entries go to setFilter, which clicks the matching tab, so both paths end in
            // filterClicked.
            QAction *entry = filterMenu->addAction(text, this, SLOT(setFilter()));
            entry->setCheckable(true);
            entry->setProperty(nameProperty, name);
            entry->setChecked(name == current);
            filterGroup->addAction(entry);
        }
        auto *tab = new QPushButton(text);
        tab->setObjectName(QStringLiteral("MainWindow_FilterButton"));
        tab->setProperty(nameProperty, name);
        tab->setFocusPolicy(Qt::NoFocus);
        tab->setCheckable(true);
        tab->setChecked(name == current);
        connect(tab, SIGNAL(clicked()), this, SLOT(filterClicked()));
        // Inserting before the layout's last item keeps that item after every tab; in an empty
        // layout the index is -1, which appends.
        if (m_tabsLayout)
            m_tabsLayout->insertWidget(m_tabsLayout->count() - 1, tab);
        else
            tab->setParent(m_tabs ? m_tabs : this);
        // Hidden tabs are still built and still take the clicks from setFilter and the shortcuts.
        tab->setVisible(showTabs);
        // The group keeps the order tabs are added in, which the positions used by clickTab and
        // the next and previous switches depend on.
        m_filterButtons->addButton(tab);
    }
    if (filterMenu) {
        filterMenu->addSeparator();
        // Opens the settings window on the filters section.
        filterMenu->addAction(translated("Manage"), this, SLOT(manageFilters()));
        m_filterAction->setMenu(filterMenu);
    }

    VeskRosterSortersManager *sorters = VeskRosterSortersManager::getInstance();
    if (QMenu *sortMenu = freshMenu(m_sortAction, this)) {
        auto *sortGroup = new QActionGroup(sortMenu);
        sortGroup->setExclusive(true);
        // The raw sorter name goes into the action data, which setSorting and checkCurrentSorter
        // compare against.
        for (const QString &name : vesk_constRange(sorters->getSorters())) {
            QAction *entry = sortMenu->addAction(label(name), this, SLOT(setSorting()));
            entry->setData(name);
            entry->setCheckable(true);
            sortGroup->addAction(entry);
        }
        m_sortAction->setMenu(sortMenu);
        // New entries start unchecked, so the active sorter's entry is checked here.
        checkCurrentSorter();
    }
}

// Syncs the sort menu's marks with the manager; if no entry's data matches, all end up unchecked.
void VeskMainWindowPrivate::checkCurrentSorter()
{
    QMenu *menu = m_sortAction ? m_sortAction->menu() : nullptr;
    if (!menu)
        return;
    const QString current = VeskRosterSortersManager::getInstance()->getCurrentSorter();
    for (QAction *entry : vesk_constRange(menu->actions()))
        entry->setChecked(entry->data().toString() == current);
}

void VeskMainWindowPrivate::filterClicked()
{
    // sender() is null on a direct call, not through a signal, and then nothing changes.
    const QObject *tab = sender();
    if (!tab)
        return;
    // Each stack has its own sorter, made live with it.
    VeskRosterFiltersManager::getInstance()->setCurrentFilter(tab->property(nameProperty).toString());
    checkCurrentSorter();
    // The view is updated only after both the filter and its sorter are current.
    m_rosterView->updateFilter();
}

void VeskMainWindowPrivate::setFilter()
{
    const QObject *entry = sender();
    if (!entry)
        return;
    const QString name = entry->property(nameProperty).toString();
    // Matches tabs by internal name, not shown text; with no match nothing happens.
    for (QAbstractButton *tab : vesk_constRange(m_filterButtons->buttons())) {
        if (tab->property(nameProperty).toString() == name) {
            tab->click();
            return;
        }
    }
}

// Out-of-range positions are ignored, so a shortcut digit past the last tab does nothing.
void VeskMainWindowPrivate::clickTab(int position)
{
    const QList<QAbstractButton *> tabs = m_filterButtons->buttons();
    if (position >= 0 && position < tabs.size())
        tabs.at(position)->click();
}

void VeskMainWindowPrivate::switchFilter()
{
    const auto *shortcut = qobject_cast<QShortcut *>(sender());
    if (!shortcut)
        return;
    // Example: "Alt+3" ends in "3", giving clickTab(2), the third tab; "Alt+0" gives -1, ignored;
    // a key ending in a non-digit switches nothing.
    const QString key = shortcut->key().toString(QKeySequence::PortableText);
    if (key.isEmpty())
        return;
    bool number = false;
    const int n = key.right(1).toInt(&number);
    if (number)
        clickTab(n - 1);
}

void VeskMainWindowPrivate::switchToNextFilter()
{
    const QList<QAbstractButton *> tabs = m_filterButtons->buttons();
    if (tabs.isEmpty())
        return;
    // indexOf gives -1 when no tab is checked. Example with 3 tabs: checked 2 gives (2+1)%3 = 0,
    // back to the first; none checked gives the first.
    const int checked = tabs.indexOf(m_filterButtons->checkedButton());
    clickTab(checked < 0 ? 0 : (checked + 1) % tabs.size());
}

void VeskMainWindowPrivate::switchToPreviousFilter()
{
    const QList<QAbstractButton *> tabs = m_filterButtons->buttons();
    if (tabs.isEmpty())
        return;
    const int checked = tabs.indexOf(m_filterButtons->checkedButton());
    // With 3 tabs, checked 0 or none gives 2, the last; checked 2 gives 1.
    clickTab(checked <= 0 ? tabs.size() - 1 : checked - 1);
}

void VeskMainWindowPrivate::setSorting()
{
    auto *entry = qobject_cast<QAction *>(sender());
    if (!entry)
        return;
    // The data keeps the chain's name as it is; the text may have its "&" doubled.
    VeskRosterSortersManager::getInstance()->setCurrentSorter(entry->data().toString());
    m_rosterView->updateFilter();
    // Leaves this entry checked whatever state triggering it left.
    entry->setChecked(true);
}

// Builds the display menu with entry mode checked; a mode outside 0–4 leaves every entry
// unchecked. Entry n is later cast to DisplayMode(n), so this array's order decides the mode each
// entry picks.
void VeskMainWindowPrivate::createDisplayMenu(int mode)
{
    if (!m_displayAction)
        return;
    auto *menu = new QMenu(this);
    auto *group = new QActionGroup(menu);
    group->setExclusive(true);
    const char *const texts[] = {"Nick", "ID", "Name", "Name Surname", "Surname Name"};
    for (int data = 0; data < 5; ++data) {
        QAction *entry = menu->addAction(translated(texts[data]), this, SLOT(setDisplay()));
        entry->setData(data);
        entry->setCheckable(true);
        entry->setChecked(data == mode);
        group->addAction(entry);
    }
    m_displayAction->setMenu(menu);
}

void VeskMainWindowPrivate::setDisplay()
{
    const auto *entry = qobject_cast<QAction *>(sender());
    if (!entry)
        return;
    // Clamped to 0–4, the five entries createDisplayMenu builds, before it is stored and cast.
    const int mode = qBound(0, entry->data().toInt(), 4);
    // Stored as a global setting so the chosen mode persists, then applied to the sorter manager
    // and the view.
    settings()->writeGlobalSetting(VeskField::spinBox(QString(), QStringLiteral("display_mode"), 4, 0, mode));
    VeskRosterSortersManager::getInstance()->setDisplayMode(VeskRosterSortersManager::DisplayMode(mode));
    m_rosterView->updateFilter();
}

void VeskMainWindowPrivate::manageFilters()
{
    showSettingsManager(translated("Filters"));
}

void VeskMainWindowPrivate::showSettingsManager()
{
    showSettingsManager(QString());
}

void VeskMainWindowPrivate::showSettingsManager(const QString &section)
{
    // Signals are wired only when no window exists yet; later calls reuse the window, so
    // connections are not made twice.
    if (!VeskSettingsManagerWindow::instance) {
        VeskSettingsManagerWindow *window = VeskSettingsManagerWindow::getInstance();
        connect(window, &VeskSettingsManagerWindow::windowFlagsChanged, this,
                &VeskMainWindowPrivate::windowFlagsChanged);
        connect(window, &VeskSettingsManagerWindow::basicSettingsChanged, this, &VeskMainWindowPrivate::reload);
        connect(window, &VeskSettingsManagerWindow::shortcutsChanged, this, &VeskMainWindowPrivate::reloadShortcuts);
        connect(window, &VeskSettingsManagerWindow::setMailHandler, this, &VeskMainWindowPrivate::setMailHandler);
    }
    // Relies on getInstance above having stored the window in instance.
    VeskSettingsManagerWindow *window = VeskSettingsManagerWindow::instance;
    // An empty section shows the window as it was last left.
    if (!section.isEmpty())
        window->openSection(section);
    window->show();
}

// The change arguments are unused: the whole selection is re-read, so removal is enabled exactly
// while any index is selected.
void VeskMainWindowPrivate::updateActions(const QItemSelection &, const QItemSelection &)
{
    if (!m_removeContactsAction)
        return;
    const QItemSelectionModel *selection = m_rosterView->selectionModel();
    m_removeContactsAction->setEnabled(selection && !selection->selectedIndexes().isEmpty());
}

// showRoster and showFirstLogin swap which of the two panels is visible.
void VeskMainWindowPrivate::showRoster()
{
    setShown(m_rosterPlacement, true);
    setShown(m_firstLoginFrame, false);
}

void VeskMainWindowPrivate::showFirstLogin()
{
    // Without a main account the roster panel stays as it is.
    VeskAccountConnection *account = VeskAccountManager::getInstance()->getMainAccount();
    if (!account)
        return;
    // Labels are found by object name among the window's children; any that is missing is skipped.
    auto labelNamed = [this](const QString &name) { return findChild<QLabel *>(name); };
    auto setText = [&labelNamed](const char *name, const QString &text) {
        if (QLabel *target = labelNamed(QLatin1String(name)))
            target->setText(text);
    };
    setText("MainWindow_FirstLoginId", account->getAlias());

    // Logged in: presence text, its icon from the current roster theme's icons folder and a
    // success line; otherwise only the failure line.
    const bool loggedIn = account->isLoggedIn();
    if (loggedIn) {
        const VeskPresence presence = account->getPresence();
        setText("MainWindow_FirstLoginText7", presence.getDisplay());
        if (QLabel *icon = labelNamed(QStringLiteral("MainWindow_FirstLoginText6"))) {
            icon->setPixmap(QPixmap(VeskSettingsManager::getInstance()->getCurrentRosterThemeDir()
                                    + QStringLiteral("/icons/") + presence.getIcon()));
        }
        setText("MainWindow_FirstLoginText1",
                translated("Logging in completed successfully. Your presence was set to:"));
    } else {
        setText("MainWindow_FirstLoginText1", translated("Login failed"));
    }
    // Texts 2 to 7, the title and the three buttons show only when logged in; the ID and text 1
    // stay visible either way.
    for (int i = 2; i <= 7; ++i)
        setShown(labelNamed(QStringLiteral("MainWindow_FirstLoginText%1").arg(i)), loggedIn);
    setShown(labelNamed(QStringLiteral("MainWindow_FirstLoginTitle")), loggedIn);
    for (const char *name :
         {"MainWindow_FirstLoginSearchButton", "MainWindow_FirstLoginAddButton", "MainWindow_FirstLoginPubdirButton"})
        setShown(findChild<QToolButton *>(QLatin1String(name)), loggedIn);

    setShown(m_firstLoginFrame, true);
    setShown(m_rosterPlacement, false);
}

void VeskMainWindowPrivate::editPubdirInfo()
{
    VeskAccountConnection *account = VeskAccountManager::getInstance()->getMainAccount();
    // Both the account and its protocol are needed, as the dialog takes the protocol's name.
    if (!account || !account->getProtocol())
        return;
    // The dialog shows itself and ends its own life.
    new VeskEditAccountDialog(account->getUid(), account->getProtocol()->name(), this, Qt::Sheet);
}
