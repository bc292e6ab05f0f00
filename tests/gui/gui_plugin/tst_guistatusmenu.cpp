/*
 * Tests how the GUI plugin builds and runs its status menu, accounts menu and tray menus. init
 * builds a fresh fixture for each test: the home protocol gains "xa" and "dnd", and a second
 * protocol, "Other", gains only "dnd". Menus from generateStatusMenu or generateAccountsMenu are
 * read as flat text by lines() and searched by entryAt(). choose() turns a model into a real
 * QMenu, picks an entry through VeskScriptedModals and calls the helper's callback, as a shown
 * menu would. Tray tests emit activated on tray icons and read what the scripted modals saw;
 * cleanup tears down the state in a fixed order.
 */
#include "vesktest.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskaudio.h"
#include "veskbuslisteners.h"
#include "veskconstrange.h"
#include "veskcontextmenu.h"
#include "veskcontextmenubuilder.h"
#include "veskcontextmenuevent.h"
#include "veskfakeaudiobackend.h"
#include "veskfaketray.h"
#include "veskfield.h"
#include "veskguifixture.h"
#include "veskguiplugin.h"
#include "veskguipluginhelper.h"
#include "vesknotificationmodule.h"
#include "veskrosterview.h"
#include "veskscriptedmodals.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "veskstatuswindow.h"
#include "veskstubmainwindow.h"
#include "vesktestaccounts.h"
#include "vesktestprotocol.h"
#include "vesktimescale.h"
#include "vesktrayicon.h"

#include <QCursor>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>

#include <memory>

namespace {

// A menu model as lines: entries by label ("&&" shown as "&"), " [x]" after a marked one,
// separators as "-", sub-menus as "Label/" followed by their entries as "Label/entry".
QStringList lines(const VeskContextMenu *menu, const QString &prefix = QString())
{
    QStringList result;
    // Entries are visited in model order, and a sub-menu's entries follow its header line at once.
    // A top level of "Away" then sub-menu "A" holding "x" gives "Away", "A/", "A/x".
    for (const VeskAction *entry : vesk_constRange(menu->actionList())) {
        // A label stores a literal ampersand doubled. Undoing that here lets expectations be
        // written as the user reads them, so "other&&co" compares as "other&co".
        const QString label = entry->getLabel().replace(QStringLiteral("&&"), QStringLiteral("&"));
        // The separator test comes before the sub-menu cast, so a separator always prints as "-"
        // whatever its label holds.
        if (entry->isSeparator()) {
            result << prefix + QStringLiteral("-");
        } else if (auto *submenu = dynamic_cast<const VeskContextMenu *>(entry)) {
            // The trailing slash marks a header, which lets tests check that a sub-menu exists
            // with contains("alias/").
            result << prefix + label + QLatin1Char('/');
            // The prefix grows with each level, so a nested entry reads "Disabled
            // accounts/gone@host/Away".
            result << lines(submenu, prefix + label + QLatin1Char('/'));
        } else {
            // Only leaf entries report their mark; a sub-menu line never shows " [x]", even when
            // its action is checked.
            result << prefix + label + (entry->isChecked() ? QStringLiteral(" [x]") : QString());
        }
    }
    return result;
}

// The entry reached through the labels of its sub-menus and its own; null when absent.
VeskAction *entryAt(const VeskContextMenu *menu, const QStringList &path)
{
    // The first entry whose label matches wins, so where labels repeat, the earlier entry is
    // found.
    for (VeskAction *entry : vesk_constRange(menu->actionList())) {
        // path.first() is read before any size check, so callers must pass at least one label.
        // Labels are compared after the same "&&" to "&" step that lines() uses.
        if (entry->isSeparator()
            || entry->getLabel().replace(QStringLiteral("&&"), QStringLiteral("&")) != path.first())
            continue;
        // When one label is left, the matching entry is returned even if it is a sub-menu, which
        // is how tests fetch a sub-menu's own id, icon and data.
        if (path.size() == 1)
            return entry;
        // A matching sub-menu settles the search with its result, even when that is null. A
        // matching leaf that still has labels to follow falls through, and the search goes on with
        // later entries.
        if (auto *submenu = dynamic_cast<const VeskContextMenu *>(entry))
            return entryAt(submenu, path.mid(1));
    }
    return nullptr;
}

// Reads a global boolean setting through a check-box field with an empty section name and
// byDefault as its built value.
bool readCheck(const QString &key, bool byDefault)
{
    return VeskSettingsManager::getInstance()
        ->readGlobalSetting(VeskField::checkBox(QString(), key, byDefault))
        .isChecked();
}

// Uses the same empty section and key form as readCheck, so a value written here is the one
// readCheck reads back.
void writeCheck(const QString &key, bool value)
{
    VeskSettingsManager::getInstance()->writeGlobalSetting(VeskField::checkBox(QString(), key, value));
}

// The roster view's menu events, which no presence menu may reach.
class MenuEventCounter : public QObject
{
public:
    // Number of context-menu events that reached the watched object since the filter was
    // installed.
    int count = 0;
    // Returning false passes every event on unchanged, so counting never alters the roster view's
    // own handling.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == VeskContextMenuEvent::EventType)
            ++count;
        return false;
    }
};

} // namespace

// Each slot runs between init() and cleanup(). A slot with a matching _data slot runs once per row
// that slot adds.
class TestGuiStatusMenu : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void noAccount();
    void oneAccount();
    void twoAccounts();
    void twoAccountsOneFirst();
    void commonDescription_data();
    void commonDescription();
    void disabledAccountFromTheMenu();
    void muteSwitch();
    void accountsMenu();

    void awayForAll_data();
    void awayForAll();
    void sharedPresenceOnlyWhereKnown();
    void removeDescription();
    void staleAndWrongEntriesDoNothing();

    void updateTrayWiresOnce();
    void trayMenuSettingsEntry();
    void trayMenuCorners_data();
    void trayMenuCorners();
    void trayMenuByThePointer();
    void trayMenuOfARemovedIcon();
    void trayMenuChoices();
    void trayMenuAboutToHideReleases();

