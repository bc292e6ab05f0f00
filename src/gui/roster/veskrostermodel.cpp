/*
 * Holds the roster as a tree of VeskRosterItem nodes under a hidden root and offers it as a
 * one-column Qt item model. Groups sit under the root; metas and temporaries sit under a group;
 * contacts sit under a group or a meta; custom items sit under whatever parent they name. Each add
 * call first builds the missing ancestors, then inserts the row between begin/endInsertRows and
 * records the node in m_items, the buddy-to-node map that removal clears for the whole subtree.
 * Most roles are computed from the buddy each time data() is asked, so the update calls only emit
 * dataChanged for the row and for any parents whose look may change.
 */
#include "veskrostermodel.h"

#include "veskaccountconnection.h"
#include "veskbuddyfunctions.h"
#include "veskprotocol.h"
#include "veskroster.h"
#include "veskroster_p.h"
#include "veskrosteritem.h"
#include "veskrostersortersmanager.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"

// Made by getInstance on its first call; the destructor clears it only when the object destroyed
// is this shared one.
VeskRosterModel *VeskRosterModel::instance = nullptr;

namespace {

// The only MIME type offered; the dragged indexes travel in VeskRosterMimeData itself, and the
// payload bytes only mark the type.
const QString dragType = QStringLiteral("application/vesk-roster-item");

QString rosterIcons()
{
    // The path ends in a slash, so callers append a bare file name.
    return VeskSettingsManager::getInstance()->getCurrentRosterThemeDir() + QStringLiteral("icons/");
}

QString defaultAvatar()
{
    return VeskSettingsManager::getInstance()->getCurrentThemeDir() + QStringLiteral("icons/avatar.png");
}

// A missing attribute, or one that holds any type other than Bool, counts as false.
bool attribIsTrue(const VeskBuddyContact &contact, const QString &name)
{
    const VeskArg value = contact.getAttrib(name);
    return value.getType() == VeskArg::Bool && value.toBool();
}

} // namespace

VeskRosterMimeData::VeskRosterMimeData() = default;

VeskRosterMimeData::~VeskRosterMimeData() = default;

VeskRosterModel::VeskRosterModel(QObject *parent)
    : QAbstractItemModel(parent)
    , m_root(new VeskRosterItem)
{
    // Registering the name lets VeskPresence values pass through queued signal connections.
    qRegisterMetaType<VeskPresence>("VeskPresence");
    // The display switches are read once here; data() and the avatar and description helpers read
    // the flags it sets.
    setupPaintingStyle();
}

VeskRosterModel::~VeskRosterModel()
{
    // Deleting the root frees the whole tree, because each node deletes its children.
    delete m_root;
    if (instance == this)
        instance = nullptr;
}

VeskRosterModel *VeskRosterModel::getInstance()
{
    // Created on first use and with no parent, so no QObject parent deletes it.
    if (!instance)
        instance = new VeskRosterModel;
    return instance;
}

VeskRosterItem *VeskRosterModel::itemOf(const QModelIndex &index)
{
    // This works only for indexes made by this model, whose internal pointer createIndex set to
    // the node.
    return index.isValid() ? static_cast<VeskRosterItem *>(index.internalPointer()) : nullptr;
}

