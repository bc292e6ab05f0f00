#pragma once

#include "vesk_gui_roster_export.h"

#include "veskbuddy.h"
#include "veskbuddycontact.h"
#include "veskbuddycustom.h"
#include "veskbuddygroup.h"
#include "veskbuddymeta.h"
#include "veskbuddytemporary.h"
#include "veskpresence.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QMimeData>
#include <QModelIndexList>
#include <QPersistentModelIndex>
#include <QRegExp>

class VeskRosterItem;

// The drag payload of roster rows: a marker under the roster type and the rows' indexes.
class VESK_GUI_ROSTER_EXPORT VeskRosterMimeData : public QMimeData
{
    Q_OBJECT

public:
    VeskRosterMimeData();
    ~VeskRosterMimeData() override;

    QModelIndexList indexes;
};

// The roster as a one-column tree: groups at the top, meta contacts, contacts, temporary
// contacts and custom items below. It mirrors the tree's shape only; every role reads the
// shared roster records live. A hash from item to node spans the whole tree, so finding an
// item's row is one look-up.
class VESK_GUI_ROSTER_EXPORT VeskRosterModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Roles {
        AvatarRole = Qt::UserRole,
        TypeRole = Qt::UserRole + 1,
        ExpandRole = Qt::UserRole + 2,
        DescriptionRole = Qt::UserRole + 3,
        ChildCountRole = Qt::UserRole + 6,
        OnlineChildCountRole = Qt::UserRole + 7,
        FontStyleRole = Qt::UserRole + 8,
        PresenceRole = Qt::UserRole + 9,
        ProtocolIconRole = Qt::UserRole + 10,
        SubcontactRole = Qt::UserRole + 11,
        ExpandIconRole = Qt::UserRole + 12,
        PhoneIconRole = Qt::UserRole + 13,
        ParentTypeRole = Qt::UserRole + 14
    };
    enum FontStyle { Italic = 1, StrikeOut = 2 };

    static VeskRosterModel *getInstance();
    ~VeskRosterModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex index(VeskRosterItem *item) const;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDropActions() const override;
    // Dropped rows carry no item data: nothing is ever dropped.
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

    void clear();
    void setupPaintingStyle();
    // Remembers a collapsed row opened for a search, once.
    void addSearchExpanded(const QModelIndex &index);
    QString getDisplay(const VeskBuddy &buddy) const;
    bool filter(const VeskBuddy &buddy, const QRegExp &pattern) const;
    // The node of the item, or null.
    VeskRosterItem *itemForBuddy(const VeskBuddy &buddy) const;
    // The item of a model index, or null for an invalid one.
    static VeskRosterItem *itemOf(const QModelIndex &index);

    static VeskRosterModel *instance;

public slots:
    void addBuddy(const VeskBuddy &buddy);
    void updateBuddy(const VeskBuddy &buddy);
    void emitExpandRow(const VeskBuddy &buddy);
    void removeBuddy(const VeskBuddy &buddy);
    void removeBuddyFromParent(const VeskBuddy &parent, const VeskBuddy &buddy);
    void addBuddyToParent(const VeskBuddy &parent, const VeskBuddy &buddy);
    void restoreClosed();

signals:
    void expandRow(const QModelIndex &index);
    void collapseRow(const QModelIndex &index);

protected:
    explicit VeskRosterModel(QObject *parent = nullptr);

    void addGroup(const VeskBuddyGroup &group);
    void addMeta(const VeskBuddyMeta &meta);
    void addContact(const VeskBuddyContact &contact);
    void addTemporary(const VeskBuddyTemporary &temporary);
    void addCustom(const VeskBuddyCustom &custom);
    void updateGroup(const VeskBuddyGroup &group);
    void updateContact(const VeskBuddyContact &contact);
    void updateMetaOrTemporary(const VeskBuddy &buddy);
    bool getExpandRole(const VeskBuddy &buddy) const;
    QString getPresenceIcon(const VeskBuddy &buddy) const;
    QString getAvatarPath(const VeskBuddy &buddy) const;
    QString getPresenceDescription(const VeskBuddy &buddy) const;

private:
    // Appends a node for the buddy under the parent node and announces the row.
    VeskRosterItem *appendRow(VeskRosterItem *parentItem, const VeskBuddy &buddy);
    void removeRow(VeskRosterItem *item);
    void forgetSubtree(VeskRosterItem *item);
    void announce(VeskRosterItem *item);
    QVariant contactData(const VeskBuddy &buddy, VeskRosterItem *item, int role) const;

    VeskRosterItem *m_root;
    QMultiHash<VeskBuddy, VeskRosterItem *> m_items;
    QList<QPersistentModelIndex> m_searchExpanded;

    bool m_showProtocolIcon = false;
    bool m_showPhoneIcon = false;
    bool m_showAvatars = true;
    bool m_showDescriptions = true;
    bool m_showDefaultAvatar = false;
    bool m_showSubcontactAvatar = true;
    bool m_showSubcontactDescription = true;
    bool m_filterOnlyByDisplay = true;
};

Q_DECLARE_METATYPE(VeskPresence)
