/*
 * Exercises the main window's tool buttons, menus, shortcuts, account, avatar and profile commands
 * and about box, against a GUI fixture whose modal dialogs and popup menus are answered by
 * scripted callbacks. init begins each case through beginMainWindowCase, and cleanup removes every
 * recorder the case entered in the plug-in table before endMainWindowCase tears the case down.
 * Each test builds the window itself through load, which keeps it in m_window for cleanup. Action
 * recorders stand in for plug-in callbacks and keep each call's arguments. main makes the data
 * root before the application and fixes 96 DPI before running the cases.
 */
#include "mainwindowcase.h"
#include "veskaccountconnection.h"
#include "veskaction.h"
#include "veskactionrecorder.h"
#include "veskarchivewindow.h"
#include "veskbuddycontact.h"
#include "veskconstrange.h"
#include "veskcontextmenu.h"
#include "veskcontextmenuevent.h"
#include "veskdataroot.h"
#include "veskfield.h"
#include "veskformat.h"
#include "veskguifixture.h"
#include "veskguiplugin.h"
#include "veskguipluginhelper.h"
#include "veskmainwindow.h"
#include "veskmainwindowloader.h"
#include "veskmainwindowprivate.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskprofilemanager.h"
#include "veskroster.h"
#include "veskrosterview.h"
#include "veskscriptedmodals.h"
#include "vesksettingsmanager_p.h"
#include "veskshortcutsmanager.h"
#include "vesktestaccounts.h"
#include "vesktestprotocol.h"
#include "vesktimescale.h"

#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <memory>
#include <vector>

// The application object as far as the window's menus reach it.
class ProfileApplication : public QApplication
{
    Q_OBJECT

public:
    using QApplication::QApplication;
    // Every profile name the window asks the application to switch to, in order; init clears it so
    // each case starts empty.
    QStringList switched;

public slots:
    // profiles expects this to run only after the event loop turns, not during the menu trigger
    // itself.
    void switchToProfile(const QString &name) { switched << name; }
};

namespace {

VeskSettingsManagerPrivate *settings()
{
    return VeskSettingsManagerPrivate::getInstance();
}

bool readCheck(const QString &key)
{
    // The field is built with false as its default, and only the checked state is returned.
    return settings()->readGlobalSetting(VeskField::checkBox(QString(), key, false)).isChecked();
}

void writeCheck(const QString &key, bool on)
{
    settings()->writeGlobalSetting(VeskField::checkBox(QString(), key, on));
}

ProfileApplication *application()
{
    // The static_cast holds only because main constructs a ProfileApplication as the application
    // object.
    return static_cast<ProfileApplication *>(qApp);
}

// Types a text into the next input dialog.
VeskScriptedModals::Answer type(const QString &text)
{
    // Fills the text only on an input dialog; any other dialog is still answered Accepted,
    // untouched.
    return [text](QDialog *dialog) {
        if (auto *input = qobject_cast<QInputDialog *>(dialog))
            input->setTextValue(text);
        return int(QDialog::Accepted);
    };
}

QAction *entryNamed(QMenu *menu, const QString &text)
{
    // Returns the first entry whose text matches exactly, or nullptr when none does; mnemonic
    // ampersands and shortcut suffixes take part in the comparison.
    for (QAction *entry : vesk_constRange(menu->actions())) {
        if (entry->text() == text)
            return entry;
    }
    return nullptr;
}

} // namespace

class TestMainWindowMenus : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void toolButtons();
    void menuEntries();
    void unloadedPluginLeavesNothing();
    void statusMenu();
    void menuBarToggleAndShortcutTexts();
    void shownKeysWork();
    void accountsMenu();
    void logoutAll();
    void controlsFollowLogins();
    void avatarGoesToLoggedInAccounts();
    void profiles();
    void changePassword();
    void contactCommands();
    void chatsWithoutRoomAccount();
    void historyEntryOpensTheHistory();
    void aboutAndLicences();

private:
    VeskMainWindowPrivate *load();
    void sendMenu(VeskContextMenu *menu);
    // The recorder entered in the plug-in table, so its entries may run.
    void enter(VeskActionRecorder &recorder);

    std::unique_ptr<VeskGuiFixture> m_world;
    std::unique_ptr<VeskScriptedModals> m_modals;
    // Null until load runs; cleanup hands it to endMainWindowCase whether or not the case loaded a
    // window.
    VeskMainWindowPrivate *m_window = nullptr;
    // Names of the recorders entered in the plug-in table; each test's recorders are its own.
    QStringList m_entered;
};