QModelIndex VeskRosterModel::index(int row, int column, const QModelIndex &parent) const
{
    // hasIndex rejects a row outside rowCount and any column other than 0.
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    const VeskRosterItem *parentItem = parent.isValid() ? itemOf(parent) : m_root;
    VeskRosterItem *child = parentItem->childAt(row);
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex VeskRosterModel::index(VeskRosterItem *item) const
{
    // The root and detached nodes map to the invalid index, which stands for the top level; a row
    // comes from the node's stored row, with no scan of its siblings.
    if (!item || item == m_root || !item->getParent())
        return QModelIndex();
    return createIndex(item->row(), 0, item);
}

QModelIndex VeskRosterModel::parent(const QModelIndex &index) const
{
    const VeskRosterItem *item = itemOf(index);
    if (!item)
        return QModelIndex();
    VeskRosterItem *parentItem = item->getParent();
    // Top-level groups have the root as their parent, so they report the invalid parent.
    if (!parentItem || parentItem == m_root)
        return QModelIndex();
    return createIndex(parentItem->row(), 0, parentItem);
}

int VeskRosterModel::rowCount(const QModelIndex &parent) const
{
    // Only column 0 has children.
    if (parent.column() > 0)
        return 0;
    const VeskRosterItem *item = parent.isValid() ? itemOf(parent) : m_root;
    return item->childCount();
}

int VeskRosterModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant VeskRosterModel::headerData(int, Qt::Orientation, int) const
{
    return QVariant();
}

QVariant VeskRosterModel::data(const QModelIndex &index, int role) const
{
    VeskRosterItem *item = itemOf(index);
    if (!item)
        return QVariant();
    const VeskBuddy buddy = item->getBuddy();
    const VeskBuddy::Type type = buddy.getType();
    switch (role) {
    case Qt::DisplayRole:
        return getDisplay(buddy);
    case Qt::DecorationRole:
        return getPresenceIcon(buddy);
    case Qt::SizeHintRole:
        // This role alone is stored rather than computed; it stays (-1, -1) until setData stores a
        // size.
        return item->getSizeHint();
    case AvatarRole:
        // With avatars switched off, an empty string is returned rather than an invalid variant.
        return m_showAvatars ? getAvatarPath(buddy) : QString();
    case TypeRole:
        return int(type);
    case ExpandRole:
        return getExpandRole(buddy);
    case DescriptionRole:
        return m_showDescriptions ? getPresenceDescription(buddy) : QString();
    case ChildCountRole:
        return item->childCount();
    case OnlineChildCountRole:
        if (type == VeskBuddy::Group)
            return VeskBuddyGroup(buddy).onlineChildCount();
        if (type == VeskBuddy::Meta)
            return VeskBuddyMeta(buddy).onlineChildCount();
        // -1 marks a row that has no online count of its own.
        return -1;
    case FontStyleRole: {
        // Bit flags: a contact whose italic and strike attributes are both true gets Italic |
        // StrikeOut; every other type gets 0.
        if (type != VeskBuddy::Contact)
            return 0;
        const VeskBuddyContact contact(buddy);
        return (attribIsTrue(contact, QStringLiteral("italic")) ? int(Italic) : 0)
            | (attribIsTrue(contact, QStringLiteral("strike")) ? int(StrikeOut) : 0);
    }
    case PresenceRole:
        return QVariant::fromValue(buddyPresence(buddy));
    case ProtocolIconRole: {
        // Empty when the switch is off or when the buddy has no account or protocol.
        VeskAccountConnection *account = m_showProtocolIcon ? buddyAccount(buddy) : nullptr;
        VeskProtocol *protocol = account ? account->getProtocol() : nullptr;
        return protocol ? protocol->icon(0) : QString();
    }
    case SubcontactRole:
        return type == VeskBuddy::Contact && VeskBuddyContact(buddy).getParent().getType() == VeskBuddy::Meta;
    case ExpandIconRole: {
        // Only a meta row can show the expanded icon; every other type, groups included, gets the
        // closed one.
        const bool expanded = type == VeskBuddy::Meta && VeskBuddyMeta(buddy).isExpanded();
        return QString(rosterIcons()
                       + (expanded ? QStringLiteral("group_expanded.png") : QStringLiteral("group_closed.png")));
    }
    case PhoneIconRole: {
        if (!m_showPhoneIcon || type != VeskBuddy::Contact)
            return QVariant();
        const QList<VeskField> extra = VeskBuddyContact(buddy).getExtraInfo();
        // The icon appears as soon as any extra field with the id phone has text.
        for (const VeskField &field : extra) {
            if (field.getId() == QLatin1String("phone") && !field.getText().isEmpty())
                return QString(rosterIcons() + QStringLiteral("phone.png"));
        }
        return QVariant();
    }
    case ParentTypeRole:
        return int(buddyParent(buddy).getType());
    default:
        return QVariant();
    }
}

bool VeskRosterModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    VeskRosterItem *item = itemOf(index);
    if (!item)
        return false;
    const VeskBuddy buddy = item->getBuddy();
    const VeskBuddy::Type type = buddy.getType();
    switch (role) {
    case Qt::DisplayRole:
        if (type != VeskBuddy::Group && type != VeskBuddy::Meta && type != VeskBuddy::Contact
            && type != VeskBuddy::Custom)
            return false;
        // The row repaints only when the roster accepts the new name; on refusal the old text
        // stays and false is returned.
        if (!VeskRoster::getInstance()->renameBuddy(buddy, value.toString()))
            return false;
        emit dataChanged(index, index);
        return true;
    case Qt::SizeHintRole:
        // The size is kept on the node for SizeHintRole, and no dataChanged is emitted.
        item->setSizeHint(value.toSize());
        return true;
    case ExpandRole:
        if (type != VeskBuddy::Group && type != VeskBuddy::Meta)
            return false;
        // Called only for its side effect of creating the roster, so that
        // VeskRosterPrivate::instance exists on the next line.
        VeskRoster::getInstance();
        VeskRosterPrivate::instance->setBuddyExpanded(buddy, value.toBool());
        emit dataChanged(index, index);
        return true;
    default:
        return false;
    }
}

