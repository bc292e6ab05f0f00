/*
 * Checks the roster tree model and its filter proxy against the roster held by a fresh
 * RosterWorld. init puts the model instance behind a VeskRosterFilterProxy and a RosterForwarder
 * built on the model; cleanup tears them down in reverse and expects deleting the model to clear
 * its instance pointer. With the forwarder in place, tests change the roster and inspect rows,
 * roles and signals through rowOf and shown; contactOfAMetaInANewGroup drops the forwarder so that
 * it can feed the model by hand. Display switches are written straight into the private settings
 * and take effect after setupPaintingStyle.
 */
#include "vesktest.h"

#include "rosterforwarder.h"
#include "rosterworld.h"

#include "veskaccountconnection.h"
#include "veskbuddyfunctions.h"
#include "veskconstrange.h"
#include "veskroster_p.h"
#include "veskrosterfilterkinds.h"
#include "veskrosterfilterproxy.h"
#include "veskrosterfiltersmanager.h"
#include "veskrosterfiltersstack.h"
#include "veskrosteritem.h"
#include "veskrostermodel.h"
#include "veskrostersortersmanager.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>

#include <memory>

class tst_RosterModel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void staysConsistentThroughRandomOperations();
    void contactOfAMetaInANewGroup();
    void movedMetaKeepsItsMembers();
    void roles();
    void setData();
    void dragPayload();
    void proxyHidesEmptyGroups();
    void proxyShowsAMetaWithItsMembers();
    void proxyRecordsCollapsedRowsOnce();
    void proxyMatchesOtherItemsByName();
    void proxyOrdersByTheLiveChain();

private:
    static void setSwitch(const char *key, bool on)
    {
        VeskSettingsManagerPrivate::settingsMgrPrivInstance->writeGlobalSetting(
            VeskField::checkBox(QString(), QLatin1String(key), on));
    }
    // Gives an invalid index when the model has no item for the buddy.
    QModelIndex rowOf(const VeskBuddy &buddy) const { return m_model->index(m_model->itemForBuddy(buddy)); }
    QVariant role(const VeskBuddy &buddy, int role) const { return rowOf(buddy).data(role); }
    // The display texts of the proxy's rows under the parent, top to bottom.
    QStringList shown(const QModelIndex &proxyParent = QModelIndex()) const;
    // mapFromSource gives an invalid index for a row the proxy filters out.
    QModelIndex proxyRowOf(const VeskBuddy &buddy) const { return m_proxy->mapFromSource(rowOf(buddy)); }

    std::unique_ptr<RosterWorld> m_world;
    // Raw pointer to the model instance; cleanup deletes it itself.
    VeskRosterModel *m_model = nullptr;
    // The proxy and forwarder both hold the model, so cleanup resets them before the model is
    // deleted.
    std::unique_ptr<VeskRosterFilterProxy> m_proxy;
    std::unique_ptr<RosterForwarder> m_forwarder;
};

void tst_RosterModel::init()
{
    m_world = std::make_unique<RosterWorld>();
    m_model = VeskRosterModel::getInstance();
    m_proxy = std::make_unique<VeskRosterFilterProxy>();
    m_proxy->setSourceModel(m_model);
    m_forwarder = std::make_unique<RosterForwarder>(m_model);
}

void tst_RosterModel::cleanup()
{
    // Nothing may still refer to the model when it is deleted, and its destructor must null
    // VeskRosterModel::instance.
    m_forwarder.reset();
    m_proxy.reset();
    delete m_model;
    QVERIFY(!VeskRosterModel::instance);
    m_model = nullptr;
    m_world.reset();
}

QStringList tst_RosterModel::shown(const QModelIndex &proxyParent) const
{
    QStringList names;
    for (int row = 0; row < m_proxy->rowCount(proxyParent); ++row)
        names << m_proxy->index(row, 0, proxyParent).data().toString();
    return names;
}