private:
    // Adds to the fixture's default accounts, whose tray icon names end in "VeskNet".
    VeskAccountConnection *addHome(const QString &uid);
    VeskAccountConnection *addOther(const QString &uid);
    // Logged in with that presence type and description.
    void logIn(VeskAccountConnection *account, const QString &presence, const QString &description);
    // Runs the entry at the path as a menu built from the model would.
    void choose(VeskContextMenu *menu, const QStringList &path);
    // Each call replaces m_menu, and the previous model is destroyed. Pointers taken from an older
    // menu must not be used after the next call. A null account gives no account header at the
    // top.
    VeskContextMenu *statusMenu(VeskAccountConnection *account = nullptr, const QString &description = QString())
    {
        // The fixed id is checked in noAccount. An empty description is passed when a test does
        // not supply one.
        m_menu.reset(m_world->plugin->generateStatusMenu(QStringLiteral("vesk_status_menu"), description, account));
        return m_menu.get();
    }
    // The main icon is the one the notification module returns when no name is given.
    VeskTrayIcon *mainIcon() { return VeskNotificationModule::getInstance()->getTrayIcon(); }

    std::unique_ptr<VeskGuiFixture> m_world;
    // A protocol with the home network's standard types and "dnd", but no "xa".
    std::unique_ptr<VeskTestAccounts> m_other;
    // Held here rather than locally so that choose() can run entries of a menu built before later
    // account changes, as staleAndWrongEntriesDoNothing does.
    std::unique_ptr<VeskContextMenu> m_menu;
};

void TestGuiStatusMenu::init()
{
    // Time runs at 0.01 of normal during a test; cleanup sets it back to 1.
    VeskTimeScale::setFactor(0.01);
    m_world = std::make_unique<VeskGuiFixture>();
    // Only the home protocol gets "xa", so a type missing from one protocol can be tested
    // alongside a type both protocols share.
    VeskTestProtocol &home = m_world->accounts(QStringLiteral("VeskNet")).protocol();
    home.addPresenceType(QStringLiteral("Extended away"), QStringLiteral("xa"), QStringLiteral("xa.png"), 4);
    home.addPresenceType(QStringLiteral("Do not disturb"), QStringLiteral("dnd"), QStringLiteral("dnd.png"), 6);
    // The second protocol is added alongside the fixture's own, so both are known when menus are
    // built.
    m_other = std::make_unique<VeskTestAccounts>(QStringLiteral("Other"));
    m_other->protocol().addPresenceType(QStringLiteral("Do not disturb"), QStringLiteral("dnd"),
                                        QStringLiteral("dnd.png"), 6);
    // The tray icons' clicks reach the stub main window, as after its settings are read.
    m_world->plugin->updateTray();
}

void TestGuiStatusMenu::cleanup()
{
    // The menu model goes first, before the accounts and plugin its entries refer to are released.
    m_menu.reset();
    VeskGuiFixture::closeTransientWindows();
    // m_other is released before m_world, the reverse of the order init created them in.
    m_other.reset();
    m_world.reset();
    // Objects queued with deleteLater are deleted now, so none of them lasts into the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VeskTimeScale::setFactor(1);
}

VeskAccountConnection *TestGuiStatusMenu::addHome(const QString &uid)
{
    return m_world->accounts().add(uid);
}

VeskAccountConnection *TestGuiStatusMenu::addOther(const QString &uid)
{
    return m_other->add(uid);
}

// A failed comparison returns only from this helper. QTest still records the failure, but the
// calling test keeps running.
void TestGuiStatusMenu::logIn(VeskAccountConnection *account, const QString &presence, const QString &description)
{
    // The cast relies on every account coming from a VeskTestProtocol, which holds for both
    // account sets built in init.
    static_cast<VeskTestProtocol *>(account->getProtocol())->accountLoggedIn(account);
    account->setPresence(presence, description);
    QCOMPARE(account->getPresence().getId(), presence);
    QCOMPARE(account->getPresence().getDescription(), description);
}

void TestGuiStatusMenu::choose(VeskContextMenu *menu, const QStringList &path)
{
    // The built QMenu is owned here and destroyed when choose returns, after the callback has run.
    // The model menu stays with the caller.
    std::unique_ptr<QMenu> built(VeskContextMenuBuilder::build(menu, nullptr));
    QAction *chosen = VeskScriptedModals::pick(path)(built.get());
    // The failure message names the path, so a missing entry shows exactly which labels were not
    // found.
    QVERIFY2(chosen, qPrintable(path.join(QLatin1Char('/'))));
    // The model menu is passed with the chosen action, so the callback can reach the model entry
    // the action was built from.
    m_world->plugin->helper->callActionCallback(chosen, menu);
}

// ---- The status menu

void TestGuiStatusMenu::noAccount()
{
    // With no accounts, the menu is only a separator and the mute switch.
    QCOMPARE(lines(statusMenu()), (QStringList {QStringLiteral("-"), QStringLiteral("Mute sounds")}));
    QCOMPARE(m_menu->getId(), QStringLiteral("vesk_status_menu"));
    QVERIFY(m_menu->getLabel().isEmpty());
    // The menu itself carries no data, unlike account sub-menus, whose first datum is their
    // account.
    QVERIFY(m_menu->getActionData().isEmpty());
}

void TestGuiStatusMenu::oneAccount()
{
    VeskAccountConnection *me = addHome(QStringLiteral("me@host"));
    logIn(me, QStringLiteral("away"), QStringLiteral("busy"));
    // The account argument is not looked at, and nothing is marked.
    const QStringList expected {QStringLiteral("Available"),   QStringLiteral("Do not disturb"),
                                QStringLiteral("Away"),        QStringLiteral("Extended away"),
                                QStringLiteral("Unavailable"), QStringLiteral("-"),
                                QStringLiteral("busy"),        QStringLiteral("Set description"),
                                QStringLiteral("-"),           QStringLiteral("Mute sounds")};
    // With a single account, passing it or null gives the same list, with no header and no marks.
    QCOMPARE(lines(statusMenu(me)), expected);
    QCOMPARE(lines(statusMenu()), expected);
    // The types as the protocol lists them, without the description.
    const QList<VeskArg> away = entryAt(m_menu.get(), {QStringLiteral("Away")})->getActionData();
    QCOMPARE(away.size(), 2);
    QCOMPARE(away.at(0).toAccount(), me);
    QCOMPARE(away.at(1).toPresence().getId(), QStringLiteral("away"));
    QCOMPARE(away.at(1).toPresence().getDescription(), QString());
    QCOMPARE(entryAt(m_menu.get(), {QStringLiteral("busy")})->getActionData().value(0).toAccount(), me);
    // The description entry carries the account as its first datum and uses the close icon.
    QVERIFY(entryAt(m_menu.get(), {QStringLiteral("busy")})->getIcon().endsWith(QStringLiteral("icons/close.png")));
    QVERIFY(entryAt(m_menu.get(), {QStringLiteral("Away")})->getIcon().endsWith(QStringLiteral("icons/away.png")));

    // Without a description, no description entry.
    logIn(me, QStringLiteral("available"), QString());
    // Logging in again without a description removes the entry.
    QVERIFY(!lines(statusMenu()).contains(QStringLiteral("busy")));
    // "Set description" then takes the index the description held, since nothing else moved.
    QCOMPARE(lines(statusMenu()).indexOf(QStringLiteral("Set description")), expected.indexOf(QStringLiteral("busy")));
}