Qt::ItemFlags VeskRosterModel::flags(const QModelIndex &index) const
{
    // Flags follow the buddy type read through TypeRole; groups and custom rows can be renamed but
    // not dragged, metas and contacts can be both, temporaries neither, and the invalid index, the
    // top level, still accepts drops.
    switch (index.isValid() ? index.data(TypeRole).toInt() : VeskBuddy::Invalid) {
    case VeskBuddy::Group:
    case VeskBuddy::Custom:
        return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDropEnabled | Qt::ItemIsEnabled;
    case VeskBuddy::Meta:
    case VeskBuddy::Contact:
        return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled
            | Qt::ItemIsEnabled;
    case VeskBuddy::Temporary:
        return Qt::ItemIsSelectable | Qt::ItemIsDropEnabled | Qt::ItemIsEnabled;
    default:
        return Qt::ItemIsDropEnabled;
    }
}

QStringList VeskRosterModel::mimeTypes() const
{
    return {dragType};
}

QMimeData *VeskRosterModel::mimeData(const QModelIndexList &indexes) const
{
    // The caller takes ownership of the returned object, as QAbstractItemModel::mimeData requires;
    // invalid indexes are left out.
    auto *data = new VeskRosterMimeData;
    data->setData(dragType, QByteArrayLiteral("item"));
    for (const QModelIndex &index : indexes) {
        if (index.isValid())
            data->indexes.append(index);
    }
    return data;
}

Qt::DropActions VeskRosterModel::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

bool VeskRosterModel::canDropMimeData(const QMimeData *, Qt::DropAction, int, int, const QModelIndex &) const
{
    return false;
}

bool VeskRosterModel::dropMimeData(const QMimeData *, Qt::DropAction, int, int, const QModelIndex &)
{
    return false;
}

// Building the tree.

VeskRosterItem *VeskRosterModel::itemForBuddy(const VeskBuddy &buddy) const
{
    // An invalid buddy never has a node.
    return buddy.isValid() ? m_items.value(buddy) : nullptr;
}

VeskRosterItem *VeskRosterModel::appendRow(VeskRosterItem *parentItem, const VeskBuddy &buddy)
{
    if (!parentItem || !buddy.isValid())
        return nullptr;
    const QModelIndex parentIndex = index(parentItem);
    // A new row is always appended, so its number is the current child count: a group with 4
    // children gets row 4.
    const int row = parentItem->childCount();
    // Inserting between begin and end lets views and the filter proxy see the row count change at
    // the right time.
    beginInsertRows(parentIndex, row, row);
    VeskRosterItem *item = parentItem->appendChild(new VeskRosterItem(buddy));
    m_items.insert(buddy, item);
    endInsertRows();
    return item;
}

void VeskRosterModel::addBuddy(const VeskBuddy &buddy)
{
    // A buddy that already has a node is ignored, so adding twice does not duplicate the row.
    if (itemForBuddy(buddy))
        return;
    switch (buddy.getType()) {
    case VeskBuddy::Group:
        addGroup(buddy);
        break;
    case VeskBuddy::Meta:
        addMeta(buddy);
        break;
    case VeskBuddy::Contact:
        addContact(buddy);
        break;
    case VeskBuddy::Temporary:
        addTemporary(buddy);
        break;
    case VeskBuddy::Custom:
        addCustom(buddy);
        break;
    default:
        break;
    }
}