void tst_RosterModel::staysConsistentThroughRandomOperations()
{
    // Fatal mode stops the test at the first model rule broken by any of the 1000 steps, in the
    // model or the proxy.
    QAbstractItemModelTester modelTester(m_model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester proxyTester(m_proxy.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    m_proxy->sort(0, Qt::DescendingOrder);
    VeskRoster *roster = m_world->roster;
    // A fixed seed repeats the same sequence of operations on every run.
    QRandomGenerator random(28031);
    const QStringList groups {"G0", "G1", "G2", "G3", "G4"};
    // Two of the five meta names are empty, so pick returns "" with chance 2 in 5.
    const QStringList metas {"", "", "M0", "M1", "M2"};
    auto pick = [&random](const QStringList &list) { return list.at(random.bounded(list.size())); };
    auto account = [&] { return random.bounded(2) ? m_world->alphaAccount : m_world->betaAccount; };
    // Draws from the list getBuddiesForAccount(nullptr) returns, or gives an invalid contact when
    // there are none; the cases below skip an invalid pick.
    auto someContact = [&]() -> VeskBuddyContact {
        const QList<VeskBuddy> all = roster->getBuddiesForAccount(nullptr);
        QList<VeskBuddy> contacts;
        for (const VeskBuddy &buddy : all) {
            if (buddy.getType() == VeskBuddy::Contact)
                contacts << buddy;
        }
        return contacts.isEmpty() ? VeskBuddyContact() : VeskBuddyContact(contacts.at(random.bounded(contacts.size())));
    };
    const QList<VeskPresence::Flag> flags {VeskPresence::Available, VeskPresence::Away, VeskPresence::Unavailable};

    for (int step = 0; step < 1000; ++step) {
        // Cases 0 to 2 take three chances in twelve and add contacts with ids drawn from 80 per
        // account, so later draws may hit an id already used.
        const int operation = random.bounded(12);
        const VeskBuddyContact contact = someContact();
        switch (operation) {
        case 0:
        case 1:
        case 2:
            m_world->contact(account(), QString("c%1").arg(random.bounded(80)), QString("name %1").arg(step),
                             flags.at(random.bounded(3)), pick(groups), pick(metas));
            break;
        case 3:
            if (contact.isValid())
                roster->changeGroup(contact, pick(groups));
            break;
        case 4:
            if (contact.isValid())
                roster->updateContact(contact, contact.getDisplay(), pick(groups), pick(metas), {}, {});
            break;
        case 5: {
            const QList<VeskBuddyMeta> all = roster->getMetas();
            if (!all.isEmpty())
                roster->changeGroup(all.at(random.bounded(all.size())), pick(groups));
            break;
        }
        case 6:
            if (contact.isValid())
                roster->updateContactPresence(contact,
                                              contact.getAccount()->getProtocol()->createPresenceWithFlag(
                                                  flags.at(random.bounded(3)), QString::number(step)),
                                              VeskBuddyResource());
            break;
        case 7:
            if (contact.isValid())
                roster->renameBuddy(contact, QString("renamed %1").arg(step));
            break;
        case 8:
            if (contact.isValid())
                roster->removeContact(contact);
            break;
        case 9: {
            // Temporary ids repeat among ten; when adding gives an invalid buddy, the first
            // temporary found is removed instead.
            const VeskBuddy temporary = roster->addTemporaryContact(account(), QString("t%1").arg(random.bounded(10)),
                                                                    m_world->presence(VeskPresence::Away));
            if (!temporary.isValid()) {
                for (const VeskBuddy &buddy : vesk_constRange(roster->getBuddiesForAccount(nullptr))) {
                    if (buddy.getType() == VeskBuddy::Temporary) {
                        roster->removeTemporary(buddy);
                        break;
                    }
                }
            }
            break;
        }
        case 10: {
            const QList<VeskBuddyCustom> customs = roster->getCustomBuddies();
            // Customs are removed once more than three exist, otherwise one more is added.
            if (customs.size() > 3)
                roster->removeCustom(customs.first());
            else
                roster->addCustom(QString("custom %1").arg(step), pick(groups), "phone", m_world->ownerId(), {}, "d",
                                  QString(), QString());
            break;
        }
        case 11:
            // Two times in three the filter text is cleared, otherwise a single digit filters; the
            // proxy is then invalidated and sorted again.
            m_proxy->setFilterFixedString(random.bounded(3) ? QString() : QString::number(random.bounded(10)));
            m_proxy->invalidate();
            m_proxy->sort(0, Qt::DescendingOrder);
            break;
        }
    }

    // The tree mirrors the roster.
    const QList<VeskBuddy> buddies = roster->getBuddiesForAccount(nullptr);
    QVERIFY(!buddies.isEmpty());
    for (const VeskBuddy &buddy : buddies) {
        VeskRosterItem *item = m_model->itemForBuddy(buddy);
        QVERIFY2(item, qPrintable(buddyId(buddy)));
        // Each item's parent item holds the buddy that buddyParent names for it.
        QCOMPARE(item->getParent()->getBuddy(), buddyParent(buddy));
    }
    for (const VeskBuddyCustom &custom : vesk_constRange(roster->getCustomBuddies()))
        QVERIFY(m_model->itemForBuddy(custom));
    // The top level rows are the groups, one per group name.
    QCOMPARE(m_model->rowCount(), roster->getGroupsNames().size());

    // clear announces all rows in one removal, a second clear on the empty model emits nothing,
    // and afterwards no buddy has an item.
    QSignalSpy removed(m_model, &QAbstractItemModel::rowsRemoved);
    m_model->clear();
    QCOMPARE(m_model->rowCount(), 0);
    QCOMPARE(removed.count(), 1);
    m_model->clear();
    QCOMPARE(removed.count(), 1);
    QVERIFY(!m_model->itemForBuddy(buddies.first()));
}

void tst_RosterModel::contactOfAMetaInANewGroup()
{
    // Without the forwarder, only the explicit addBuddy calls reach the model.
    m_forwarder.reset();
    const VeskBuddyContact contact =
        m_world->contact(m_world->alphaAccount, "a@alpha", "A", VeskPresence::Available, "New", "Meta");
    QSignalSpy inserted(m_model, &QAbstractItemModel::rowsInserted);
    QSignalSpy expand(m_model, &VeskRosterModel::expandRow);
    m_model->addBuddy(contact);
    // One call inserts three levels: group New, meta Meta under it, and A under the meta.
    QCOMPARE(inserted.count(), 3);
    QCOMPARE(m_model->rowCount(), 1);
    const QModelIndex group = m_model->index(0, 0);
    QCOMPARE(group.data().toString(), QString("New"));
    QCOMPARE(m_model->rowCount(group), 1);
    const QModelIndex meta = m_model->index(0, 0, group);
    QCOMPARE(meta.data().toString(), QString("Meta"));
    QCOMPARE(m_model->index(0, 0, meta).data().toString(), QString("A"));
    QCOMPARE(m_model->parent(m_model->index(0, 0, meta)), meta);
    QVERIFY(expand.count() >= 3);
    QCOMPARE(expand.first().first().toModelIndex(), group); // a new group asks for its own row

    // Adding the same contact again, or its meta, inserts nothing more.
    m_model->addBuddy(contact);
    m_model->addBuddy(contact.getParent());
    QCOMPARE(inserted.count(), 3);
    // A null item maps to an invalid index.
    QVERIFY(!m_model->index(nullptr).isValid());
}

void tst_RosterModel::movedMetaKeepsItsMembers()
{
    const VeskBuddyContact a =
        m_world->contact(m_world->alphaAccount, "a@alpha", "A", VeskPresence::Available, "Old", "Team");
    const VeskBuddyContact b =
        m_world->contact(m_world->alphaAccount, "b@alpha", "B", VeskPresence::Available, "Old", "Team");
    m_world->contact(m_world->alphaAccount, "c@alpha", "C", VeskPresence::Available, "Old");
    const VeskBuddy meta = a.getParent();
    // The roster announces the meta contact's removal from its group first, with its rows.
    m_world->roster->changeGroup(meta, "New");
    VeskRosterItem *metaItem = m_model->itemForBuddy(meta);
    QVERIFY(metaItem);
    QCOMPARE(metaItem->getParent()->getBuddy().getDisplay(), QString("New"));
    // After the move the meta item sits under New and still holds both A and B, so its members
    // were not lost on the way.
    QCOMPARE(metaItem->childCount(), 2);
    QCOMPARE(m_model->itemForBuddy(a)->getParent(), metaItem);
    QCOMPARE(m_model->itemForBuddy(b)->getParent(), metaItem);
    QCOMPARE(m_model->rowCount(rowOf(meta)), 2);
}

void tst_RosterModel::roles()
{
    VeskRoster *roster = m_world->roster;
    const QString rosterTheme = VeskSettingsManager::getInstance()->getCurrentRosterThemeDir();
    const QString mainTheme = VeskSettingsManager::getInstance()->getCurrentThemeDir();
    // The icon paths below are the roster theme dir joined with a relative path, which needs the
    // trailing slash.
    QVERIFY(rosterTheme.endsWith('/'));

    const VeskBuddyContact alphaMember =
        m_world->contact(m_world->alphaAccount, "f@alpha", "First", VeskPresence::Available, "G", "Meta");
    const VeskBuddyContact betaMember =
        m_world->contact(m_world->betaAccount, "s@beta", "Second", VeskPresence::Away, "G", "Meta");
    const VeskBuddy meta = alphaMember.getParent();
    // The meta contact's current member shows; the other one stands in for what it lacks.
    const VeskBuddyContact first(VeskBuddyMeta(meta).getCurrentBuddy());
    const VeskBuddyContact second(first == alphaMember ? betaMember : alphaMember);
    // Giving second an avatar and a description must not change which member is current.
    roster->updateContactAvatar(second, "/avatars/second.png");
    roster->updateContactPresence(
        second,
        second.getAccount()->getProtocol()->createPresenceWithId(second.getPresence().getId(), "second's words"),
        VeskBuddyResource());
    QCOMPARE(VeskBuddyMeta(meta).getCurrentBuddy(), VeskBuddy(first));
    QCOMPARE(role(meta, VeskRosterModel::AvatarRole).toString(), QString("/avatars/second.png"));
    QCOMPARE(role(meta, VeskRosterModel::DescriptionRole).toString(), QString("second's words"));
    QCOMPARE(role(meta, VeskRosterModel::PresenceRole).value<VeskPresence>().getId(), first.getPresence().getId());
    QCOMPARE(role(meta, VeskRosterModel::TypeRole).toInt(), int(VeskBuddy::Meta));
    // Both members are counted, and both count as online even though one is Away.
    QCOMPARE(role(meta, VeskRosterModel::ChildCountRole).toInt(), 2);
    QCOMPARE(role(meta, VeskRosterModel::OnlineChildCountRole).toInt(), 2);
    QCOMPARE(role(meta, VeskRosterModel::ParentTypeRole).toInt(), int(VeskBuddy::Group));
    QCOMPARE(role(meta, VeskRosterModel::ExpandIconRole).toString(),
             rosterTheme + (VeskBuddyMeta(meta).isExpanded() ? "icons/group_expanded.png" : "icons/group_closed.png"));
    QCOMPARE(role(first, VeskRosterModel::ParentTypeRole).toInt(), int(VeskBuddy::Meta));
    QCOMPARE(role(first, VeskRosterModel::SubcontactRole).toBool(), true);
    QCOMPARE(role(first, VeskRosterModel::ExpandIconRole).toString(), rosterTheme + "icons/group_closed.png");
    QCOMPARE(role(first.getParent(), VeskRosterModel::OnlineChildCountRole).toInt(), 2);
    // A group row has ParentTypeRole 0, and its online count is 1 because its only child is the
    // meta contact.
    QCOMPARE(role(VeskBuddyMeta(meta).getGroup(), VeskRosterModel::ParentTypeRole).toInt(), 0);
    QCOMPARE(role(VeskBuddyMeta(meta).getGroup(), VeskRosterModel::OnlineChildCountRole).toInt(), 1);
    // A contact with no children reports -1 online children.
    QCOMPARE(role(first, VeskRosterModel::OnlineChildCountRole).toInt(), -1);
    // These roles are expected to give no value for a contact row.
    for (int unused : {Qt::UserRole + 4, Qt::UserRole + 5, Qt::UserRole + 15, int(Qt::ToolTipRole)})
        QVERIFY(!role(first, unused).isValid());
    QVERIFY(!m_model->data(QModelIndex(), Qt::DisplayRole).isValid());

    // Unread messages show on the meta contact's row.
    VeskBuddy unread = second;
    // unread shares the handle with second, so setting its count marks second itself, and the meta
    // row shows the unread icon as well.
    unread.setUnreadMessages(1);
    QCOMPARE(role(meta, Qt::DecorationRole).toString(), rosterTheme + "icons/unread.png");
    QCOMPARE(role(second, Qt::DecorationRole).toString(), rosterTheme + "icons/unread.png");
    unread.setUnreadMessages(0);

    // A meta contact without contacts.
    const VeskBuddyMeta empty = roster->addMeta("Empty", "G");
    m_model->addBuddy(empty);
    // An empty meta shows the closed group icon and has no avatar.
    QCOMPARE(role(empty, Qt::DecorationRole).toString(), rosterTheme + "icons/group_closed.png");
    QCOMPARE(role(empty, VeskRosterModel::AvatarRole).toString(), QString());

    // Avatar switches.
    const VeskBuddyContact plain =
        m_world->contact(m_world->alphaAccount, "p@alpha", "Plain", VeskPresence::Available, "G");
    QCOMPARE(role(plain, VeskRosterModel::AvatarRole).toString(), QString());
    // show_default_avatar gives a plain contact the main theme's default avatar and the empty meta
    // too; with show_subcontact_avatar off, members of a meta show none, even second, which has
    // its own.
    setSwitch("show_default_avatar", true);
    setSwitch("show_subcontact_avatar", false);
    m_model->setupPaintingStyle();
    QCOMPARE(role(plain, VeskRosterModel::AvatarRole).toString(), mainTheme + "icons/avatar.png");
    QCOMPARE(role(second, VeskRosterModel::AvatarRole).toString(), QString());
    QCOMPARE(role(first, VeskRosterModel::AvatarRole).toString(), QString());
    QCOMPARE(role(empty, VeskRosterModel::AvatarRole).toString(), mainTheme + "icons/avatar.png");
    // show_avatars off overrides the default avatar; show_subcontact_description off blanks a
    // member's description while the meta row keeps its own.
    setSwitch("show_avatars", false);
    setSwitch("show_subcontact_description", false);
    m_model->setupPaintingStyle();
    QCOMPARE(role(plain, VeskRosterModel::AvatarRole).toString(), QString());
    QCOMPARE(role(second, VeskRosterModel::DescriptionRole).toString(), QString());
    QCOMPARE(role(meta, VeskRosterModel::DescriptionRole).toString(), QString("second's words"));

    // Phone icon and protocol icon.
    QVERIFY(!role(plain, VeskRosterModel::PhoneIconRole).isValid());
    // A phone number alone shows no icon until show_phone_icon is on; second has no phone and
    // stays without one.
    roster->updateContact(plain, {VeskField::lineEdit(QString(), "phone", "123")});
    QVERIFY(!role(plain, VeskRosterModel::PhoneIconRole).isValid());
    setSwitch("show_phone_icon", true);
    m_model->setupPaintingStyle();
    QCOMPARE(role(plain, VeskRosterModel::PhoneIconRole).toString(), rosterTheme + "icons/phone.png");
    QVERIFY(!role(second, VeskRosterModel::PhoneIconRole).isValid());
    QCOMPARE(role(plain, VeskRosterModel::ProtocolIconRole).toString(), QString());

    // Font style bits: only a boolean true counts.
    roster->updateContactAttrib(plain, "italic", VeskArg("yes"));
    QCOMPARE(role(plain, VeskRosterModel::FontStyleRole).toInt(), 0);
    roster->updateContactAttrib(plain, "strike", VeskArg(true));
    QCOMPARE(role(plain, VeskRosterModel::FontStyleRole).toInt(), 2);
    roster->updateContactAttrib(plain, "italic", VeskArg(true));
    QCOMPARE(role(plain, VeskRosterModel::FontStyleRole).toInt(), 3);
    QCOMPARE(role(meta, VeskRosterModel::FontStyleRole).toInt(), 0);

    // A temporary contact sits in its group and has the default avatar only.
    const VeskBuddy temporary =
        roster->addTemporaryContact(m_world->alphaAccount, "t@alpha", m_world->presence(VeskPresence::Away));
    // Its decoration is the away icon, matching the Away presence it was added with.
    QCOMPARE(role(temporary, VeskRosterModel::ParentTypeRole).toInt(), int(VeskBuddy::Group));
    QCOMPARE(role(temporary, Qt::DecorationRole).toString(), rosterTheme + "icons/away.png");
}

void tst_RosterModel::setData()
{
    VeskRoster *roster = m_world->roster;
    const VeskBuddyContact contact =
        m_world->contact(m_world->alphaAccount, "c@alpha", "Carl", VeskPresence::Available, "G");
    const VeskBuddy temporary =
        roster->addTemporaryContact(m_world->alphaAccount, "t@alpha", m_world->presence(VeskPresence::Away));
    const QString temporaryName = temporary.getDisplay();
    QSignalSpy changed(m_model, &QAbstractItemModel::dataChanged);

    // Renaming a temporary contact is refused, leaves its name as it was and emits nothing.
    QVERIFY(!m_model->setData(rowOf(temporary), "New name", Qt::DisplayRole));
    QCOMPARE(temporary.getDisplay(), temporaryName);
    QCOMPARE(changed.count(), 0);

    // A temporary contact's own row is announced, then its group's.
    m_model->updateBuddy(temporary);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), rowOf(temporary));
    QCOMPARE(changed.at(1).at(0).toModelIndex(), rowOf(VeskBuddyTemporary(temporary).getGroup()));
    changed.clear();

    // Editing the display text renames the contact in the roster.
    QVERIFY(m_model->setData(rowOf(contact), "Carla", Qt::DisplayRole));
    QCOMPARE(contact.getDisplay(), QString("Carla"));
    QVERIFY(changed.count() >= 1);

    const VeskBuddyGroup group(contact.getParent());
    QVERIFY(group.isExpanded());
    changed.clear();
    // ExpandRole collapses a group and emits exactly one change; a contact row refuses it.
    QVERIFY(m_model->setData(rowOf(group), false, VeskRosterModel::ExpandRole));
    QVERIFY(!group.isExpanded());
    QCOMPARE(changed.count(), 1);
    QVERIFY(!m_model->setData(rowOf(contact), true, VeskRosterModel::ExpandRole));

    // Size hints are kept per row, and a row never given one reports QSize(-1, -1).
    QVERIFY(m_model->setData(rowOf(contact), QSize(10, 20), Qt::SizeHintRole));
    QCOMPARE(role(contact, Qt::SizeHintRole).toSize(), QSize(10, 20));
    QCOMPARE(role(group, Qt::SizeHintRole).toSize(), QSize(-1, -1));
    QVERIFY(!m_model->setData(QModelIndex(), "x", Qt::DisplayRole));
    QVERIFY(!m_model->setData(rowOf(contact), "x", Qt::ToolTipRole));

    // The root accepts drops; contacts can be dragged but groups cannot, and temporary rows are
    // not editable.
    QCOMPARE(m_model->flags(QModelIndex()), Qt::ItemIsDropEnabled);
    QVERIFY(m_model->flags(rowOf(contact)) & Qt::ItemIsDragEnabled);
    QVERIFY(!(m_model->flags(rowOf(group)) & Qt::ItemIsDragEnabled));
    QVERIFY(!(m_model->flags(rowOf(temporary)) & Qt::ItemIsEditable));
}

