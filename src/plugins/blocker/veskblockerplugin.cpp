/*
 * Filters protocol events by the lists and lets the user change the lists from roster menus,
 * chat-window tool bars and the settings page. filterEvent blanks events from senders on the
 * blocked or ignored list of their protocol, and from any non-contact while the contacts-only
 * setting is on. A toggle runs toggleEntry, then toggleBuddy, then applyChange, which sets the
 * roster attribute and calls the protocol's block or hide service per account. Last comes
 * saveLists, which refreshes tool bars, writes the list file and mirrors each list into a hidden
 * preference. Calls into the roster and the protocols can unload the plug-in, so the library is
 * pinned before them and m_loaded is checked after them.
 */
#include "veskblockerplugin.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskaction.h"
#include "veskargfit.h"
#include "veskbuddy.h"
#include "veskbuddycontact.h"
#include "veskbuddyfunctions.h"
#include "veskbuddymeta.h"
#include "veskcallout.h"
#include "veskchatmanager.h"
#include "veskchatwindow.h"
#include "veskconstrange.h"
#include "veskcontextmenu.h"
#include "veskfield.h"
#include "veskfilesystem.h"
#include "veskheldmessage.h"
#include "vesklibrarypin.h"
#include "veskpluginmanager.h"
#include "veskprotocol.h"
#include "veskroster.h"
#include "vesksettingsmanager.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFile>
#include <QListWidget>
#include <QLoggingCategory>

namespace {

// Id of the contacts-only check box, and also the object name its widget is found by on the
// settings page.
const char *const blockTemporaryId = "Blocker_Settings_BlockTemporary";
// Each prefix joined with a list name such as "Blocked" gives a mirror preference id and list
// widget name, or a remove button name.
const char *const mirrorPrefix = "Blocker_Settings_Buddies";
const char *const removePrefix = "Blocker_Settings_Remove";
const char *const fileName = "blocker.config";

// Texts handed to the rest of the program live on the heap: the library may be unloaded
// while they are kept.
QString text(const char *latin1)
{
    return QString::fromLatin1(latin1);
}

QString translated(const char *source, const char *comment)
{
    return QCoreApplication::translate("translation", source, comment);
}

// The roster attribute each list sets; blocked and ignored both set the same one.
const char *const attributes[VeskBlockerLists::Count] = {"strike", "strike", "archive_blocked", "disable_notifications",
                                                         "hide_status"};
// Menu labels when the pair is absent, and when it is present.
const char *const labels[VeskBlockerLists::Count][2] = {{"Block buddy", "Unblock buddy"},
                                                        {"Ignore buddy", "Unblock ignored buddy"},
                                                        {"Block history", "Unblock history"},
                                                        {"Disable notifications", "Enable notifications"},
                                                        {"Hide status", "Show status"}};

// Each of these protocol signals goes to filterEvent.
const QStringList &protocolSignals()
{
    static const QStringList names = {QStringLiteral("message_received"), QStringLiteral("alert_received"),
                                      QStringLiteral("typing_notify")};
    return names;
}

// A window the chat manager still lists; null for anything else.
VeskChatWindow *listedWindow(void *pointer)
{
    // The cast only reinterprets the pointer; the pointer is compared against the chat manager's
    // windows and returned only if listed.
    auto *window = static_cast<VeskChatWindow *>(pointer);
    if (!window || !VeskChatManager::instance || !VeskChatManager::instance->getExistingChatWindows().contains(window))
        return nullptr;
    return window;
}

} // namespace

VeskBlockerPlugin::VeskBlockerPlugin()
{
    setPluginSettingsUi(text("Settings"));
    // One hidden combo-box field per list, which saveLists fills.
    for (int list = 0; list < VeskBlockerLists::Count; ++list)
        addPluginSettingsField(VeskField::comboBox(QString(), text(mirrorPrefix) + VeskBlockerLists::listName(list),
                                                   QStringList(), QStringList(), QString()));
    addPluginSettingsField(VeskField::checkBox(translated("Show messages only from contacts", "blocker plugin"),
                                               text(blockTemporaryId), false));
}

