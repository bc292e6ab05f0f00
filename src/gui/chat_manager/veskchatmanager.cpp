/*
 * Keeps the registry of one-to-one chat windows, at most one per roster or temporary contact,
 * behind a facade singleton whose private QObject holds the hash and the tab container.
 * createChatWindow first moves a counterpart's window (same account and id, other contact kind)
 * under the buddy, then bumps the contact's chats_count, builds and wires a window and announces
 * it. Each call into code that may change the registry goes through vesk_callOut, and work stops
 * when it returns false. Window signals for sending and reading are forwarded to plug-ins as named
 * core signals. Windows are deleted only through removeChatWindow, attachWindows or the private
 * destructor.
 */
#include "veskchatmanager.h"
#include "veskchatmanager_p.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskbuddycontact.h"
#include "veskbuddyfunctions.h"
#include "veskbuddyresource.h"
#include "veskbuddytemporary.h"
#include "veskcallout.h"
#include "veskchatwindow.h"
#include "veskchatwindow_p.h"
#include "veskconstrange.h"
#include "veskfield.h"
#include "vesknewchatwindow.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskprotocol.h"
#include "veskroster.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "vesktabchatwindowprivate.h"

#include <QLoggingCategory>
#include <QWidget>

Q_LOGGING_CATEGORY(lcVeskChatManager, "vesk.gui.chatmanager")

VeskChatManager *VeskChatManager::instance = nullptr;
VeskChatManagerPrivate *VeskChatManagerPrivate::instance = nullptr;

namespace {

// Reads a global checkbox setting, with byDefault as the field's default; getInstance is called
// only for its effect, before the private settings instance is dereferenced.
bool readCheck(const char *key, bool byDefault)
{
    VeskSettingsManager::getInstance();
    return VeskSettingsManagerPrivate::settingsMgrPrivInstance
        ->readGlobalSetting(VeskField::checkBox(QString(), QLatin1String(key), byDefault))
        .isChecked();
}

// Only these kinds are kept by a chat window; anything else would chat without an account.
bool chattable(const VeskBuddy &buddy)
{
    return buddy.isValid() && (buddy.getType() == VeskBuddy::Contact || buddy.getType() == VeskBuddy::Temporary);
}

// True only for a non-null connection that the account manager still lists, so a pointer to a
// removed account is refused.
bool knownAccount(VeskAccountConnection *account)
{
    return account && VeskAccountManager::getInstance()->getAccounts().contains(account);
}

} // namespace

// The facade

VeskChatManager *VeskChatManager::getInstance()
{
    // Created on first use; the destructor clears the pointer, so a later call makes a fresh
    // manager.
    if (!instance)
        instance = new VeskChatManager();
    return instance;
}

VeskChatManager::VeskChatManager()
    : d(new VeskChatManagerPrivate())
{
    // The private half routes received messages back through the facade's createChatWindow; until
    // this line m_manager is null and messageReceived drops messages.
    d->m_manager = this;
}

VeskChatManager::~VeskChatManager()
{
    // The static pointer is cleared only when it refers to this object.
    if (instance == this)
        instance = nullptr;
    // Deleting the private object deletes every registered window and the tab container.
    delete d;
}

VeskChatWindow *VeskChatManager::createChatWindow(const VeskBuddy &buddy)
{
    if (!chattable(buddy))
        return nullptr;
    // A counterpart's window moved under the buddy counts as the buddy's own.
    d->updateChatWindow(buddy);
    // Re-keying may already have placed a window under the buddy; it is returned without counting
    // a new chat.
    if (VeskChatWindow *existing = d->m_chatWindows.value(buddy, nullptr))
        return existing;

    if (buddy.getType() == VeskBuddy::Contact) {
        const VeskBuddyContact contact(buddy);
        const VeskArg count = contact.getAttrib(QStringLiteral("chats_count"));
        // chats_count is raised only when a new window is made: an Int value of 3 becomes 4, and a
        // missing value or one of another type starts at 1.
        const int next = count.getType() == VeskArg::Int ? count.toInt() + 1 : 1;
        // A receiver of the attribute change may take the manager down.
        VeskChatManagerPrivate *registry = d;
        if (!vesk_callOut(registry, [&] {
                VeskRoster::getInstance()->updateContactAttrib(contact, QStringLiteral("chats_count"), VeskArg(next));
            }))
            return nullptr;
    }

    d->createChatWindow(buddy);
    // Looked up rather than returned by the call: the private method returns nothing, and it may
    // have stopped early.
    VeskChatWindow *window = d->m_chatWindows.value(buddy, nullptr);
    if (!window)
        return nullptr;
    VeskChatManagerPrivate *registry = d;
    // Receivers of chatWindowCreated may remove the window, so the result is looked up once more
    // after the signal.
    if (!vesk_callOut(registry, [&] { emit registry->chatWindowCreated(window); }))
        return nullptr;
    return d->m_chatWindows.value(buddy, nullptr);
}

