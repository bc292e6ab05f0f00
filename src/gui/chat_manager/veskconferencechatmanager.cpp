/*
 * Keeps open chat-room windows in a hash keyed by room id, behind a facade singleton whose private
 * QObject receives each window's signals. Creating a window wires its send, open-private-chat and
 * leave signals to the private object and retires any earlier window under the same id. Leaving a
 * room emits a core signal, asks the protocol to leave, then retires the window. Retired windows
 * are hidden at once and deleted on a later event-loop turn, because the leave signal may come
 * from that very window; removeConference, by contrast, deletes immediately.
 */
#include "veskconferencechatmanager.h"
#include "veskconferencechatmanager_p.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskarg.h"
#include "veskbuddy.h"
#include "veskbuddytemporary.h"
#include "veskcallout.h"
#include "veskchatmanager.h"
#include "veskchatwindow.h"
#include "veskchatwindow_p.h"
#include "veskconferencechatwindow.h"
#include "veskconferencechatwindow_p.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskprotocol.h"
#include "veskroster.h"

#include <QTimer>

VeskConferenceChatManager *VeskConferenceChatManager::instance = nullptr;

namespace {

bool knownAccount(VeskAccountConnection *account)
{
    return account && VeskAccountManager::getInstance()->getAccounts().contains(account);
}

void emitCoreSignal(const QString &name, const QList<VeskArg> &args)
{
    VeskPluginManager::getInstance();
    VeskPluginManagerPrivate::instance->emitCoreSignal(name, args);
}

} // namespace

// The facade

VeskConferenceChatManager *VeskConferenceChatManager::getInstance()
{
    // Created on first use and owned by whoever deletes it.
    if (!instance)
        instance = new VeskConferenceChatManager();
    return instance;
}

VeskConferenceChatManager::VeskConferenceChatManager()
    : d(new VeskConferenceChatManagerPrivate())
{ }

VeskConferenceChatManager::~VeskConferenceChatManager()
{
    // Deleting the private object deletes registered and retired windows alike; the static pointer
    // is cleared only when it points here.
    delete d;
    if (instance == this)
        instance = nullptr;
}

VeskConferenceChatWindow *
VeskConferenceChatManager::createConferenceChatWindow(VeskAccountConnection *account, const QString &roomId,
                                                      const QString &ownNick, const QString &roomName,
                                                      const QString &roomCaption, const QList<VeskBuddy> &members)
{
    auto *window = new VeskConferenceChatWindow(account, roomId, ownNick, roomName, roomCaption, members);
    VeskConferenceChatWindowPrivate *w = window->d;
    // Qt drops each connection when either the window's private object or the manager's private
    // object is destroyed.
    QObject::connect(w, &VeskConferenceChatWindowPrivate::messageAboutToBeSend, d,
                     &VeskConferenceChatManagerPrivate::messageAboutToBeSend);
    QObject::connect(w, &VeskConferenceChatWindowPrivate::openChatWindowWithBuddy, d,
                     &VeskConferenceChatManagerPrivate::openChatWindowWithBuddy);
    QObject::connect(w, &VeskConferenceChatWindowPrivate::leaveConference, d,
                     &VeskConferenceChatManagerPrivate::leaveConference);
    // A window replaced under its id would otherwise stay open with nobody to delete it.
    if (VeskConferenceChatWindow *previous = d->windows.value(roomId, nullptr))
        d->retire(previous);
    // insert replaces any entry under roomId, so the id maps only to the new window.
    d->windows.insert(roomId, window);
    return window;
}

VeskConferenceChatWindow *VeskConferenceChatManager::getConferenceChatWindow(const QString &roomId) const
{
    return d->windows.value(roomId, nullptr);
}

QStringList VeskConferenceChatManager::listConferences() const
{
    return d->windows.keys();
}

QString VeskConferenceChatManager::getConferenceName(const QString &roomId) const
{
    VeskConferenceChatWindow *window = d->windows.value(roomId, nullptr);
    const QString name = window ? window->getName() : QString();
    // A room "r1" made with an empty name, or an id with no window, gives back "r1".
    return name.isEmpty() ? roomId : name;
}

QList<VeskConferenceChatWindow *> VeskConferenceChatManager::getConferencesForAccount(VeskAccountConnection *account)
{
    QList<VeskConferenceChatWindow *> result;
    // A linear pass over all rooms; the order follows the hash.
    for (VeskConferenceChatWindow *window : qAsConst(d->windows)) {
        if (window->d->m_account == account)
            result << window;
    }
    return result;
}

