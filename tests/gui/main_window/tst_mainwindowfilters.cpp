/*
 * Tests the main window's roster filter tabs, its "filter by", "display" and "sort by" menus, the
 * tab keys, the typed search with its slash commands, and the first-login panel. Each slot first
 * sets up shared singletons such as filter stacks, sorters, global settings and contacts, then
 * calls load() to build the window, then drives it with clicks, triggered actions or key presses
 * and checks both widgets and managers. init and cleanup wrap every slot, and cleanup deletes the
 * settings window, the main window and both managers so the next slot starts fresh. rows() and
 * tabs() read the roster model and the tab strip in on-screen order.
 */
#include "mainwindowcase.h"
#include "veskmainwindowloader.h"
#include "veskaccountconnection.h"
#include "veskbuddycontact.h"
#include "veskcataloguewatch.h"
#include "veskconstrange.h"
#include "veskdataroot.h"
#include "veskfield.h"
#include "veskguifixture.h"
#include "veskmainsearchwidget.h"
#include "veskmainwindowprivate.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskroster.h"
#include "veskrosterfiltersmanager.h"
#include "veskrosterfiltersstack.h"
#include "veskrostersortersmanager.h"
#include "veskrosterview.h"
#include "veskscriptedmodals.h"
#include "vesksettingsmanager_p.h"
#include "vesksettingsmanagerwindow.h"
#include "vesktest.h"
#include "vesktestaccounts.h"
#include "vesktestprotocol.h"
#include "vesktimescale.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

#include <memory>

namespace {

VeskSettingsManagerPrivate *settings()
{
    return VeskSettingsManagerPrivate::getInstance();
}

bool showTabs()
{
    // Reads the stored "show_tabs" check. The tests read it after updateFilterTabs to see whether
    // the window turned the strip on or off.
    return settings()->readGlobalSetting(VeskField::checkBox(QString(), QStringLiteral("show_tabs"), true)).isChecked();
}

void writeCheck(const QString &key, bool on)
{
    // Stores a global check box setting under the given key. The window only sees the change when
    // a slot makes it reread its settings.
    settings()->writeGlobalSetting(VeskField::checkBox(QString(), key, on));
}

// Flattens a menu into its entry texts, with each separator written as "|", so a whole menu fits
// in one QCOMPARE. For example, entries a, b, a separator and Manage give {"a", "b", "|",
// "Manage"}.
QStringList texts(const QList<QAction *> &entries)
{
    QStringList result;
    for (const QAction *entry : entries)
        result << (entry->isSeparator() ? QStringLiteral("|") : entry->text());
    return result;
}

// Returns the text of the first checked entry, or an empty string when no entry is checked.
QString checkedText(const QList<QAction *> &entries)
{
    for (const QAction *entry : entries) {
        if (entry->isChecked())
            return entry->text();
    }
    return QString();
}

} // namespace

// QtTest runs the private slots in declaration order, each between init and cleanup. The data
// slots feed the rows of the slot that shares their name.
class TestMainWindowFilters : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void tabsMenusAndKeys();
    void builtInStackReadsTranslated();
    void showTabsFollowsEnabledStacks();
    void manageOpensTheSettingsWindow();
    void displayModeAndSorters();
    void sortTickFollowsTheShownTab();
    void typingOpensTheSearch();
    void commands();
    void escapeClearsThenHides();
    void selectionEnablesRemove();
    void firstLoginPanel_data();
    void firstLoginPanel();

private:
    // Builds the window from the fixture and keeps it in m_window so cleanup can delete it.
    VeskMainWindowPrivate *load();
    // Adds an offline contact to the roster, by default in group "G", under the account that
    // contact() creates on its first call.
    VeskBuddyContact contact(const QString &id, const QString &display, const QString &group = QStringLiteral("G"));
    // The contacts' row texts of the roster view, top to bottom.
    QStringList rows() const;
    // Returns the filter tab buttons in the order of the strip's layout.
    QList<QPushButton *> tabs() const;
    // Returns the menu of the action with this object name, or null when the action is missing or
    // has no menu.
    QMenu *menuOf(const char *action) const;
    // Shown, active and the roster focused, so window shortcuts and typing reach it.
    void activate();
    // Sends the key to the focused widget, or to the window when nothing has focus.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Filter stacks a, b, c with "default" disabled and b current.
    void threeStacks();

    // Shared fixture that beginMainWindowCase fills and endMainWindowCase empties.
    std::unique_ptr<VeskGuiFixture> m_world;
    // Scripted answers for the dialogs and menus the window opens. It records what it was shown.
    std::unique_ptr<VeskScriptedModals> m_modals;
    // Owned by the test and deleted in cleanup.
    VeskMainWindowPrivate *m_window = nullptr;
    // Created by the first call to contact() and reused by later calls in the same slot.
    VeskAccountConnection *m_account = nullptr;
};

