// The client's windows that show an XMPP account's icon, around a change of profile, as a new
// user goes through them. On profile "ala" it adds an XMPP account and then, by the walk the
// environment's VESK_WINDOWS_WALK names:
// - "preferences": Accounts > Manage opens Preferences on the accounts page, which lists the
//   account, and Cancel closes it; then Profile > "ola".
// - "history": a conversation of the account is archived and Chat > History shows it; then
//   Profile > "ola", and Chat > History again.
// Then the client quits. It prints "accounts page <title>" with the page Preferences shows,
// "history rows <count>" each time the history window shows its list, "profile <name>" once
// the change is done, and "quit" once the application object is gone.
#include "hostsession.h"
#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskaccountstab.h"
#include "veskapplication.h"
#include "veskarchivemanager.h"
#include "veskconstrange.h"
#include "veskpluginmanager.h"
#include "veskprofilemanager.h"
#include "veskprotocol.h"
#include "veskscriptedmodals.h"
#include "vesksettingsmanagerwindow.h"
#include "veskupnp.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

namespace {
// An offline XMPP account, listed in Preferences as the add-account dialog lists it.
VeskAccountConnection *addXmppAccount()
{
    VeskProtocol *protocol = VeskPluginManager::getInstance()->getProtocolByName(QStringLiteral("XMPP"));
    if (!protocol)
        return nullptr;
    VeskAccountConnection *account = VeskAccountManager::getInstance()->createAccount(
        QStringLiteral("alice@localhost"), QStringLiteral("alice@localhost"), QStringLiteral("secret"), true, protocol,
        protocol->createPresenceWithFlag(VeskPresence::Unavailable, QString()), protocol->getAccountSettings());
    if (account)
        VeskAccountsTab::getInstance()->addAccountEntry(account);
    return account;
}

// The menu's entry of that text, "&" left out; null without one.
QAction *entryOf(QWidget *main, const char *menuName, const QString &text)
{
    auto *menu = main->findChild<QMenu *>(QLatin1String(menuName));
    for (QAction *action : vesk_constRange(menu ? menu->actions() : QList<QAction *>())) {
        if (action->text().remove(QLatin1Char('&')) == text)
            return action;
    }
    return nullptr;
}

// Profile > the name, as the user chooses it; true once the change is done.
bool changeProfile(VeskApplication &app, const QString &name)
{
    QAction *entry = entryOf(app.mainWindowWidget(), "MainWindow_MenuProfiles", name);
    if (!entry)
        return false;
    entry->trigger();
    const bool changed =
        QTest::qWaitFor([&name] { return VeskProfileManager::getInstance()->getCurrentProfile() == name; }, 60000);
    vesk_hostSay(QStringLiteral("profile ") + VeskProfileManager::getInstance()->getCurrentProfile());
    return changed;
}

// Accounts > Manage, then Cancel in Preferences.
void showAccountsPage(QWidget *main)
{
    if (QAction *manage = entryOf(main, "MainWindow_MenuAccounts", QStringLiteral("Zarządzaj")))
        manage->trigger();
    vesk_hostPaintShown();
    QWidget *preferences = VeskSettingsManagerWindow::getInstance()->widget();
    auto *tree = preferences->findChild<QTreeView *>(QStringLiteral("Preferences_TreeView"));
    if (preferences->isVisible() && tree)
        vesk_hostSay(QStringLiteral("accounts page ") + tree->currentIndex().data().toString());
    auto *buttons = preferences->findChild<QDialogButtonBox *>(QStringLiteral("Preferences_Buttons"));
    if (QPushButton *cancel = buttons ? buttons->button(QDialogButtonBox::Cancel) : nullptr)
        cancel->click();
    QCoreApplication::processEvents();
}

// Chat > History, its list painted with the rows' protocol icons.
void showHistory(QWidget *main)
{
    if (QAction *history = main->findChild<QAction *>(QStringLiteral("MainWindow_ActionChatArchive")))
        history->trigger();
    QCoreApplication::processEvents();
    for (QWidget *window : vesk_constRange(QApplication::topLevelWidgets())) {
        auto *results = window->findChild<QTreeWidget *>(QStringLiteral("History_ResultsList"));
        if (results && window->isVisible()) {
            window->grab();
            results->viewport()->grab();
            vesk_hostSay(QStringLiteral("history rows %1").arg(results->topLevelItemCount()));
        }
    }
}

void walk(VeskApplication &app, VeskScriptedModals &modals)
{
    vesk_hostShowMainWindowAlone(app.mainWindowWidget());
    vesk_hostPaintShown();
    VeskAccountConnection *xmpp = addXmppAccount();
    if (!xmpp)
        vesk_hostSay(QStringLiteral("no XMPP account"));
    const QByteArray walked = qgetenv("VESK_WINDOWS_WALK");
    if (walked == "preferences") {
        showAccountsPage(app.mainWindowWidget());
        changeProfile(app, QStringLiteral("ola"));
    } else if (walked == "history") {
        if (xmpp) {
            VeskArchiveManager::getInstance()->addMessage(
                QStringLiteral("bob@localhost"), xmpp->getUid(), xmpp->getProtocolName(), QStringLiteral("Cześć"),
                VeskArchiveBackendConversationEntry::Received, QDateTime::currentDateTimeUtc(), QString());
        }
        showHistory(app.mainWindowWidget());
        if (changeProfile(app, QStringLiteral("ola")))
            showHistory(app.mainWindowWidget());
    }
    vesk_hostQuitFromMainWindow(app.mainWindowWidget(), modals);
}
} // namespace

int main(int argc, char *argv[])
{
    // No router search leaves this machine.
    VeskUpnp::setRouterDescriptionUrl(QStringLiteral("http://127.0.0.1:9/"));
    VeskScriptedModals modals;
    const int code = VeskApplication::runProgram(argc, argv, [&modals](VeskApplication &app) {
        if (!app.initApp())
            return false;
        QTimer::singleShot(0, &app, [&app, &modals] { walk(app, modals); });
        return true;
    });
    vesk_hostSay(QStringLiteral("quit"));
    return code;
}