VeskBlockerPlugin::~VeskBlockerPlugin() = default;

QString VeskBlockerPlugin::name() const
{
    return text("Blocker");
}

QString VeskBlockerPlugin::friendlyName() const
{
    return translated("Blocker", "friendly plugin name");
}

QString VeskBlockerPlugin::icon(int size) const
{
    return size ? text(":/Blocker_icon_medium.png") : text(":/Blocker_icon.png");
}

QString VeskBlockerPlugin::author() const
{
    return text("VeskTeam");
}

QString VeskBlockerPlugin::description() const
{
    return translated("Blocks unwanted messages", "blocker");
}

int VeskBlockerPlugin::version() const
{
    return 0x10000;
}

QString VeskBlockerPlugin::web() const
{
    return text("https://www.vesk.example");
}

QString VeskBlockerPlugin::email() const
{
    return text("support@vesk.example");
}

QList<VeskService> VeskBlockerPlugin::getProvidedServices() const
{
    return {
        VeskService(text("blocking"), translated("block", "service label"), QString(), QString(), VeskPluginAction())};
}

bool VeskBlockerPlugin::load()
{
    const QList<VeskProtocol *> protocols = VeskPluginManager::getInstance()->getRegisteredProtocols();
    for (VeskProtocol *protocol : protocols)
        subscribe(protocol->getPluginId());
    m_loaded = true;
    // Caches the contacts-only setting in m_blockTemporary for filterEvent.
    pluginPrefsUpdated();
    // The lists are read before the menu and window subscriptions; loadLists also gives windows
    // already open their tool bar entries.
    loadLists();
    const QString gui = text("__VeskPluginGui");
    // The chain stops at the first failing subscription, and load returns false then.
    const bool subscribed =
        slotConnect(gui, text("context_menu_requested"), static_cast<Slot>(&VeskBlockerPlugin::addBlockerMenu))
        && slotConnect(text("__VeskPluginCore"), text("protocol_loaded"),
                       static_cast<Slot>(&VeskBlockerPlugin::protocolLoaded))
        && slotConnect(gui, text("chat_window_created"), static_cast<Slot>(&VeskBlockerPlugin::addToolbarEntries));
    return subscribed;
}

void VeskBlockerPlugin::unload()
{
    // Saved while still loaded; saveLists also refreshes the tool bars.
    saveLists();
    m_loaded = false;
}

void VeskBlockerPlugin::subscribe(const QString &protocolId)
{
    // Unchecked: a protocol whose events cannot be heard simply passes them all.
    for (const QString &signal : protocolSignals())
        slotConnect(protocolId, signal, static_cast<Slot>(&VeskBlockerPlugin::filterEvent));
}

void VeskBlockerPlugin::protocolLoaded(const QString &, QList<VeskArg> &args)
{
    // Only the second argument, the loaded protocol, is checked and used.
    if (!vesk_argsFit("VeskBlockerPlugin::protocolLoaded", args, {VeskArg::Undefined, VeskArg::Plugin}))
        return;
    if (VeskPlugin *protocol = args.at(1).toPlugin())
        subscribe(protocol->getPluginId());
}

bool VeskBlockerPlugin::isBlocked(VeskAccountConnection *account, const QString &contactId)
{
    // Looks only at the blocked list, under the account's protocol name; a null account gives
    // false.
    return account && m_lists.contains(Blocked, account->getProtocolName(), contactId);
}

