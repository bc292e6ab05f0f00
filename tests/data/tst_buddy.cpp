/*
 * Exercises the roster's handle types, where each VeskBuddy kind is a copyable handle to a shared
 * item and an invalid handle answers every query with a fixed empty value. Most tests build a
 * small tree through VeskRoster: groups, meta-contacts, contacts, temporaries and custom items.
 * They check parent links, the group's meta name index, containment and counts after each move,
 * then take the tree apart with removeFromMeta and removeFromGroup so no item stays linked to
 * another. Presences come from StandardPresences and account pointers from fakeAccount. The free
 * buddy* accessors are checked against the typed getters they resolve through.
 */
#include "vesktest.h"

#include "standins.h"
#include "veskconstrange.h"

namespace {

// Returns the int's address reinterpret-cast to an account pointer, so a test gets a non-null
// pointer that is the same on each call with the same slot and can compare it with what a contact
// hands back.
VeskAccountConnection *fakeAccount(int &slot)
{
    return reinterpret_cast<VeskAccountConnection *>(&slot);
}

} // namespace

// Each private slot runs as one test case under VESK_TEST_MAIN. The class has no fields, so every
// case builds and dismantles its own roster items.
class TestBuddy : public QObject
{
    Q_OBJECT

private slots:
    void invalidHandles();
    void kindConversions();
    void copiesAreTheSameItem();
    void contactReads();
    void activeResource();
    void attributes();
    void groupMembership();
    void contactMovesFromMetaToGroup();
    void metaMembership();
    void addMetaIsIdempotent();
    void metaPlacedInAnotherGroup();
    void temporaryContactsAndRemoveAt();
    void onlineCounts();
    void accessors();
    void metaWithoutContactsAnswersAsInvalid();
    void removalLetsTheTreeGo();
    void largeGroup();
    void removalsKeepTheOrder();
};

// Default-constructed handles of every kind must behave exactly like the plain invalid VeskBuddy:
// type Invalid, empty display, zero unread, hash 0 and equal to VeskBuddy().
void TestBuddy::invalidHandles()
{
    const QList<VeskBuddy> handles = {VeskBuddy(),        VeskBuddyGroup(),     VeskBuddyMeta(),
                                      VeskBuddyContact(), VeskBuddyTemporary(), VeskBuddyCustom()};
    for (const VeskBuddy &handle : handles) {
        QVERIFY(!handle.isValid());
        QCOMPARE(handle.getType(), VeskBuddy::Invalid);
        QCOMPARE(handle.getDisplay(), QString());
        QCOMPARE(handle.unreadMessages(), 0);
        QCOMPARE(qHash(handle), 0u);
        QVERIFY(handle == VeskBuddy());
    }
    VeskBuddy invalid;
    // Writes through an invalid handle are dropped, so the read gives 0 rather than the 4 just
    // set.
    invalid.setUnreadMessages(4);
    QCOMPARE(invalid.unreadMessages(), 0);

    const VeskBuddyGroup group;
    // Counts on an invalid container are -1, which keeps them apart from the 0 of a valid empty
    // group (see groupMembership).
    QCOMPARE(group.childCount(), -1);
    QCOMPARE(group.onlineChildCount(), -1);
    QVERIFY(!group.isExpanded());
    QVERIFY(!group.buddyAt(0).isValid());
    QVERIFY(!group.containsMeta("m"));
    // Removal from an invalid group or meta gives -1, unlike the 0 a valid container returns when
    // it did not hold the item. Adding a meta to an invalid group yields an invalid meta.
    QCOMPARE(VeskRoster::removeFromGroup(group, VeskRoster::contact("a")), -1);
    QVERIFY(!VeskRoster::addMeta(group, "m").isValid());

    const VeskBuddyMeta meta;
    QCOMPARE(meta.childCount(), -1);
    QCOMPARE(meta.onlineChildCount(), -1);
    QVERIFY(meta.getBuddies().isEmpty());
    QVERIFY(!meta.getGroup().isValid());
    QVERIFY(!meta.getCurrentBuddy().isValid());
    QCOMPARE(VeskRoster::removeFromMeta(meta, VeskRoster::contact("a")), -1);

    VeskBuddyContact contact;
    QCOMPARE(contact.getId(), QString());
    QVERIFY(!contact.getAccount());
    QVERIFY(!contact.getPresence().isValid());
    QCOMPARE(contact.getSubscription().getPriority(), 0u);
    QVERIFY(!contact.getActiveResource().isValid());
    // setAttrib on an invalid contact stores nothing, and any key then reads back as a VeskArg of
    // type None.
    contact.setAttrib("a", VeskArg(1));
    QVERIFY(contact.getAttribs().isEmpty());
    QCOMPARE(contact.getAttrib("a").getType(), VeskArg::None);

    VeskBuddyCustom custom;
    QCOMPARE(custom.getAttrib("a").getType(), VeskArg::None);
    QVERIFY(custom.getAttribs().isEmpty());
    // A default temporary's group compares equal to a default group, since both are invalid.
    QCOMPARE(VeskBuddyTemporary().getGroup(), VeskBuddyGroup());
}

