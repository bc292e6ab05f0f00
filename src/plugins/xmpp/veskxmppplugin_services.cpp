// The services browser (service discovery items) and the entry that opens it in the
// account menus.
#include "veskxmppplugin.h"

#include "veskaccountconnection.h"
#include "veskconstrange.h"
#include "veskcontextmenu.h"
#include "veskformat.h"
#include "veskuiloader.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Runs service discovery browser windows, any number at once, each tied to one account and keyed
// by its window in servicesBrowsers. openServicesBrowser builds a window and its entry. The show
// button, the end of editing in the server field and activating a tree item all lead to
// showServicesIn, which sends a disco#items query and remembers its id. onServicesItems fills only
// the window whose remembered id and account match the answer. servicesWindow, servicesTree,
// servicesServer and servicesAccount follow the most recently opened window, and are cleared when
// that window goes, through its destroyed signal or closeServicesBrowsers.
const QString discoItemsNs = QStringLiteral("http://jabber.org/protocol/disco#items");
const QString formName = QStringLiteral("Xmpp_ServicesBrowser");
const char *const serverName = "Xmpp_ServicesBrowser_Server";
const char *const buttonName = "Xmpp_ServicesBrowser_ShowButton";
const char *const treeName = "Xmpp_ServicesBrowser_Tree";

} // namespace

// Expects the account as the first argument, as the menu entry added by contextMenuRequested
// passes it; a missing or unknown account opens nothing.
void VeskXmppPlugin::openServicesBrowser(QList<VeskArg> &args)
{
    VeskAccountConnection *account = args.value(0).toAccount();
    if (!accountExists(account))
        return;
    // The loader is told which named children the form must hold and of what class, and the
    // findChild lookups below ask for the same names.
    const QList<VeskUILoader::Part> parts {{serverName, &QLineEdit::staticMetaObject},
                                           {buttonName, &QPushButton::staticMetaObject},
                                           {treeName, &QTreeWidget::staticMetaObject}};
    QWidget *window = VeskUILoader::getInstance()->loadUIWithParts(formName, QWidget::staticMetaObject, parts);
    if (!window)
        return;
    // Closing the window deletes it, and the destroyed handler below then drops its entry.
    window->setAttribute(Qt::WA_DeleteOnClose);
    ServicesBrowser browser;
    browser.account = account;
    browser.server = window->findChild<QLineEdit *>(QLatin1String(serverName));
    browser.tree = window->findChild<QTreeWidget *>(QLatin1String(treeName));
    auto *button = window->findChild<QPushButton *>(QLatin1String(buttonName));
    // The server field starts at the account's host setting, so the first query goes to the host
    // the account connects to.
    browser.server->setText(account->getAccountSetting(QStringLiteral("host")).getText());
    // The entry holds the account, the field, the tree and lastId, which stays empty until
    // showServicesIn sends a query.
    servicesBrowsers.insert(window, browser);
    servicesAccount = account;
    servicesWindow = window;
    servicesServer = browser.server;
    servicesTree = browser.tree;

    // Each lambda captures the window rather than the entry, so it looks the browser up again and
    // does nothing once the window has left the map.
    QObject::connect(button, &QPushButton::clicked, &context, [this, window] { showServicesIn(window); });
    QObject::connect(browser.server, &QLineEdit::editingFinished, &context, [this, window] { showServicesIn(window); });
    QObject::connect(browser.tree, &QTreeWidget::itemActivated, &context,
                     [this](QTreeWidgetItem *item, int column) { serviceActivated(item, column); });
    // The window pointer is only used as a key here and is not dereferenced while being destroyed.
    QObject::connect(window, &QObject::destroyed, &context, [this, window] {
        servicesBrowsers.remove(window);
        if (servicesWindow == window)
            servicesClosed();
    });
    window->show();
}

void VeskXmppPlugin::showServices()
{
    // Acts on the most recently opened window; once that window is gone servicesWindow is null, no
    // entry has that key, and nothing is sent.
    showServicesIn(servicesWindow);
}

void VeskXmppPlugin::showServicesIn(QWidget *window)
{
    auto browser = servicesBrowsers.find(window);
    if (browser == servicesBrowsers.end())
        return;
    VeskAccountConnection *account = browser->account;
    // Without a logged-in stream no query is sent, and lastId keeps its old value.
    if (!streamLoggedIn(account))
        return;
    VeskXmlNode iq = makeIqGet(account, browser->server->text());
    iq.addChild(QStringLiteral("query"), discoItemsNs);
    // Only the answer to this request fills the window.
    browser->lastId = iq.getAttribute(QStringLiteral("id"));
    writeData(account, iq);
}

