/*
 * Stands in for the main window and records each slot call as one line in calls. record() builds
 * the line, and count() matches a slot's name exactly or as the first word. systrayActivated also
 * acts on a right click when a GUI plug-in instance exists. It asks the plug-in for the clicked
 * icon's status menu, adds Quit and emits context_menu_requested. customEvent logs a handed-over
 * context menu and deletes it; other custom events are logged by type number and passed on to the
 * base class.
 */
#include "veskstubmainwindow.h"

#include "veskcontextmenu.h"
#include "veskcontextmenuevent.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskbuddy.h"
#include "veskguiplugin.h"
#include "veskguipluginhelper.h"
#include "vesknotificationmodule.h"
#include "vesktrayicon.h"

#include <QCoreApplication>

#include <QEvent>
#include <QUrl>

namespace {

QString accountName(VeskAccountConnection *account)
{
    // A null account is written as "-" so the line keeps its argument count.
    return account ? account->getUid() : QStringLiteral("-");
}

} // namespace

VeskStubMainWindow::VeskStubMainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("VeskStubMainWindow"));
}

VeskStubMainWindow::~VeskStubMainWindow() = default;

int VeskStubMainWindow::count(const QString &slot) const
{
    int found = 0;
    for (const QString &call : calls) {
        // "typingNotify me 1" counts for "typingNotify", but "typingNotifyX" does not, thanks to
        // the required space.
        if (call == slot || call.startsWith(slot + QLatin1Char(' ')))
            ++found;
    }
    return found;
}

void VeskStubMainWindow::record(const QString &slot, const QStringList &arguments)
{
    // An argument list of one empty string still adds the space: protocolChanged("") records
    // "protocolChanged ", which count() still matches.
    calls << (arguments.isEmpty() ? slot : slot + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')));
}

void VeskStubMainWindow::protocolChanged(const QString &name)
{
    record(QStringLiteral("protocolChanged"), {name});
}

void VeskStubMainWindow::accountPresenceChanged(VeskAccountConnection *account)
{
    record(QStringLiteral("accountPresenceChanged"), {accountName(account)});
}

void VeskStubMainWindow::accountAvatarChanged(VeskAccountConnection *account)
{
    record(QStringLiteral("accountAvatarChanged"), {accountName(account)});
}

void VeskStubMainWindow::newMail(VeskAccountConnection *account, QString text)
{
    record(QStringLiteral("newMail"), {accountName(account), text});
}

void VeskStubMainWindow::showRoster()
{
    record(QStringLiteral("showRoster"));
}

void VeskStubMainWindow::typingNotify(VeskAccountConnection *account, int state)
{
    record(QStringLiteral("typingNotify"), {accountName(account), QString::number(state)});
}

void VeskStubMainWindow::updateFilterTabs()
{
    record(QStringLiteral("updateFilterTabs"));
}

void VeskStubMainWindow::readMessage(const VeskBuddy &buddy)
{
    record(QStringLiteral("readMessage"), {buddy.getDisplay()});
}

void VeskStubMainWindow::unreadMessage(const VeskBuddy &buddy)
{
    record(QStringLiteral("unreadMessage"), {buddy.getDisplay()});
}

void VeskStubMainWindow::composeMail(const QUrl &url)
{
    record(QStringLiteral("composeMail"), {url.toString()});
}

void VeskStubMainWindow::openMail(VeskAccountConnection *account, const QString &address, const QByteArray &cookie)
{
    record(QStringLiteral("openMail"), {accountName(account), address, QString::fromUtf8(cookie)});
}

void VeskStubMainWindow::systrayActivated(QSystemTrayIcon::ActivationReason reason)
{
    // Recorded for every reason, before the right-click handling below.
    record(QStringLiteral("systrayActivated"), {QString::number(int(reason))});
    VeskGuiPlugin *plugin = VeskGuiPlugin::instance;
    if (reason != QSystemTrayIcon::Context || !plugin)
        return;
    // The icon's menu: the presences of its account (by the icon's key "uid protocol"), or of
    // all accounts for the main icon, then "Quit".
    auto *icon = qobject_cast<VeskTrayIcon *>(sender());
    // The icon is null when this slot is called directly rather than by a signal; the menu is then
    // built for all accounts, as for the main icon.
    plugin->helper->trayIcon = icon;
    VeskAccountConnection *account = nullptr;
    // Only a key of exactly two words picks an account, e.g. "me@host Test" gives
    // getAccount("me@host", "Test"); any other key leaves account null.
    const QStringList key =
        icon ? VeskNotificationModule::getInstance()->getTrayIconId(icon).split(QLatin1Char(' ')) : QStringList();
    if (key.size() == 2)
        account = VeskAccountManager::getInstance()->getAccount(key.at(0), key.at(1));
    VeskContextMenu *menu = plugin->generateStatusMenu(QStringLiteral("vesk_tray_menu"), description, account);
    menu->addSeparator();
    // The Quit entry calls VeskGuiPlugin::quitApplication on the plug-in.
    menu->addAction(QCoreApplication::translate("translation", "Quit", "quit application"), QString(),
                    VeskPluginAction(plugin, static_cast<VeskPluginAction::Member>(&VeskGuiPlugin::quitApplication)),
                    {});
    // The menu goes out as a void pointer with -1, -1 as its position.
    plugin->signalEmit(QStringLiteral("context_menu_requested"),
                       {VeskArg(static_cast<void *>(menu)), VeskArg(-1), VeskArg(-1)});
}

void VeskStubMainWindow::showSettingsManager(const QString &page)
{
    record(QStringLiteral("showSettingsManager"), {page});
}

void VeskStubMainWindow::pluginUnloaded(const QString &id)
{
    record(QStringLiteral("pluginUnloaded"), {id});
}

void VeskStubMainWindow::customEvent(QEvent *event)
{
    // A menu handed over is the main window's to delete; its id and place are kept.
    if (event->type() == VeskContextMenuEvent::EventType) {
        // The type check above makes this cast valid.
        auto *menuEvent = static_cast<VeskContextMenuEvent *>(event);
        VeskContextMenu *menu = menuEvent->getMenu();
        record(
            QStringLiteral("contextMenu"),
            {menu ? menu->getId() : QString(), QString::number(menuEvent->getX()), QString::number(menuEvent->getY())});
        // Deleting null is a no-op, so an event without a menu is also handled.
        delete menu;
        return;
    }
    record(QStringLiteral("customEvent"), {QString::number(int(event->type()))});
    // Other event types still reach QMainWindow after being recorded.
    QMainWindow::customEvent(event);
}