// Typed handles built from an item of another kind come out invalid, while the round trip through
// plain VeskBuddy keeps identity, type, display and hash.
void TestBuddy::kindConversions()
{
    const VeskBuddyGroup group = VeskRoster::group("Friends");
    QVERIFY(!VeskBuddyContact(group).isValid());
    QVERIFY(!VeskBuddyMeta(group).isValid());

    // Upcasting keeps the same item, so equality and qHash agree. The hash of a valid item is
    // checked to be non-zero, unlike the invalid handle's 0.
    const VeskBuddy plain = group;
    QVERIFY(plain == group);
    QCOMPARE(plain.getType(), VeskBuddy::Group);
    QCOMPARE(plain.getDisplay(), QString("Friends"));
    QCOMPARE(qHash(plain), qHash(group));
    QVERIFY(qHash(plain) != 0);
    QVERIFY(VeskBuddyGroup(plain) == group);

    // Assigning a handle of another kind leaves an invalid handle of this kind.
    VeskBuddyContact contact = VeskRoster::contact("bob");
    contact = plain;
    QVERIFY(!contact.isValid());

    // Both entries refer to one item, so the set holds just 1 element.
    QSet<VeskBuddy> set {group, VeskBuddyGroup(plain)};
    QCOMPARE(set.size(), 1);
    // Each VeskRoster::group call makes a new item, and equality is by item rather than by name,
    // so two groups both called Friends differ.
    QVERIFY(group != VeskRoster::group("Friends"));
}

// Every copy is a handle to one shared item: a write through any of them, unread count or
// attribute, is seen through all the others.
void TestBuddy::copiesAreTheSameItem()
{
    const VeskBuddyContact contact = VeskRoster::contact("bob@x", "Bob");
    VeskBuddy copy = contact;
    VeskBuddyContact another(copy);
    another.setUnreadMessages(3);
    QCOMPARE(contact.unreadMessages(), 3);
    QCOMPARE(copy.unreadMessages(), 3);
    another.setAttrib("k", VeskArg("v"));
    QCOMPARE(contact.getAttrib("k"), VeskArg("v"));

    // With the display cleared, getDisplay falls back to the contact id, bob@x.
    VeskRoster::setDisplay(contact, QString());
    QCOMPARE(another.getDisplay(), QString("bob@x"));
}

void TestBuddy::contactReads()
{
    StandardPresences types;
    // slot stays alive for the whole test, so each fakeAccount(slot) call gives the same pointer.
    int slot = 0;
    const VeskSubscriptionType noAuth("None", "none", 0, "noauth.png");
    VeskBuddyContact contact =
        VeskRoster::contact("bob@x", QString(), VeskProtocol::presence(&types.away), fakeAccount(slot));
    // An empty display name falls back to the id, as in copiesAreTheSameItem.
    QCOMPARE(contact.getDisplay(), QString("bob@x"));
    QCOMPARE(contact.getAccount(), fakeAccount(slot));
    // No subscription is passed, so the expected icon is the one tied to the away presence from
    // StandardPresences.
    QCOMPARE(contact.getPresenceIcon(), QString("b.png"));

    const VeskBuddyContact subscribed =
        VeskRoster::contact("a", "A", VeskProtocol::presence(&types.available), nullptr, noAuth);
    // A subscription type with its own icon takes precedence over the presence icon: this
    // available contact shows noauth.png.
    QCOMPARE(subscribed.getPresenceIcon(), QString("noauth.png"));
    QCOMPARE(subscribed.getSubscription(), noAuth);

    VeskRoster::setAvatars(contact, "/local.png", "/server.png");
    QCOMPARE(contact.getAvatarPath(), QString("/local.png"));
    QCOMPARE(contact.getServerAvatarPath(), QString("/server.png"));
    // With the local path empty, getAvatarPath falls back to the server path.
    VeskRoster::setAvatars(contact, QString(), "/server.png");
    QCOMPARE(contact.getAvatarPath(), QString("/server.png"));

    const QList<VeskField> info {VeskField::lineEdit("City", "city", "Berlin")};
    // getExtraInfo hands back a list equal to the one given to setFieldValues.
    contact.setFieldValues(info);
    QCOMPARE(contact.getExtraInfo(), info);
}

