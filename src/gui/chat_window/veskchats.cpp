/*
 * Runs the chat-room window and its nick dialog. VeskChats is one window, made on first use. It
 * picks an account: the last one stored, or else the first logged-in one whose protocol has chat
 * rooms. It asks that account's protocol for groups, rooms, own rooms and registered nicks, and
 * the answers fill its lists through listGroups, listRooms, listMyRooms and listNicks. Favorites,
 * the last account and the last nick are kept in global settings. Entering or creating a room goes
 * through askNick, which opens VeskChatsEnter and sends the request once a name is chosen.
 */
#include "veskchats.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskactionguard.h"
#include "veskchattext.h"
#include "veskconstrange.h"
#include "veskfield.h"
#include "veskfieldwidget.h"
#include "veskmessagebox.h"
#include "veskprotocol.h"
#include "vesksettingsmanager.h"
#include "veskuiloader.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QShortcut>
#include <QTreeWidget>
#include <QUrl>

namespace {

// The favorites are one combo-box setting, with room ids and labels in two parallel lists.
const char *const FavoritesKey = "chats/favorites";
const char *const LastAccountKey = "last_chat_account";
const char *const LastNickKey = "last_chat_nick";

QString translated(const char *text, const char *comment)
{
    return QCoreApplication::translate("translation", text, comment);
}

template<typename T> T *part(QWidget *form, const char *name)
{
    // Finds a child by object name; gives null when the form or the child is missing, and each
    // caller checks for that.
    return form ? form->findChild<T *>(QLatin1String(name)) : nullptr;
}

VeskField favoritesField(const QStringList &ids = {}, const QStringList &labels = {})
{
    // With no lists given, the field serves as the key to read the stored favorites.
    return VeskField::comboBox(QString(), QLatin1String(FavoritesKey), ids, labels, QString());
}

VeskField readFavorites()
{
    return VeskSettingsManager::getInstance()->readGlobalSetting(favoritesField());
}

QString readText(const char *key)
{
    return VeskSettingsManager::getInstance()
        ->readGlobalSetting(VeskField::textEdit(QString(), QLatin1String(key), QString()))
        .getText();
}

void writeText(const char *key, const QString &value)
{
    VeskSettingsManager::getInstance()->writeGlobalSetting(VeskField::textEdit(QString(), QLatin1String(key), value));
}

QString themeFile(const char *name)
{
    // The name is joined to the theme directory without adding a separator.
    return VeskSettingsManager::getInstance()->getCurrentThemeDir() + QLatin1String(name);
}

// The strings of each whole entry of `size` strings; an incomplete tail is dropped.
QList<QStringList> entries(const QList<VeskArg> &list, int size)
{
    QList<QStringList> out;
    // With 7 arguments and size 3 there are two entries, 0–2 and 3–5; argument 6 is dropped.
    for (int at = 0; at + size <= list.size(); at += size) {
        QStringList entry;
        for (int i = 0; i < size; ++i)
            entry << list.at(at + i).toString();
        out << entry;
    }
    return out;
}

// The account, while it is still one of the account manager's and logged in.
bool usable(VeskAccountConnection *account)
{
    VeskAccountManager *manager = VeskAccountManager::getInstance();
    // The pointer is used only after the manager's list is found to hold it; && stops at the first
    // failed test.
    return account && manager && manager->getAccounts().contains(account) && account->isLoggedIn()
        && account->getProtocol();
}

void forgetItems(QHash<QString, QTreeWidgetItem *> &items, QTreeWidgetItem *item)
{
    // Goes depth-first, and removes an id only while the map still points at this very item: a
    // newer item with the same id is kept.
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem *child = item->child(i);
        forgetItems(items, child);
        const QString id = child->data(0, Qt::UserRole).toString();
        if (items.value(id) == child)
            items.remove(id);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------

VeskSortTreeWidgetItem::VeskSortTreeWidgetItem(QTreeWidget *parent, const QStringList &texts)
    : QTreeWidgetItem(parent, texts, 0)
{ }

bool VeskSortTreeWidgetItem::operator<(const QTreeWidgetItem &other) const
{
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    // The second column holds numbers: 9 sorts before 10 here, where text order would put "10"
    // first.
    if (column == 1)
        return text(1).toInt() < other.text(1).toInt();
    // Any other column sorts by text, case ignored.
    return text(column).toLower() < other.text(column).toLower();
}

// ---------------------------------------------------------------------------------------

VeskChatsEnter::VeskChatsEnter(const QStringList &nicks)
    : m_dialog(VeskUILoader::getInstance()->loadUI(QStringLiteral("ChatsEnter")))
{
    // If the form does not load, the object deletes itself later and no dialog is shown.
    if (!m_dialog) {
        deleteLater();
        return;
    }
    // Closing deletes the dialog, and its destroyed signal then deletes this object too.
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_nicks = part<QComboBox>(m_dialog, "ChatsEnter_AnonymousLogin");
    if (QAbstractButton *enter = part<QAbstractButton>(m_dialog, "ChatsEnter_EnterRoomButton"))
        connect(enter, &QAbstractButton::clicked, this, &VeskChatsEnter::enterRoomClicked);
    connect(m_dialog, &QObject::destroyed, this, &QObject::deleteLater);
    // The rules link is the form's own address; it opens only as a safe link would in a chat.
    for (QLabel *label : vesk_constRange(m_dialog->findChildren<QLabel *>())) {
        // Links in the form never open on their own; each must pass vesk_chatLinkAllowed.
        label->setOpenExternalLinks(false);
        connect(label, &QLabel::linkActivated, label, [](const QString &link) {
            const QUrl url(link);
            if (vesk_chatLinkAllowed(url))
                QDesktopServices::openUrl(url);
        });
    }
    if (m_nicks) {
        m_nicks->setEditable(true);
        const QString iconPath = themeFile("icons/buddy.png");
        const QIcon icon = QFile::exists(iconPath) ? QIcon(iconPath) : QIcon();
        // An empty first entry starts the nick box blank, with the registered nicks after it.
        m_nicks->addItem(icon, QString());
        for (const QString &nick : nicks)
            m_nicks->addItem(icon, nick);
    }
    m_dialog->show();
}

VeskChatsEnter::~VeskChatsEnter()
{
    delete m_dialog;
}

void VeskChatsEnter::enterRoomClicked()
{
    emit chosenName(m_nicks ? m_nicks->currentText() : QString());
    // Closing ends both the dialog and this object, through WA_DeleteOnClose and destroyed.
    if (m_dialog)
        m_dialog->close();
}

// ---------------------------------------------------------------------------------------

VeskChats *VeskChats::instance = nullptr;

VeskChats *VeskChats::getInstance()
{
    // Made on first call; the destructor clears the pointer, so a later call makes a new window.
    if (!instance)
        instance = new VeskChats;
    return instance;
}

VeskChats::VeskChats()
    : QMainWindow(nullptr)
{
    VeskUILoader::getInstance()->loadUI(QStringLiteral("Chats"), this);
    setWindowTitle(translated("Chats", "chats window title"));
    QWidget *form = centralWidget();
    m_groups = part<QTreeWidget>(form, "Chats_Groups");
    m_createGroups = part<QTreeWidget>(form, "Chats_GroupsCreate");
    m_rooms = part<QTreeWidget>(form, "Chats_Rooms");
    m_myRooms = part<QListWidget>(form, "Chats_MyRoomList");
    m_panels = part<QListWidget>(form, "Chats_PanelList");
    m_nicks = part<QListWidget>(form, "Chats_RegisteredNIcksList");
    m_favorites = part<QListWidget>(form, "Chats_FavoriteRooms");
    m_roomName = part<QLineEdit>(form, "Chats_CreateRoomName");
    m_privateRoom = part<QLineEdit>(form, "Chats_PrivateRoomName");
    m_nickEdit = part<QLineEdit>(form, "Chats_RegisterName");
    m_configurationHost = part<QWidget>(form, "Chats_RoomConfiguration");
    m_accounts = part<QComboBox>(form, "Chats_Accounts");
    // The room list's first two columns fit their contents.
    if (m_rooms && m_rooms->header()->count() >= 2) {
        m_rooms->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
        m_rooms->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    }

    if (m_myRooms)
        connect(m_myRooms, &QListWidget::itemActivated, this, &VeskChats::myRoomsActivated);
    if (m_favorites)
        connect(m_favorites, &QListWidget::itemActivated, this, &VeskChats::myRoomsActivated);
    // Both group trees fill in a branch when it is expanded.
    for (QTreeWidget *tree : {m_groups, m_createGroups})
        if (tree)
            connect(tree, &QTreeWidget::itemExpanded, this, &VeskChats::groupExpaned);
    if (m_groups)
        connect(m_groups, &QTreeWidget::currentItemChanged, this, &VeskChats::groupActivated);
    if (m_rooms)
        connect(m_rooms, &QTreeWidget::itemActivated, this, &VeskChats::roomActivated);
    const auto button = [form](const char *name) { return part<QAbstractButton>(form, name); };
    // Each button is wired to its slot and, when an icon is named, given the theme icon; a button
    // the form lacks is skipped.
    const struct
    {
        const char *name;
        void (VeskChats::*slot)();
        const char *icon;
    } buttons[] = {
        {"Chats_RegisterNickButton", &VeskChats::registerNickClicked, "icons/buddy.png"},
        {"Chats_EnterRoomButton", &VeskChats::enterRoomClicked, "icons/chats.png"},
        {"Chats_EnterMyRoomButton", &VeskChats::enterMyRoomClicked, nullptr},
        {"Chats_CreateRoomButton", &VeskChats::createRoomClicked, "icons/chats.png"},
        {"Chats_PrivateRoomButton", &VeskChats::privateRoomClicked, "icons/chats.png"},
    };
    for (const auto &entry : buttons)
        if (QAbstractButton *b = button(entry.name)) {
            connect(b, &QAbstractButton::clicked, this, entry.slot);
            if (entry.icon)
                b->setIcon(QIcon(themeFile(entry.icon)));
        }
    if (m_panels)
        connect(m_panels, &QListWidget::currentRowChanged, this, &VeskChats::currentPanelChanged);
    if (m_accounts)
        connect(m_accounts, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &VeskChats::accountChanged);

    // Adds a context-menu entry to the widget and, when asked, a Delete key that works only while
    // that widget has the focus.
    const auto action = [this](QWidget *widget, const QString &text, bool withIcon, bool deleteKey,
                               void (VeskChats::*slot)()) {
        if (!widget)
            return;
        auto *act =
            withIcon ? new QAction(QIcon(themeFile("icons/close.png")), text, widget) : new QAction(text, widget);
        widget->addAction(act);
        widget->setContextMenuPolicy(Qt::ActionsContextMenu);
        connect(act, &QAction::triggered, this, slot);
        if (deleteKey) {
            auto *shortcut = new QShortcut(QKeySequence(QKeySequence::Delete), widget);
            shortcut->setContext(Qt::WidgetShortcut);
            connect(shortcut, &QShortcut::activated, this, slot);
        }
    };
    action(m_nicks, translated("Unregister nick", "vesk chats"), true, true, &VeskChats::unregisterNick);
    action(m_myRooms, translated("Delete room", "nc"), true, true, &VeskChats::deleteRoom);
    // qOverload picks the overload without arguments, which uses the current room.
    action(m_rooms, translated("Add to favorites", "nc"), false, false, qOverload<>(&VeskChats::addToFavorites));
    action(m_favorites, translated("Delete room", "nc"), true, true, qOverload<>(&VeskChats::removeFavoriteRoom));

    // Rooms sort by their number column, largest first, through VeskSortTreeWidgetItem.
    if (m_rooms)
        m_rooms->sortByColumn(1, Qt::DescendingOrder);
    // With no account chosen yet, the panel handler this calls returns at once.
    if (m_panels)
        m_panels->setCurrentRow(0);
}

VeskChats::~VeskChats()
{
    // The configuration widget has no parent, so it is deleted here.
    delete m_configuration;
    if (instance == this)
        instance = nullptr;
}

VeskAccountConnection *VeskChats::account() const
{
    // The guard reports whether the connection still lives; a dead one reads as no account.
    return m_accountGuard && m_accountGuard->isAlive() ? m_account : nullptr;
}

void VeskChats::setAccount(VeskAccountConnection *account)
{
    delete m_accountGuard;
    // The old guard is dropped first; the new one is parented to this window.
    m_accountGuard = account ? new VeskActionGuard(VeskPluginAction(), account, this) : nullptr;
    m_account = account;
}

VeskAccountConnection *VeskChats::getAccount()
{
    if (VeskAccountConnection *current = account())
        return current;
    setAccount(nullptr);
    VeskAccountManager *manager = VeskAccountManager::getInstance();
    if (!manager)
        return nullptr;
    // Protocol names hold no "@"; the user id before the last one may.
    const QString last = readText(LastAccountKey);
    const int at = last.lastIndexOf(QLatin1Char('@'));
    if (at >= 0) {
        if (VeskAccountConnection *stored = manager->getAccount(last.left(at), last.mid(at + 1))) {
            setAccount(stored);
            setupAccount();
        }
    }
    if (m_accounts) {
        // The combo box is rebuilt without firing accountChanged.
        const QSignalBlocker blocker(m_accounts);
        m_accounts->clear();
        for (VeskAccountConnection *candidate : vesk_constRange(manager->getLoggedInAccounts())) {
            VeskProtocol *protocol = candidate->getProtocol();
            // Only accounts whose protocol offers chat rooms are listed.
            if (!protocol || !(protocol->protocolFeatures() & VeskProtocolFeatures::ChatRooms))
                continue;
            // When no stored account was found, the first listed one is taken.
            if (!account()) {
                setAccount(candidate);
                setupAccount();
            }
            m_accounts->addItem(
                QIcon(), candidate->getUid() + QStringLiteral(" (") + candidate->getProtocolName() + QLatin1Char(')'),
                QVariant::fromValue<void *>(candidate));
            if (candidate == account())
                m_accounts->setCurrentIndex(m_accounts->count() - 1);
        }
    }
    // Asks for the top-level groups; the answer comes back through listGroups.
    if (VeskAccountConnection *current = account())
        if (current->getProtocol())
            current->getProtocol()->conferenceListGroups(current, QString());
    return account();
}

void VeskChats::setupAccount()
{
    VeskAccountConnection *current = account();
    if (!current || !current->getProtocol())
        return;
    VeskProtocol *protocol = current->getProtocol();
    protocol->getRegisteredNicks(current);
    // Checked again after the protocol call: when the guard finds the account gone, nothing is
    // written or built.
    if (!account())
        return;
    // Written as "uid@protocol"; getAccount splits it at the last "@".
    writeText(LastAccountKey, current->getUid() + QLatin1Char('@') + protocol->name());
    delete m_configuration;
    m_configuration = nullptr;
    if (m_configurationHost) {
        // The old layout is deleted so insertWidget can place the new configuration widget in the
        // host.
        delete m_configurationHost->layout();
        // Built from the protocol's room fields; askNick reads them back when a room is created.
        m_configuration = new VeskFieldWidget(protocol->roomConfiguration(), nullptr, VeskFieldWidget::Vertical);
        VeskUILoader::insertWidget(m_configurationHost, m_configuration);
    }
}

void VeskChats::addAccount(VeskAccountConnection *)
{
    // Either way the account is dropped, and getAccount chooses again and rebuilds the list.
    setAccount(nullptr);
    getAccount();
}

void VeskChats::removeAccount(VeskAccountConnection *)
{
    setAccount(nullptr);
    getAccount();
}

void VeskChats::accountChanged(int index)
{
    // A cleared box reports index -1, which gives no account.
    VeskAccountConnection *chosen = m_accounts && index >= 0
        ? static_cast<VeskAccountConnection *>(m_accounts->itemData(index).value<void *>())
        : nullptr;
    // Only a connection the manager still holds is taken.
    VeskAccountManager *manager = VeskAccountManager::getInstance();
    setAccount(manager && manager->getAccounts().contains(chosen) ? chosen : nullptr);
    setupAccount();
}

void VeskChats::currentPanelChanged(int row)
{
    VeskAccountConnection *current = account();
    if (!current || !current->getProtocol())
        return;
    VeskProtocol *protocol = current->getProtocol();
    // Rows 0 and 1 are the two group trees, row 2 is own rooms and favorites, row 4 is nicks; any
    // other row asks for nothing.
    switch (row) {
    case 0:
    case 1:
        protocol->conferenceListGroups(current, QString());
        break;
    case 2:
        protocol->listMyRooms(current);
        getFavorites();
        break;
    case 4:
        protocol->getRegisteredNicks(current);
        break;
    default:
        break;
    }
}

void VeskChats::listGroups(const QString &parentId, const QList<VeskArg> &groups)
{
    if (!account())
        return;
    QTreeWidgetItem *parent = nullptr;
    if (parentId.isEmpty()) {
        // A top-level answer starts the id map afresh.
        m_groupItems.clear();
    } else {
        // An answer for a group no longer shown has nowhere to go.
        parent = m_groupItems.value(parentId);
        if (!parent)
            return;
    }
    // Row 1 is the tree for creating rooms; any other row fills the search tree.
    QTreeWidget *tree = m_panels && m_panels->currentRow() == 1 ? m_createGroups : m_groups;
    if (!tree)
        return;
    QList<QTreeWidgetItem *> items;
    for (const QStringList &group : vesk_constRange(entries(groups, 3))) {
        auto *item = new QTreeWidgetItem(QStringList {group.at(1)});
        item->setData(0, Qt::UserRole, group.at(0));
        // When the lowest bit of the third string is set, an empty child gives the item an
        // expander. Expanding it calls groupExpaned, and the answer replaces that child.
        if (group.at(2).toInt() & 1)
            new QTreeWidgetItem(item);
        m_groupItems.insert(group.at(0), item);
        items << item;
    }
    if (parent) {
        forgetItems(m_groupItems, parent);
        // The new items may have replaced forgotten ones of the same ids.
        for (QTreeWidgetItem *item : qAsConst(items))
            m_groupItems.insert(item->data(0, Qt::UserRole).toString(), item);
        // The old children are deleted only after the map has let go of them.
        qDeleteAll(parent->takeChildren());
        parent->addChildren(items);
    } else {
        tree->clear();
        tree->addTopLevelItems(items);
    }
    // Groups sort by name, A to Z.
    tree->sortItems(0, Qt::AscendingOrder);
}

void VeskChats::groupExpaned(QTreeWidgetItem *item)
{
    VeskAccountConnection *current = account();
    if (item && current && current->getProtocol())
        current->getProtocol()->conferenceListGroups(current, item->data(0, Qt::UserRole).toString());
}

void VeskChats::groupActivated(QTreeWidgetItem *current, QTreeWidgetItem *)
{
    VeskAccountConnection *acc = account();
    // Selecting a group asks for its rooms.
    if (current && acc && acc->getProtocol())
        acc->getProtocol()->conferenceListRooms(acc, current->data(0, Qt::UserRole).toString());
}

void VeskChats::listRooms(const QString &, const QList<VeskArg> &rooms)
{
    if (!account() || !m_rooms)
        return;
    QList<QTreeWidgetItem *> items;
    for (const QStringList &room : vesk_constRange(entries(rooms, 4))) {
        // Entries are four strings; the number column goes through toInt, so text that is not a
        // number shows 0.
        auto *item = new VeskSortTreeWidgetItem(nullptr, {room.at(1), QString::number(room.at(3).toInt())});
        const int flags = room.at(2).toInt();
        // The icon comes from bits of the third string; the first bit tested that is set wins.
        const char *icon = flags & 0x8 ? "icons/chats_members.png"
            : flags & 0x20             ? "icons/chats_moderated.png"
                                       : "icons/chats.png";
        item->setIcon(0, QIcon(themeFile(icon)));
        item->setData(0, Qt::UserRole, room.at(0));
        items << item;
    }
    // Every room shown is replaced; the parent id given is not used.
    m_rooms->clear();
    m_rooms->addTopLevelItems(items);
}

void VeskChats::listMyRooms(const QList<VeskArg> &rooms)
{
    if (!m_myRooms)
        return;
    m_myRooms->clear();
    for (const QStringList &room : vesk_constRange(entries(rooms, 2))) {
        auto *item = new QListWidgetItem(QIcon(themeFile("icons/chats.png")), room.at(1), m_myRooms);
        item->setData(Qt::UserRole, room.at(0));
    }
}

void VeskChats::listNicks(const QStringList &nicks)
{
    // Kept even without a list widget, because askNick offers these nicks.
    m_registeredNicks = nicks;
    if (!m_nicks)
        return;
    m_nicks->clear();
    for (const QString &nick : nicks)
        new QListWidgetItem(QIcon(themeFile("icons/buddy.png")), nick, m_nicks);
}

void VeskChats::addToFavorites(const QString &roomId, const QString &name)
{
    const VeskField stored = readFavorites();
    VeskSettingsManager::getInstance()->writeGlobalSetting(
        favoritesField(stored.getComboBoxIds() << roomId, stored.getComboBoxLabels() << name));
    emit favoriteRoomAdded(name, roomId);
}

void VeskChats::addToFavorites()
{
    QTreeWidgetItem *room = m_rooms ? m_rooms->currentItem() : nullptr;
    if (account() && room)
        addToFavorites(room->data(0, Qt::UserRole).toString(), room->text(0));
}

void VeskChats::getFavorites()
{
    if (!m_favorites)
        return;
    m_favorites->clear();
    const VeskField stored = readFavorites();
    const QStringList ids = stored.getComboBoxIds();
    const QStringList labels = stored.getComboBoxLabels();
    for (int i = 0; i < ids.size(); ++i) {
        // When there are fewer labels than ids, the id is shown in place of a label.
        const QString label = i < labels.size() ? labels.at(i) : ids.at(i);
        auto *item = new QListWidgetItem(QIcon(themeFile("icons/chats.png")), label, m_favorites);
        item->setData(Qt::UserRole, ids.at(i));
    }
}

void VeskChats::removeFavoriteRoom(QString roomId)
{
    const VeskField stored = readFavorites();
    QStringList ids = stored.getComboBoxIds();
    QStringList labels = stored.getComboBoxLabels();
    // Only the first entry with this id is removed, from the settings and from the list.
    const int at = ids.indexOf(roomId);
    if (at < 0)
        return;
    ids.removeAt(at);
    if (at < labels.size())
        labels.removeAt(at);
    VeskSettingsManager::getInstance()->writeGlobalSetting(favoritesField(ids, labels));
    if (m_favorites)
        for (int row = 0; row < m_favorites->count(); ++row)
            if (m_favorites->item(row)->data(Qt::UserRole).toString() == roomId) {
                delete m_favorites->takeItem(row);
                break;
            }
}

void VeskChats::removeFavoriteRoom()
{
    QListWidgetItem *item = m_favorites ? m_favorites->currentItem() : nullptr;
    if (account() && item)
        removeFavoriteRoom(item->data(Qt::UserRole).toString());
}

QString VeskChats::getChatNick()
{
    return readText(LastNickKey);
}

void VeskChats::askNick(const QString &room, bool create, const QString &group)
{
    // The dialog is bound to the account in use when it opened.
    VeskAccountConnection *target = account();
    auto *dialog = new VeskChatsEnter(m_registeredNicks);
    connect(dialog, &VeskChatsEnter::chosenName, this, [this, target, room, create, group](const QString &nick) {
        // The request goes where the dialog was opened for, or nowhere.
        if (!usable(target))
            return;
        if (!create) {
            // The nick is remembered only when entering a room, not when creating one.
            writeText(LastNickKey, nick);
            target->getProtocol()->enterConference(target, room, nick);
        } else if (m_configuration && target == account()) {
            target->getProtocol()->createConferenceRoom(target, room, group, m_configuration->getFields(), nick);
        }
    });
}

void VeskChats::enterRoom(QString roomId)
{
    // getAccount may choose an account first.
    VeskAccountConnection *current = getAccount();
    if (!current || !current->isLoggedIn())
        return;
    askNick(roomId, false, QString());
}

void VeskChats::conferenceInvited(VeskAccountConnection *invited, QString roomId)
{
    // The invitation switches to the inviting account without rebuilding its configuration.
    setAccount(invited);
    askNick(roomId, false, QString());
}

void VeskChats::roomActivated(QTreeWidgetItem *item, int)
{
    if (item)
        enterRoom(item->data(0, Qt::UserRole).toString());
}

void VeskChats::enterRoomClicked()
{
    if (QTreeWidgetItem *room = m_rooms ? m_rooms->currentItem() : nullptr)
        enterRoom(room->data(0, Qt::UserRole).toString());
}

void VeskChats::myRoomsActivated(QListWidgetItem *item)
{
    if (item)
        enterRoom(item->data(Qt::UserRole).toString());
}

void VeskChats::enterMyRoomClicked()
{
    QListWidgetItem *item = m_myRooms ? m_myRooms->currentItem() : nullptr;
    // A current own room comes before a current favorite.
    if (!item && m_favorites)
        item = m_favorites->currentItem();
    if (item)
        enterRoom(item->data(Qt::UserRole).toString());
}

void VeskChats::privateRoomClicked()
{
    if (m_privateRoom && !m_privateRoom->text().isEmpty())
        enterRoom(m_privateRoom->text());
}

void VeskChats::createRoomClicked()
{
    QTreeWidgetItem *group = m_createGroups ? m_createGroups->currentItem() : nullptr;
    if (!group) {
        VeskMessageBox::information(translated("Error", "nc"), translated("You have to choose group", "vesk chats"),
                                    QMessageBox::Ok, QMessageBox::NoButton, VeskPluginAction());
        return;
    }
    if (!m_roomName || m_roomName->text().isEmpty()) {
        VeskMessageBox::information(translated("Error", "nc"), translated("Room name is empty!", "vesk chats"),
                                    QMessageBox::Ok, QMessageBox::NoButton, VeskPluginAction());
        return;
    }
    askNick(m_roomName->text(), true, group->data(0, Qt::UserRole).toString());
}

void VeskChats::deleteRoom()
{
    if (!account())
        return;
    // The question box runs its own event loop, so the window may be deleted before it returns;
    // the QPointer shows that.
    QPointer<VeskChats> self(this);
    const QMessageBox::StandardButton answer = VeskMessageBox::question(
        translated("Delete room", "message box title"), translated("Do you want to delete room ?", "nc"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (!self || answer != QMessageBox::Yes)
        return;
    // The current item is read again after the box has closed.
    QListWidgetItem *item = m_myRooms ? m_myRooms->currentItem() : nullptr;
    VeskAccountConnection *current = account();
    if (!item || !current || !current->getProtocol())
        return;
    const QString id = item->data(Qt::UserRole).toString();
    // The row is removed at once, without waiting for the protocol's answer.
    delete item;
    current->getProtocol()->deleteMyRoom(current, id);
}

void VeskChats::registerNickClicked()
{
    VeskAccountConnection *current = account();
    // An empty name is never sent.
    if (current && current->getProtocol() && m_nickEdit && !m_nickEdit->text().isEmpty())
        current->getProtocol()->registerNick(current, m_nickEdit->text());
}

void VeskChats::unregisterNick()
{
    VeskAccountConnection *current = account();
    QListWidgetItem *item = m_nicks ? m_nicks->currentItem() : nullptr;
    // The list shows the nick itself, so the item text is what gets unregistered.
    if (current && current->getProtocol() && item)
        current->getProtocol()->unregisterNick(current, item->text());
}