void TestGuiStatusMenu::twoAccounts()
{
    VeskAccountConnection *home = addHome(QStringLiteral("home@host"));
    VeskAccountConnection *other = addOther(QStringLiteral("other@host"));
    logIn(home, QStringLiteral("away"), QStringLiteral("same"));
    logIn(other, QStringLiteral("dnd"), QStringLiteral("same"));
    // Both accounts share the description "same", so it shows once at the top level.
    const QStringList shown = lines(statusMenu());
    // "xa" is the home network's alone; "dnd" both have.
    const QStringList shared {QStringLiteral("Available"),
                              QStringLiteral("Do not disturb"),
                              QStringLiteral("Away"),
                              QStringLiteral("Unavailable"),
                              QStringLiteral("-"),
                              QStringLiteral("same"),
                              QStringLiteral("Set description"),
                              QStringLiteral("-")};
    // The top-level list stops before the account sub-menus and omits "Extended away", which the
    // other protocol lacks.
    QCOMPARE(shown.mid(0, shared.size()), shared);
    // A top-level type entry carries only the type id as a string, not an account and a presence.
    QCOMPARE(entryAt(m_menu.get(), {QStringLiteral("Away")})->getActionData().value(0).toString(),
             QStringLiteral("away"));
    // Both shared description entries act on all accounts, so neither carries data.
    QVERIFY(entryAt(m_menu.get(), {QStringLiteral("same")})->getActionData().isEmpty());
    QVERIFY(entryAt(m_menu.get(), {QStringLiteral("Set description")})->getActionData().isEmpty());
    // Each account gets a sub-menu labelled with its alias.
    for (const QString &alias : {QStringLiteral("home@host"), QStringLiteral("other@host")})
        QVERIFY2(shown.contains(alias + QLatin1Char('/')), qPrintable(alias));
    // The menu always ends with a separator and the mute switch.
    QCOMPARE(shown.mid(shown.size() - 2), (QStringList {QStringLiteral("-"), QStringLiteral("Mute sounds")}));

    // Each account's sub-menu marks its current type and carries its description.
    QCOMPARE(shown.filter(QStringLiteral("home@host/")),
             (QStringList {QStringLiteral("home@host/"), QStringLiteral("home@host/Available"),
                           QStringLiteral("home@host/Do not disturb"), QStringLiteral("home@host/Away [x]"),
                           QStringLiteral("home@host/Extended away"), QStringLiteral("home@host/Unavailable"),
                           QStringLiteral("home@host/-"), QStringLiteral("home@host/same"),
                           QStringLiteral("home@host/Set description")}));
    // In the filtered list, index 0 is the header, 1 is "Available" and 2 is "Do not disturb",
    // which is marked because it is the other account's current type.
    QCOMPARE(shown.filter(QStringLiteral("other@host/")).value(2), QStringLiteral("other@host/Do not disturb [x]"));
    auto *submenu = dynamic_cast<VeskContextMenu *>(entryAt(m_menu.get(), {QStringLiteral("home@host")}));
    QVERIFY(submenu);
    // The sub-menu carries its account, and its icon follows that account's current type.
    QCOMPARE(submenu->getActionData().value(0).toAccount(), home);
    QVERIFY(submenu->getIcon().endsWith(QStringLiteral("icons/away.png")));
    // An account's type entries carry its current description, so picking one keeps the text.
    const VeskPresence carried = entryAt(m_menu.get(), {QStringLiteral("home@host"), QStringLiteral("Available")})
                                     ->getActionData()
                                     .value(1)
                                     .toPresence();
    QCOMPARE(carried.getId(), QStringLiteral("available"));
    QCOMPARE(carried.getDescription(), QStringLiteral("same"));

    // "Set description" of one account opens the status window.
    QVERIFY(!m_world->plugin->helper->statusWindow);
    choose(m_menu.get(), {QStringLiteral("other@host"), QStringLiteral("Set description")});
    QVERIFY(m_world->plugin->helper->statusWindow);
}

void TestGuiStatusMenu::twoAccountsOneFirst()
{
    VeskAccountConnection *home = addHome(QStringLiteral("home@host"));
    VeskAccountConnection *other = addOther(QStringLiteral("other@host"));
    logIn(home, QStringLiteral("away"), QStringLiteral("mine"));
    logIn(other, QStringLiteral("available"), QString());
    // With an account given, its own entries come first under a plain header line, and the shared
    // list moves into the "All accounts" sub-menu.
    const QStringList shown = lines(statusMenu(home));
    const QStringList expected {QStringLiteral("home@host"),
                                QStringLiteral("Available"),
                                QStringLiteral("Do not disturb"),
                                QStringLiteral("Away [x]"),
                                QStringLiteral("Extended away"),
                                QStringLiteral("Unavailable"),
                                QStringLiteral("-"),
                                QStringLiteral("mine"),
                                QStringLiteral("Set description"),
                                QStringLiteral("-"),
                                QStringLiteral("All accounts/"),
                                QStringLiteral("All accounts/Available"),
                                QStringLiteral("All accounts/Do not disturb"),
                                QStringLiteral("All accounts/Away"),
                                QStringLiteral("All accounts/Unavailable"),
                                QStringLiteral("All accounts/-"),
                                QStringLiteral("All accounts/Remove description"),
                                QStringLiteral("All accounts/Set description"),
                                QStringLiteral("All accounts/-"),
                                QStringLiteral("All accounts/Mute sounds")};
    // The descriptions differ ("mine" and empty), so the shared list offers "Remove description"
    // instead of a description entry.
    QCOMPARE(shown, expected);
    QCOMPARE(static_cast<VeskContextMenu *>(entryAt(m_menu.get(), {QStringLiteral("All accounts")}))->getId(),
             QStringLiteral("all_accounts"));
    // The header does nothing when chosen.
    const QStringList before = m_world->accounts().protocol().calls;
    choose(m_menu.get(), {QStringLiteral("home@host")});
    QCOMPARE(m_world->accounts().protocol().calls, before);
    QCOMPARE(home->getPresence().getId(), QStringLiteral("away"));
}