void VeskXmppPlugin::servicesClosed()
{
    servicesWindow = nullptr;
    servicesTree = nullptr;
    servicesServer = nullptr;
    servicesAccount = nullptr;
}

void VeskXmppPlugin::serviceActivated(QTreeWidgetItem *item, int)
{
    // An item already taken out of its tree has no window to look up.
    if (!item || !item->treeWidget())
        return;
    QWidget *window = item->treeWidget()->window();
    auto browser = servicesBrowsers.find(window);
    if (browser == servicesBrowsers.end())
        return;
    // The raw JID kept in column 1's user data, not the shown text, becomes the next address to
    // query, so activating an entry descends into that service.
    browser->server->setText(item->data(1, Qt::UserRole).toString());
    showServicesIn(window);
}

void VeskXmppPlugin::onServicesItems(const VeskXmlNode &query, VeskAccountConnection *connection, const QString &id)
{
    for (auto browser = servicesBrowsers.begin(); browser != servicesBrowsers.end(); ++browser) {
        // An empty lastId never matches, so a late answer after one was already taken, or one for
        // a window that sent nothing, is dropped.
        if (browser->account != connection || browser->lastId.isEmpty() || browser->lastId != id)
            continue;
        // Cleared before filling, so a second answer with the same id finds no window.
        browser->lastId.clear();
        browser->tree->clear();
        for (const VeskXmlNode &child : vesk_constRange(query.getChildNodes())) {
            if (child.isNull())
                continue;
            const QString jid = child.getAttribute(QStringLiteral("jid"));
            // Each item is created with the tree as its parent, which owns it; column 0 shows the
            // name and column 1 the JID, both passed through singleLineText.
            auto *item = new QTreeWidgetItem(browser->tree);
            item->setText(0, singleLineText(child.getAttribute(QStringLiteral("name"))));
            item->setText(1, singleLineText(jid));
            // The JID as sent: it is what the next query asks for.
            item->setData(1, Qt::UserRole, jid);
        }
        // Stops at the first matching browser.
        return;
    }
}

void VeskXmppPlugin::onServicesInfo(const VeskXmlNode &, VeskAccountConnection *) { }

void VeskXmppPlugin::closeServicesBrowsers(VeskAccountConnection *connection)
{
    // The keys are copied first because entries are removed inside the loop.
    const QList<QWidget *> windows = servicesBrowsers.keys();
    for (QWidget *window : windows) {
        // A null connection closes every browser; otherwise only the browsers of that account
        // close.
        if (!connection || servicesBrowsers.value(window).account == connection) {
            servicesBrowsers.remove(window);
            if (servicesWindow == window)
                servicesClosed();
            // Deleting fires the destroyed handler, which finds the entry already gone and
            // servicesWindow already cleared, so nothing runs twice.
            delete window;
        }
    }
}

void VeskXmppPlugin::contextMenuRequested(const QString &, QList<VeskArg> &args)
{
    // The first argument must carry a pointer before it is cast to a context menu.
    if (args.isEmpty() || args.at(0).getType() != VeskArg::Pointer)
        return;
    auto *menu = static_cast<VeskContextMenu *>(args.at(0).toPointer());
    if (!menu)
        return;
    const QString id = menu->getId();
    // Only the status, tray and accounts menus get the entry.
    if (id != QLatin1String("vesk_status_menu") && id != QLatin1String("vesk_tray_menu")
        && id != QLatin1String("accounts_menu"))
        return;
    for (VeskAction *entry : vesk_constRange(menu->actionList())) {
        if (!entry || !entry->isMenu())
            continue;
        const QList<VeskArg> data = entry->getActionData();
        if (data.isEmpty() || data.at(0).getType() != VeskArg::Account)
            continue;
        VeskAccountConnection *account = data.at(0).toAccount();
        // Only submenus that stand for an existing account of this plugin are extended; the others
        // in the same menu are left alone.
        if (!accountExists(account) || account->getProtocol() != this)
            continue;
        auto *submenu = dynamic_cast<VeskContextMenu *>(entry);
        if (!submenu)
            continue;
        submenu->addSeparator();
        // The account goes along as the action's argument list, where openServicesBrowser reads it
        // as its first argument.
        submenu->addAction(
            tr("Services browser", "xmpp"), QString(),
            VeskPluginAction(this, static_cast<VeskPluginAction::Member>(&VeskXmppPlugin::openServicesBrowser)),
            {VeskArg(account)});
    }
}