void tst_RosterModel::dragPayload()
{
    const VeskBuddyContact a = m_world->contact(m_world->alphaAccount, "a@alpha", "A", VeskPresence::Available, "G");
    const VeskBuddyContact b = m_world->contact(m_world->alphaAccount, "b@alpha", "B", VeskPresence::Available, "G");
    // The invalid index is dropped from the list and the rest keep their given order, b before a.
    std::unique_ptr<QMimeData> data(m_model->mimeData({rowOf(b), QModelIndex(), rowOf(a)}));
    auto *roster = qobject_cast<VeskRosterMimeData *>(data.get());
    QVERIFY(roster);
    QCOMPARE(roster->indexes, QModelIndexList({rowOf(b), rowOf(a)}));
    QCOMPARE(m_model->mimeTypes(), QStringList({"application/vesk-roster-item"}));
    // The payload bytes are only the marker "item"; the indexes travel in the mime object itself.
    QCOMPARE(data->data("application/vesk-roster-item"), QByteArray("item"));

    const QModelIndex group = rowOf(a.getParent());
    QSignalSpy inserted(m_model, &QAbstractItemModel::rowsInserted);
    // Dropping these rows into their own group is refused, inserts nothing and leaves the group
    // with its two rows.
    QVERIFY(!m_model->canDropMimeData(data.get(), Qt::MoveAction, 0, 0, group));
    QVERIFY(!m_model->dropMimeData(data.get(), Qt::MoveAction, 0, 0, group));
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(m_model->rowCount(group), 2);
}