void TestGuiStatusMenu::commonDescription_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    // label is the line expected just before "Set description".
    QTest::addColumn<QString>("label"); // empty: no entry
    // Twenty characters fit whole; at 21, the label becomes the first twenty followed by "...".
    const QString twenty = QStringLiteral("abcdefghijklmnopqrst");
    QTest::newRow("one text") << QStringLiteral("hi") << QStringLiteral("hi") << QStringLiteral("hi");
    QTest::newRow("two texts") << QStringLiteral("hi") << QStringLiteral("ho") << QStringLiteral("Remove description");
    QTest::newRow("one empty") << QStringLiteral("hi") << QString() << QStringLiteral("Remove description");
    QTest::newRow("none") << QString() << QString() << QString();
    QTest::newRow("20 whole") << twenty << twenty << twenty;
    QTest::newRow("21 cut") << twenty + QLatin1Char('u') << twenty + QLatin1Char('u') << twenty + QStringLiteral("...");
    // Nineteen letters plus this pair make 21 UTF-16 units. Cutting at 20 would split the pair, so
    // the expected label keeps the 19 letters and drops the pair whole.
    const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units
    QTest::newRow("pair kept whole") << twenty.left(19) + pair << twenty.left(19) + pair
                                     << twenty.left(19) + QStringLiteral("...");
    // Only the first line is kept, with the newline shown as the replacement character; the "&"
    // stays a single "&" in what the user sees.
    QTest::newRow("one line, ampersand") << QStringLiteral("a&b\nc") << QStringLiteral("a&b\nc")
                                         << QStringLiteral("a&b") + QChar(QChar::ReplacementCharacter)
            + QLatin1Char('c');
}

void TestGuiStatusMenu::commonDescription()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, label);
    VeskAccountConnection *home = addHome(QStringLiteral("home@host"));
    VeskAccountConnection *other = addOther(QStringLiteral("other@host"));
    logIn(home, QStringLiteral("away"), first);
    logIn(other, QStringLiteral("away"), second);
    const QStringList shown = lines(statusMenu());
    const int set = shown.indexOf(QStringLiteral("Set description"));
    // The entry is never first, because type entries and a separator come before it.
    QVERIFY(set > 0);
    if (label.isEmpty()) {
        // With no common description, the line just before "Set description" is the separator.
        QCOMPARE(shown.at(set - 1), QStringLiteral("-"));
        return;
    }
    QCOMPARE(shown.at(set - 1), label);
    // The flat index matches the model index here because no sub-menu lines come before the
    // top-level description entries.
    const VeskAction *entry = m_menu->actionList().at(set - 1);
    QVERIFY(entry->getIcon().endsWith(QStringLiteral("icons/close.png")));
    // The label's own "&" is not a mnemonic.
    QCOMPARE(entry->getLabel().count(QStringLiteral("&&")), label.count(QLatin1Char('&')));
}

void TestGuiStatusMenu::disabledAccountFromTheMenu()
{
    VeskAccountConnection *home = addHome(QStringLiteral("home@host"));
    logIn(home, QStringLiteral("available"), QString());
    VeskAccountConnection *gone = addOther(QStringLiteral("gone@host"));
    // The account is disabled, so it can appear only in the "Disabled accounts" section.
    m_other->disable(gone);
    VeskBusListeners core(QStringLiteral("__VeskPluginCore"));
    // Records each "account_enabled" call made on the core bus name, for counting below.
    core.listen({QStringLiteral("account_enabled")});

    // The description passed here is carried by the disabled account's type entries.
    const QStringList shown = lines(statusMenu(nullptr, QStringLiteral("back")));
    const QStringList disabled {QStringLiteral("Disabled accounts/"),
                                QStringLiteral("Disabled accounts/gone@host/"),
                                QStringLiteral("Disabled accounts/gone@host/Available"),
                                QStringLiteral("Disabled accounts/gone@host/Do not disturb"),
                                QStringLiteral("Disabled accounts/gone@host/Away"),
                                QStringLiteral("Disabled accounts/gone@host/Unavailable")};
    // The section sits between the last separator and the mute switch. gone@host lists no
    // "Extended away" because its protocol has none.
    QCOMPARE(shown.mid(shown.size() - disabled.size() - 2),
             QStringList {QStringLiteral("-")} + disabled + QStringList {QStringLiteral("Mute sounds")});
    // A disabled account is named by uid and protocol name rather than by connection, followed by
    // the presence to apply.
    const QList<VeskArg> args =
        entryAt(m_menu.get(),
                {QStringLiteral("Disabled accounts"), QStringLiteral("gone@host"), QStringLiteral("Away")})
            ->getActionData();
    QCOMPARE(args.size(), 3);
    QCOMPARE(args.at(0).toString(), QStringLiteral("gone@host"));
    QCOMPARE(args.at(1).toString(), QStringLiteral("Other"));
    QCOMPARE(args.at(2).toPresence().getDescription(), QStringLiteral("back"));
    // The disabled account's sub-menu uses the unavailable icon.
    QVERIFY(static_cast<VeskContextMenu *>(
                entryAt(m_menu.get(), {QStringLiteral("Disabled accounts"), QStringLiteral("gone@host")}))
                ->getIcon()
                .endsWith(QStringLiteral("icons/unavail.png")));

    // Chosen: enabled and announced, stored, and given the presence.
    choose(m_menu.get(), {QStringLiteral("Disabled accounts"), QStringLiteral("gone@host"), QStringLiteral("Away")});
    // The account is looked up again by uid and protocol, since the menu held only names.
    VeskAccountConnection *back =
        VeskAccountManager::getInstance()->getAccount(QStringLiteral("gone@host"), QStringLiteral("Other"));
    QVERIFY(back);
    QVERIFY(back->isEnabled());
    QCOMPARE(core.calls(QStringLiteral("account_enabled")).size(), 1);
    QCOMPARE(core.calls(QStringLiteral("account_enabled")).constFirst().args.value(0).toAccount(), back);
    QCOMPARE(back->getDesiredPresence().getId(), QStringLiteral("away"));
    QCOMPARE(back->getDesiredPresence().getDescription(), QStringLiteral("back"));
    QVERIFY(m_other->protocol().calls.contains(QStringLiteral("loginAccount")));
    // The stored account settings are read back to show that "enabled" was written.
    bool storedEnabled = false;
    for (const VeskField &field : vesk_constRange(VeskSettingsManagerPrivate::getInstance()->readAccountGlobals(
             QStringLiteral("gone@host"), QStringLiteral("Other")))) {
        if (field.getId() == QLatin1String("enabled"))
            storedEnabled = field.isChecked();
    }
    QVERIFY(storedEnabled);

    // The same entry again, now that the account is back: no second announcement.
    choose(m_menu.get(),
           {QStringLiteral("Disabled accounts"), QStringLiteral("gone@host"), QStringLiteral("Available")});
    QCOMPARE(core.calls(QStringLiteral("account_enabled")).size(), 1);
    QCOMPARE(back->getDesiredPresence().getId(), QStringLiteral("available"));
    // A freshly built menu has no disabled section left.
    QVERIFY(!lines(statusMenu()).contains(QStringLiteral("Disabled accounts/")));
}