// The active resource is picked by presence: away phone loses to available desk, and desk wins
// over web though both are available, so the earlier of two equal resources is kept.
void TestBuddy::activeResource()
{
    StandardPresences types;
    // The resource types are owned here and freed when the test returns.
    QScopedPointer<VeskBuddyResourceType> phone(VeskProtocol::resourceType("phone", "p.png"));
    QScopedPointer<VeskBuddyResourceType> desk(VeskProtocol::resourceType("desk", "d.png"));
    QScopedPointer<VeskBuddyResourceType> web(VeskProtocol::resourceType("web", "w.png"));
    const VeskBuddyContact contact = VeskRoster::contact("bob");

    VeskRoster::setResources(contact,
                             {VeskProtocol::resource(phone.data(), VeskProtocol::presence(&types.away)),
                              VeskProtocol::resource(desk.data(), VeskProtocol::presence(&types.available)),
                              VeskProtocol::resource(web.data(), VeskProtocol::presence(&types.available))});
    QCOMPARE(contact.getActiveResource().getName(), QString("desk"));

    // A list of only invalid resources gives no active resource at all.
    VeskRoster::setResources(contact, {VeskBuddyResource(), VeskBuddyResource()});
    QVERIFY(!contact.getActiveResource().isValid());

    // A valid resource of a typeless presence still beats the invalid start.
    VeskRoster::setResources(contact, {VeskBuddyResource(), VeskProtocol::resource(web.data(), VeskPresence())});
    QCOMPARE(contact.getActiveResource().getName(), QString("web"));
}

void TestBuddy::attributes()
{
    // Only the name and attribute map are passed. The sub-type, owner, description and icon paths
    // checked below are therefore set by VeskRoster::custom itself.
    VeskBuddyCustom custom = VeskRoster::custom("Mom", {{"number", VeskArg("+48")}});
    QCOMPARE(custom.getSubType(), QString("phone"));
    QCOMPARE(custom.getOwnerId(), QString("owner.plugin"));
    QCOMPARE(custom.getDescription(), QString("description"));
    QCOMPARE(custom.getPresenceIconPath(), QString("icon.png"));
    QCOMPARE(custom.getAvatarPath(), QString("avatar.png"));
    QCOMPARE(custom.getAttrib("number"), VeskArg("+48"));
    // Reading a missing key on a custom item inserts it into the map as a None entry. A contact's
    // map stays empty after the same read, as checked further down.
    QCOMPARE(custom.getAttrib("missing").getType(), VeskArg::None);
    QVERIFY(custom.getAttribs().contains("missing"));
    // removeAttrib drops the entry the read just created.
    custom.removeAttrib("missing");
    QVERIFY(!custom.getAttribs().contains("missing"));

    VeskBuddyContact contact = VeskRoster::contact("bob");
    QCOMPARE(contact.getAttrib("missing").getType(), VeskArg::None);
    QVERIFY(contact.getAttribs().isEmpty());
    contact.setAttrib("a", VeskArg(1));
    // A second setAttrib on the same key replaces the value, even with a value of another type.
    contact.setAttrib("a", VeskArg("now text"));
    QCOMPARE(contact.getAttrib("a"), VeskArg("now text"));
    custom.setAttrib("number", VeskArg(48));
    QCOMPARE(custom.getAttrib("number"), VeskArg(48));
    // setAttribs replaces the whole map, so the earlier key a is gone and only b remains.
    contact.setAttribs({{"b", VeskArg(true)}});
    QCOMPARE(contact.getAttribs().keys(), QStringList {"b"});
    contact.removeAttrib("b");
    QVERIFY(contact.getAttribs().isEmpty());
}