void TestMainWindowMenus::init()
{
    beginMainWindowCase(m_world, m_modals);
    m_window = nullptr;
    application()->switched.clear();
}

void TestMainWindowMenus::cleanup()
{
    // Entered recorders are locals of the finished test and are already destroyed, so their
    // entries are removed before endMainWindowCase runs.
    for (const QString &name : qAsConst(m_entered))
        VeskPluginManagerPrivate::instance->pluginsById.remove(name);
    m_entered.clear();
    endMainWindowCase(m_window, m_world, m_modals);
}

VeskMainWindowPrivate *TestMainWindowMenus::load()
{
    m_window = loadMainWindow(*m_world);
    return m_window;
}

void TestMainWindowMenus::sendMenu(VeskContextMenu *menu)
{
    // sendEvent delivers synchronously, so any scripted menu answer has run and been recorded by
    // the time this returns.
    VeskContextMenuEvent event(menu, -1, -1);
    QCoreApplication::sendEvent(m_window, &event);
}

void TestMainWindowMenus::enter(VeskActionRecorder &recorder)
{
    VeskPluginManagerPrivate::instance->pluginsById.insert(recorder.name(), &recorder);
    m_entered << recorder.name();
}

void TestMainWindowMenus::toolButtons()
{
    VeskActionRecorder recorder;
    QVERIFY(load());
    // The 5 bound into the action is the argument the button click is expected to pass to the
    // recorder.
    const VeskAction call(QStringLiteral("Call"), QString(), recorder.action({VeskArg(5)}), {});
    VeskMainWindow::getInstance()->addAction(call);
    // Adding the same action twice must still leave exactly one button with that object name.
    VeskMainWindow::getInstance()->addAction(call);
    QCOMPARE(m_window->findChildren<QToolButton *>(QStringLiteral("MainWindow_CallButton")).size(), 1);
    QToolButton *button = m_window->findChild<QToolButton *>(QStringLiteral("MainWindow_CallButton"));
    QCOMPARE(button->text(), QStringLiteral("Call"));
    QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    button->click();
    QCOMPARE(recorder.calls.size(), 1);
    QCOMPARE(recorder.calls.at(0).size(), 1);
    QCOMPARE(recorder.calls.at(0).at(0).toInt(), 5);

    // A label's "&" stays a letter.
    VeskMainWindow::getInstance()->addAction(VeskAction(QStringLiteral("A&B"), QString(), recorder.action(), {}));
    // The object name keeps the single ampersand, while the text doubles it so Qt shows a literal
    // "&" instead of a mnemonic.
    QCOMPARE(m_window->findChild<QToolButton *>(QStringLiteral("MainWindow_A&BButton"))->text(),
             QStringLiteral("A&&B"));

    QPointer<QToolButton> gone(button);
    VeskMainWindow::getInstance()->removeAction(call);
    // removeAction deletes the button, which the QPointer sees as null; the second remove finds
    // nothing and must leave the unrelated A&B button in place.
    QVERIFY(!gone);
    VeskMainWindow::getInstance()->removeAction(call);
    QVERIFY(m_window->findChild<QToolButton *>(QStringLiteral("MainWindow_A&BButton")));

    // Icon only, at the tool bar's size.
    writeCheck(QStringLiteral("text_under_icons_mainwindow"), false);
    // 40 is the icon size the new button is expected to take after the reload.
    settings()->writeGlobalSetting(VeskField::spinBox(QString(), QStringLiteral("icon_size_mainwindow"), 256, 0, 40));
    // The reload comes before the add, so the Video button is created under the changed settings.
    m_window->reload();
    VeskMainWindow::getInstance()->addAction(VeskAction(QStringLiteral("Video"), QString(), recorder.action(), {}));
    QToolButton *video = m_window->findChild<QToolButton *>(QStringLiteral("MainWindow_VideoButton"));
    QCOMPARE(video->toolButtonStyle(), Qt::ToolButtonIconOnly);
    QCOMPARE(video->iconSize(), QSize(40, 40));
}