void TestGuiStatusMenu::muteSwitch()
{
    auto *audio = new VeskFakeAudioBackend;
    VeskAudio::setBackend(audio);
    // The lambda reads m_menu each time it runs, so it sees the menu built by the latest
    // statusMenu() call.
    const auto last = [this] { return m_menu->actionList().last(); };
    statusMenu();
    QCOMPARE(last()->getLabel(), QStringLiteral("Mute sounds"));
    QCOMPARE(last()->getActionData().value(0).getType(), VeskArg::Bool);
    // The boolean datum is the mute value the entry will apply: true while sounds are on.
    QCOMPARE(last()->getActionData().value(0).toBool(), true);
    choose(m_menu.get(), {QStringLiteral("Mute sounds")});
    // The backend received exactly one mute call, and the setting was stored.
    QCOMPARE(audio->muteCalls, QList<bool> {true});
    QVERIFY(readCheck(QStringLiteral("mute"), false));

    // The menu is rebuilt after the change, so the label and datum now offer the opposite.
    statusMenu();
    QCOMPARE(last()->getLabel(), QStringLiteral("Unmute sounds"));
    QCOMPARE(last()->getActionData().value(0).toBool(), false);
    choose(m_menu.get(), {QStringLiteral("Unmute sounds")});
    QCOMPARE(audio->muteCalls, (QList<bool> {true, false}));
    QVERIFY(!readCheck(QStringLiteral("mute"), true));
    // A fresh fake backend replaces the one whose calls were counted here.
    VeskAudio::setBackend(new VeskFakeAudioBackend);
}

void TestGuiStatusMenu::accountsMenu()
{
    // The configurations become extra "Add" entries that belong to the other protocol.
    m_other->protocol().configurations = QStringList {QStringLiteral("First Preset"), QStringLiteral("Second")};
    VeskAccountConnection *home = addHome(QStringLiteral("home@host"));
    // The alias contains "&", to check that it is shown literally.
    VeskAccountConnection *other = addOther(QStringLiteral("other&co"));
    logIn(home, QStringLiteral("dnd"), QString());
    std::unique_ptr<VeskContextMenu> menu(m_world->plugin->generateAccountsMenu());
    QCOMPARE(menu->getId(), QStringLiteral("accounts_menu"));
    const QStringList shown = lines(menu.get());
    QCOMPARE(shown.first(), QStringLiteral("Manage"));
    QCOMPARE(shown.at(1), QStringLiteral("Add/"));
    QCOMPARE(static_cast<VeskContextMenu *>(entryAt(menu.get(), {QStringLiteral("Add")}))->getId(),
             QStringLiteral("add_menu"));
    // Every protocol first, then every configuration: one protocol with two gives three.
    const QStringList add = shown.filter(QRegularExpression(QStringLiteral("^Add/.")));
    // Two protocols and two configurations give four entries.
    QCOMPARE(add.size(), 4);
    QCOMPARE(add.mid(2), (QStringList {QStringLiteral("Add/First Preset"), QStringLiteral("Add/Second")}));
    QVERIFY(add.contains(QStringLiteral("Add/VeskNet")));
    QVERIFY(add.contains(QStringLiteral("Add/Other")));
    const QList<VeskArg> preset =
        entryAt(menu.get(), {QStringLiteral("Add"), QStringLiteral("Second")})->getActionData();
    QCOMPARE(preset.size(), 2);
    // A configuration entry carries its protocol plugin and its own name.
    QCOMPARE(preset.at(0).toPlugin(), static_cast<VeskPlugin *>(&m_other->protocol()));
    QCOMPARE(preset.at(1).toString(), QStringLiteral("Second"));
    // No picture compiled in for it: no icon.
    QVERIFY(entryAt(menu.get(), {QStringLiteral("Add"), QStringLiteral("Second")})->getIcon().isEmpty());
    // "Manage", the "Add/" header and the four add entries fill indexes 0 to 5, so index 6 is the
    // separator.
    QCOMPARE(shown.at(add.size() + 2), QStringLiteral("-"));

    // In the accounts menu, each account's sub-menu ends with "edit" instead of the description
    // entries.
    QCOMPARE(shown.filter(QStringLiteral("home@host/")),
             (QStringList {QStringLiteral("home@host/"), QStringLiteral("home@host/Available"),
                           QStringLiteral("home@host/Do not disturb [x]"), QStringLiteral("home@host/Away"),
                           QStringLiteral("home@host/Extended away"), QStringLiteral("home@host/Unavailable"),
                           QStringLiteral("home@host/-"), QStringLiteral("home@host/edit")}));
    // An alias's "&" is no mnemonic; a logged-out account has "Unavailable" marked.
    QVERIFY(shown.contains(QStringLiteral("other&co/Unavailable [x]")));
    QCOMPARE(
        entryAt(menu.get(), {QStringLiteral("other&co"), QStringLiteral("edit")})->getActionData().value(0).toAccount(),
        other);

    // Choosing a presence there sets it.
    choose(menu.get(), {QStringLiteral("home@host"), QStringLiteral("Away")});
    QCOMPARE(home->getPresence().getId(), QStringLiteral("away"));
}

// ---- Presence actions

void TestGuiStatusMenu::awayForAll_data()
{
    QTest::addColumn<bool>("keep");
    QTest::newRow("kept") << true;
    QTest::newRow("cleared") << false;
}

void TestGuiStatusMenu::awayForAll()
{
    QFETCH(bool, keep);
    // Each row runs with this setting set one way, which decides whether descriptions survive a
    // type change.
    writeCheck(QStringLiteral("keep_description_on_status_change"), keep);
    VeskAccountConnection *home = addHome(QStringLiteral("home@host"));
    VeskAccountConnection *other = addOther(QStringLiteral("other@host"));
    logIn(home, QStringLiteral("available"), QStringLiteral("one"));
    logIn(other, QStringLiteral("dnd"), QStringLiteral("two"));
    // The top-level "Away" entry applies the type to both accounts, even though their current
    // types differ.
    choose(statusMenu(), {QStringLiteral("Away")});
    QCOMPARE(home->getPresence().getId(), QStringLiteral("away"));
    QCOMPARE(other->getPresence().getId(), QStringLiteral("away"));
    QCOMPARE(home->getPresence().getDescription(), keep ? QStringLiteral("one") : QString());
    QCOMPARE(other->getPresence().getDescription(), keep ? QStringLiteral("two") : QString());

    // One account's entry uses only the type of the presence it carries.
    choose(statusMenu(), {QStringLiteral("home@host"), QStringLiteral("Extended away")});
    QCOMPARE(home->getPresence().getId(), QStringLiteral("xa"));
    QCOMPARE(home->getPresence().getDescription(), keep ? QStringLiteral("one") : QString());
    QCOMPARE(other->getPresence().getId(), QStringLiteral("away"));
}