// Checks adding and removing direct children of a group, and that each child's parent link follows
// its membership.
void TestBuddy::groupMembership()
{
    const VeskBuddyGroup group = VeskRoster::group("Friends");
    const VeskBuddyContact bob = VeskRoster::contact("bob");
    const VeskBuddyCustom phone = VeskRoster::custom("Phone");

    QVERIFY(VeskRoster::addToGroup(group, bob));
    // A second add of the same member fails and leaves one entry. Later, another group and an
    // invalid handle are refused, since groups do not nest.
    QVERIFY(!VeskRoster::addToGroup(group, bob));
    QVERIFY(VeskRoster::addToGroup(group, phone));
    QVERIFY(!VeskRoster::addToGroup(group, VeskRoster::group("Other")));
    QVERIFY(!VeskRoster::addToGroup(group, VeskBuddy()));
    QCOMPARE(group.childCount(), 2);
    QVERIFY(group.buddyAt(0) == bob);
    QVERIFY(group.buddyAt(1) == phone);
    // buddyAt is range-checked: index 2 (one past the end) and -1 both give an invalid handle.
    QVERIFY(!group.buddyAt(2).isValid());
    QVERIFY(!group.buddyAt(-1).isValid());
    QVERIFY(bob.getParent() == group);
    QVERIFY(phone.getParent() == group);
    QVERIFY(group.containsBuddy(bob));
    // containsContact also finds bob here, because he is a direct child.
    QVERIFY(group.containsContact(bob));

    // Returns 1 when the item was taken out and clears its parent link. A second call finds
    // nothing and returns 0.
    QCOMPARE(VeskRoster::removeFromGroup(group, bob), 1);
    QVERIFY(!bob.getParent().isValid());
    QCOMPARE(VeskRoster::removeFromGroup(group, bob), 0);
    QVERIFY(!group.containsBuddy(bob));
    QCOMPARE(VeskRoster::removeFromGroup(group, phone), 1);
    QVERIFY(!phone.getParent().isValid());
    // A valid empty group counts 0, not the -1 of an invalid one.
    QCOMPARE(group.childCount(), 0);
}

// Checks that a contact has one parent at a time when it moves from a meta in one group to another
// group directly.
void TestBuddy::contactMovesFromMetaToGroup()
{
    const VeskBuddyGroup first = VeskRoster::group("G1");
    const VeskBuddyGroup second = VeskRoster::group("G2");
    const VeskBuddyMeta meta = VeskRoster::addMeta(first, "Bob");
    const VeskBuddyContact bob = VeskRoster::contact("bob");
    QVERIFY(VeskRoster::addToMeta(meta, bob));
    QVERIFY(bob.getParent() == meta);
    // containsContact also looks inside the group's meta-contacts, while containsBuddy only sees
    // direct children.
    QVERIFY(first.containsContact(bob));
    QVERIFY(!first.containsBuddy(bob));

    // Adding to the second group takes bob out of the meta first, so the meta drops to 0 members
    // and his parent becomes that group.
    QVERIFY(VeskRoster::addToGroup(second, bob));
    QCOMPARE(meta.childCount(), 0);
    QVERIFY(bob.getParent() == second);
    QVERIFY(second.containsContact(bob));
    QVERIFY(!first.containsContact(bob));

    // Cleanup unlinks the contact and then the meta, so no parent and child still reference each
    // other.
    VeskRoster::removeFromGroup(second, bob);
    VeskRoster::removeFromGroup(first, meta);
}

// Checks meta-contact membership rules, member order and how the current member follows additions
// and removals.
void TestBuddy::metaMembership()
{
    const VeskBuddyGroup group = VeskRoster::group("G");
    const VeskBuddyMeta meta = VeskRoster::meta("Bob");
    const VeskBuddyContact home = VeskRoster::contact("bob@home");
    const VeskBuddyContact work = VeskRoster::contact("bob@work");
    VeskRoster::addToGroup(group, home);

    // Joining a meta takes the contact out of the group it was in.
    QVERIFY(VeskRoster::addToMeta(meta, home));
    QVERIFY(!group.containsBuddy(home));
    QVERIFY(home.getParent() == meta);
    // A meta takes each contact once and refuses temporaries and other metas.
    QVERIFY(!VeskRoster::addToMeta(meta, home));
    QVERIFY(!VeskRoster::addToMeta(meta, VeskRoster::temporary("t")));
    QVERIFY(!VeskRoster::addToMeta(meta, VeskRoster::meta("Other")));
    QVERIFY(VeskRoster::addToMeta(meta, work));
    // Members keep the order in which they joined.
    QVERIFY(meta.getBuddies() == (QList<VeskBuddy> {home, work}));
    QVERIFY(meta.containsContact(work));

    // Without a setCurrent call, home, the first member added, is current.
    QVERIFY(meta.getCurrentBuddy() == home);
    VeskRoster::setCurrent(meta, work);
    QVERIFY(meta.getCurrentBuddy() == work);

    QCOMPARE(VeskRoster::removeFromMeta(meta, home), 1);
    // The member keeps its link back; the group it came from lost it for good.
    QVERIFY(home.getParent() == meta);
    // Removing a member that is not current leaves current alone. Removing the current one leaves
    // the meta with none.
    QVERIFY(meta.getCurrentBuddy() == work);
    QCOMPARE(VeskRoster::removeFromMeta(meta, work), 1);
    QVERIFY(!meta.getCurrentBuddy().isValid());
    // A member already removed gives 0.
    QCOMPARE(VeskRoster::removeFromMeta(meta, work), 0);
}