void TestMainWindowMenus::menuEntries()
{
    VeskActionRecorder recorder;
    QVERIFY(load());
    VeskAction entry(QStringLiteral("New video chat"), QString(), recorder.action({VeskArg(3)}), {});
    entry.setShortcut(QStringLiteral("Ctrl+Shift+V"));
    QMenu *chat = m_window->findChild<QMenu *>(QStringLiteral("MainWindow_MenuChat"));
    // before counts the entries the form already gives the Chat menu.
    const int before = chat->actions().size();
    VeskMainWindow::getInstance()->addMenuAction(entry, QStringLiteral("Chat"));
    // The second add of the same action must be ignored: the count grows by one.
    VeskMainWindow::getInstance()->addMenuAction(entry, QStringLiteral("Chat"));
    QCOMPARE(chat->actions().size(), before + 1);
    QAction *added = chat->actions().constLast();
    QCOMPARE(added->text(), QStringLiteral("New video chat"));
    QCOMPARE(added->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+V")));
    added->trigger();
    QCOMPARE(recorder.calls.size(), 1);
    QCOMPARE(recorder.calls.at(0).at(0).toInt(), 3);

    // A menu the form lacks takes nothing, and nothing is remembered for it.
    const VeskAction other(QStringLiteral("Other"), QString(), recorder.action(), {});
    const int menus = m_window->findChildren<QAction *>().size();
    // An unknown menu name must not create any QAction in the window, not just leave the known
    // menus alone.
    VeskMainWindow::getInstance()->addMenuAction(other, QStringLiteral("Nowhere"));
    QCOMPARE(m_window->findChildren<QAction *>().size(), menus);
    VeskMainWindow::getInstance()->addMenuAction(other, QStringLiteral("Chat"));
    QCOMPARE(chat->actions().size(), before + 2);

    VeskMainWindow::getInstance()->removeMenuAction(entry);
    // Removal works per action and a repeated remove does nothing, so only Other's entry remains
    // above before.
    VeskMainWindow::getInstance()->removeMenuAction(entry);
    QCOMPARE(chat->actions().size(), before + 1);
}

void TestMainWindowMenus::unloadedPluginLeavesNothing()
{
    VeskActionRecorder going(QStringLiteral("Going"));
    VeskActionRecorder staying(QStringLiteral("Staying"));
    QVERIFY(load());
    VeskMainWindow *facade = VeskMainWindow::getInstance();
    for (const char *label : {"One", "Two", "Three"})
        facade->addAction(VeskAction(QLatin1String(label), QString(), going.action(), {}));
    facade->addMenuAction(VeskAction(QStringLiteral("Four"), QString(), going.action(), {}), QStringLiteral("Chat"));
    facade->addMenuAction(VeskAction(QStringLiteral("Five"), QString(), going.action(), {}),
                          QStringLiteral("Contacts"));
    facade->addAction(VeskAction(QStringLiteral("Kept"), QString(), staying.action(), {}));
    QMenu *chat = m_window->findChild<QMenu *>(QStringLiteral("MainWindow_MenuChat"));
    QMenu *contacts = m_window->findChild<QMenu *>(QStringLiteral("MainWindow_MenuContacts"));
    QVERIFY(entryNamed(chat, QStringLiteral("Four")) && entryNamed(contacts, QStringLiteral("Five")));

    // Unloading by plug-in id must drop all three buttons and both menu entries of going, while
    // staying's button survives.
    emit m_world->plugin->helper->pluginUnloaded(going.getPluginId());
    for (const char *label : {"One", "Two", "Three"})
        QVERIFY(!m_window->findChild<QToolButton *>(QStringLiteral("MainWindow_%1Button").arg(QLatin1String(label))));
    QVERIFY(!entryNamed(chat, QStringLiteral("Four")) && !entryNamed(contacts, QStringLiteral("Five")));
    QVERIFY(m_window->findChild<QToolButton *>(QStringLiteral("MainWindow_KeptButton")));

    // A button whose plug-in was stopped runs nothing.
    VeskActionRecorder stopped(QStringLiteral("Stopped"));
    facade->addAction(VeskAction(QStringLiteral("Late"), QString(), stopped.action(), {}));
    // The stopping signal carries the recorder itself; a click on its button afterwards must
    // record no call.
    emit VeskPluginManagerPrivate::instance->pluginStopping(&stopped);
    m_window->findChild<QToolButton *>(QStringLiteral("MainWindow_LateButton"))->click();
    QVERIFY(stopped.calls.isEmpty());

    // Nor does a status-menu entry whose plug-in went while the menu was open.
    auto leaving = std::make_unique<VeskActionRecorder>(QStringLiteral("Leaving"));
    enter(*leaving);
    auto *menu = new VeskContextMenu(QStringLiteral("vesk_status_menu"), QString(), QString(), {});
    menu->addAction(QStringLiteral("Busy"), QString(), leaving->action(), {});
    // The scripted answer picks Busy and then unregisters and destroys the recorder before
    // returning, so the chosen entry's plug-in is gone when the window acts on it.
    m_modals->enqueueMenu([&](QMenu *shown) {
        QAction *chosen = VeskScriptedModals::pick({QStringLiteral("Busy")})(shown);
        VeskPluginManagerPrivate::instance->pluginsById.remove(QStringLiteral("Leaving"));
        leaving.reset();
        return chosen;
    });
    sendMenu(menu);
    QCOMPARE(m_modals->seenMenus.size(), 1);
    // leaving is null only if the scripted answer ran, which proves the menu was really shown.
    QVERIFY(!leaving);
}

void TestMainWindowMenus::statusMenu()
{
    VeskActionRecorder recorder;
    enter(recorder);
    QVERIFY(load());
    // A fresh model per send, carrying 9 as the menu's own data.
    auto statusModel = [&recorder] {
        auto *menu = new VeskContextMenu(QStringLiteral("vesk_status_menu"), QString(), QString(), {VeskArg(9)});
        menu->addAction(QStringLiteral("Away"), QString(), recorder.action(), {});
        return menu;
    };

    // With the menu bar hidden, the shown status menu is expected to gain a separator and a
    // Settings entry after the model's entries.
    m_window->menuBar()->setVisible(false);
    m_modals->enqueueMenu(VeskScriptedModals::pick({QStringLiteral("Away")}));
    sendMenu(statusModel());
    QCOMPARE(m_modals->seenMenus.size(), 1);
    QCOMPARE(m_modals->seenMenus.at(0).texts, (QStringList {"Away", "-", "Settings"}));
    // No data of its own: the menu's.
    QCOMPARE(recorder.calls.size(), 1);
    // The Away action was built without arguments, so the recorded 9 comes from the menu.
    QCOMPARE(recorder.calls.at(0).at(0).toInt(), 9);

    m_window->menuBar()->setVisible(true);
    m_modals->enqueueMenu(VeskScriptedModals::dismiss());
    sendMenu(statusModel());
    // With the menu bar visible, only the model's entries are shown, and dismissing the menu runs
    // nothing.
    QCOMPARE(m_modals->seenMenus.at(1).texts, QStringList {"Away"});
    QCOMPARE(recorder.calls.size(), 1);
}

void TestMainWindowMenus::menuBarToggleAndShortcutTexts()
{
    QVERIFY(load());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QApplication::setActiveWindow(m_window);
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    QVERIFY(m_window->menuBar()->isVisible());
    // Ctrl+Alt+M toggles the menu bar and stores its state in show_menu_mainwindow; the reload in
    // between must keep it hidden.
    QTest::keyClick(m_window, Qt::Key_M, Qt::ControlModifier | Qt::AltModifier);
    QVERIFY(m_window->menuBar()->isHidden());
    QVERIFY(!readCheck(QStringLiteral("show_menu_mainwindow")));
    m_window->reload();
    QVERIFY(m_window->menuBar()->isHidden());
    QTest::keyClick(m_window, Qt::Key_M, Qt::ControlModifier | Qt::AltModifier);
    QVERIFY(m_window->menuBar()->isVisible());
    QVERIFY(readCheck(QStringLiteral("show_menu_mainwindow")));

    QAction *quit = m_window->findChild<QAction *>(QStringLiteral("MainWindow_ActionVeskQuit"));
    const QString key = VeskShortcutsManager::getInstance()->getShortcutForAction(QStringLiteral("quit"));
    QCOMPARE(key, QStringLiteral("Ctrl+Q"));
    // Calling this twice must replace the tab-separated key suffix, not append a second one:
    // exactly one tab remains.
    m_window->reloadShortcuts();
    m_window->reloadShortcuts();
    QCOMPARE(quit->text().count(QLatin1Char('\t')), 1);
    QVERIFY(quit->text().endsWith(QStringLiteral("\tCtrl+Q")));
}

// Every key a menu entry shows reaches the window, pressed where the focus is: one of its
// shortcuts runs, none is left ambiguous. A key the user chose too.
void TestMainWindowMenus::shownKeysWork()
{
    QVERIFY(load());
    VeskShortcutsManager::getInstance()->setShortcut(QStringLiteral("open archive"), QStringLiteral("Ctrl+Shift+H"));
    m_window->reloadShortcuts();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QApplication::setActiveWindow(m_window);
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    // Only the keys are under test: what the entries do opens windows of its own.
    const QList<QShortcut *> shortcuts = m_window->findChildren<QShortcut *>();
    for (QShortcut *shortcut : shortcuts)
        shortcut->disconnect(m_window);

    QStringList shown;
    for (QMenu *menu : vesk_constRange(m_window->menuBar()->findChildren<QMenu *>())) {
        for (QAction *entry : vesk_constRange(menu->actions())) {
            // The key text is whatever follows the tab; an entry with no tab yields an empty
            // sequence and is skipped.
            const QString text = entry->text().section(QLatin1Char('\t'), 1);
            const QKeySequence key(text, QKeySequence::PortableText);
            if (key.isEmpty())
                continue;
            shown << text;
            // New spies for each entry, so the counts cover just this one key press across every
            // shortcut.
            std::vector<std::unique_ptr<QSignalSpy>> runs;
            std::vector<std::unique_ptr<QSignalSpy>> ambiguities;
            for (QShortcut *shortcut : shortcuts) {
                runs.push_back(std::make_unique<QSignalSpy>(shortcut, &QShortcut::activated));
                ambiguities.push_back(std::make_unique<QSignalSpy>(shortcut, &QShortcut::activatedAmbiguously));
            }
            // The key goes to the focused widget, so a shortcut only counts if its context reaches
            // wherever the focus actually is.
            QWidget *focused = QApplication::focusWidget();
            QVERIFY2(focused, qPrintable(text));
            // The first combination is split by the modifier mask: Ctrl+Shift+H gives key
            // Qt::Key_H with Control and Shift modifiers.
            QTest::keyClick(focused, Qt::Key(key[0] & ~Qt::KeyboardModifierMask),
                            Qt::KeyboardModifiers(key[0] & Qt::KeyboardModifierMask));
            const auto count = [](const std::vector<std::unique_ptr<QSignalSpy>> &spies) {
                int total = 0;
                for (const auto &spy : spies)
                    total += spy->count();
                return total;
            };
            const int ran = count(runs);
            const int ambiguous = count(ambiguities);
            QVERIFY2(ran == 1 && ambiguous == 0,
                     qPrintable(QStringLiteral("%1: %2 ran, %3 ambiguous").arg(text).arg(ran).arg(ambiguous)));
        }
    }
    // The user-set Ctrl+Shift+H must be among the shown keys, and at least nine keys must have
    // been pressed in total.
    QVERIFY2(shown.contains(QStringLiteral("Ctrl+Shift+H")), qPrintable(shown.join(QLatin1Char(' '))));
    QVERIFY2(shown.size() >= 9, qPrintable(shown.join(QLatin1Char(' '))));
}

void TestMainWindowMenus::accountsMenu()
{
    VeskActionRecorder recorder;
    enter(recorder);
    QVERIFY(load());
    QMenu *accounts = m_window->findChild<QMenu *>(QStringLiteral("MainWindow_MenuAccounts"));
    // Each call builds a new model with one account submenu holding a plug-in entry that records
    // 1.
    auto model = [&recorder] {
        auto *menu = new VeskContextMenu(QStringLiteral("accounts_menu"), QString(), QString(), {});
        auto *sub = new VeskContextMenu(QStringLiteral("me"), QStringLiteral("me@test"), QString(), {});
        sub->addAction(QStringLiteral("Plug-in entry"), QString(), recorder.action({VeskArg(1)}), {});
        menu->addMenu(sub);
        return menu;
    };
    sendMenu(model());
    // The window's Accounts menu must end up with three actions: the account submenu first and
    // Logout All last.
    QCOMPARE(accounts->actions().size(), 3);
    QCOMPARE(accounts->actions().constLast()->text(), QStringLiteral("Logout All"));
    QMenu *sub = accounts->actions().constFirst()->menu();
    QVERIFY(sub);
    QPointer<QAction> pluginEntry(sub->actions().constFirst());
    pluginEntry->trigger();
    QCOMPARE(recorder.calls.size(), 1);

    // Resending must rebuild the menu: the old plug-in entry is deleted and the count stays three
    // rather than growing.
    sendMenu(model());
    QVERIFY(!pluginEntry);
    QCOMPARE(accounts->actions().size(), 3);
}

void TestMainWindowMenus::logoutAll()
{
    VeskTestAccounts &accounts = m_world->accounts();
    struct Case
    {
        const char *uid;
        VeskPresence::Flag flag;
        const char *description;
    };
    // Two accounts are logged in with a presence; off@test is never logged in.
    const Case cases[] = {{"busy@test", VeskPresence::Away, "in a meeting"},
                          {"free@test", VeskPresence::Available, ""},
                          {"off@test", VeskPresence::Unavailable, "gone"}};
    QList<VeskAccountConnection *> connections;
    for (const Case &c : cases) {
        VeskAccountConnection *account = accounts.add(QLatin1String(c.uid));
        if (c.flag != VeskPresence::Unavailable) {
            accounts.protocol().accountLoggedIn(account);
            account->setPresence(c.flag, QLatin1String(c.description));
        }
        connections << account;
    }
    QVERIFY(load());
    // Calls made during loading are cleared, so only Logout All's calls are counted.
    accounts.protocol().calls.clear();
    QMenu *menu = m_window->findChild<QMenu *>(QStringLiteral("MainWindow_MenuAccounts"));
    sendMenu(new VeskContextMenu(QStringLiteral("accounts_menu"), QString(), QString(), {}));
    entryNamed(menu, QStringLiteral("Logout All"))->trigger();
    // The two online accounts are asked to go offline, keeping their descriptions.
    QCOMPARE(accounts.protocol().calls.count(QStringLiteral("changePresence")), 2);
    QCOMPARE(connections.at(0)->getPresence().getFlag(), VeskPresence::Unavailable);
    QCOMPARE(connections.at(0)->getPresence().getDescription(), QStringLiteral("in a meeting"));
    // The available account goes offline too; off@test must not be among the changePresence calls.
    QCOMPARE(connections.at(1)->getPresence().getFlag(), VeskPresence::Unavailable);
}

void TestMainWindowMenus::controlsFollowLogins()
{
    VeskAccountConnection *account = m_world->accounts().add(QStringLiteral("me@test"));
    m_world->accounts().protocol().accountLoggedIn(account);
    QVERIFY(load());
    // With one logged-in account, search and add are enabled along with three menu actions, while
    // the email button must stay disabled.
    for (const char *name : {"MainWindow_SearchButton", "MainWindow_AddButton"})
        QVERIFY2(m_window->findChild<QWidget *>(QLatin1String(name))->isEnabled(), name);
    for (const char *name :
         {"MainWindow_ActionContactsSearch", "MainWindow_ActionChatNewText", "MainWindow_ActionChatChats"})
        QVERIFY2(m_window->findChild<QAction *>(QLatin1String(name))->isEnabled(), name);
    QVERIFY(!m_window->findChild<QWidget *>(QStringLiteral("MainWindow_EmailButton"))->isEnabled());
}

void TestMainWindowMenus::avatarGoesToLoggedInAccounts()
{
    VeskTestAccounts &accounts = m_world->accounts();
    VeskAccountConnection *online = accounts.add(QStringLiteral("on@test"));
    accounts.add(QStringLiteral("off@test"));
    accounts.protocol().accountLoggedIn(online);
    QVERIFY(load());
    QList<VeskAccountConnection *> touched;
    // The hook keeps every account that receives a call whose name contains AccountAvatar.
    accounts.protocol().reaction = [&touched](const QString &call, VeskAccountConnection *account) {
        if (call.contains(QStringLiteral("AccountAvatar")))
            touched << account;
    };
    // An empty path must only remove the avatar, and only on the logged-in account.
    QMetaObject::invokeMethod(m_window, "setAvatar", Q_ARG(QString, QString()));
    QCOMPARE(touched, QList<VeskAccountConnection *> {online});
    QVERIFY(accounts.protocol().calls.contains(QStringLiteral("removeAccountAvatar")));
    QMetaObject::invokeMethod(m_window, "setAvatar", Q_ARG(QString, QStringLiteral(":/windows/icons/avatar.png")));
    // The second call touches the online account again, for two in all; off@test never appears.
    QCOMPARE(touched.size(), 2);
    QVERIFY(accounts.protocol().calls.contains(QStringLiteral("setAccountAvatar :/windows/icons/avatar.png")));
    accounts.protocol().reaction = nullptr;
}

void TestMainWindowMenus::profiles()
{
    VeskProfileManager *profiles = VeskProfileManager::getInstance();
    profiles->addProfile(QStringLiteral("other"));
    profiles->addProfile(QStringLiteral("locked"));
    profiles->setProfilePassword(QStringLiteral("locked"), QStringLiteral("secret"));
    QVERIFY(load());
    QMenu *menu = m_window->findChild<QMenu *>(QStringLiteral("MainWindow_MenuProfiles"));
    // Manage and Change password come first, then a separator and the profiles in the order they
    // were added, with the loaded test profile checked.
    QCOMPARE(VeskScriptedModals::menuTexts(menu),
             (QStringList {"Manage", "Change password", "-", "test", "other", "locked"}));
    QCOMPARE(entryNamed(menu, QStringLiteral("test"))->isChecked(), true);
    QSignalSpy asked(m_window, &VeskMainWindowPrivate::switchProfile);

    // Without a password: at once, and the application switches once the loop turns.
    entryNamed(menu, QStringLiteral("other"))->trigger();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).at(0).toString(), QStringLiteral("other"));
    QVERIFY(application()->switched.isEmpty());
    QTRY_COMPARE(application()->switched, QStringList {"other"});

    // A wrong password: the box, and the check mark back on the loaded profile.
    m_modals->enqueue(type(QStringLiteral("guess")));
    m_modals->enqueue(VeskScriptedModals::press(QMessageBox::Ok));
    entryNamed(menu, QStringLiteral("locked"))->trigger();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(m_modals->seen.size(), 2);
    QCOMPARE(m_modals->seen.at(1).text, QStringLiteral("Wrong password"));
    QVERIFY(entryNamed(menu, QStringLiteral("test"))->isChecked());

    // Cancelled: nothing shown but the question.
    m_modals->enqueue(VeskScriptedModals::cancel());
    entryNamed(menu, QStringLiteral("locked"))->trigger();
    // Cancelling the question must show no further box, emit nothing and leave the check mark on
    // test.
    QCOMPARE(m_modals->seen.size(), 3);
    QCOMPARE(asked.size(), 1);
    QVERIFY(entryNamed(menu, QStringLiteral("test"))->isChecked());

    m_modals->enqueue(type(QStringLiteral("secret")));
    entryNamed(menu, QStringLiteral("locked"))->trigger();
    // The right password emits switchProfile, and no further modal is queued.
    QCOMPARE(asked.size(), 2);

    // The loaded profile too.
    entryNamed(menu, QStringLiteral("test"))->trigger();
    QCOMPARE(asked.size(), 3);
    QCOMPARE(asked.at(2).at(0).toString(), QStringLiteral("test"));

    // A profile added later shows up.
    profiles->addProfile(QStringLiteral("new"));
    // A profile added after loading appears in the menu without a reload.
    QVERIFY(entryNamed(menu, QStringLiteral("new")));
}