void tst_RosterModel::proxyHidesEmptyGroups()
{
    const VeskBuddyContact ann =
        m_world->contact(m_world->alphaAccount, "ann@alpha", "Ann", VeskPresence::Unavailable, "Friends");
    // A group with no members is added, and the proxy hides it.
    m_model->addBuddy(m_world->roster->addGroup("Empty"));
    m_proxy->invalidate();
    QCOMPARE(shown(), QStringList({"Friends"}));

    // A stack passing only available contacts hides the group with its member.
    VeskRosterFiltersManager *filters = VeskRosterFiltersManager::getInstance();
    VeskRosterFiltersStack *stack = filters->addStackFilter("Online", VeskRosterFilter::AND);
    VeskRosterFilter *presence = VeskRosterFiltersManager::createFilter("presence", VeskRosterFilter::Single);
    QList<VeskField> fields = presence->getConfiguration();
    // Field 1 of the presence filter chooses which presence passes.
    fields[1].setSelectedId("available");
    presence->setConfiguration(fields);
    stack->appendFilter(presence);
    filters->setCurrentFilter("Online");
    m_proxy->invalidate();
    // Ann is unavailable, so her group is hidden along with her.
    QVERIFY(shown().isEmpty());

    m_world->roster->updateContactPresence(ann, m_world->presence(VeskPresence::Available), VeskBuddyResource());
    m_proxy->invalidate();
    QCOMPARE(shown(), QStringList({"Friends"}));
    QCOMPARE(shown(m_proxy->index(0, 0)), QStringList({"Ann"}));

    // Matching ignores case: "AN" finds Ann, while "zz" finds nothing and hides the group.
    m_proxy->setFilterFixedString("zz");
    QVERIFY(shown().isEmpty());
    m_proxy->setFilterFixedString("AN");
    QCOMPARE(shown(), QStringList({"Friends"}));
}