// Checks that addMeta reuses an existing meta of the same name, and how the two removal paths
// treat the group's name index.
void TestBuddy::addMetaIsIdempotent()
{
    const VeskBuddyGroup group = VeskRoster::group("G");
    const VeskBuddyMeta meta = VeskRoster::addMeta(group, "Bob");
    QVERIFY(meta.isValid());
    QCOMPARE(meta.getDisplay(), QString("Bob"));
    QVERIFY(meta.getGroup() == group);
    QVERIFY(group.containsMeta("Bob"));
    // The name is found in the group's index, so the existing meta comes back and the child count
    // stays 1.
    QVERIFY(VeskRoster::addMeta(group, "Bob") == meta);
    QCOMPARE(group.childCount(), 1);

    QCOMPARE(VeskRoster::removeFromGroup(group, meta), 1);
    QVERIFY(!meta.getGroup().isValid());
    // removeFromGroup drops the name from the index, so the next addMeta makes a new item.
    QVERIFY(!group.containsMeta("Bob"));
    const VeskBuddyMeta again = VeskRoster::addMeta(group, "Bob");
    QVERIFY(again != meta);

    // Taken out by position, it keeps its index entry and its link back until removeBuddy.
    QVERIFY(VeskRoster::removeAt(group, 0) == again);
    // removeAt only took the meta out of the children list.
    QVERIFY(group.containsMeta("Bob"));
    QVERIFY(again.getGroup() == group);
    // removeFromGroup returns 0 because the child is already gone, yet it still clears the index
    // entry and the link back.
    QCOMPARE(VeskRoster::removeFromGroup(group, again), 0);
    QVERIFY(!group.containsMeta("Bob"));
    QVERIFY(!again.getGroup().isValid());
}

// Checks a meta listed as a child of two groups, where only the group named by its link back may
// clear that link.
void TestBuddy::metaPlacedInAnotherGroup()
{
    const VeskBuddyGroup first = VeskRoster::group("G1");
    const VeskBuddyGroup second = VeskRoster::group("G2");
    const VeskBuddyMeta meta = VeskRoster::addMeta(first, "Bob");
    QVERIFY(VeskRoster::addToGroup(second, meta));
    // The link back moves to the second group. The first keeps both the child entry and the name
    // Bob, and the second does not index Bob.
    QVERIFY(meta.getGroup() == second);
    QVERIFY(first.containsBuddy(meta));
    QVERIFY(first.containsMeta("Bob"));
    QVERIFY(!second.containsMeta("Bob"));

    // The first group no longer owns the link back, so it leaves it alone.
    QCOMPARE(VeskRoster::removeFromGroup(first, meta), 1);
    // Removal from the first group takes out the child entry but leaves its index entry and the
    // meta's link to the second group untouched.
    QVERIFY(first.containsMeta("Bob"));
    QVERIFY(meta.getGroup() == second);
    QCOMPARE(VeskRoster::removeFromGroup(second, meta), 1);
    // The second group owns the link, so removal there clears it.
    QVERIFY(!meta.getGroup().isValid());
}

// Checks how a temporary's group link differs from membership, and how removeAt leaves links in
// place.
void TestBuddy::temporaryContactsAndRemoveAt()
{
    const VeskBuddyGroup shown = VeskRoster::group("Strangers");
    // A temporary can name its group without being a child of it, so Strangers still counts 0.
    const VeskBuddyTemporary stranger = VeskRoster::temporary("who@x", shown);
    QCOMPARE(stranger.getDisplay(), QString("who@x"));
    QVERIFY(stranger.getGroup() == shown);
    QCOMPARE(shown.childCount(), 0);

    const VeskBuddyGroup group = VeskRoster::group("G");
    // addToGroup makes the temporary a real child and moves its group link to G.
    QVERIFY(VeskRoster::addToGroup(group, stranger));
    QVERIFY(stranger.getGroup() == group);
    const VeskBuddyContact bob = VeskRoster::contact("bob");
    VeskRoster::addToGroup(group, bob);

    // removeAt rejects indexes outside 0 to childCount - 1 with an invalid handle.
    QVERIFY(!VeskRoster::removeAt(group, 2).isValid());
    QVERIFY(!VeskRoster::removeAt(group, -1).isValid());
    // removeAt drops only the child entry, so bob's parent link still points at the group and he
    // can be added again.
    QVERIFY(VeskRoster::removeAt(group, 1) == bob);
    QVERIFY(bob.getParent() == group);
    QVERIFY(!group.containsBuddy(bob));
    QVERIFY(VeskRoster::addToGroup(group, bob));

    QCOMPARE(VeskRoster::removeFromGroup(group, stranger), 1);
    QVERIFY(!stranger.getGroup().isValid());
    VeskRoster::removeFromGroup(group, bob);
}