void TestMainWindowMenus::changePassword()
{
    VeskProfileManager *profiles = VeskProfileManager::getInstance();
    QVERIFY(load());
    m_modals->enqueue(type(QStringLiteral("one")));
    m_modals->enqueue(type(QStringLiteral("two")));
    m_modals->enqueue(VeskScriptedModals::press(QMessageBox::Ok));
    // The first two dialogs get different passwords, so the third is the mismatch box and the
    // password stays empty.
    QMetaObject::invokeMethod(m_window, "changePassword");
    QCOMPARE(m_modals->seen.size(), 3);
    QCOMPARE(m_modals->seen.at(2).text, QStringLiteral("Passwords don't match"));
    QCOMPARE(profiles->getProfilePassword(QStringLiteral("test")), QString());

    m_modals->enqueue(type(QStringLiteral("same")));
    m_modals->enqueue(VeskScriptedModals::cancel());
    // Cancelling the repeat question leaves the password unchanged.
    QMetaObject::invokeMethod(m_window, "changePassword");
    QCOMPARE(profiles->getProfilePassword(QStringLiteral("test")), QString());

    m_modals->enqueue(type(QStringLiteral("same")));
    m_modals->enqueue(type(QStringLiteral("same")));
    QMetaObject::invokeMethod(m_window, "changePassword");
    QCOMPARE(profiles->getProfilePassword(QStringLiteral("test")), QStringLiteral("same"));
    // Matching answers store the password with no further dialog; unexpected counts modals shown
    // with nothing queued.
    QCOMPARE(m_modals->unexpected, 0);
}