void VeskConferenceChatManager::removeConference(const QString &roomId)
{
    // take unregisters before the delete, so the registry never holds the deleted pointer; an
    // unknown id does nothing.
    if (VeskConferenceChatWindow *window = d->windows.take(roomId))
        delete window;
}

// The private object

VeskConferenceChatManagerPrivate::VeskConferenceChatManagerPrivate() = default;

VeskConferenceChatManagerPrivate::~VeskConferenceChatManagerPrivate()
{
    // The registry is emptied before deleting, so code run during a window's deletion finds no
    // stale entry; retired windows the timer has not yet deleted go too.
    const QList<VeskConferenceChatWindow *> registered = windows.values();
    windows.clear();
    qDeleteAll(registered);
    qDeleteAll(m_retired);
}

void VeskConferenceChatManagerPrivate::retire(VeskConferenceChatWindow *window)
{
    // Found by value, since callers hold only the pointer; a window that is not registered is
    // still hidden and queued.
    for (auto it = windows.begin(); it != windows.end(); ++it) {
        if (it.value() == window) {
            windows.erase(it);
            break;
        }
    }
    window->d->hide();
    m_retired << window;
    // One timer per retire; the first deleteRetired takes the whole list, so later timers find it
    // empty.
    QTimer::singleShot(0, this, &VeskConferenceChatManagerPrivate::deleteRetired);
}

void VeskConferenceChatManagerPrivate::deleteRetired()
{
    // Copied and cleared before deleting, so a retire during a deletion queues into a fresh list.
    const QList<VeskConferenceChatWindow *> retired = m_retired;
    m_retired.clear();
    qDeleteAll(retired);
}

void VeskConferenceChatManagerPrivate::messageAboutToBeSend(VeskAccountConnection *acc, const QString &confId,
                                                            const QString &msg, const QList<VeskTextFormat> &params)
{
    // Plug-ins get account, room id, text and formats, in that order.
    emitCoreSignal(QStringLiteral("conference_message_about_to_send"),
                   {VeskArg(acc), VeskArg(confId), VeskArg(msg), VeskArg(params)});
}

void VeskConferenceChatManagerPrivate::openChatWindowWithBuddy(QString buddyId, VeskAccountConnection *acc,
                                                               QString chatId)
{
    // An account no longer listed ends here, before the roster or protocol is touched.
    if (!knownAccount(acc))
        return;
    VeskRoster *roster = VeskRoster::getInstance();
    VeskBuddy buddy = roster->getContactById(buddyId, acc);
    bool privateChat = false;
    // An id starting with '~' that is not in the roster becomes an offline temporary contact, and
    // the chat is marked private to the room.
    if (!buddy.isValid() && buddyId.startsWith(QLatin1Char('~'))) {
        VeskProtocol *protocol = acc->getProtocol();
        if (!protocol)
            return;
        buddy = roster->addTemporaryContact(acc, buddyId,
                                            protocol->createPresenceWithFlag(VeskPresence::Unavailable, QString()));
        privateChat = true;
    }
    VeskChatManager *chats = VeskChatManager::getInstance();
    // An invalid buddy (an unknown id without '~') makes createChatWindow return null and ends
    // here.
    VeskChatWindow *window = chats->createChatWindow(buddy);
    if (!window)
        return;
    window->bringToFront();
    // Showing runs the event loop; the window is looked up again afterwards.
    window = chats->getChatWindow(buddy);
    if (!window)
        return;
    window->switchTab();
    // Only a newly added temporary contact gets the room's chat id, and only if the window is
    // still registered.
    if (privateChat && (window = chats->getChatWindow(buddy)))
        window->d->setPrivateChatId(chatId);
}

void VeskConferenceChatManagerPrivate::leaveConference(VeskAccountConnection *acc, const QString &confId)
{
    // Each call out may change the registry, or take this manager down.
    if (!vesk_callOut(this, [&] {
            emitCoreSignal(QStringLiteral("conference_leave"), {VeskArg(acc), VeskArg(confId)});
        }))
        return;
    if (knownAccount(acc)) {
        if (VeskProtocol *protocol = acc->getProtocol()) {
            if (!vesk_callOut(this, [&] { protocol->leaveConference(acc, confId); }))
                return;
        }
    }
    // Looked up after both call outs, since the registry may have changed; a window already gone
    // needs no retiring.
    if (VeskConferenceChatWindow *window = windows.value(confId, nullptr))
        retire(window);
}