void tst_RosterModel::proxyShowsAMetaWithItsMembers()
{
    m_world->contact(m_world->alphaAccount, "x@alpha", "Xavier", VeskPresence::Available, "G", "Team");
    m_world->contact(m_world->alphaAccount, "y@alpha", "Yves", VeskPresence::Available, "G", "Team");
    m_world->contact(m_world->alphaAccount, "z@alpha", "Zoe", VeskPresence::Available, "G");
    m_proxy->sort(0, Qt::DescendingOrder);
    QSignalSpy expand(m_proxy.get(), &VeskRosterFilterProxy::expandRow);
    QList<VeskBuddy> expandedLater;
    QObject context;
    connect(
        m_proxy.get(), &VeskRosterFilterProxy::expandRow, &context,
        [&expandedLater](const VeskBuddy &buddy) { expandedLater << buddy; }, Qt::QueuedConnection); // the context, declared after the locals, goes first; clazy:exclude=lambda-in-connect
    // Only Yves matches "yv", yet the proxy keeps Team and G so that the path to him stays
    // visible, and it emits expandRow for rows on that path.
    m_proxy->setFilterFixedString("yv");
    const QModelIndex group = m_proxy->index(0, 0);
    QCOMPARE(shown(group), QStringList({"Team"}));
    QCOMPARE(shown(m_proxy->index(0, 0, group)), QStringList({"Yves"}));
    QVERIFY(expand.count() >= 2);
    // Queued, as the view receives it: the handle arrives whole after filtering.
    QTRY_COMPARE(expandedLater.size(), expand.count());
    QCOMPARE(expandedLater.first().getType(), VeskBuddy::Meta);
    m_proxy->setFilterFixedString("team"); // the meta contact's own name is not matched
    QVERIFY(shown().isEmpty());
}