VeskChatWindow *VeskChatManager::getChatWindow(const VeskBuddy &buddy)
{
    return d->m_chatWindows.value(buddy, nullptr);
}

void VeskChatManager::removeChatWindow(VeskChatWindow *window)
{
    d->removeChatWindow(window);
}

QList<VeskChatWindow *> VeskChatManager::getExistingChatWindows()
{
    // The order follows the hash, not the order of creation.
    return d->m_chatWindows.values();
}

// The private object

VeskChatManagerPrivate::VeskChatManagerPrivate(QObject *parent)
    : QObject(parent)
    , m_tabWindow(new VeskTabChatWindowPrivate())
{
    // Set on construction, so the private instance exists as soon as the facade is made.
    instance = this;
}

VeskChatManagerPrivate::~VeskChatManagerPrivate()
{
    if (instance == this)
        instance = nullptr;
    // Each window leaves the container before it goes, so the container never holds a page
    // of a deleted window.
    const QList<VeskChatWindow *> windows = m_chatWindows.values();
    m_chatWindows.clear();
    for (VeskChatWindow *window : windows) {
        m_tabWindow->forgetChatWindow(window);
        delete window;
    }
    // The container goes last, after every page has been taken out of it.
    delete m_tabWindow;
}

void VeskChatManagerPrivate::emitCoreSignal(const QString &name, const QList<VeskArg> &args)
{
    // getInstance ensures the plug-in manager exists before its private instance is used; plug-ins
    // receive the signal under the given name.
    VeskPluginManager::getInstance();
    VeskPluginManagerPrivate::instance->emitCoreSignal(name, args);
}

void VeskChatManagerPrivate::createChatWindow(const VeskBuddy &buddy)
{
    // The same filtering and re-keying as the facade, since other code can reach this method
    // directly; a window found under the buddy afterwards is kept.
    if (!chattable(buddy))
        return;
    updateChatWindow(buddy);
    if (m_chatWindows.contains(buddy))
        return;
    // Read before any call out; tabs are on unless the setting says otherwise.
    const bool tabs = readCheck("chat_tabs", true);

    auto *window = new VeskChatWindow(buddy);
    // The manager listens on the window's private object: three signals become core signals,
    // replaceBuddy re-keys the registry.
    VeskChatWindowPrivate *d = window->d;
    connect(d, &VeskChatWindowPrivate::messagePrivateAboutToBeSend, this,
            &VeskChatManagerPrivate::messagePrivateAboutToBeSend);
    connect(d, &VeskChatWindowPrivate::messageAboutToBeSend, this, &VeskChatManagerPrivate::messageAboutToBeSend);
    connect(d, &VeskChatWindowPrivate::messageRead, this, &VeskChatManagerPrivate::messageRead);
    connect(d, &VeskChatWindowPrivate::replaceBuddy, this, &VeskChatManagerPrivate::replaceBuddy);
    // Registered before history and the directory request, so the buddy already has its window
    // when anything reached from those calls looks for it.
    m_chatWindows.insert(buddy, window);

    d->appendConversationHistory();
    // Temporary contacts always request directory lines; roster contacts only when the setting is
    // on, which it is not by default.
    if (buddy.getType() == VeskBuddy::Temporary || readCheck("prepend_pubdir_to_chat", false)) {
        // The request goes out to the protocol, which may answer at once.
        if (!vesk_callOut(d, [d] { d->appendPubdirInfo(); }))
            return;
    }
    // With tabs off the window is only registered; nothing here shows it.
    if (tabs)
        m_tabWindow->addChatWindow(window);
}

