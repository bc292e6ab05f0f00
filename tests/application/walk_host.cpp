// The client with its plug-ins through a long session, quit from the main window's menu.
// On a new profile, past the first-run assistant, it adds an XMPP and a Gadu-Gadu account and
// shows the main window, a chat, every page of Preferences (the plug-ins' own too), the
// account editor, the tray menu and last the history window on an XMPP conversation, which
// the user closes before quitting; the quit goes through the whole shutdown, the application
// object's end included. It prints "plugins <ids>" and "pages <titles>" on the way, "quit"
// once the application object is gone, and then "untranslated <text>" for each text looked up
// on the way that has no finished Polish translation.
#include "hostsession.h"
#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskaccountstab.h"
#include "veskapplication.h"
#include "veskarchivemanager.h"
#include "veskcataloguewatch.h"
#include "veskchatmanager.h"
#include "veskchatwindow.h"
#include "veskconstrange.h"
#include "veskeditaccountdialog.h"
#include "veskfield.h"
#include "vesknotificationmodule.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskprotocol.h"
#include "veskroster.h"
#include "veskscriptedmodals.h"
#include "vesksettingsmanagerwindow.h"
#include "vesktrayicon.h"
#include "veskupnp.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QWidget>

#include <memory>

namespace {
// Paints one window now, as the screen asks when only that window changed.
void paint(QWidget *window)
{
    QCoreApplication::processEvents();
    window->grab();
}

// An offline account of the protocol, listed in Preferences as the add-account dialog lists
// it; null without the protocol.
VeskAccountConnection *addAccount(const QString &protocolName, const QString &uid)
{
    VeskProtocol *protocol = VeskPluginManager::getInstance()->getProtocolByName(protocolName);
    if (!protocol)
        return nullptr;
    VeskAccountConnection *account = VeskAccountManager::getInstance()->createAccount(
        uid, uid, QStringLiteral("secret"), true, protocol,
        protocol->createPresenceWithFlag(VeskPresence::Unavailable, QString()), protocol->getAccountSettings());
    if (account)
        VeskAccountsTab::getInstance()->addAccountEntry(account);
    return account;
}

// Every item of the tree, parents before their children.
QList<QModelIndex> allItems(const QAbstractItemModel *model)
{
    QList<QModelIndex> items {QModelIndex()};
    for (int i = 0; i < items.size(); ++i) {
        for (int row = 0; row < model->rowCount(items.at(i)); ++row)
            items << model->index(row, 0, items.at(i));
    }
    items.removeFirst();
    return items;
}

void walk(VeskApplication &app, VeskScriptedModals &modals)
{
    // The profile has no account yet: the first-run assistant came first. Closed, it lets
    // the main window show.
    vesk_hostPaintShown();
    QWidget *main = app.mainWindowWidget();
    vesk_hostShowMainWindowAlone(main);
    vesk_hostPaintShown();
    QStringList plugins = VeskPluginManagerPrivate::instance->pluginsById.keys();
    plugins.sort();
    vesk_hostSay(QStringLiteral("plugins ") + plugins.join(QLatin1Char(' ')));

    VeskAccountConnection *xmpp = addAccount(QStringLiteral("XMPP"), QStringLiteral("alice@localhost"));
    addAccount(QStringLiteral("gadu"), QStringLiteral("12345"));
    vesk_hostPaintShown();

    // A chat with a contact of the XMPP account, and their conversation in the archive.
    if (xmpp) {
        const VeskBuddy bob = VeskRoster::getInstance()->addTemporaryContact(
            xmpp, QStringLiteral("bob@localhost"),
            xmpp->getProtocol()->createPresenceWithFlag(VeskPresence::Unavailable, QString()));
        if (VeskChatWindow *chat = VeskChatManager::getInstance()->createChatWindow(bob))
            chat->show();
        VeskArchiveManager::getInstance()->addMessage(
            QStringLiteral("bob@localhost"), xmpp->getUid(), xmpp->getProtocolName(), QStringLiteral("Cześć"),
            VeskArchiveBackendConversationEntry::Received, QDateTime::currentDateTimeUtc(), QString());
        vesk_hostPaintShown();
    }

    // Preferences page by page: the settings' pages, then the plug-ins' behind their button.
    VeskSettingsManagerWindow::getInstance()->show();
    QWidget *preferences = VeskSettingsManagerWindow::getInstance()->widget();
    auto *tree = preferences->findChild<QTreeView *>(QStringLiteral("Preferences_TreeView"));
    QStringList pages;
    for (const char *view : {"Preferences_MainButton", "Preferences_PluginsButton"}) {
        if (auto *button = preferences->findChild<QAbstractButton *>(QLatin1String(view)))
            button->click();
        for (const QModelIndex &page : vesk_constRange(tree ? allItems(tree->model()) : QList<QModelIndex>())) {
            tree->selectionModel()->setCurrentIndex(page, QItemSelectionModel::ClearAndSelect);
            paint(preferences);
            pages << page.data().toString();
        }
    }
    vesk_hostSay(QStringLiteral("pages ") + pages.join(QLatin1Char('|')));

    // The account editor, and the tray's menu.
    if (xmpp) {
        new VeskEditAccountDialog(xmpp->getUid(), xmpp->getProtocolName(), preferences, Qt::Dialog);
        vesk_hostPaintShown();
    }
    if (VeskTrayIcon *tray = VeskNotificationModule::getInstance()->getTrayIcon()) {
        modals.enqueueMenu(VeskScriptedModals::dismiss());
        emit tray->activated(QSystemTrayIcon::Context);
    }
    preferences->close();

    // Last, the history window: its list of conversations is the last thing laid out, its
    // XMPP row with the icon the XMPP library named. The user closes the window, which goes
    // once the loop runs, and quits.
    const QWidgetList before = QApplication::topLevelWidgets();
    if (QAction *history = main->findChild<QAction *>(QStringLiteral("MainWindow_ActionChatArchive")))
        history->trigger();
    QCoreApplication::processEvents();
    for (QWidget *window : vesk_constRange(QApplication::topLevelWidgets())) {
        auto *results = window->findChild<QTreeWidget *>(QStringLiteral("History_ResultsList"));
        if (results && !before.contains(window)) {
            window->grab();
            results->viewport()->grab();
            window->close();
        }
    }
    vesk_hostQuitFromMainWindow(main, modals);
}
} // namespace

int main(int argc, char *argv[])
{
    // No router search leaves this machine.
    VeskUpnp::setRouterDescriptionUrl(QStringLiteral("http://127.0.0.1:9/"));
    VeskScriptedModals modals;
    std::unique_ptr<VeskCatalogueWatch> lookups;
    const int code = VeskApplication::runProgram(argc, argv, [&modals, &lookups](VeskApplication &app) {
        // Before the program's catalogues, which are asked first.
        lookups = std::make_unique<VeskCatalogueWatch>();
        if (!app.initApp())
            return false;
        QTimer::singleShot(0, &app, [&app, &modals] { walk(app, modals); });
        return true;
    });
    vesk_hostSay(QStringLiteral("quit"));
    for (const QString &text : vesk_constRange(lookups ? lookups->missed() : QStringList()))
        vesk_hostSay(QStringLiteral("untranslated ") + text);
    return code;
}