void VeskBlockerPlugin::filterEvent(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskBlockerPlugin::filterEvent", args, {VeskArg::Account, VeskArg::String}))
        return;
    const QString sender = args.at(1).toString();
    // Most events come from an id on no list: one look-up of the id alone lets them pass.
    if (!m_blockTemporary && !m_lists.holdsId(sender))
        return;
    VeskAccountConnection *account = args.at(0).toAccount();
    // A sender with a resource (a room participant) always passes; an empty one is blanked.
    if (!account || sender.isEmpty() || sender.contains(QLatin1Char('/')))
        return;
    if (m_blockTemporary) {
        // With contacts-only on, anyone the roster does not hold as a contact is blanked, whatever
        // the lists say.
        if (VeskRoster::getInstance()->getContactById(sender, account).getType() != VeskBuddy::Contact) {
            VeskHeldMessage::blank(args);
            return;
        }
    }
    // Only the blocked and ignored lists stop events here; the other lists act through roster
    // attributes and, for status hiding, the protocol's service.
    if (m_lists.membership(account->getProtocolName(), sender) & (1 << Blocked | 1 << Ignored))
        VeskHeldMessage::blank(args);
}

void VeskBlockerPlugin::blockBuddy(QList<VeskArg> &args)
{
    toggleEntry(args, Blocked);
}

void VeskBlockerPlugin::ignoreBuddy(QList<VeskArg> &args)
{
    toggleEntry(args, Ignored);
}

void VeskBlockerPlugin::blockHistory(QList<VeskArg> &args)
{
    toggleEntry(args, Archive);
}

void VeskBlockerPlugin::disableNotifications(QList<VeskArg> &args)
{
    toggleEntry(args, Notify);
}

void VeskBlockerPlugin::hideStatus(QList<VeskArg> &args)
{
    toggleEntry(args, HideStatus);
}

void VeskBlockerPlugin::toggleEntry(QList<VeskArg> args, int list)
{
    // The first argument must be a buddy or a chat window pointer; anything else is ignored.
    if (!m_loaded || args.isEmpty())
        return;
    VeskBuddy buddy;
    if (args.at(0).getType() == VeskArg::Buddy) {
        buddy = args.at(0).toBuddy();
    } else if (args.at(0).getType() == VeskArg::Pointer) {
        // A window the chat manager no longer lists changes nothing.
        VeskChatWindow *window = listedWindow(args.at(0).toPointer());
        if (!window)
            return;
        buddy = window->getBuddy();
    } else {
        return;
    }
    // The roster's and the protocols' receivers run inside; this code stays mapped.
    VeskLibraryPin::holdUntilIdle(this);
    // A meta buddy toggles each member on its own, so members that differed before flip in
    // opposite directions.
    const QList<VeskBuddy> buddies =
        buddy.getType() == VeskBuddy::Meta ? VeskBuddyMeta(buddy).getBuddies() : QList<VeskBuddy> {buddy};
    for (const VeskBuddy &member : buddies) {
        toggleBuddy(member, list);
        // A call out may have unloaded the plug-in; the remaining members are then skipped and
        // nothing is saved.
        if (!m_loaded)
            return;
    }
    // Saved once after all members, then the settings page is refreshed.
    saveLists();
    updatePluginSettingsUi();
}

void VeskBlockerPlugin::toggleBuddy(const VeskBuddy &buddy, int list)
{
    VeskAccountConnection *account = buddyAccount(buddy);
    // No account, or a list number out of range, changes nothing.
    if (!account || list < 0 || list >= VeskBlockerLists::Count)
        return;
    const QString protocolName = account->getProtocolName();
    const QString id = buddyId(buddy);
    bool state;
    // A pair on the list is removed (state false); a pair not on it is inserted (state true).
    if (m_lists.contains(list, protocolName, id)) {
        m_lists.remove(list, protocolName, id);
        state = false;
    } else {
        m_lists.insert(list, protocolName, id);
        state = true;
    }
    applyChange(buddy, list, protocolName, id, state);
}