// Checks which children count as online for groups and meta-contacts.
void TestBuddy::onlineCounts()
{
    StandardPresences types;
    const VeskBuddyGroup group = VeskRoster::group("G");
    // Away, invisible and presence-less contacts all count as online, while unavailable ones do
    // not.
    const VeskBuddyContact online = VeskRoster::contact("a", "", VeskProtocol::presence(&types.away));
    const VeskBuddyContact offline = VeskRoster::contact("b", "", VeskProtocol::presence(&types.unavailable));
    const VeskBuddyContact unknown = VeskRoster::contact("c");
    const VeskBuddyMeta offlineMeta = VeskRoster::addMeta(group, "Off");
    const VeskBuddyMeta onlineMeta = VeskRoster::addMeta(group, "On");
    const VeskBuddyContact metaOffline = VeskRoster::contact("d", "", VeskProtocol::presence(&types.unavailable));
    const VeskBuddyContact metaOnline = VeskRoster::contact("e", "", VeskProtocol::presence(&types.invisible));
    VeskRoster::addToMeta(offlineMeta, metaOffline);
    VeskRoster::addToMeta(onlineMeta, metaOnline);
    VeskRoster::addToMeta(onlineMeta, VeskRoster::custom("Custom"));
    for (const VeskBuddy &child : vesk_constRange(
             QList<VeskBuddy> {online, offline, unknown, VeskRoster::temporary("t"), VeskRoster::custom("x")}))
        VeskRoster::addToGroup(group, child);

    QCOMPARE(offlineMeta.onlineChildCount(), 0);
    // onlineMeta holds an invisible contact and a custom item, and only the contact counts, giving
    // 1.
    QCOMPARE(onlineMeta.onlineChildCount(), 1);
    // The away and the typeless contacts, and the meta-contact with someone online.
    QCOMPARE(group.onlineChildCount(), 3);
    // The five direct children plus the two metas make 7. The temporary and the custom item add
    // nothing to the online count of 3.
    QCOMPARE(group.childCount(), 7);

    // Each meta is emptied before it leaves the group, so no member keeps a link to it.
    while (group.childCount() > 0) {
        const VeskBuddy child = group.buddyAt(0);
        if (child.getType() == VeskBuddy::Meta) {
            for (const VeskBuddy &member : vesk_constRange(VeskBuddyMeta(child).getBuddies()))
                VeskRoster::removeFromMeta(child, member);
        }
        VeskRoster::removeFromGroup(group, child);
    }
}