void TestMainWindowFilters::init()
{
    beginMainWindowCase(m_world, m_modals);
    m_window = nullptr;
    m_account = nullptr;
}

void TestMainWindowFilters::cleanup()
{
    // manageOpensTheSettingsWindow leaves a settings window behind, so it is deleted here for
    // every slot.
    delete VeskSettingsManagerWindow::instance;
    delete m_window;
    // Set to null before endMainWindowCase receives it, so that call gets null instead of the
    // deleted window.
    m_window = nullptr;
    // The application makes them anew for every profile.
    delete VeskRosterFiltersManager::instance;
    delete VeskRosterSortersManager::instance;
    endMainWindowCase(m_window, m_world, m_modals);
}

VeskMainWindowPrivate *TestMainWindowFilters::load()
{
    m_window = loadMainWindow(*m_world);
    return m_window;
}

VeskBuddyContact TestMainWindowFilters::contact(const QString &id, const QString &display, const QString &group)
{
    // Only the first call adds "me@test". Later calls add their contacts under the same account.
    if (!m_account)
        m_account = m_world->accounts().add(QStringLiteral("me@test"));
    // Contacts start as unavailable and sit in one group, so rows() finds them all under a single
    // parent.
    return VeskRoster::getInstance()->addContact(
        m_account, id, display,
        m_world->accounts().protocol().createPresenceWithFlag(VeskPresence::Unavailable, QString()), group, QString(),
        VeskSubscriptionType());
}

QStringList TestMainWindowFilters::rows() const
{
    QStringList result;
    // Reads the view's current model, so the result reflects the filtering and sorting the view
    // applies.
    const QAbstractItemModel *model = VeskRosterView::instance->model();
    for (int group = 0; group < model->rowCount(); ++group) {
        const QModelIndex parent = model->index(group, 0);
        for (int row = 0; row < model->rowCount(parent); ++row)
            result << model->index(row, 0, parent).data().toString();
    }
    return result;
}

QList<QPushButton *> TestMainWindowFilters::tabs() const
{
    QList<QPushButton *> result;
    // With no frame or no layout, the loop does not run and the list stays empty.
    QWidget *frame = m_window->findChild<QWidget *>(QStringLiteral("MainWindow_Tabs"));
    // In the strip's order, left to right.
    for (int i = 0; frame && frame->layout() && i < frame->layout()->count(); ++i) {
        // Spacers and stretches have no widget, and qobject_cast of null gives null, so only
        // buttons are kept.
        if (auto *tab = qobject_cast<QPushButton *>(frame->layout()->itemAt(i)->widget()))
            result << tab;
    }
    return result;
}

QMenu *TestMainWindowFilters::menuOf(const char *action) const
{
    // Finds the action by object name anywhere under the window.
    auto *found = m_window->findChild<QAction *>(QLatin1String(action));
    return found ? found->menu() : nullptr;
}

void TestMainWindowFilters::activate()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // Window shortcuts such as Ctrl+Tab only fire in the active window, so the slot waits until
    // the window is active.
    QApplication::setActiveWindow(m_window);
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    VeskRosterView::instance->setFocus();
    // Focus may arrive after an event cycle, so QTRY polls until the roster has it.
    QTRY_VERIFY(VeskRosterView::instance->hasFocus());
}

void TestMainWindowFilters::press(int key, Qt::KeyboardModifiers modifiers)
{
    // Falls back to the window so a press is never sent to null.
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : m_window;
    QTest::keyClick(target, Qt::Key(key), modifiers);
}