void TestMainWindowMenus::contactCommands()
{
    VeskTestAccounts &accounts = m_world->accounts();
    VeskAccountConnection *account = accounts.add(QStringLiteral("me@test"));
    VeskRoster *roster = VeskRoster::getInstance();
    const VeskPresence offline = accounts.protocol().createPresenceWithFlag(VeskPresence::Unavailable, QString());
    roster->addContact(account, QStringLiteral("ann@test"), QStringLiteral("Ann"), offline, QStringLiteral("G"),
                       QStringLiteral("Meta"), VeskSubscriptionType());
    roster->addTemporaryContact(account, QStringLiteral("eve@test"), offline);
    QVERIFY(load());
    // editBuddy must open no window, whether nothing is selected or the row is a group, a meta
    // contact or a temporary contact.
    auto shownWindows = [] {
        int shown = 0;
        for (QWidget *top : vesk_constRange(QApplication::topLevelWidgets()))
            shown += top->isVisible() ? 1 : 0;
        return shown;
    };
    const int before = shownWindows();
    VeskRosterView *view = VeskRosterView::instance;
    view->setCurrentIndex(QModelIndex());
    QMetaObject::invokeMethod(m_window, "editBuddy");
    QCOMPARE(shownWindows(), before);
    // Every row the view shows here is a group, a meta contact or a temporary contact.
    const QAbstractItemModel *model = view->model();
    // Walks two levels: each top-level row and then its direct children.
    auto allRows = [model] {
        QList<QModelIndex> rows;
        for (int top = 0; top < model->rowCount(); ++top) {
            rows << model->index(top, 0);
            for (int child = 0; child < model->rowCount(model->index(top, 0)); ++child)
                rows << model->index(child, 0, model->index(top, 0));
        }
        return rows;
    };
    // Retries until the model holds at least three rows before each is tried in turn.
    QTRY_VERIFY(allRows().size() >= 3);
    const QList<QModelIndex> rows = allRows();
    for (const QModelIndex &row : qAsConst(rows)) {
        view->setCurrentIndex(row);
        QVERIFY(view->currentBuddy().getType() != VeskBuddy::Contact);
        QMetaObject::invokeMethod(m_window, "editBuddy");
        QCOMPARE(shownWindows(), before);
    }
}