// Checks the free buddy* helpers against each item kind. For a meta they answer through its
// current member, here inMeta, the only one added.
void TestBuddy::accessors()
{
    StandardPresences types;
    int slot = 0;
    const VeskPresence away = VeskProtocol::presence(&types.away, "out");
    const VeskBuddyGroup group = VeskRoster::group("G");
    const VeskBuddyMeta meta = VeskRoster::addMeta(group, "M");
    const VeskBuddyContact inMeta = VeskRoster::contact("m@x", "M", away, fakeAccount(slot));
    VeskRoster::setAvatars(inMeta, "/m.png", QString());
    VeskRoster::addToMeta(meta, inMeta);
    const VeskBuddyContact inGroup = VeskRoster::contact("g@x", "G", away, fakeAccount(slot));
    VeskRoster::addToGroup(group, inGroup);
    const VeskBuddyTemporary temporary = VeskRoster::temporary("t@x", group, away, fakeAccount(slot));
    const VeskBuddyCustom custom = VeskRoster::custom("Phone");
    VeskRoster::addToGroup(group, custom);

    // Groups, custom items and the invalid handle have no account, so the helper gives null.
    QCOMPARE(buddyAccount(group), nullptr);
    QCOMPARE(buddyAccount(meta), fakeAccount(slot));
    QCOMPARE(buddyAccount(inGroup), fakeAccount(slot));
    QCOMPARE(buddyAccount(temporary), fakeAccount(slot));
    QCOMPARE(buddyAccount(custom), nullptr);
    QCOMPARE(buddyAccount(VeskBuddy()), nullptr);

    // For a group or custom item the id is its display name, and for a meta it is the current
    // member's id, m@x.
    QCOMPARE(buddyId(group), QString("G"));
    QCOMPARE(buddyId(meta), QString("m@x"));
    QCOMPARE(buddyId(inGroup), QString("g@x"));
    QCOMPARE(buddyId(temporary), QString("t@x"));
    QCOMPARE(buddyId(custom), QString("Phone"));
    QCOMPARE(buddyId(VeskBuddy()), QString());

    QVERIFY(!buddyPresence(group).isValid());
    QCOMPARE(buddyPresence(meta), away);
    QCOMPARE(buddyPresence(inGroup), away);
    QCOMPARE(buddyPresence(temporary), away);
    QVERIFY(!buddyPresence(custom).isValid());

    QCOMPARE(buddyAvatarPath(meta), QString("/m.png"));
    QCOMPARE(buddyAvatarPath(inMeta), QString("/m.png"));
    // The temporary and the group have no avatar of their own, so their paths are empty.
    QCOMPARE(buddyAvatarPath(temporary), QString());
    QCOMPARE(buddyAvatarPath(group), QString());

    QVERIFY(!buddyParent(group).isValid());
    QVERIFY(buddyParent(meta) == group);
    QVERIFY(buddyParent(inMeta) == meta);
    QVERIFY(buddyParent(inGroup) == group);
    QVERIFY(buddyParent(temporary) == group);
    QVERIFY(custom.getParent() == group);
    // The custom item does have the group as its parent, yet buddyParent gives none for it, as
    // buddyGroup does below.
    QVERIFY(!buddyParent(custom).isValid());

    QVERIFY(!buddyGroup(group).isValid());
    QVERIFY(buddyGroup(meta) == group);
    // For a meta member, buddyGroup goes through the meta up to the group.
    QVERIFY(buddyGroup(inMeta) == group);
    QVERIFY(buddyGroup(inGroup) == group);
    QVERIFY(buddyGroup(temporary) == group);
    QVERIFY(!buddyGroup(custom).isValid());

    // The meta is emptied first, then the direct children leave the group. The temporary was never
    // added as a child, so it needs no removal.
    VeskRoster::removeFromMeta(meta, inMeta);
    for (const VeskBuddy &child : vesk_constRange(QList<VeskBuddy> {meta, inGroup, custom}))
        VeskRoster::removeFromGroup(group, child);
}

// A meta with no current member makes each helper give the invalid handle's answer.
void TestBuddy::metaWithoutContactsAnswersAsInvalid()
{
    const VeskBuddyMeta meta = VeskRoster::meta("Empty");
    QCOMPARE(buddyAccount(meta), nullptr);
    QCOMPARE(buddyId(meta), QString());
    QVERIFY(!buddyPresence(meta).isValid());
    QCOMPARE(buddyAvatarPath(meta), QString());

    // A meta-contact named as its own stand-in answers as an invalid handle, not forever.
    VeskRoster::setCurrent(meta, meta);
    // Naming the meta as its own current member makes buddyId return instead of running on, with
    // an empty id.
    QCOMPARE(buddyId(meta), QString());
    // Clears current again so the meta no longer holds itself.
    VeskRoster::setCurrent(meta, VeskBuddy());
}

void TestBuddy::removalLetsTheTreeGo()
{
    // Built and taken apart the way the roster does it; the leak checker of the sanitizer
    // build fails this test when a parent and a child still hold each other afterwards.
    const VeskBuddyGroup group = VeskRoster::group("G");
    // The meta is a child of the group, and two contacts join it, with the second made current.
    const VeskBuddyMeta meta = VeskRoster::addMeta(group, "M");
    const VeskBuddyContact first = VeskRoster::contact("a");
    const VeskBuddyContact second = VeskRoster::contact("b");
    VeskRoster::addToMeta(meta, first);
    VeskRoster::addToMeta(meta, second);
    VeskRoster::setCurrent(meta, second);
    VeskRoster::addToGroup(group, VeskRoster::custom("c"));
    VeskRoster::addToGroup(group, VeskRoster::temporary("t"));

    // Members leave the meta first, so the meta holds no member when it leaves the group.
    VeskRoster::removeFromMeta(meta, first);
    VeskRoster::removeFromMeta(meta, second);
    // Always removing index 0 empties the group however many children it has.
    while (group.childCount() > 0)
        VeskRoster::removeFromGroup(group, group.buddyAt(0));
    QCOMPARE(group.childCount(), 0);
    // Removing the meta through removeFromGroup also removes its name from the group's index.
    QVERIFY(!group.containsMeta("M"));
}