void tst_RosterModel::proxyRecordsCollapsedRowsOnce()
{
    const VeskBuddyContact ann =
        m_world->contact(m_world->alphaAccount, "ann@alpha", "Ann", VeskPresence::Available, "Closed");
    m_world->contact(m_world->alphaAccount, "bob@alpha", "Bob", VeskPresence::Available, "Open");
    const VeskBuddy closed = ann.getParent();
    // Closed is collapsed through ExpandRole before filtering; filtering by "a" leaves only Ann's
    // group.
    QVERIFY(m_model->setData(rowOf(closed), false, VeskRosterModel::ExpandRole));
    QSignalSpy collapse(m_model, &VeskRosterModel::collapseRow);
    m_proxy->invalidate();
    m_proxy->setFilterFixedString("a");
    m_proxy->invalidate();
    QCOMPARE(shown().size(), 1);
    // restoreClosed emits collapseRow for the collapsed row recorded during filtering, and a
    // second call finds nothing more to emit.
    m_model->restoreClosed();
    QCOMPARE(collapse.count(), 1);
    QCOMPARE(collapse.first().first().toModelIndex(), rowOf(closed));
    m_model->restoreClosed();
    QCOMPARE(collapse.count(), 1);

    // A recorded row that went away is skipped.
    m_proxy->invalidate();
    m_world->roster->removeContact(ann);
    // Removing Ann, the group's only member, removes the group's item too.
    QVERIFY(!m_model->itemForBuddy(closed));
    m_model->restoreClosed();
    QCOMPARE(collapse.count(), 1);
}