void TestMainWindowMenus::chatsWithoutRoomAccount()
{
    QVERIFY(load());
    // The queued Ok answers the error box shown because no account supports chats.
    m_modals->enqueue(VeskScriptedModals::press(QMessageBox::Ok));
    m_window->findChild<QAction *>(QStringLiteral("MainWindow_ActionChatChats"))->trigger();
    QCOMPARE(m_modals->seen.size(), 1);
    QCOMPARE(m_modals->seen.at(0).title, QStringLiteral("Chats error"));
    QCOMPARE(m_modals->seen.at(0).text, QStringLiteral("No account with chats support found"));
}

void TestMainWindowMenus::historyEntryOpensTheHistory()
{
    QVERIFY(load());
    // No history window exists before; with no roster selection the trigger must still create one
    // and show it.
    QVERIFY(!VeskArchiveWindow::instance);
    VeskRosterView::instance->setCurrentIndex(QModelIndex());
    m_window->findChild<QAction *>(QStringLiteral("MainWindow_ActionChatArchive"))->trigger();
    QVERIFY(VeskArchiveWindow::instance);
    QWidget *history = nullptr;
    for (QWidget *top : vesk_constRange(QApplication::topLevelWidgets())) {
        if (top->isVisible() && top->findChild<QTreeWidget *>(QStringLiteral("History_BuddiesList")))
            history = top;
    }
    QVERIFY(history);
    // Closed so the visible history window does not carry over into later cases.
    history->close();
}