bool VeskBlockerPlugin::applyChange(const VeskBuddy &buddy, int list, const QString &protocolName, const QString &id,
                                    bool state)
{
    VeskLibraryPin::holdUntilIdle(this);
    VeskRoster *roster = VeskRoster::getInstance();
    // A temporary contact gives an invalid handle, which the roster ignores.
    roster->updateContactAttrib(VeskBuddyContact(buddy), text(attributes[list]), VeskArg(state));
    // applyChange returns false only when a call out unloaded the plug-in, which tells callers to
    // stop.
    if (!m_loaded)
        return false;
    // Only blocking and status hiding reach the protocol; the other lists stop at the roster
    // attribute.
    if (list != Blocked && list != HideStatus)
        return true;
    VeskPluginManager *plugins = VeskPluginManager::getInstance();
    VeskProtocol *protocol = plugins->getProtocolByName(protocolName);
    const QString serviceName = list == Blocked ? text("block") : text("hide");
    // A protocol without the matching service gets only the attribute change.
    if (!protocol || !protocol->hasService(serviceName))
        return true;
    const VeskPluginAction service = protocol->getService(serviceName).getAction();
    const QList<VeskAccountConnection *> accounts =
        VeskAccountManager::getInstance()->getAccountsForProtocol(protocolName);
    // Watches are taken before any call, so an account deleted by an earlier call is skipped.
    QList<VeskLifeWatch> watches;
    for (VeskAccountConnection *account : accounts)
        watches << vesk_watch(account);
    for (int i = 0; i < accounts.size(); ++i) {
        if (!watches.at(i).isAlive())
            continue;
        VeskAccountConnection *account = accounts.at(i);
        QList<VeskArg> call;
        if (list == Blocked) {
            // The block service gets the id, the new state and the account, once for each live
            // account of the protocol.
            call = {VeskArg(id), VeskArg(state), VeskArg(account)};
        } else {
            // Hiding needs the buddy as this account's roster contact; accounts that do not hold
            // it are skipped.
            const VeskBuddyContact contact(roster->getContactById(id, account));
            if (!contact.isValid())
                continue;
            call = {VeskArg(VeskBuddy(contact)), VeskArg(state)};
        }
        VeskPluginAction run = service;
        run(call);
        if (!m_loaded)
            return false;
        // The call may have taken its protocol away: the rest of its accounts go with it.
        if (plugins->getProtocolByName(protocolName) != protocol)
            break;
    }
    return true;
}

// ---- Menus and tool bars

QString VeskBlockerPlugin::entryLabel(int list, bool present) const
{
    // Label index 1 when the pair is on the list, 0 when it is not.
    return translated(labels[list][present ? 1 : 0], "nc");
}

QString VeskBlockerPlugin::entryIcon() const
{
    return VeskSettingsManager::getInstance()->getCurrentThemeDir() + text("icons/block.png");
}