void VeskRosterModel::addGroup(const VeskBuddyGroup &group)
{
    // Groups only ever sit under the root.
    if (!group.isValid() || m_root->childForBuddy(group))
        return;
    if (VeskRosterItem *item = appendRow(m_root, group))
        emit expandRow(index(item));
}

void VeskRosterModel::addMeta(const VeskBuddyMeta &meta)
{
    const VeskBuddyGroup group = meta.getGroup();
    if (!meta.isValid() || !group.isValid())
        return;
    // Builds the parent group first; addGroup does nothing when the group already has a row.
    addGroup(group);
    VeskRosterItem *groupItem = m_root->childForBuddy(group);
    if (groupItem && !groupItem->childForBuddy(meta) && appendRow(groupItem, meta))
        emit expandRow(index(groupItem));
}

void VeskRosterModel::addContact(const VeskBuddyContact &contact)
{
    if (!contact.isValid())
        return;
    const VeskBuddy parent = contact.getParent();
    VeskRosterItem *parentItem = nullptr;
    // A parent that is neither a group nor a meta leaves parentItem null, and nothing is added.
    if (parent.getType() == VeskBuddy::Group) {
        addGroup(parent);
        parentItem = m_root->childForBuddy(parent);
    } else if (parent.getType() == VeskBuddy::Meta) {
        const VeskBuddyMeta meta(parent);
        addMeta(meta);
        // The meta's node is found through its group's node, since metas live only under groups.
        VeskRosterItem *groupItem = m_root->childForBuddy(meta.getGroup());
        parentItem = groupItem ? groupItem->childForBuddy(meta) : nullptr;
    }
    if (parentItem && !parentItem->childForBuddy(contact) && appendRow(parentItem, contact))
        emit expandRow(index(parentItem));
}

void VeskRosterModel::addTemporary(const VeskBuddyTemporary &temporary)
{
    const VeskBuddyGroup group = temporary.getGroup();
    if (!temporary.isValid() || !group.isValid())
        return;
    addGroup(group);
    VeskRosterItem *groupItem = m_root->childForBuddy(group);
    if (groupItem && !groupItem->childForBuddy(temporary) && appendRow(groupItem, temporary))
        emit expandRow(index(groupItem));
}

void VeskRosterModel::addCustom(const VeskBuddyCustom &custom)
{
    const VeskBuddy parent = custom.getParent();
    if (!custom.isValid() || !parent.isValid())
        return;
    // Builds the parent's own chain first; for example, a custom item under a contact brings the
    // contact's group, then the contact, then the custom row.
    addBuddy(parent);
    VeskRosterItem *parentItem = itemForBuddy(parent);
    if (parentItem && !parentItem->childForBuddy(custom) && appendRow(parentItem, custom))
        emit expandRow(index(parentItem));
}

void VeskRosterModel::addBuddyToParent(const VeskBuddy &parent, const VeskBuddy &buddy)
{
    // Only groups and metas take children here.
    if (parent.getType() != VeskBuddy::Group && parent.getType() != VeskBuddy::Meta)
        return;
    VeskRosterItem *parentItem = itemForBuddy(parent);
    if (!parentItem || parentItem->childForBuddy(buddy))
        return;
    VeskRosterItem *item = appendRow(parentItem, buddy);
    if (!item)
        return;
    // A meta contact moved to another group brings its members: its old row went with them.
    if (buddy.getType() == VeskBuddy::Meta) {
        // Members already under the node are skipped, and each added member enters m_items through
        // appendRow.
        const QList<VeskBuddy> members = VeskBuddyMeta(buddy).getBuddies();
        for (const VeskBuddy &member : members) {
            if (!item->childForBuddy(member))
                appendRow(item, member);
        }
    }
    emit expandRow(index(parentItem));
}

// Taking the tree apart.

void VeskRosterModel::forgetSubtree(VeskRosterItem *item)
{
    // Removes only the pair for this exact node, so another node recorded for the same buddy stays
    // findable; recursion clears every descendant before any node is deleted.
    m_items.remove(item->getBuddy(), item);
    for (int i = 0; i < item->childCount(); ++i)
        forgetSubtree(item->childAt(i));
}

