#include "veskchatwindow.h"

#include "veskaccountconnection.h"
#include "veskbuddycontact.h"
#include "veskcallout.h"
#include "veskchatwindow_p.h"

#include <QRegularExpression>

VeskChatWindow::VeskChatWindow(const VeskBuddy &buddy)
    : d(new VeskChatWindowPrivate(this))
{
    if (buddy.getType() == VeskBuddy::Contact || buddy.getType() == VeskBuddy::Temporary)
        d->m_buddy = buddy;
    d->setupGui();
    d->m_lastActivity = QDateTime::currentDateTime();
}

VeskChatWindow::~VeskChatWindow()
{
    VeskChatWindowPrivate::closedChats.removeAll(this);
    delete d;
}

void VeskChatWindow::show()
{
    d->showWindow(VeskChatWindowPrivate::ShowNormal);
}

void VeskChatWindow::showMinimized()
{
    d->showWindow(VeskChatWindowPrivate::ShowMinimized);
}

void VeskChatWindow::bringToFront()
{
    d->showWindow(VeskChatWindowPrivate::ShowFront);
}

bool VeskChatWindow::bringToFrontWithTab(VeskChatWindow *window)
{
    if (!vesk_callOut(window, [window] { window->bringToFront(); }))
        return false;
    window->switchTab();
    return true;
}

void VeskChatWindow::hide()
{
    d->hide();
}

void VeskChatWindow::switchTab()
{
    d->switchTab();
}

bool VeskChatWindow::isVisible() const
{
    return d->isVisible();
}

bool VeskChatWindow::hasFocus() const
{
    return d->isActive();
}

bool VeskChatWindow::isClosed() const
{
    return d->m_closed;
}

VeskBuddy VeskChatWindow::getBuddy() const
{
    return d->m_buddy;
}

VeskStyledChat *VeskChatWindow::styledChat() const
{
    return d->m_styledChat;
}

QDateTime VeskChatWindow::getLastActivity() const
{
    return d->m_lastActivity;
}

void VeskChatWindow::flashTaskbar(int msec)
{
    d->flashTaskbar(msec);
}

void VeskChatWindow::appendText(const QString &text, TextStyle style, const QString &time, bool parse)
{
    // A buddy line may mark the chat read, and a receiver of that may delete this window.
    VeskChatWindowPrivate *window = d;
    if (vesk_callOut(window, [&] { window->appearMessage(text, style, time, parse); }))
        window->m_lastActivity = QDateTime::currentDateTime();
}

void VeskChatWindow::notifyMessage(const QString &text)
{
    d->notifyMessage(text);
}

void VeskChatWindow::typingNotify(VeskProtocol::TypingNotify state)
{
    d->typingNotify(state);
}

void VeskChatWindow::updateAccounts()
{
    d->updateAccounts();
}

void VeskChatWindow::addToolbarAction(const VeskAction &action, const QString &location, const QString &id)
{
    d->addToolbarAction(action, location, id);
}

void VeskChatWindow::removeToolbarAction(const QString &id)
{
    d->removeToolbarAction(id);
}

void VeskChatWindow::updateToolbarAction(const QString &id, const VeskAction &action)
{
    d->updateToolbarAction(id, action);
}

void VeskChatWindow::reload()
{
    d->reload();
}

QString VeskChatWindow::formatWindowTitle(const VeskBuddy &buddy)
{
    const VeskBuddyContact contact(buddy);
    if (!contact.isValid())
        return buddy.getDisplay();
    QString description = contact.getPresence().getDescription();
    description.replace(QLatin1Char('\n'), QLatin1Char(' '));
    description.remove(QLatin1Char('\r'));
    description = description.trimmed();
    if (description.isEmpty())
        return QStringLiteral("%1 (%2)").arg(buddy.getDisplay(), contact.getId());
    // A status set without a description may still carry the time it was set: that stamp
    // follows the name as it is, with no dash before an absent description.
    static const QRegularExpression stampOnly(QStringLiteral("^\\[\\d\\d:\\d\\d \\d\\d\\.\\d\\d\\]$"));
    if (stampOnly.match(description).hasMatch())
        return QStringLiteral("%1 (%2) %3").arg(buddy.getDisplay(), contact.getId(), description);
    return QStringLiteral("%1 (%2) - %3").arg(buddy.getDisplay(), contact.getId(), description);
}

QString VeskChatWindow::ownName(const QString &nick, const VeskAccountConnection *account)
{
    if (!nick.isEmpty() || !account)
        return nick;
    // An account nobody named carries its address as its alias: the user part reads better
    // above one's own lines.
    const QString alias = account->getAlias();
    const QString uid = account->getUid();
    if (!alias.isEmpty() && alias.compare(uid, Qt::CaseInsensitive) != 0)
        return alias;
    const QString user = uid.section(QLatin1Char('@'), 0, 0);
    return user.isEmpty() ? uid : user;
}

void VeskChatWindow::openLastClosed()
{
    if (VeskChatWindowPrivate::closedChats.isEmpty())
        return;
    // Each call may change the list; the handle itself lives until the manager deletes it.
    VeskChatWindow *last = VeskChatWindowPrivate::closedChats.last();
    last->show();
    bringToFrontWithTab(last);
}

VeskLifeWatch vesk_watch(const VeskChatWindow *window)
{
    // The window proper goes with the handle, at once.
    return VeskLifeWatch(window ? window->d : nullptr);
}
