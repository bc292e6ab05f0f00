#include "veskstubmainwindow.h"

#include "veskcontextmenu.h"
#include "veskcontextmenuevent.h"

#include "veskaccountconnection.h"
#include "veskbuddy.h"

#include <QEvent>
#include <QUrl>

namespace {

QString accountName(VeskAccountConnection *account)
{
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
        if (call == slot || call.startsWith(slot + QLatin1Char(' ')))
            ++found;
    }
    return found;
}

void VeskStubMainWindow::record(const QString &slot, const QStringList &arguments)
{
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
    record(QStringLiteral("systrayActivated"), {QString::number(int(reason))});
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
        auto *menuEvent = static_cast<VeskContextMenuEvent *>(event);
        VeskContextMenu *menu = menuEvent->getMenu();
        record(QStringLiteral("contextMenu"), {menu ? menu->getId() : QString(), QString::number(menuEvent->getX()),
                                               QString::number(menuEvent->getY())});
        delete menu;
        return;
    }
    record(QStringLiteral("customEvent"), {QString::number(int(event->type()))});
    QMainWindow::customEvent(event);
}