void VeskRosterModel::removeRow(VeskRosterItem *item)
{
    VeskRosterItem *parentItem = item ? item->getParent() : nullptr;
    if (!parentItem)
        return;
    // The row is read before removal, because removeChild resets it to -1.
    const int row = item->row();
    beginRemoveRows(index(parentItem), row, row);
    // The map entries go first, while the subtree's pointers are still alive; deleting the taken
    // node then frees all of its descendants.
    forgetSubtree(item);
    delete parentItem->removeChild(row);
    endRemoveRows();
}

void VeskRosterModel::removeBuddy(const VeskBuddy &buddy)
{
    // A buddy without a node gives null, and removeRow ignores null.
    removeRow(itemForBuddy(buddy));
}

void VeskRosterModel::removeBuddyFromParent(const VeskBuddy &parent, const VeskBuddy &buddy)
{
    if (parent.getType() != VeskBuddy::Group && parent.getType() != VeskBuddy::Meta)
        return;
    VeskRosterItem *parentItem = itemForBuddy(parent);
    // Removes only the child under this parent, not every node of the buddy.
    if (parentItem)
        removeRow(parentItem->childForBuddy(buddy));
}

void VeskRosterModel::clear()
{
    // An empty tree returns early, since a removal range from 0 to -1 is not valid; with 3 groups
    // the range is rows 0 to 2.
    if (m_root->childCount() == 0)
        return;
    beginRemoveRows(QModelIndex(), 0, m_root->childCount() - 1);
    // The whole tree is swapped for a fresh root rather than removed row by row.
    delete m_root;
    m_root = new VeskRosterItem;
    m_items.clear();
    endRemoveRows();
}

// Announcing changes.

void VeskRosterModel::announce(VeskRosterItem *item)
{
    // A null node, a detached node and the root all give the invalid index, so nothing is emitted
    // for them.
    const QModelIndex changed = index(item);
    if (changed.isValid())
        emit dataChanged(changed, changed);
}

void VeskRosterModel::updateBuddy(const VeskBuddy &buddy)
{
    switch (buddy.getType()) {
    case VeskBuddy::Group:
        updateGroup(buddy);
        break;
    case VeskBuddy::Contact:
        updateContact(buddy);
        break;
    case VeskBuddy::Meta:
    case VeskBuddy::Temporary:
    case VeskBuddy::Custom:
        updateMetaOrTemporary(buddy);
        break;
    default:
        break;
    }
}

void VeskRosterModel::updateGroup(const VeskBuddyGroup &group)
{
    if (group.isValid())
        announce(m_root->childForBuddy(group));
}

void VeskRosterModel::updateContact(const VeskBuddyContact &contact)
{
    const VeskBuddy parent = contact.getParent();
    // A contact's change can alter its parents' look, such as online counts or a meta's icon, so
    // the group is announced as well, and for a meta member both the meta and its group are.
    if (parent.getType() == VeskBuddy::Group) {
        if (VeskRosterItem *groupItem = m_root->childForBuddy(parent))
            announce(groupItem->childForBuddy(contact));
        updateBuddy(parent);
    } else if (parent.getType() == VeskBuddy::Meta) {
        const VeskBuddyMeta meta(parent);
        VeskRosterItem *groupItem = m_root->childForBuddy(meta.getGroup());
        VeskRosterItem *metaItem = groupItem ? groupItem->childForBuddy(meta) : nullptr;
        if (metaItem)
            announce(metaItem->childForBuddy(contact));
        updateBuddy(meta);
        updateBuddy(meta.getGroup());
    }
}

void VeskRosterModel::updateMetaOrTemporary(const VeskBuddy &buddy)
{
    switch (buddy.getType()) {
    case VeskBuddy::Meta: {
        const VeskBuddyMeta meta(buddy);
        if (VeskRosterItem *groupItem = m_root->childForBuddy(meta.getGroup()))
            announce(groupItem->childForBuddy(meta));
        break;
    }
    case VeskBuddy::Temporary: {
        // Its own row first: an unread or presence change must repaint it, not only its group.
        const VeskBuddyGroup group = VeskBuddyTemporary(buddy).getGroup();
        VeskRosterItem *groupItem = m_root->childForBuddy(group);
        if (groupItem)
            announce(groupItem->childForBuddy(buddy));
        // The group is announced too, even when the temporary's own row was not found.
        announce(groupItem);
        break;
    }
    case VeskBuddy::Custom: {
        const VeskBuddy parent = VeskBuddyCustom(buddy).getParent();
        VeskRosterItem *parentItem = itemForBuddy(parent);
        if (parentItem)
            announce(parentItem->childForBuddy(buddy));
        // This finds the parent only when it is a top-level group; a parent of any other type was
        // announced just above.
        announce(m_root->childForBuddy(parent));
        break;
    }
    default:
        break;
    }
}