void VeskChatManagerPrivate::messageReceived(const VeskBuddy &buddy, const QString &text, const QString &stamp,
                                             const QString &resource, const QString &info)
{
    if (!m_manager)
        return;
    // Going through the facade means a first message also bumps chats_count and emits
    // chatWindowCreated; the result is null for a buddy that cannot chat.
    VeskChatWindow *window = m_manager->createChatWindow(buddy);
    if (!window)
        return;
    VeskChatWindowPrivate *d = window->d;
    // The buddy's line may mark the chat read, and a receiver of that may remove the window.
    if (!info.isEmpty()
        && !vesk_callOut(d, [&] { window->appendText(info, VeskChatWindow::InfoMessage, stamp, true); }))
        return;
    if (!vesk_callOut(d, [&] { window->appendText(text, VeskChatWindow::BuddyMessage, stamp, true); }))
        return;
    // Stored only after both lines went in; messageAboutToBeSend later checks it against the
    // contact's resources.
    d->m_resource = resource;
}

void VeskChatManagerPrivate::messageAboutToBeSend(VeskAccountConnection *owner, const QString &buddyid,
                                                  const QString &msg, const QString &resource)
{
    // A requested resource is kept only when the roster contact lists it (compared without case)
    // with a presence other than Unavailable; for example "Home" matching a resource "home" that
    // is Unavailable is cleared. When the contact is not in the roster, the resource passes
    // unchecked.
    QString target = resource;
    if (!target.isEmpty()) {
        const VeskBuddyContact contact(VeskRoster::getInstance()->getContactById(buddyid, owner));
        if (contact.isValid()) {
            bool available = false;
            for (const VeskBuddyResource &own : vesk_constRange(contact.getResources())) {
                if (own.getName().compare(target, Qt::CaseInsensitive) == 0) {
                    // The first resource with a matching name decides.
                    available = own.getPresence().getFlag() != VeskPresence::Unavailable;
                    break;
                }
            }
            if (!available)
                target.clear();
        }
    }
    // Plug-ins get owner, id, text and the checked resource, in that order.
    emitCoreSignal(QStringLiteral("message_about_to_send"),
                   {VeskArg(owner), VeskArg(buddyid), VeskArg(msg), VeskArg(target)});
}

void VeskChatManagerPrivate::messagePrivateAboutToBeSend(VeskAccountConnection *owner, const QString &chatId,
                                                         const QString &buddyid, const QString &msg,
                                                         const QList<VeskTextFormat> &param)
{
    emitCoreSignal(QStringLiteral("conference_private_message_about_to_send"),
                   {VeskArg(owner), VeskArg(chatId), VeskArg(buddyid), VeskArg(msg), VeskArg(param)});
}

void VeskChatManagerPrivate::messageRead(VeskBuddy buddy)
{
    emitCoreSignal(QStringLiteral("message_read"), {VeskArg(buddy)});
}

void VeskChatManagerPrivate::showSearchResults(const QList<VeskArg> &args)
{
    // Reading an argument of another type throws, and nothing may leave a slot that way.
    if (args.size() != 4 || args.at(0).getType() != VeskArg::Account || args.at(1).getType() != VeskArg::Int
        || args.at(2).getType() != VeskArg::FieldList || args.at(3).getType() != VeskArg::Bool) {
        qCWarning(lcVeskChatManager) << "a directory result with unexpected arguments is ignored";
        return;
    }
    VeskAccountConnection *account = args.at(0).toAccount();
    const QList<VeskField> fields = args.at(2).toFieldList();
    // The first field's text is taken as the contact id; an empty result or an account no longer
    // listed ends here.
    if (fields.isEmpty() || !knownAccount(account))
        return;

    const VeskBuddy buddy = VeskRoster::getInstance()->getContactById(fields.first().getText(), account);
    VeskChatWindow *window = buddy.isValid() ? m_chatWindows.value(buddy, nullptr) : nullptr;
    // Only a window that asked for directory info shows a result.
    if (!window || !window->d->m_pubdirRequested)
        return;

    // Labels come from the protocol's result columns, keyed by field id; a field with no known
    // column gets an empty label and is skipped below.
    QHash<QString, VeskField> columns;
    if (VeskProtocol *protocol = account->getProtocol()) {
        for (const VeskField &column : vesk_constRange(protocol->getPubdirResultColumns()))
            columns.insert(column.getId(), column);
    }
    QStringList lines;
    for (const VeskField &field : fields) {
        const QString label = columns.value(field.getId()).getLabel();
        const QString text = field.getText();
        // A field with label "City" and text "Oslo" becomes the line "City: Oslo"; a field with an
        // empty label or empty text adds nothing.
        if (!label.isEmpty() && !text.isEmpty())
            lines << label + QStringLiteral(": ") + text;
    }
    // Cleared even when no line was built, so a further result for the same request is ignored.
    window->d->m_pubdirRequested = false;
    // Parsing on: the values come from the directory and are escaped on the way in.
    if (!lines.isEmpty())
        window->appendText(lines.join(QLatin1Char('\n')), VeskChatWindow::PubdirInfo, QString(), true);
}