void TestGuiStatusMenu::sharedPresenceOnlyWhereKnown()
{
    VeskAccountConnection *home = addHome(QStringLiteral("home@host"));
    VeskAccountConnection *other = addOther(QStringLiteral("other@host"));
    logIn(home, QStringLiteral("available"), QString());
    logIn(other, QStringLiteral("available"), QString());
    const QStringList before = m_other->protocol().calls;
    // A single type id, the form that top-level type entries carry.
    QList<VeskArg> args {VeskArg(QStringLiteral("xa"))};
    m_world->plugin->quickSetPresence(args);
    QCOMPARE(home->getPresence().getId(), QStringLiteral("xa"));
    // The other protocol has no "xa": its account is left as it was.
    QCOMPARE(other->getPresence().getId(), QStringLiteral("available"));
    QVERIFY(other->getPresence().isValid());
    // An unchanged call log shows the other protocol was not asked to do anything.
    QCOMPARE(m_other->protocol().calls, before);
}

void TestGuiStatusMenu::removeDescription()
{
    VeskAccountConnection *home = addHome(QStringLiteral("home@host"));
    VeskAccountConnection *other = addOther(QStringLiteral("other@host"));
    // This account is never logged in, so only its desired presence is set.
    VeskAccountConnection *offline = addOther(QStringLiteral("offline@host"));
    logIn(home, QStringLiteral("away"), QStringLiteral("one"));
    logIn(other, QStringLiteral("dnd"), QStringLiteral("two"));
    offline->setPresence(QStringLiteral("unavailable"), QStringLiteral("kept"));

    // For one account, only that one.
    choose(statusMenu(), {QStringLiteral("home@host"), QStringLiteral("one")});
    QCOMPARE(home->getPresence().getId(), QStringLiteral("away"));
    QCOMPARE(home->getPresence().getDescription(), QString());
    QCOMPARE(other->getPresence().getDescription(), QStringLiteral("two"));

    // For all: only the logged-in accounts, each keeping its type.
    choose(statusMenu(), {QStringLiteral("Remove description")});
    QCOMPARE(other->getPresence().getId(), QStringLiteral("dnd"));
    QCOMPARE(other->getPresence().getDescription(), QString());
    // The logged-out account keeps its stored description.
    QCOMPARE(offline->getDesiredPresence().getDescription(), QStringLiteral("kept"));
}

void TestGuiStatusMenu::staleAndWrongEntriesDoNothing()
{
    VeskAccountConnection *home = addHome(QStringLiteral("home@host"));
    VeskAccountConnection *other = addOther(QStringLiteral("other@host"));
    logIn(home, QStringLiteral("available"), QStringLiteral("one"));
    logIn(other, QStringLiteral("available"), QStringLiteral("two"));
    statusMenu();
    // The menu outlives the account's connection.
    m_other->disable(other);
    other = nullptr;
    const QStringList homeCalls = m_world->accounts().protocol().calls;
    const QStringList otherCalls = m_other->protocol().calls;
    // All three stale entries are chosen; none of them may open a window or change an account.
    choose(m_menu.get(), {QStringLiteral("other@host"), QStringLiteral("Away")});
    choose(m_menu.get(), {QStringLiteral("other@host"), QStringLiteral("two")});
    choose(m_menu.get(), {QStringLiteral("other@host"), QStringLiteral("Set description")});
    QVERIFY(!m_world->plugin->helper->statusWindow);
    QCOMPARE(home->getPresence().getDescription(), QStringLiteral("one"));

    // Unknown types and lists of the wrong length or kind.
    QList<QList<VeskArg>> wrong {
        {},
        {VeskArg(QStringLiteral("nope"))},
        {VeskArg(42)},
    };
    for (QList<VeskArg> args : wrong)
        m_world->plugin->quickSetPresence(args);
    const VeskPresence away = m_world->accounts().protocol().createPresenceWithId(QStringLiteral("away"), QString());
    // The lists are too short, name an unknown uid, name an unknown protocol, or are too long.
    QList<QList<VeskArg>> disabled {
        {VeskArg(QStringLiteral("home@host")), VeskArg(QStringLiteral("VeskNet"))},
        {VeskArg(QStringLiteral("nobody")), VeskArg(QStringLiteral("VeskNet")), VeskArg(away)},
        {VeskArg(QStringLiteral("home@host")), VeskArg(QStringLiteral("Nowhere")), VeskArg(away)},
        {VeskArg(QStringLiteral("home@host")), VeskArg(QStringLiteral("VeskNet")), VeskArg(away), VeskArg(1)},
    };
    for (QList<VeskArg> args : disabled)
        m_world->plugin->setDisabledAccountPresence(args);
    // An account without a presence.
    QList<VeskArg> noPresence {VeskArg(home)};
    m_world->plugin->setAccountPresence(noPresence);
    // A type of another protocol.
    QList<VeskArg> foreign {VeskArg(home), VeskArg(VeskPresence())};
    m_world->plugin->setAccountPresence(foreign);
    // Unchanged call logs on both protocols show that every one of these calls did nothing.
    QCOMPARE(m_world->accounts().protocol().calls, homeCalls);
    QCOMPARE(m_other->protocol().calls, otherCalls);
    QCOMPARE(home->getPresence().getId(), QStringLiteral("available"));
    // An unknown uid does not create an account.
    QVERIFY(!VeskAccountManager::getInstance()->getAccount(QStringLiteral("nobody"), QStringLiteral("VeskNet")));

    // The accounts menu's "Add" entry outlives its protocol, as across a quit or a profile switch.
    m_other->protocol().configurations = QStringList {QStringLiteral("Preset")};
    // The menu is built while the protocol exists, then the protocol is destroyed before its
    // entries are chosen.
    std::unique_ptr<VeskContextMenu> accounts(m_world->plugin->generateAccountsMenu());
    m_other.reset();
    choose(accounts.get(), {QStringLiteral("Add"), QStringLiteral("Other")});
    choose(accounts.get(), {QStringLiteral("Add"), QStringLiteral("Preset")});
    // Neither entry opens an add-account dialog once the protocol is gone.
    QVERIFY(m_world->plugin->addAccountDialog.isNull());
}

// ---- The tray

void TestGuiStatusMenu::updateTrayWiresOnce()
{
    addHome(QStringLiteral("home@host"));
    VeskTrayIcon *accountIcon = VeskNotificationModule::getInstance()->getTrayIcon(QStringLiteral("home@host VeskNet"));
    QVERIFY(accountIcon);
    // init already called updateTray once; two more calls must not add more connections.
    m_world->plugin->updateTray();
    m_world->plugin->updateTray();
    emit mainIcon()->activated(QSystemTrayIcon::Trigger);
    emit accountIcon->activated(QSystemTrayIcon::DoubleClick);
    // Each activation is recorded exactly once. The numbers are QSystemTrayIcon's Trigger (3) and
    // DoubleClick (2).
    QCOMPARE(m_world->mainWindow->calls.filter(QStringLiteral("systrayActivated")),
             (QStringList {QStringLiteral("systrayActivated 3"), QStringLiteral("systrayActivated 2")}));
}