void VeskRosterModel::emitExpandRow(const VeskBuddy &buddy)
{
    // Uses the node itemForBuddy returns; a buddy with no node emits nothing.
    const QModelIndex row = index(itemForBuddy(buddy));
    if (row.isValid())
        emit expandRow(row);
}

// Search expansion.

void VeskRosterModel::addSearchExpanded(const QModelIndex &index)
{
    // Only indexes of this model are kept, so the proxy must pass source indexes.
    if (!index.isValid() || index.model() != this)
        return;
    // A persistent index follows its row through inserts and removals made while the search is
    // open; duplicates are skipped because the proxy may filter the same row many times.
    const QPersistentModelIndex row(index);
    if (!m_searchExpanded.contains(row))
        m_searchExpanded.append(row);
}

void VeskRosterModel::restoreClosed()
{
    // The list is copied and cleared first, so whatever runs on collapseRow starts from an empty
    // list; rows removed since they were recorded are now invalid and are skipped.
    const QList<QPersistentModelIndex> rows = m_searchExpanded;
    m_searchExpanded.clear();
    for (const QPersistentModelIndex &row : rows) {
        if (row.isValid())
            emit collapseRow(row);
    }
}

// Roles.

QString VeskRosterModel::getDisplay(const VeskBuddy &buddy) const
{
    return VeskRosterSortersManager::getInstance()->getDisplay(buddy);
}

bool VeskRosterModel::filter(const VeskBuddy &buddy, const QRegExp &pattern) const
{
    // m_filterOnlyByDisplay tells the sorters manager whether only the displayed name is matched.
    return VeskRosterSortersManager::getInstance()->filter(buddy, pattern, m_filterOnlyByDisplay);
}

bool VeskRosterModel::getExpandRole(const VeskBuddy &buddy) const
{
    if (buddy.getType() == VeskBuddy::Group)
        return VeskBuddyGroup(buddy).isExpanded();
    if (buddy.getType() == VeskBuddy::Meta)
        return VeskBuddyMeta(buddy).isExpanded();
    return false;
}

QString VeskRosterModel::getPresenceIcon(const VeskBuddy &buddy) const
{
    const QString base = rosterIcons();
    switch (buddy.getType()) {
    case VeskBuddy::Group:
        return base
            + (VeskBuddyGroup(buddy).isExpanded() ? QStringLiteral("group_expanded.png")
                                                  : QStringLiteral("group_closed.png"));
    case VeskBuddy::Meta: {
        const VeskBuddyMeta meta(buddy);
        const QList<VeskBuddy> members = meta.getBuddies();
        for (const VeskBuddy &member : members) {
            // Unread messages in any member take precedence over the presence icon.
            if (member.unreadMessages() != 0)
                return base + QStringLiteral("unread.png");
        }
        const VeskBuddyContact current(meta.getCurrentBuddy());
        // A meta whose current member is not a valid contact shows the closed group icon.
        return base + (current.isValid() ? current.getPresenceIcon() : QStringLiteral("group_closed.png"));
    }
    case VeskBuddy::Contact:
        return base
            + (buddy.unreadMessages() != 0 ? QStringLiteral("unread.png") : VeskBuddyContact(buddy).getPresenceIcon());
    case VeskBuddy::Temporary:
        return base
            + (buddy.unreadMessages() != 0 ? QStringLiteral("unread.png")
                                           : VeskBuddyTemporary(buddy).getPresence().getIcon());
    case VeskBuddy::Custom:
        return base + VeskBuddyCustom(buddy).getPresenceIconPath();
    default:
        return QString();
    }
}