void VeskBlockerPlugin::addBlockerMenu(const QString &, QList<VeskArg> &args)
{
    // Only a single pointer argument, the menu being built, is accepted.
    if (!vesk_argsFit("VeskBlockerPlugin::addBlockerMenu", args, {VeskArg::Pointer}))
        return;
    auto *menu = static_cast<VeskContextMenu *>(args.at(0).toPointer());
    if (!menu)
        return;
    const QString menuId = menu->getId();
    // Only the roster's contact, temporary-contact and meta menus get the submenu, and only when
    // they act on exactly one buddy.
    if (menuId != QLatin1String("roster_contact_items") && menuId != QLatin1String("roster_tmp_contact_items")
        && menuId != QLatin1String("roster_meta_items"))
        return;
    const QList<VeskArg> data = menu->getActionData();
    if (data.size() != 1 || data.first().getType() != VeskArg::Buddy)
        return;
    const VeskBuddy buddy = data.first().toBuddy();
    VeskAccountConnection *account = buddyAccount(buddy);
    if (!account)
        return;
    const QString protocolName = account->getProtocolName();
    const QString id = buddyId(buddy);

    // Entries are made for list numbers below this count: HideStatus leaves the status entry out;
    // Count adds it when the protocol has the hide service and the account's private_status is
    // absent or checked.
    int lists = HideStatus;
    bool hideRefused = false;
    VeskProtocol *protocol = VeskPluginManager::getInstance()->getProtocolByName(protocolName);
    if (protocol && protocol->hasService(text("hide"))) {
        const VeskField privateStatus = account->getAccountSetting(text("private_status"));
        if (privateStatus.isNull() || privateStatus.isChecked())
            lists = VeskBlockerLists::Count;
        // The protocol says whether the account's server lets it hide anything at all.
        if (protocol->hasService(text("hide_refused"))) {
            QList<VeskArg> query {VeskArg(account)};
            VeskPluginAction ask = protocol->getService(text("hide_refused")).getAction();
            VeskLibraryPin::holdUntilIdle(this);
            ask(query);
            if (!m_loaded)
                return;
            // The service answers by putting a bool at index 1 of the list; no answer, or a value
            // of another type, reads as not refused.
            hideRefused = query.value(1).getType() == VeskArg::Bool && query.value(1).toBool();
        }
    }
    // The submenu carries the same action data as the menu it is added to.
    auto *submenu = new VeskContextMenu(text("blocker_menu"), friendlyName(), icon(0), data);
    // Each entry binds the buddy, so toggleEntry receives it as a buddy argument.
    const QList<VeskArg> bound {VeskArg(buddy)};
    const VeskPluginAction::Member members[VeskBlockerLists::Count] = {
        static_cast<VeskPluginAction::Member>(&VeskBlockerPlugin::blockBuddy),
        static_cast<VeskPluginAction::Member>(&VeskBlockerPlugin::ignoreBuddy),
        static_cast<VeskPluginAction::Member>(&VeskBlockerPlugin::blockHistory),
        static_cast<VeskPluginAction::Member>(&VeskBlockerPlugin::disableNotifications),
        static_cast<VeskPluginAction::Member>(&VeskBlockerPlugin::hideStatus)};
    for (int list = 0; list < lists; ++list) {
        const bool present = m_lists.contains(list, protocolName, id);
        VeskAction *entry = submenu->addAction(entryLabel(list, present), entryIcon(),
                                               VeskPluginAction(this, members[list], bound), bound);
        // Showing the status again stays possible; hiding it would do nothing there.
        if (list == HideStatus && hideRefused && !present) {
            entry->setLabel(translated("Hide status (not possible on this account)", "nc"));
            entry->setEnabled(false);
        }
    }
    menu->addMenu(submenu);
}

VeskAction VeskBlockerPlugin::toolbarAction(const VeskBuddy &buddy, int list) const
{
    VeskAccountConnection *account = buddyAccount(buddy);
    const bool present = account && m_lists.contains(list, account->getProtocolName(), buddyId(buddy));
    // Tool bars offer only blocking and history blocking; any list other than Blocked maps to
    // blockHistory.
    const VeskPluginAction::Member member = list == Blocked
        ? static_cast<VeskPluginAction::Member>(&VeskBlockerPlugin::blockBuddy)
        : static_cast<VeskPluginAction::Member>(&VeskBlockerPlugin::blockHistory);
    // No arguments are bound here, unlike the menu entries; toggleEntry acts only if the call
    // passes a buddy or a listed chat window first.
    return VeskAction(entryLabel(list, present), entryIcon(), VeskPluginAction(this, member), QList<VeskArg>());
}

void VeskBlockerPlugin::addToolbarEntries(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskBlockerPlugin::addToolbarEntries", args, {VeskArg::Pointer}))
        return;
    VeskChatWindow *window = listedWindow(args.at(0).toPointer());
    if (!window)
        return;
    const VeskBuddy buddy = window->getBuddy();
    // The ids block_buddy and block_history are the ones refreshToolbars updates later.
    window->addToolbarAction(toolbarAction(buddy, Blocked), text("menu"), text("block_buddy"));
    window->addToolbarAction(toolbarAction(buddy, Archive), text("menu"), text("block_history"));
}