void VeskChatManagerPrivate::replaceBuddy(const VeskBuddy &oldBuddy, const VeskBuddy &newBuddy)
{
    VeskChatWindow *window = m_chatWindows.value(oldBuddy, nullptr);
    // There is nothing to move when the old buddy has no window or both buddies are equal.
    if (!window || oldBuddy == newBuddy)
        return;
    if (!chattable(newBuddy)) {
        qCInfo(lcVeskChatManager) << "a chat window is not moved to" << newBuddy << "which cannot chat";
        return;
    }
    if (m_chatWindows.contains(newBuddy)) {
        qCInfo(lcVeskChatManager) << "a chat window is not moved to" << newBuddy << "which has one already";
        return;
    }
    // Removed before inserting, so each window sits under one key; the window's own buddy is then
    // updated and told.
    m_chatWindows.remove(oldBuddy);
    m_chatWindows.insert(newBuddy, window);
    window->d->m_buddy = newBuddy;
    window->d->buddyChanged();
}

void VeskChatManagerPrivate::updateChatWindow(const VeskBuddy &buddy)
{
    // A temporary contact's counterpart is the roster contact with the same account and id, and
    // the reverse; other kinds have no counterpart.
    VeskBuddy::Type counterpart;
    if (buddy.getType() == VeskBuddy::Temporary)
        counterpart = VeskBuddy::Contact;
    else if (buddy.getType() == VeskBuddy::Contact)
        counterpart = VeskBuddy::Temporary;
    else
        return;
    VeskAccountConnection *account = buddyAccount(buddy);
    const QString id = buddyId(buddy);
    const QList<VeskBuddy> keys = m_chatWindows.keys();
    for (const VeskBuddy &key : keys) {
        // Only the first match is moved, since the hash holds one window per buddy; replaceBuddy
        // may still refuse it.
        if (key.isValid() && key.getType() == counterpart && buddyAccount(key) == account && buddyId(key) == id) {
            replaceBuddy(key, buddy);
            return;
        }
    }
}

void VeskChatManagerPrivate::attachWindows()
{
    // A copy is walked because removeChatWindow changes the hash.
    const QList<VeskChatWindow *> windows = m_chatWindows.values();
    for (VeskChatWindow *window : windows) {
        // An earlier removal may have taken others along.
        if (!m_chatWindows.values().contains(window))
            continue;
        // Closed windows are deleted instead of being put back into tabs.
        if (window->isClosed())
            removeChatWindow(window);
        else
            m_tabWindow->addChatWindow(window);
    }
    // An empty registry leaves the container as it was.
    if (!m_chatWindows.isEmpty())
        m_tabWindow->show();
}

void VeskChatManagerPrivate::removeChatWindow(VeskChatWindow *window)
{
    if (!window)
        return;
    // A linear scan by value, since the hash is keyed by buddy; the entry is erased before the
    // delete, so no lookup finds the pointer while the window goes.
    for (auto it = m_chatWindows.begin(); it != m_chatWindows.end(); ++it) {
        if (it.value() == window) {
            m_chatWindows.erase(it);
            m_tabWindow->removeChatWindow(window);
            delete window;
            return;
        }
    }
}

void VeskChatManagerPrivate::newChat()
{
    newChat(QString(), QString());
}

void VeskChatManagerPrivate::newChat(const QString &protoId, const QString &bid)
{
    // The parent is this object's parent when that is a widget, otherwise none; the dialog deletes
    // itself once finished.
    auto *dialog = new VeskNewChatWindow(VeskNewChatWindow::Chat, qobject_cast<QWidget *>(parent()), protoId, bid);
    dialog->show();
}