void TestMainWindowMenus::aboutAndLicences()
{
    QVERIFY(load());
    QAction *about = m_window->findChild<QAction *>(QStringLiteral("MainWindow_ActionVeskAbout"));
    about->trigger();
    about->trigger();
    const QList<QWidget *> windows = m_window->findChildren<QWidget *>(QStringLiteral("AboutWindow"));
    // Triggering twice must reuse one About window, a child of the main window that is shown as
    // its own window.
    QCOMPARE(windows.size(), 1);
    QWidget *window = windows.first();
    QVERIFY(window->isVisible());
    QVERIFY(window->isWindow());
    const QString version = window->findChild<QLabel *>(QStringLiteral("AboutWindow_Version"))->text();
    // The version label must contain versionString exactly once, after the "release " prefix.
    QCOMPARE(version.count(versionString()), 1);
    QVERIFY(version.startsWith(QStringLiteral("release ")));

    auto *licences = window->findChild<QPushButton *>(QStringLiteral("AboutWindow_ThirdPartLicensesButton"));
    licences->click();
    licences->click();
    QList<QTextEdit *> texts;
    for (QWidget *top : vesk_constRange(QApplication::topLevelWidgets())) {
        if (top->isVisible() && top->objectName() == QLatin1String("License"))
            texts << top->findChild<QTextEdit *>(QStringLiteral("License_Text"));
    }
    // Unlike the About window, each click on the licences button opens another visible License
    // window, so two are found.
    QCOMPARE(texts.size(), 2);
    QVERIFY(texts.first()->toPlainText().contains(QStringLiteral("Technische Universität Berlin")));
    for (QTextEdit *text : qAsConst(texts))
        text->window()->close();

    window->findChild<QPushButton *>(QStringLiteral("AboutWindow_CloseButton"))->click();
    // Closing the About window leaves it hidden, and the pointer is still used after the click.
    QVERIFY(window->isHidden());
}

int main(int argc, char *argv[])
{
    // The data root is made before the application and outlives it, since locals are destroyed in
    // reverse order.
    VeskDataRoot dataRoot;
    ProfileApplication app(argc, argv);
    // Set before any window is created, so every case runs at a fixed 96 DPI.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestMainWindowMenus tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_mainwindowmenus.moc"