void VeskBlockerPlugin::refreshToolbars()
{
    // Without a chat manager there are no windows to update.
    if (!VeskChatManager::instance)
        return;
    const QList<VeskAccountConnection *> accounts = VeskAccountManager::getInstance()->getAccounts();
    for (VeskChatWindow *window : vesk_constRange(VeskChatManager::instance->getExistingChatWindows())) {
        const VeskBuddy buddy = window->getBuddy();
        // Windows whose buddy's account is no longer among the accounts are left as they are.
        if (!accounts.contains(buddyAccount(buddy)))
            continue;
        window->updateToolbarAction(text("block_buddy"), toolbarAction(buddy, Blocked));
        window->updateToolbarAction(text("block_history"), toolbarAction(buddy, Archive));
    }
}

// ---- The list file

void VeskBlockerPlugin::loadLists()
{
    // An empty settings directory skips the file but still gives open windows their tool bar
    // entries.
    const QString settingsDir = VeskSettingsManager::getInstance()->getSettingsDir();
    QFile file(settingsDir + text(fileName));
    if (!settingsDir.isEmpty() && file.exists()) {
        // The size is checked before opening, so an oversized file is neither loaded into memory
        // nor parsed; read adds to the lists in memory without clearing them.
        const bool read = file.size() <= VeskBlockerLists::MaxFileSize && file.open(QIODevice::ReadOnly)
            && m_lists.read(file.readAll());
        file.close();
        // The next save would write over it: what it holds is kept aside for the user.
        if (!read) {
            const QString aside = file.fileName() + text(".damaged");
            qCWarning(lcBlocker) << "the list file" << file.fileName() << "cannot be read; it is moved to" << aside;
            // QFile::rename does not replace an existing file, so an older set-aside copy is
            // removed first.
            QFile::remove(aside);
            QFile::rename(file.fileName(), aside);
        }
    }
    if (!VeskChatManager::instance)
        return;
    // Windows open before load get their tool bar entries here; later ones get them through
    // chat_window_created.
    for (VeskChatWindow *window : vesk_constRange(VeskChatManager::instance->getExistingChatWindows())) {
        QList<VeskArg> args {VeskArg(static_cast<void *>(window))};
        addToolbarEntries(QString(), args);
    }
}

void VeskBlockerPlugin::saveLists()
{
    // Tool bars are refreshed even when nothing can be written.
    refreshToolbars();
    const QString settingsDir = VeskSettingsManager::getInstance()->getSettingsDir();
    if (settingsDir.isEmpty())
        return;
    const QString path = settingsDir + text(fileName);
    QString error;
    if (!vesk_writeWholeFile(path, m_lists.write(), &error)) {
        qCWarning(lcBlocker) << "cannot write the list file" << path << error;
        return;
    }
    // Readable and writable by the owner only.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    for (int list : VeskBlockerLists::fileOrder()) {
        QStringList items;
        for (const VeskBlockerLists::Entry &entry : m_lists.entries(list))
            items << entry.protocol + QLatin1String(": ") + entry.id;
        setPluginPref(text(mirrorPrefix) + VeskBlockerLists::listName(list), items.value(0), items, items);
    }
}

// ---- The settings page