void tst_RosterModel::proxyMatchesOtherItemsByName()
{
    VeskRoster *roster = m_world->roster;
    roster->addCustom("Phone 123", "G", "phone", m_world->ownerId(), {}, "described", QString(), QString());
    const VeskBuddy temporary =
        roster->addTemporaryContact(m_world->alphaAccount, "tmp@alpha", m_world->presence(VeskPresence::Away));
    // With filter_only_by_display off, "phone" shows group G for the custom item, while its
    // description "described" still finds nothing.
    setSwitch("filter_only_by_display", false);
    m_model->setupPaintingStyle();
    m_proxy->setFilterFixedString("described");
    QVERIFY(shown().isEmpty());
    m_proxy->setFilterFixedString("phone");
    QCOMPARE(shown(), QStringList({"G"}));
    // The first three letters of the temporary's name, upper-cased, find it alone in its group.
    m_proxy->setFilterFixedString(temporary.getDisplay().left(3).toUpper());
    QCOMPARE(shown().size(), 1);
    QCOMPARE(shown(m_proxy->index(0, 0)), QStringList({temporary.getDisplay()}));
}

void tst_RosterModel::proxyOrdersByTheLiveChain()
{
    // Four contacts in group G, with bob the only unavailable one.
    for (const char *name : {"carl", "Ann", "bob", "dora"})
        m_world->contact(m_world->alphaAccount, QString(name) + "@alpha", name,
                         QByteArray(name) == "bob" ? VeskPresence::Unavailable : VeskPresence::Available, "G");
    VeskRosterSortersManager *sorters = VeskRosterSortersManager::getInstance();
    // The default sorters put available contacts first and order them by name, giving Ann, carl,
    // dora and then bob.
    sorters->createDefaultSorters();
    m_proxy->sort(0, Qt::DescendingOrder);
    m_proxy->invalidate(); // as the roster's refresh after a burst of changes does
    QCOMPARE(shown(m_proxy->index(0, 0)), QStringList({"Ann", "carl", "dora", "bob"}));
    // Switching to "By name" drops the presence split and gives plain name order.
    sorters->setCurrentSorter("By name");
    m_proxy->invalidate();
    QCOMPARE(shown(m_proxy->index(0, 0)), QStringList({"Ann", "bob", "carl", "dora"}));
}

VESK_TEST_MAIN(tst_RosterModel)
#include "tst_rostermodel.moc"