void TestGuiStatusMenu::trayMenuSettingsEntry()
{
    VeskScriptedModals modals;
    MenuEventCounter rosterEvents;
    // Every menu in this test must stay away from the roster view, which the counter checks at the
    // end.
    VeskRosterView::getInstance()->installEventFilter(&rosterEvents);
    // The fake tray reports this rectangle as where the icon is.
    m_world->tray->area = QRect(100, 100, 24, 24);

    // Hidden main window: the settings come into the tray menu.
    modals.enqueueMenu(VeskScriptedModals::dismiss());
    emit mainIcon()->activated(QSystemTrayIcon::Context);
    QCOMPARE(modals.seenMenus.size(), 1);
    const QStringList hidden = modals.seenMenus.first().texts;
    QCOMPARE(
        hidden.mid(hidden.size() - 4),
        (QStringList {QStringLiteral("-"), QStringLiteral("Settings"), QStringLiteral("-"), QStringLiteral("Quit")}));
    // With no accounts, the status part is a separator and the mute switch, followed by the tray's
    // own entries.
    QCOMPARE(hidden.mid(0, 2), (QStringList {QStringLiteral("-"), QStringLiteral("Mute sounds")}));

    // The settings entry opens them.
    modals.enqueueMenu(VeskScriptedModals::pick({QStringLiteral("Settings")}));
    emit mainIcon()->activated(QSystemTrayIcon::Context);
    // The recorded call keeps a trailing space after the name.
    QVERIFY(m_world->mainWindow->calls.contains(QStringLiteral("showSettingsManager ")));

    // Shown with its menu bar: none.
    m_world->mainWindow->menuBar()->addMenu(QStringLiteral("File"));
    m_world->mainWindow->show();
    QVERIFY(m_world->mainWindow->menuBar()->isVisible());
    modals.enqueueMenu(VeskScriptedModals::dismiss());
    emit mainIcon()->activated(QSystemTrayIcon::Context);
    QCOMPARE(modals.seenMenus.size(), 3);
    QCOMPARE(modals.seenMenus.last().texts,
             (QStringList {QStringLiteral("-"), QStringLiteral("Mute sounds"), QStringLiteral("-"),
                           QStringLiteral("Quit")}));
    // The window shown, its menu bar hidden by the user: the settings come back.
    m_world->mainWindow->menuBar()->hide();
    modals.enqueueMenu(VeskScriptedModals::dismiss());
    emit mainIcon()->activated(QSystemTrayIcon::Context);
    QVERIFY(modals.seenMenus.last().texts.contains(QStringLiteral("Settings")));
    m_world->mainWindow->hide();
    QCOMPARE(rosterEvents.count, 0);
    // No menu was shown without a scripted reply queued for it.
    QCOMPARE(modals.unexpected, 0);
}

void TestGuiStatusMenu::trayMenuCorners_data()
{
    QTest::addColumn<bool>("right");
    QTest::addColumn<bool>("bottom");
    QTest::newRow("top left") << false << false;
    QTest::newRow("top right") << true << false;
    QTest::newRow("bottom left") << false << true;
    QTest::newRow("bottom right") << true << true;
}