QString VeskRosterModel::getAvatarPath(const VeskBuddy &buddy) const
{
    switch (buddy.getType()) {
    case VeskBuddy::Meta: {
        const VeskBuddyMeta meta(buddy);
        // Falls back from the current member's avatar to the first member that has one, then to
        // the theme default when enabled; for example, a current member with no avatar and a
        // second member with one gives the second member's avatar.
        QString path = VeskBuddyContact(meta.getCurrentBuddy()).getAvatarPath();
        if (path.isEmpty()) {
            const QList<VeskBuddy> members = meta.getBuddies();
            for (const VeskBuddy &member : members) {
                path = VeskBuddyContact(member).getAvatarPath();
                if (!path.isEmpty())
                    break;
            }
        }
        if (path.isEmpty() && m_showDefaultAvatar)
            path = defaultAvatar();
        return path;
    }
    case VeskBuddy::Contact: {
        const VeskBuddyContact contact(buddy);
        // Members of a meta show no avatar when the subcontact switch is off.
        if (contact.getParent().getType() == VeskBuddy::Meta && !m_showSubcontactAvatar)
            return QString();
        const QString path = contact.getAvatarPath();
        return path.isEmpty() && m_showDefaultAvatar ? defaultAvatar() : path;
    }
    case VeskBuddy::Temporary:
        return m_showDefaultAvatar ? defaultAvatar() : QString();
    case VeskBuddy::Custom:
        return VeskBuddyCustom(buddy).getAvatarPath();
    default:
        return QString();
    }
}

QString VeskRosterModel::getPresenceDescription(const VeskBuddy &buddy) const
{
    switch (buddy.getType()) {
    case VeskBuddy::Meta: {
        const VeskBuddyMeta meta(buddy);
        // Uses the same fallback as the avatar: the current member first, then the first member
        // with a non-empty description; there is no default.
        QString description = VeskBuddyContact(meta.getCurrentBuddy()).getPresence().getDescription();
        if (description.isEmpty()) {
            const QList<VeskBuddy> members = meta.getBuddies();
            for (const VeskBuddy &member : members) {
                description = VeskBuddyContact(member).getPresence().getDescription();
                if (!description.isEmpty())
                    break;
            }
        }
        return description;
    }
    case VeskBuddy::Contact: {
        const VeskBuddyContact contact(buddy);
        // Members of a meta show no description when the subcontact switch is off.
        if (contact.getParent().getType() == VeskBuddy::Meta && !m_showSubcontactDescription)
            return QString();
        return contact.getPresence().getDescription();
    }
    case VeskBuddy::Temporary:
        return VeskBuddyTemporary(buddy).getPresence().getDescription();
    case VeskBuddy::Custom:
        return VeskBuddyCustom(buddy).getDescription();
    default:
        return QString();
    }
}

void VeskRosterModel::setupPaintingStyle()
{
    // Called only for its side effect of creating the settings manager, so that
    // settingsMgrPrivInstance is set before readGlobalSettings uses it.
    VeskSettingsManager::getInstance();
    // Each entry names a global setting key, its default and the member it sets; both loops below
    // walk this one table, so keys and members stay paired.
    const struct
    {
        const char *key;
        bool value;
        bool *target;
    } switches[] = {{"show_protocol_icon", false, &m_showProtocolIcon},
                    {"show_phone_icon", false, &m_showPhoneIcon},
                    {"show_avatars", true, &m_showAvatars},
                    {"show_descriptions", true, &m_showDescriptions},
                    {"show_default_avatar", false, &m_showDefaultAvatar},
                    {"show_subcontact_avatar", true, &m_showSubcontactAvatar},
                    {"show_subcontact_description", true, &m_showSubcontactDescription},
                    {"filter_only_by_display", true, &m_filterOnlyByDisplay}};
    QList<VeskField> fields;
    for (const auto &entry : switches)
        fields << VeskField::checkBox(QString(), QLatin1String(entry.key), entry.value);
    const QHash<QString, VeskField> read =
        VeskSettingsManagerPrivate::settingsMgrPrivInstance->readGlobalSettings(fields);
    for (const auto &entry : switches)
        *entry.target =
            read.value(QLatin1String(entry.key), VeskField::checkBox(QString(), "x", entry.value)).isChecked();
}