// 20000 children check that adding, reading by index, searching and removing in insertion order
// still give the right answers at that size.
void TestBuddy::largeGroup()
{
    const VeskBuddyGroup group = VeskRoster::group("Everyone");
    QList<VeskBuddyContact> contacts;
    for (int i = 0; i < 20000; ++i)
        contacts.append(VeskRoster::contact(QString::number(i)));
    for (const VeskBuddyContact &contact : contacts)
        QVERIFY(VeskRoster::addToGroup(group, contact));
    QCOMPARE(group.childCount(), contacts.size());
    // Place 12345 holds the contact added 12345th, counting from 0, so places follow insertion
    // order.
    QVERIFY(group.buddyAt(12345) == contacts.at(12345));
    QVERIFY(group.containsContact(contacts.last()));
    for (const VeskBuddyContact &contact : contacts)
        VeskRoster::removeFromGroup(group, contact);
    QCOMPARE(group.childCount(), 0);
}

// Removals in any order, read back between them or not: what stays keeps its order and
// its places, and a removed item may come back at the end.
void TestBuddy::removalsKeepTheOrder()
{
    // The group and expected are filled with the same 1000 contacts in the same order, and every
    // later step changes both alike.
    const VeskBuddyGroup group = VeskRoster::group("Everyone");
    QList<VeskBuddyContact> expected;
    for (int i = 0; i < 1000; ++i) {
        expected.append(VeskRoster::contact(QString::number(i)));
        VeskRoster::addToGroup(group, expected.last());
    }
    // Reads every child in place order, for comparison with expected.
    const auto children = [&group] {
        QList<VeskBuddyContact> result;
        for (int i = 0; i < group.childCount(); ++i)
            result.append(VeskBuddyContact(group.buddyAt(i)));
        return result;
    };
    // Every third one, unread in between: the holes outnumber nothing yet.
    for (int i = expected.size() - 2; i >= 0; i -= 3) {
        // Indexes 998, 995 down to 2 are each removed once, 333 in all. The second call returns 0
        // and takeAt keeps expected in step with the group.
        QCOMPARE(VeskRoster::removeFromGroup(group, expected.at(i)), 1);
        QCOMPARE(VeskRoster::removeFromGroup(group, expected.at(i)), 0);
        QVERIFY(!group.containsBuddy(expected.takeAt(i)));
    }
    // 1000 - 333 leaves 667 children.
    QCOMPARE(group.childCount(), expected.size());
    // Then most of the rest, front first, reading a place now and then.
    while (expected.size() > 10) {
        // Removes from the front until 10 remain. Whenever the remaining size is a multiple of 97,
        // place 1 is read back and must match.
        VeskRoster::removeFromGroup(group, expected.takeFirst());
        if (expected.size() % 97 == 0)
            QCOMPARE(VeskBuddyContact(group.buddyAt(1)), expected.at(1));
    }
    QCOMPARE(children(), expected);
    const VeskBuddyContact back = VeskRoster::contact("back");
    // A member still present is refused, while the new item lands at the end.
    QVERIFY(!VeskRoster::addToGroup(group, expected.first()));
    QVERIFY(VeskRoster::addToGroup(group, back));
    QCOMPARE(group.buddyAt(group.childCount() - 1), VeskBuddy(back));
    // removeAt(2) returns the third child, and the lists are then brought into step, with back
    // still last.
    QCOMPARE(VeskBuddyContact(VeskRoster::removeAt(group, 2)), expected.at(2));
    expected.removeAt(2);
    expected.append(back);
    QCOMPARE(children(), expected);
    for (const VeskBuddyContact &contact : qAsConst(expected))
        VeskRoster::removeFromGroup(group, contact);
    QCOMPARE(group.childCount(), 0);
}

// VESK_TEST_MAIN provides main for the test class. The moc include is needed because a Q_OBJECT
// class is declared in this .cpp file.
VESK_TEST_MAIN(TestBuddy)
#include "tst_buddy.moc"