void TestGuiStatusMenu::trayMenuCorners()
{
    QFETCH(bool, right);
    QFETCH(bool, bottom);
    VeskScriptedModals modals;
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    QRect area(0, 0, 24, 24);
    // Placing a 24-wide icon at right() - 23 makes its right edge equal the work area's: with
    // right() at 1919, the icon spans 1896 to 1919.
    area.moveLeft(right ? work.right() - 23 : work.left());
    area.moveTop(bottom ? work.bottom() - 23 : work.top());
    m_world->tray->area = area;
    // The icon's geometry comes from the fake tray's area.
    const QRect icon = mainIcon()->geometry();
    QVERIFY(!icon.isNull());

    QSize size;
    QPointer<QMenu> shown;
    // The script records the menu's size and keeps a guarded pointer, so the test can check
    // afterwards that the menu was deleted.
    modals.enqueueMenu([&](QMenu *menu) -> QAction * {
        size = menu->sizeHint();
        shown = menu;
        return nullptr;
    });
    emit mainIcon()->activated(QSystemTrayIcon::Context);
    QCOMPARE(modals.seenMenus.size(), 1);
    const QRect frame(modals.seenMenus.first().position, size);
    QVERIFY2(
        work.contains(frame),
        qPrintable(QStringLiteral("%1,%2 %3x%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
    // The menu lines up with the icon's edge on the side the icon is on.
    if (right)
        QCOMPARE(frame.right(), icon.right());
    else
        QCOMPARE(frame.left(), icon.left());
    // At the bottom, the menu ends one pixel above the icon; at the top, it starts one pixel below
    // it.
    if (bottom)
        QCOMPARE(frame.bottom(), icon.top() - 1);
    else
        QCOMPARE(frame.top(), icon.bottom() + 1);
    // Closed without a choice: nothing ran, and the menu is gone.
    QVERIFY(!shown);
    QVERIFY(!readCheck(QStringLiteral("mute"), false));
    // The menu was also detached from the icon.
    QVERIFY(!mainIcon()->contextMenu());
}

void TestGuiStatusMenu::trayMenuByThePointer()
{
    VeskScriptedModals modals;
    // With no area known, the icon's geometry is null and the pointer position is used instead.
    m_world->tray->area = QRect(); // no notification area answers where the icon is
    QVERIFY(mainIcon()->geometry().isNull());
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    // The pointer is near the bottom-right corner, so the menu must open up and to the left to
    // stay on screen.
    QCursor::setPos(work.bottomRight() - QPoint(2, 2));
    QSize size;
    modals.enqueueMenu([&](QMenu *menu) -> QAction * {
        size = menu->sizeHint();
        return nullptr;
    });
    emit mainIcon()->activated(QSystemTrayIcon::Context);
    QCOMPARE(modals.seenMenus.size(), 1);
    QVERIFY(work.contains(QRect(modals.seenMenus.first().position, size)));
}

void TestGuiStatusMenu::trayMenuOfARemovedIcon()
{
    VeskScriptedModals modals;
    addHome(QStringLiteral("home@host"));
    VeskNotificationModule *notifications = VeskNotificationModule::getInstance();
    VeskTrayIcon *accountIcon = notifications->getTrayIcon(QStringLiteral("home@host VeskNet"));
    QVERIFY(accountIcon);
    // The main icon was shown first, the account's second.
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    // The areas are handed out in the order the icons were shown: the main icon at the top left
    // and the account's icon at the bottom right.
    m_world->tray->areas = {QRect(work.topLeft(), QSize(24, 24)),
                            QRect(work.bottomRight() - QPoint(23, 23), QSize(24, 24))};
    QCOMPARE(accountIcon->geometry().bottomRight(), work.bottomRight() - QPoint(1, 1));

    // At the account's icon while it is there.
    modals.enqueueMenu(VeskScriptedModals::dismiss());
    emit accountIcon->activated(QSystemTrayIcon::Context);
    // The helper remembers the icon whose menu is open.
    QCOMPARE(m_world->plugin->helper->trayIcon.data(), accountIcon);
    // The menu opened at the bottom, beside the account's icon.
    QVERIFY(modals.seenMenus.last().position.y() > work.center().y());

    // Removed before its menu is shown: at the main icon.
    auto *menu = m_world->plugin->generateStatusMenu(QStringLiteral("vesk_tray_menu"), QString(), nullptr);
    // The icon is taken out of the module and deleted, and the helper's reference to it becomes
    // null.
    delete notifications->removeTrayIcon(QStringLiteral("home@host VeskNet"));
    QVERIFY(!m_world->plugin->helper->trayIcon);
    m_world->plugin->helper->trayIcon = mainIcon();
    modals.enqueueMenu(VeskScriptedModals::dismiss());
    QList<VeskArg> args {VeskArg(static_cast<void *>(menu)), VeskArg(-1), VeskArg(-1)};
    m_world->plugin->showContextMenu(QStringLiteral("__VeskPluginGui"), args);
    // The menu opens just below the main icon at the top.
    QCOMPARE(modals.seenMenus.last().position.y(), mainIcon()->geometry().bottom() + 1);

    // An icon the module no longer holds, though still alive, counts as gone too.
    VeskTrayIcon *kept = notifications->setTrayIcon(QStringLiteral("kept"), QIcon());
    m_world->tray->areas.append(QRect(work.bottomRight() - QPoint(23, 23), QSize(24, 24)));
    // Removed from the module but not deleted, so the pointer is still valid.
    std::unique_ptr<VeskTrayIcon> taken(notifications->removeTrayIcon(QStringLiteral("kept")));
    QCOMPARE(taken.get(), kept);
    // The helper is pointed at the icon the module no longer holds.
    m_world->plugin->helper->trayIcon = kept;
    menu = m_world->plugin->generateStatusMenu(QStringLiteral("vesk_tray_menu"), QString(), nullptr);
    modals.enqueueMenu(VeskScriptedModals::dismiss());
    args = {VeskArg(static_cast<void *>(menu)), VeskArg(-1), VeskArg(-1)};
    m_world->plugin->showContextMenu(QStringLiteral("__VeskPluginGui"), args);
    // An icon the module no longer holds is treated as gone, and the menu opens at the main icon.
    QCOMPARE(modals.seenMenus.last().position.y(), mainIcon()->geometry().bottom() + 1);
    QCOMPARE(modals.unexpected, 0);
}

void TestGuiStatusMenu::trayMenuChoices()
{
    VeskScriptedModals modals;
    m_world->tray->area = QRect(100, 100, 24, 24);
    VeskAccountConnection *home = addHome(QStringLiteral("home@host"));
    VeskAccountConnection *other = addOther(QStringLiteral("other@host"));
    logIn(home, QStringLiteral("available"), QString());
    logIn(other, QStringLiteral("available"), QString());
    // Called again after the accounts were added and logged in, so the account icons are
    // connected.
    m_world->plugin->updateTray();

    // The account's own icon offers its presences first; a choice there reaches it.
    VeskTrayIcon *icon = VeskNotificationModule::getInstance()->getTrayIcon(QStringLiteral("other@host Other"));
    QVERIFY(icon);
    modals.enqueueMenu(VeskScriptedModals::pick({QStringLiteral("Away")}));
    emit icon->activated(QSystemTrayIcon::Context);
    // The account's own menu starts with its header line.
    QCOMPARE(modals.seenMenus.last().texts.first(), QStringLiteral("other@host"));
    QCOMPARE(other->getPresence().getId(), QStringLiteral("away"));
    QCOMPARE(home->getPresence().getId(), QStringLiteral("available"));

    // From a sub-menu of the main icon's menu.
    modals.enqueueMenu(VeskScriptedModals::pick({QStringLiteral("home@host"), QStringLiteral("Do not disturb")}));
    emit mainIcon()->activated(QSystemTrayIcon::Context);
    QCOMPARE(home->getPresence().getId(), QStringLiteral("dnd"));

    // A plug-in that goes while the menu is open leaves the tray menu behind cleanly.
    modals.enqueueMenu([this](QMenu *menu) {
        QAction *chosen = VeskScriptedModals::pick({QStringLiteral("Mute sounds")})(menu);
        delete VeskGuiPlugin::instance;
        // The fixture's pointer is cleared so that it no longer refers to the deleted plugin.
        m_world->plugin = nullptr;
        return chosen;
    });
    emit mainIcon()->activated(QSystemTrayIcon::Context);
    QVERIFY(!VeskGuiPlugin::instance);
    // The plugin is gone by the time the choice comes back, so mute is never stored.
    QVERIFY(!readCheck(QStringLiteral("mute"), false));
    QCOMPARE(modals.unexpected, 0);
}

void TestGuiStatusMenu::trayMenuAboutToHideReleases()
{
    VeskGuiPluginHelper *helper = m_world->plugin->helper;
    // With no tray menu held, the call must return without changing anything.
    helper->trayMenuAboutToHide(); // nothing held: nothing happens

    // A menu attached to the tray, its model entry carried by its own action.
    auto *menu = new QMenu;
    // The menu's own action carries a heap model entry as a void pointer, the way a built menu
    // carries its model.
    menu->menuAction()->setData(QVariant::fromValue<void *>(
        new VeskAction(QStringLiteral("Held"), QString(), VeskPluginAction(), QList<VeskArg>())));
    QPointer<QMenu> held(menu);
    mainIcon()->setContextMenu(menu);
    helper->trayIcon = mainIcon();
    helper->trayMenu = menu;
    // Releasing clears the helper's menu and detaches it from the icon.
    helper->trayMenuAboutToHide();
    QVERIFY(!helper->trayMenu);
    QVERIFY(!mainIcon()->contextMenu());
    // The menu is deleted only once deferred deletions run, which the guarded pointer then shows.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!held);
}

VESK_TEST_MAIN(TestGuiStatusMenu)
#include "tst_guistatusmenu.moc"