void VeskBlockerPlugin::setSttingsUi(QWidget *page)
{
    // Runs for each page handed over: bindings to an earlier page are dropped first, and a null
    // page leaves none.
    m_listWidgets.clear();
    m_removeButtons.clear();
    if (!page)
        return;
    for (int list = 0; list < VeskBlockerLists::Count; ++list) {
        const QString buttonName = text(removePrefix) + VeskBlockerLists::listName(list);
        auto *button = page->findChild<QAbstractButton *>(buttonName);
        if (!button) {
            qCWarning(lcBlocker) << "the settings page lacks" << buttonName;
            continue;
        }
        m_removeButtons.insert(list, button);
        // The same page may be handed over again: one connection each.
        QObject::disconnect(button, nullptr, &m_pageConnections, nullptr);
        // m_pageConnections is the context object, so the disconnect above removes only this
        // plug-in's connection to the button.
        QObject::connect(button, &QAbstractButton::clicked, &m_pageConnections, [this, button] { remove(button); });
    }
    if (auto *check = page->findChild<QAbstractButton *>(text(blockTemporaryId))) {
        QObject::disconnect(check, nullptr, &m_pageConnections, nullptr);
        QObject::connect(check, &QAbstractButton::clicked, &m_pageConnections,
                         [this](bool checked) { blockTempChecked(checked); });
        // The check box starts from the stored setting.
        check->setChecked(getPluginPref(text(blockTemporaryId)).isChecked());
    } else {
        qCWarning(lcBlocker) << "the settings page lacks" << blockTemporaryId;
    }
    for (int list = 0; list < VeskBlockerLists::Count; ++list) {
        const QString listName = text(mirrorPrefix) + VeskBlockerLists::listName(list);
        auto *widget = page->findChild<QListWidget *>(listName);
        if (widget)
            m_listWidgets.insert(list, widget);
        else
            qCWarning(lcBlocker) << "the settings page lacks" << listName;
    }
    fillPage();
}

void VeskBlockerPlugin::fillPage()
{
    for (auto it = m_listWidgets.cbegin(); it != m_listWidgets.cend(); ++it) {
        QListWidget *widget = it.value();
        if (!widget)
            continue;
        // Each widget is rebuilt from the lists, in their stored order.
        widget->clear();
        for (const VeskBlockerLists::Entry &entry : m_lists.entries(it.key())) {
            auto *row = new QListWidgetItem(entry.protocol + QLatin1Char(':') + entry.id, widget);
            // The pair itself, so an id holding ":" is found again.
            row->setData(Qt::UserRole, entry.protocol);
            row->setData(Qt::UserRole + 1, entry.id);
        }
    }
}

void VeskBlockerPlugin::blockTempChecked(bool checked)
{
    // Stored first, then cached in m_blockTemporary, which filterEvent reads.
    setPluginPref(text(blockTemporaryId), VeskArg(checked), false);
    pluginPrefsUpdated();
}

void VeskBlockerPlugin::pluginPrefsUpdated()
{
    m_blockTemporary = getPluginPref(text(blockTemporaryId)).isChecked();
}

void VeskBlockerPlugin::remove(const QAbstractButton *button)
{
    if (!m_loaded)
        return;
    // A button no longer bound (the page was replaced) removes nothing.
    int list = -1;
    // The last binding matching the button gives the list; no match leaves -1, for which no widget
    // is found and nothing happens.
    for (auto it = m_removeButtons.cbegin(); it != m_removeButtons.cend(); ++it) {
        if (it.value() && it.value() == button)
            list = it.key();
    }
    QListWidget *widget = m_listWidgets.value(list);
    QListWidgetItem *row = widget ? widget->currentItem() : nullptr;
    if (!row || !row->data(Qt::UserRole).isValid() || !row->data(Qt::UserRole + 1).isValid())
        return;
    const QString protocolName = row->data(Qt::UserRole).toString();
    const QString id = row->data(Qt::UserRole + 1).toString();
    // The row leaves the widget even when the pair turns out to be off the list already.
    delete row;
    if (m_lists.remove(list, protocolName, id)) {
        // The first account whose roster holds the buddy takes the side effects, once.
        VeskRoster *roster = VeskRoster::getInstance();
        const QList<VeskAccountConnection *> accounts =
            VeskAccountManager::getInstance()->getAccountsForProtocol(protocolName);
        // Accounts whose roster does not hold the id are skipped; if none holds it, only the list
        // changes.
        for (VeskAccountConnection *account : accounts) {
            const VeskBuddy buddy = roster->getContactById(id, account);
            if (!buddy.isValid())
                continue;
            // Stops without saving when a call out unloaded the plug-in.
            if (!applyChange(buddy, list, protocolName, id, false))
                return;
            break;
        }
    }
    // Saved even when nothing was removed, which also refreshes the tool bars and mirrors.
    saveLists();
}