void TestMainWindowFilters::threeStacks()
{
    VeskRosterFiltersManager *filters = VeskRosterFiltersManager::getInstance();
    filters->getStackFilter(QStringLiteral("default"))->setEnabled(false);
    // Each stack combines its filters with AND and starts enabled. The third name holds "&" so the
    // tests can check that the tab and menu texts escape it.
    for (const char *name : {"a", "b", "c&d"})
        filters->addStackFilter(QLatin1String(name), VeskRosterFilter::AND)->setEnabled(true);
    // The middle stack is current, so the next and previous keys can move both ways from it.
    filters->setCurrentFilter(QStringLiteral("b"));
}

void TestMainWindowFilters::tabsMenusAndKeys()
{
    threeStacks();
    QVERIFY(load());
    const QList<QPushButton *> strip = tabs();
    // "default" was disabled, so only the three new stacks get tabs.
    QCOMPARE(strip.size(), 3);
    QCOMPARE(strip.at(0)->text(), QStringLiteral("a"));
    QCOMPARE(strip.at(1)->text(), QStringLiteral("b"));
    // A name's "&" stays a letter.
    QCOMPARE(strip.at(2)->text(), QStringLiteral("c&&d"));
    // The tab's "name" property keeps the stack's real name. The text doubles the "&" so it is not
    // taken as a shortcut mark.
    QCOMPARE(strip.at(2)->property("name").toString(), QStringLiteral("c&d"));
    // Only the current stack's tab is checked.
    QVERIFY(strip.at(1)->isChecked() && !strip.at(0)->isChecked() && !strip.at(2)->isChecked());
    for (QPushButton *tab : strip) {
        QCOMPARE(tab->objectName(), QStringLiteral("MainWindow_FilterButton"));
        // Every tab shares one object name and takes no keyboard focus.
        QCOMPARE(tab->focusPolicy(), Qt::NoFocus);
    }

    QMenu *menu = menuOf("MainWindow_ActionFilterBy");
    QVERIFY(menu);
    // The menu lists the stacks in tab order, then a separator, then the "Manage" entry.
    QCOMPARE(texts(menu->actions()), (QStringList {"a", "b", "c&&d", "|", "Manage"}));
    // The menu's check follows the current stack, just as the tabs do.
    QCOMPARE(checkedText(menu->actions()), QStringLiteral("b"));

    VeskRosterFiltersManager *filters = VeskRosterFiltersManager::getInstance();
    activate();
    // With three stacks there is no fourth tab, so Ctrl+4 leaves "b" current. Ctrl+3 then picks
    // the third tab.
    press(Qt::Key_4, Qt::ControlModifier);
    QCOMPARE(filters->getCurrentFilterName(), QStringLiteral("b"));
    press(Qt::Key_3, Qt::ControlModifier);
    QCOMPARE(filters->getCurrentFilterName(), QStringLiteral("c&d"));
    QVERIFY(strip.at(2)->isChecked());
    // Ctrl+Tab from the last tab wraps to "a". Ctrl+Shift+Backtab from "a" wraps back to "c&d",
    // and Ctrl+Left from there goes to "b".
    press(Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(filters->getCurrentFilterName(), QStringLiteral("a"));
    press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(filters->getCurrentFilterName(), QStringLiteral("c&d"));
    press(Qt::Key_Left, Qt::ControlModifier);
    QCOMPARE(filters->getCurrentFilterName(), QStringLiteral("b"));

    // The menu picks through the tabs; its own check mark stays until the next rebuild.
    menu->actions().at(0)->trigger();
    QCOMPARE(filters->getCurrentFilterName(), QStringLiteral("a"));
    QVERIFY(strip.at(0)->isChecked());
}

// The stack a new profile gets is stored as "online"; its tab and menu entry read in the
// user's language while the stack keeps that name. A user's own stack reads as named.
void TestMainWindowFilters::builtInStackReadsTranslated()
{
    // The catalogue stays loaded while this object lives, which is the whole slot.
    const VeskPolishCatalogue polish;
    QVERIFY(polish.isLoaded());
    VeskRosterFiltersManager *filters = VeskRosterFiltersManager::getInstance();
    filters->getStackFilter(QStringLiteral("default"))->setEnabled(false);
    // "online" is the stored name of the built-in stack. "Save" is a user's own name and must come
    // out exactly as written.
    for (const char *name : {"online", "Save"})
        filters->addStackFilter(QLatin1String(name), VeskRosterFilter::AND)->setEnabled(true);
    QVERIFY(load());

    const QList<QPushButton *> strip = tabs();
    QCOMPARE(strip.size(), 2);
    // The tab text is translated, while its "name" property keeps the stored name.
    QCOMPARE(strip.at(0)->text(), QStringLiteral("dostępni"));
    QCOMPARE(strip.at(0)->property("name").toString(), QStringLiteral("online"));
    QCOMPARE(strip.at(1)->text(), QStringLiteral("Save"));
    QMenu *menu = menuOf("MainWindow_ActionFilterBy");
    QVERIFY(menu);
    QCOMPARE(texts(menu->actions()).mid(0, 2), (QStringList {"dostępni", "Save"}));
    // Clicking "Save" first moves the current stack away, so the menu's first entry has a real
    // change to make.
    strip.at(1)->click();
    menu->actions().at(0)->trigger();
    QCOMPARE(filters->getCurrentFilterName(), QStringLiteral("online"));
    // Choosing the stack by its translated entry leaves the stack's own name unchanged.
    QCOMPARE(filters->getStackFilter(QStringLiteral("online"))->name(), QStringLiteral("online"));
}

void TestMainWindowFilters::showTabsFollowsEnabledStacks()
{
    VeskRosterFiltersManager *filters = VeskRosterFiltersManager::getInstance();
    // "a" plus the enabled "default" makes two enabled stacks, which gives two tabs.
    filters->addStackFilter(QStringLiteral("a"), VeskRosterFilter::AND)->setEnabled(true);
    QVERIFY(load());
    QCOMPARE(tabs().size(), 2);

    // The user's choice stands while the enabled stacks stay as they are.
    writeCheck(QStringLiteral("show_tabs"), false);
    // The user's off setting survives an update while the enabled set stays the same.
    m_window->updateFilterTabs();
    QVERIFY(!showTabs());
    // A disabled stack changes neither the enabled set nor the tab count. Two updates in a row
    // still keep the setting off.
    filters->addStackFilter(QStringLiteral("off"), VeskRosterFilter::AND)->setEnabled(false);
    m_window->updateFilterTabs();
    m_window->updateFilterTabs();
    QVERIFY(!showTabs());
    QCOMPARE(tabs().size(), 2);
    // The tabs stay in the strip but are hidden.
    QVERIFY(tabs().at(0)->isHidden());

    // A new enabled stack brings the tabs.
    filters->addStackFilter(QStringLiteral("b"), VeskRosterFilter::AND)->setEnabled(true);
    m_window->updateFilterTabs();
    // A third enabled stack turns "show_tabs" back on and shows three tabs.
    QVERIFY(showTabs());
    QCOMPARE(tabs().size(), 3);
    QVERIFY(!tabs().at(0)->isHidden());

    // Down to one enabled stack: they go, the last one made hidden.
    for (const char *name : {"a", "b"}) {
        // The unique_ptr deletes each stack at the end of its iteration, after removeStackFilter
        // has taken it out of the manager.
        std::unique_ptr<VeskRosterFiltersStack> removed(filters->getStackFilter(QLatin1String(name)));
        filters->removeStackFilter(QLatin1String(name));
    }
    // Only "default" is left enabled, so the setting goes off and its one tab is hidden.
    m_window->updateFilterTabs();
    QVERIFY(!showTabs());
    QCOMPARE(tabs().size(), 1);
    QVERIFY(tabs().at(0)->isHidden());
}

void TestMainWindowFilters::manageOpensTheSettingsWindow()
{
    QVERIFY(load());
    // No settings window exists before "Manage" is chosen.
    QVERIFY(!VeskSettingsManagerWindow::instance);
    QMenu *menu = menuOf("MainWindow_ActionFilterBy");
    QVERIFY(menu);
    // The last entry is "Manage". Triggering it creates the settings window singleton and shows
    // its widget.
    menu->actions().constLast()->trigger();
    VeskSettingsManagerWindow *preferences = VeskSettingsManagerWindow::instance;
    QVERIFY(preferences);
    QVERIFY(preferences->widget()->isVisible());

    // Its changes reach the window.
    auto *add = m_window->findChild<QToolButton *>(QStringLiteral("MainWindow_AddButton"));
    m_window->show();
    writeCheck(QStringLiteral("show_add_button"), false);
    // Writing the setting alone is not enough. The emitted basicSettingsChanged makes the window
    // reread it and hide the add button.
    emit preferences->basicSettingsChanged();
    QVERIFY(add->isHidden());

    // Deleted at a profile unload, it comes back wired.
    delete preferences;
    QVERIFY(!VeskSettingsManagerWindow::instance);
    // The preferences action creates a new instance. The check below shows that this new
    // instance's signal reaches the window too.
    m_window->findChild<QAction *>(QStringLiteral("MainWindow_ActionVeskPreferences"))->trigger();
    QVERIFY(VeskSettingsManagerWindow::instance);
    writeCheck(QStringLiteral("show_add_button"), true);
    emit VeskSettingsManagerWindow::instance->basicSettingsChanged();
    QVERIFY(!add->isHidden());
}

void TestMainWindowFilters::displayModeAndSorters()
{
    const VeskBuddyContact john = contact(QStringLiteral("john@test"), QStringLiteral("Johnny"));
    // Gives John a first name and a surname, which the name display modes use; Adam has neither.
    VeskRoster::getInstance()->updateContact(john,
                                             {VeskField::lineEdit(QString(), QStringLiteral("first"), "John"),
                                              VeskField::lineEdit(QString(), QStringLiteral("surname"), "Smith")});
    contact(QStringLiteral("adam@test"), QStringLiteral("Adam"));
    VeskRosterSortersManager *sorters = VeskRosterSortersManager::getInstance();
    // Both sorters sort on "name". "up" gets "t" and "down" gets "f" as their ascending values,
    // and the later row orders show up as A to Z and down as Z to A.
    sorters->addSorter(QStringLiteral("up"), {QStringLiteral("name")});
    sorters->setSorterAscending(QStringLiteral("up"), {QStringLiteral("t")});
    sorters->addSorter(QStringLiteral("down"), {QStringLiteral("name")});
    sorters->setSorterAscending(QStringLiteral("down"), {QStringLiteral("f")});
    sorters->setCurrentSorter(QStringLiteral("up"));
    QVERIFY(load());
    // The view may fill after load returns, so QTRY polls until the rows appear.
    QTRY_COMPARE(rows(), (QStringList {"Adam", "Johnny"}));

    QMenu *display = menuOf("MainWindow_ActionDisplay");
    QVERIFY(display);
    // The five display modes in menu order. Index 4 is "Surname Name".
    QCOMPARE(texts(display->actions()), (QStringList {"Nick", "ID", "Name", "Name Surname", "Surname Name"}));
    QCOMPARE(checkedText(display->actions()), QStringLiteral("Nick"));
    // Choosing index 4 stores 4 as "display_mode" and sets the sorters to SurnameFirstName, so
    // John's row becomes "Smith John".
    display->actions().at(4)->trigger();
    QCOMPARE(settings()
                 ->readGlobalSetting(VeskField::spinBox(QString(), QStringLiteral("display_mode"), 4, 0, 0))
                 .getIntValue(),
             4);
    QCOMPARE(sorters->getDisplayMode(), VeskRosterSortersManager::SurnameFirstName);
    QTRY_VERIFY(rows().contains(QStringLiteral("Smith John")));

    QMenu *sort = menuOf("MainWindow_ActionSortBy");
    QVERIFY(sort);
    QAction *down = nullptr;
    // Keeps the last entry whose text is "down".
    for (QAction *entry : vesk_constRange(sort->actions()))
        down = entry->text() == QLatin1String("down") ? entry : down;
    QVERIFY(down);
    QCOMPARE(checkedText(sort->actions()), QStringLiteral("up"));
    down->trigger();
    QCOMPARE(sorters->getCurrentSorter(), QStringLiteral("down"));
    QVERIFY(down->isChecked());
    // "down" sorts by name in descending order, so "Smith John" now comes before "Adam".
    QTRY_COMPARE(rows(), (QStringList {"Smith John", "Adam"}));
}

void TestMainWindowFilters::sortTickFollowsTheShownTab()
{
    threeStacks();
    VeskRosterSortersManager *sorters = VeskRosterSortersManager::getInstance();
    sorters->addSorter(QStringLiteral("up"), {QStringLiteral("name")});
    sorters->addSorter(QStringLiteral("down"), {QStringLiteral("name")});
    VeskRosterFiltersManager *filters = VeskRosterFiltersManager::getInstance();
    // A sorter chosen while a stack is current belongs to that stack, so both "a" and "b" get
    // "up". "b" is still current at load.
    for (const char *stack : {"a", "b"}) {
        filters->setCurrentFilter(QLatin1String(stack));
        sorters->setCurrentSorter(QStringLiteral("up"));
    }
    QVERIFY(load());
    const QList<QPushButton *> strip = tabs();
    QCOMPARE(strip.size(), 3);
    QMenu *sort = menuOf("MainWindow_ActionSortBy");
    QVERIFY(sort);
    // The tick shows the sorter of "b", the current stack.
    QCOMPARE(checkedText(sort->actions()), QStringLiteral("up"));

    // "down" chosen on tab a; b keeps its own, and a shows its own again.
    strip.at(0)->click();
    for (QAction *entry : vesk_constRange(sort->actions())) {
        if (entry->text() == QLatin1String("down"))
            entry->trigger();
    }
    QCOMPARE(checkedText(sort->actions()), QStringLiteral("down"));
    strip.at(1)->click();
    // Going back to "b" restores its own sorter. "down" was set only for "a".
    QCOMPARE(sorters->getCurrentSorter(), QStringLiteral("up"));
    // The menu is looked up again because it may be rebuilt when the tab changes.
    QCOMPARE(checkedText(menuOf("MainWindow_ActionSortBy")->actions()), QStringLiteral("up"));
    // The filter menu goes the same way as the tabs.
    menuOf("MainWindow_ActionFilterBy")->actions().at(0)->trigger();
    QCOMPARE(filters->getCurrentFilterName(), QStringLiteral("a"));
    // Choosing "a" from the menu brings back the sorter that "a" was given.
    QCOMPARE(checkedText(menuOf("MainWindow_ActionSortBy")->actions()), QStringLiteral("down"));
}

void TestMainWindowFilters::typingOpensTheSearch()
{
    contact(QStringLiteral("ann@test"), QStringLiteral("Ann"));
    contact(QStringLiteral("bob@test"), QStringLiteral("Bob"));
    QVERIFY(load());
    VeskMainSearchWidget *search = m_window->searchWidget();
    activate();
    // Both contacts must be listed before typing, or the filter check below would prove nothing.
    QTRY_COMPARE(rows().size(), 2);

    // A letter typed in the roster opens the search with that letter and moves focus to it. "a"
    // matches Ann but not Bob.
    press(Qt::Key_A);
    QCOMPARE(search->text(), QStringLiteral("a"));
    QVERIFY(search->isVisible());
    QVERIFY(search->hasFocus());
    QCOMPARE(rows(), QStringList {"Ann"});

    // Back in the roster, Backspace takes the last letter, and the search with it.
    VeskRosterView::instance->setFocus();
    QTRY_VERIFY(VeskRosterView::instance->hasFocus());
    press(Qt::Key_Backspace);
    QCOMPARE(search->text(), QString());
    QTRY_VERIFY(search->isHidden());
    QCOMPARE(rows().size(), 2);

    // "/" alone is a filter; what follows it is a command, and the filter stays.
    VeskRosterView::instance->setFocus();
    QTRY_VERIFY(VeskRosterView::instance->hasFocus());
    // A lone "/" works as a filter text and leaves no rows.
    press(Qt::Key_Slash);
    QCOMPARE(search->text(), QStringLiteral("/"));
    QCOMPARE(rows(), QStringList());
    // Text after the slash is a command being typed. The filter stays, so the rows stay empty.
    press(Qt::Key_Q);
    QCOMPARE(search->text(), QStringLiteral("/q"));
    QVERIFY(search->hasFocus());
    QCOMPARE(rows(), QStringList());

    // A space after a space is not typed twice.
    search->clear();
    QTRY_VERIFY(search->isHidden());
    // The search text already ends in a space.
    search->setText(QStringLiteral("b "));
    VeskRosterView::instance->setFocus();
    QTRY_VERIFY(VeskRosterView::instance->hasFocus());
    // The key goes straight to the roster, not through press(), so the roster is sure to receive
    // it.
    QTest::keyClick(VeskRosterView::instance, Qt::Key_Space);
    QCOMPARE(search->text(), QStringLiteral("b "));
}

void TestMainWindowFilters::commands()
{
    QVERIFY(load());
    VeskMainSearchWidget *search = m_window->searchWidget();
    // Collects the object names of the visible top-level widgets, so the tests can count the
    // windows a command opens or closes.
    auto windows = [] {
        QStringList names;
        for (QWidget *top : vesk_constRange(QApplication::topLevelWidgets())) {
            if (top->isVisible())
                names << top->objectName();
        }
        return names;
    };
    // Sets the text and presses Return in the line edit, the way a user would send a command.
    auto enter = [search](const QString &text) {
        search->setText(text);
        QTest::keyClick(search->lineEdit(), Qt::Key_Return);
    };
    const QStringList before = windows();
    // With two spaces before the name nothing opens. With one space a window opens, so exactly one
    // more window is visible.
    enter(QStringLiteral("/load  ChatWindow"));
    QCOMPARE(windows(), before);
    enter(QStringLiteral("/load ChatWindow"));
    const QStringList after = windows();
    QCOMPARE(after.size(), before.size() + 1);

    enter(QStringLiteral("/nonsense"));
    // An unknown command opens no dialog.
    QVERIFY(m_modals->seen.isEmpty());

    // "css": the theme's sheets again, and the shown windows shown as before.
    m_window->show();
    // The style sheet is cleared first, so a non-empty one afterwards shows that "/css" set it.
    qApp->setStyleSheet(QString());
    const QStringList shown = windows();
    enter(QStringLiteral("/css"));
    QVERIFY(!qApp->styleSheet().isEmpty());
    QCOMPARE(windows(), shown);

    // "tooltip" needs somebody in the roster; its window goes after five (scaled) seconds.
    enter(QStringLiteral("/tooltip"));
    QCOMPARE(windows(), shown);
    contact(QStringLiteral("ann@test"), QStringLiteral("Ann"));
    enter(QStringLiteral("/tooltip"));
    QCOMPARE(windows().size(), shown.size() + 1);
    // QTRY waits until the tooltip window has closed by itself.
    QTRY_COMPARE(windows(), shown);

    writeCheck(QStringLiteral("exit_confirm"), true);
    // The scripted answer "No" keeps the application running after the question.
    m_modals->enqueue(VeskScriptedModals::press(QMessageBox::No));
    enter(QStringLiteral("/exit"));
    QCOMPARE(m_modals->seen.size(), 1);
    // With "exit_confirm" on, "/exit" asks exactly once.
    QCOMPARE(m_modals->seen.at(0).text, QStringLiteral("Do you want to exit?"));
}

void TestMainWindowFilters::escapeClearsThenHides()
{
    contact(QStringLiteral("ann@test"), QStringLiteral("Ann"));
    QVERIFY(load());
    VeskMainSearchWidget *search = m_window->searchWidget();
    activate();
    press(Qt::Key_A);
    QCOMPARE(search->text(), QStringLiteral("a"));
    // The first Escape clears the search and hides it, and the window stays shown.
    press(Qt::Key_Escape);
    QCOMPARE(search->text(), QString());
    QTRY_VERIFY(search->isHidden());
    QVERIFY(m_window->isVisible());
    // With no search left, the second Escape hides the window.
    press(Qt::Key_Escape);
    QVERIFY(m_window->isHidden());
}

void TestMainWindowFilters::selectionEnablesRemove()
{
    contact(QStringLiteral("ann@test"), QStringLiteral("Ann"));
    contact(QStringLiteral("bob@test"), QStringLiteral("Bob"));
    QVERIFY(load());
    QAction *remove = m_window->findChild<QAction *>(QStringLiteral("MainWindow_ActionContactsRemove"));
    // Remove starts disabled while nothing is selected.
    QVERIFY(!remove->isEnabled());
    QTRY_COMPARE(rows().size(), 2);
    VeskRosterView *view = VeskRosterView::instance;
    // Both contacts sit under the first group, as rows 0 and 1.
    const QModelIndex group = view->model()->index(0, 0);
    QItemSelection both(view->model()->index(0, 0, group), view->model()->index(1, 0, group));
    // Selecting whole rows enables Remove, and clearing the selection disables it again.
    view->selectionModel()->select(both, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QVERIFY(remove->isEnabled());
    view->selectionModel()->clearSelection();
    QVERIFY(!remove->isEnabled());
}

void TestMainWindowFilters::firstLoginPanel_data()
{
    // Row values: 0 is a logged-in main account, 1 is a main account that is not logged in, and 2
    // is no main account at all.
    QTest::addColumn<int>("state");
    QTest::newRow("logged in") << 0;
    QTest::newRow("not logged in") << 1;
    QTest::newRow("no main account") << 2;
}

void TestMainWindowFilters::firstLoginPanel()
{
    QFETCH(int, state);
    VeskTestAccounts &accounts = m_world->accounts();
    VeskAccountConnection *account = nullptr;
    // States 0 and 1 set "me@test" as the main account and give it an alias, which the panel
    // shows.
    if (state != 2) {
        accounts.setMainAccount(QStringLiteral("me@test"));
        account = accounts.add(QStringLiteral("me@test"));
        account->setAlias(QStringLiteral("My account"));
    }
    if (state == 0) {
        // Only state 0 sets a presence and announces the login.
        account->setPresence(VeskPresence::Available, QString());
        accounts.protocol().accountLoggedIn(account);
    }
    QVERIFY(load());
    m_window->show();
    QWidget *panel = m_window->findChild<QWidget *>(QStringLiteral("MainWindow_FirstLoginFrame"));
    QWidget *roster = m_window->findChild<QWidget *>(QStringLiteral("MainWindow_RosterPlacement"));
    // After load the roster shows and the panel is hidden, whatever the state.
    QVERIFY(panel->isHidden() && roster->isVisible());

    // showFirstLogin swaps the roster for the panel. Without a main account nothing changes.
    m_window->showFirstLogin();
    if (state == 2) {
        QVERIFY(panel->isHidden() && roster->isVisible());
        return;
    }
    QVERIFY(panel->isVisible() && roster->isHidden());
    auto text = [this](const char *name) { return m_window->findChild<QLabel *>(QLatin1String(name))->text(); };
    auto visible = [this](const char *name) {
        return m_window->findChild<QWidget *>(QLatin1String(name))->isVisible();
    };
    // The panel shows the alias, not the uid.
    QCOMPARE(text("MainWindow_FirstLoginId"), QStringLiteral("My account"));
    // Labels and buttons that only a successful login shows.
    const char *const explained[] = {"MainWindow_FirstLoginText2",     "MainWindow_FirstLoginText3",
                                     "MainWindow_FirstLoginText4",     "MainWindow_FirstLoginText5",
                                     "MainWindow_FirstLoginText6",     "MainWindow_FirstLoginText7",
                                     "MainWindow_FirstLoginTitle",     "MainWindow_FirstLoginSearchButton",
                                     "MainWindow_FirstLoginAddButton", "MainWindow_FirstLoginPubdirButton"};
    if (state == 0) {
        QCOMPARE(text("MainWindow_FirstLoginText1"),
                 QStringLiteral("Logging in completed successfully. Your presence was set to:"));
        // The label shows the presence's display text. The next check makes sure that text is not
        // empty, so this comparison cannot pass with two empty strings.
        QCOMPARE(text("MainWindow_FirstLoginText7"), account->getPresence().getDisplay());
        QVERIFY(!account->getPresence().getDisplay().isEmpty());
        // The presence picture is set.
        QVERIFY(!m_window->findChild<QLabel *>(QStringLiteral("MainWindow_FirstLoginText6"))
                     ->pixmap(Qt::ReturnByValue)
                     .isNull());
        for (const char *name : explained)
            QVERIFY2(visible(name), name);
    } else {
        QCOMPARE(text("MainWindow_FirstLoginText1"), QStringLiteral("Login failed"));
        for (const char *name : explained)
            QVERIFY2(!visible(name), name);
        // After a failed login only the account label and the first text remain visible.
        QVERIFY(visible("MainWindow_FirstLoginId") && visible("MainWindow_FirstLoginText1"));
    }

    // showRoster swaps the panel back for the roster.
    m_window->showRoster();
    QVERIFY(panel->isHidden() && roster->isVisible());
}

VESK_TEST_MAIN(TestMainWindowFilters)

#include "tst_mainwindowfilters.moc"
