/*
 * Tests how the roster adds, updates and removes contacts, temporary contacts and custom items.
 * Each test function, and each data row, gets a new RosterFixture from init, which cleanup
 * destroys, so no tree, signal or recorded protocol call carries over between tests. Tests drive
 * the roster through its public calls and then check two things: the tree, and the spy's signal
 * names or calls in the order they were emitted. The spy is cleared just before the step being
 * checked. The protocol stub's updatedContacts and calls lists show whether a change was passed on
 * to the server.
 */
#include "vesktest.h"

#include "rosterfixture.h"
#include "veskaccountconnection.h"
#include "veskconstrange.h"
#include "veskroster_p.h"
#include "vesksettingsmanager.h"

#include <functional>
#include <memory>

// Contacts, temporary contacts and custom items: added, updated and removed, with the
// signals each change gives.
class TestRosterContacts : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function and every data row, so each starts from an empty tree and an
    // empty spy.
    void init() { m_world = std::make_unique<RosterFixture>(); }
    void cleanup() { m_world.reset(); }

    void addContactTwiceUpdatesOnlyWhatDiffers();
    void addContactMovesAnExistingContact();
    void addContactWithMetaButNoGroup();
    void temporaryContactReplacedByContact();
    void temporaryContactOnlyForUnknownIds();
    void resourcesMergeIntoPresence();
    void presenceWithoutResource();
    void attributesAvatarsAndSubscription();
    void extraInformationKeepsWhatDiffersFromTheTemplate();
    void updateContactRegroupsIntoMeta();
    void customItemsNeedALoadedOwner();
    void staleHandlesDoNothing_data();
    void staleHandlesDoNothing();

private:
    // Reached in each test through the reference w; it is null between cleanup and the next init.
    std::unique_ptr<RosterFixture> m_world;
};

// An empty display falls back to the id, and an empty group puts the contact in "Contacts", which
// is created first (group_added comes before contact_added). A second call returns the same
// handle, and only fields that differ cause signals.
void TestRosterContacts::addContactTwiceUpdatesOnlyWhatDiffers()
{
    RosterFixture &w = *m_world;
    const VeskPresence offline = w.presence(VeskPresence::Unavailable);
    const VeskBuddyContact alice =
        w.roster->addContact(w.account, "alice@host", QString(), offline, QString(), QString(), VeskSubscriptionType());
    QCOMPARE(alice.getDisplay(), QStringLiteral("alice@host"));
    QCOMPARE(alice.getParent().getDisplay(), QStringLiteral("Contacts"));
    QCOMPARE(w.spy->names(), QStringList({"group_added", "contact_added"}));
    w.spy->clear();

    // The display passed equals the one already shown, so nothing differs and the spy stays empty.
    QCOMPARE(w.roster->addContact(w.account, "alice@host", "alice@host", offline, QString(), QString(),
                                  VeskSubscriptionType()),
             alice);
    QVERIFY(w.spy->names().isEmpty());

    // The id differs only in case and still matches alice. Display and presence both differ,
    // giving one contact_changed and one contact_presence_changed.
    w.roster->addContact(w.account, "ALICE@host", "Alice", w.presence(VeskPresence::Away), QString(), QString(),
                         VeskSubscriptionType());
    QCOMPARE(w.spy->names(), QStringList({"contact_changed", "contact_presence_changed"}));
    QCOMPARE(alice.getDisplay(), QStringLiteral("Alice"));
    QCOMPARE(alice.getPresence().getFlag(), VeskPresence::Away);
    // The case-differing id made no second contact.
    QCOMPARE(w.roster->getBuddiesForAccount(w.account).size(), 1);
}

// w.contact with an existing id and a new group moves the contact. The expected order is: the new
// group is added, the child leaves the old group, the emptied old group goes, then the child joins
// the new group.
void TestRosterContacts::addContactMovesAnExistingContact()
{
    RosterFixture &w = *m_world;
    const VeskBuddyContact alice = w.contact(w.account, "alice@host", "Old");
    w.spy->clear();
    w.contact(w.account, "alice@host", "New");
    QCOMPARE(w.spy->calls(),
             QStringList({"group_added New", "group_child_removed Old alice@host", "group_removed Old",
                          "group_child_added New alice@host", "contact_changed alice@host"}));
    QCOMPARE(alice.getParent().getDisplay(), QStringLiteral("New"));
    // The server is not told: the change came from it.
    QVERIFY(w.protocol().updatedContacts.isEmpty());
}

// A meta name with an empty group creates the meta inside "Contacts", between the group and the
// contact in signal order.
void TestRosterContacts::addContactWithMetaButNoGroup()
{
    RosterFixture &w = *m_world;
    const VeskBuddyContact alice = w.contact(w.account, "alice@host", QString(), "Alice");
    const VeskBuddyMeta meta(alice.getParent());
    QVERIFY(meta.isValid());
    QCOMPARE(meta.getGroup().getDisplay(), QStringLiteral("Contacts"));
    QCOMPARE(w.spy->names(), QStringList({"group_added", "meta_added", "contact_added"}));

    const VeskBuddyContact bob = w.contact(w.account, "bob@host", "Friends");
    // The arguments are display, group, meta, extra info and tags. Naming the existing meta
    // "Alice" places bob in that same meta instead of a second one.
    w.roster->updateContact(bob, "Bob", QString(), "Alice", {}, {});
    QCOMPARE(VeskBuddyMeta(bob.getParent()), meta);
}

// A temporary contact sits in its own "Temporary contacts" group. A real contact with an id
// differing only in case replaces it: the contact is added first, then the temporary and its
// emptied group are removed.
void TestRosterContacts::temporaryContactReplacedByContact()
{
    RosterFixture &w = *m_world;
    const VeskBuddyTemporary stranger = w.roster->addTemporaryContact(w.account, "stranger@host", VeskPresence());
    QVERIFY(stranger.isValid());
    QCOMPARE(stranger.getGroup().getDisplay(), QStringLiteral("Temporary contacts"));
    QCOMPARE(w.spy->names(), QStringList({"group_added", "temporary_added"}));
    w.spy->clear();

    const VeskBuddyContact known = w.contact(w.account, "Stranger@host", "Friends");
    QCOMPARE(w.spy->calls(),
             QStringList({"group_added Friends", "contact_added Stranger@host", "temporary_removed stranger@host",
                          "group_removed Temporary contacts"}));
    // The lookup by the temporary's own spelling now finds the real contact.
    QCOMPARE(w.roster->getContactById("stranger@host", w.account), VeskBuddy(known));
    QVERIFY(!stranger.getGroup().isValid());
    QCOMPARE(w.roster->getGroupsNames(), QStringList {"Friends"});

    // Removing the old handle again leaves the contact that took its place alone.
    w.roster->removeTemporary(stranger);
    QCOMPARE(w.roster->getContactById("stranger@host", w.account), VeskBuddy(known));
}

// addTemporaryContact returns an invalid handle, and emits nothing, when the id already belongs to
// a contact or a temporary (in any case) or when the account is null. addContact refuses a null
// account the same way.
void TestRosterContacts::temporaryContactOnlyForUnknownIds()
{
    RosterFixture &w = *m_world;
    w.contact(w.account, "alice@host", "Friends");
    const VeskBuddyTemporary stranger = w.roster->addTemporaryContact(w.account, "stranger@host", VeskPresence());
    w.spy->clear();
    QVERIFY(!w.roster->addTemporaryContact(w.account, "ALICE@host", VeskPresence()).isValid());
    QVERIFY(!w.roster->addTemporaryContact(w.account, "stranger@HOST", VeskPresence()).isValid());
    QVERIFY(!w.roster->addTemporaryContact(nullptr, "nobody@host", VeskPresence()).isValid());
    QVERIFY(!w.roster->addContact(nullptr, "nobody@host", "", VeskPresence(), "G", "", {}).isValid());
    QVERIFY(w.spy->names().isEmpty());

    // Removing the last temporary also removes its group, and the id no longer exists.
    w.roster->removeTemporary(stranger);
    QCOMPARE(w.spy->names(), QStringList({"temporary_removed", "group_removed"}));
    QVERIFY(!w.roster->contactExists("stranger@host", w.account));
}

// The resource types are registered on the protocol stub before any resource of that type is
// created.
void TestRosterContacts::resourcesMergeIntoPresence()
{
    RosterFixture &w = *m_world;
    w.protocol().addResourceType("Desk", "desk.png");
    w.protocol().addResourceType("Phone", "phone.png");
    const VeskBuddyContact alice = w.contact(w.account, "alice@host", "Friends");
    const VeskPresence available = w.presence(VeskPresence::Available);
    const VeskPresence away = w.presence(VeskPresence::Away);
    const VeskBuddyResource desk = w.protocol().createResourceWithId("Desk", available);
    const VeskBuddyResource phone = w.protocol().createResourceWithId("Phone", away);
    w.spy->clear();

    // The first resource takes the contact from Unavailable (the previous presence, which is
    // argument 2 of the signal) to Available.
    w.roster->updateContactPresence(alice, available, desk);
    // The Away resource joins the list, but the contact stays Available.
    w.roster->updateContactPresence(alice, away, phone);
    QCOMPARE(alice.getResources().size(), 2);
    QCOMPARE(alice.getPresence().getFlag(), VeskPresence::Available);
    // The second resource changed the list only: announced with an empty previous presence.
    QCOMPARE(w.spy->names(), QStringList({"contact_presence_changed", "contact_presence_changed"}));
    QCOMPARE(w.spy->log().at(1).args.at(2).toPresence(), VeskPresence());
    QCOMPARE(w.spy->log().at(0).args.at(2).toPresence().getFlag(), VeskPresence::Unavailable);

    // Going unavailable with a description keeps the resource, with that presence; the
    // resource of the highest priority left decides the contact's.
    const VeskPresence leaving = w.presence(VeskPresence::Unavailable, "back soon");
    // desk stays first in the list with the "back soon" presence, and the contact now takes
    // phone's Away.
    w.roster->updateContactPresence(alice, leaving, w.protocol().createResourceWithId("Desk", leaving));
    QCOMPARE(alice.getResources().size(), 2);
    QCOMPARE(alice.getResources().constFirst().getPresence(), leaving);
    QCOMPARE(alice.getPresence(), away);

    // Without a description the resource goes; with none left the given presence holds.
    w.spy->clear();
    const VeskPresence gone = w.presence(VeskPresence::Unavailable);
    // desk is removed. The contact presence stays Away and no signal follows, as the single name
    // checked after the next removal shows.
    w.roster->updateContactPresence(alice, gone, w.protocol().createResourceWithId("Desk", gone));
    QCOMPARE(alice.getResources(), QList<VeskBuddyResource> {phone});
    QCOMPARE(alice.getPresence(), away);
    // With no resource left, the given presence becomes the contact's and is announced once.
    w.roster->updateContactPresence(alice, gone, w.protocol().createResourceWithId("Phone", gone));
    QVERIFY(alice.getResources().isEmpty());
    QCOMPARE(alice.getPresence(), gone);
    QCOMPARE(w.spy->names(), QStringList {"contact_presence_changed"});

    // clearContactResources empties the list but leaves the presence that the last update set.
    w.roster->updateContactPresence(alice, available, desk);
    w.roster->clearContactResources(alice);
    QVERIFY(alice.getResources().isEmpty());
    QCOMPARE(alice.getPresence(), available);
}

// Both contacts share the meta "Person", and the first one added starts as its current buddy.
void TestRosterContacts::presenceWithoutResource()
{
    RosterFixture &w = *m_world;
    const VeskBuddyContact first = w.contact(w.account, "one@host", "Friends", "Person");
    const VeskBuddyContact second = w.contact(w.account, "two@host", "Friends", "Person");
    const VeskBuddyMeta meta(first.getParent());
    QCOMPARE(meta.getCurrentBuddy(), VeskBuddy(first));
    w.spy->clear();

    // An update without a resource still changes the contact's presence, and the now Available
    // second contact becomes the meta's current buddy.
    w.roster->updateContactPresence(second, w.presence(VeskPresence::Available), VeskBuddyResource());
    QCOMPARE(w.spy->names(), QStringList {"contact_presence_changed"});
    QCOMPARE(meta.getCurrentBuddy(), VeskBuddy(second));
    // Repeating the same presence emits nothing, and neither does an update on an invalid contact
    // handle. Only the first signal remains.
    w.roster->updateContactPresence(second, w.presence(VeskPresence::Available), VeskBuddyResource());
    w.roster->updateContactPresence(VeskBuddyContact(), w.presence(VeskPresence::Away), VeskBuddyResource());
    QCOMPARE(w.spy->names().size(), 1);
}

// An attribute update emits only when the value differs. Int 3 and string "3" count as different,
// and the stored type switches to String. Argument 1 of the signal is the attribute name.
void TestRosterContacts::attributesAvatarsAndSubscription()
{
    RosterFixture &w = *m_world;
    const VeskBuddyContact alice = w.contact(w.account, "alice@host", "Friends");
    w.spy->clear();

    w.roster->updateContactAttrib(alice, "count", VeskArg(3));
    w.roster->updateContactAttrib(alice, "count", VeskArg(3));
    w.roster->updateContactAttrib(alice, "count", VeskArg(QStringLiteral("3")));
    QCOMPARE(w.spy->calls(), QStringList({"contact_attrib_changed alice@host", "contact_attrib_changed alice@host"}));
    QCOMPARE(w.spy->log().at(0).args.at(1).toString(), QStringLiteral("count"));
    QCOMPARE(alice.getAttrib("count").getType(), VeskArg::String);

    w.spy->clear();
    // Removing an avatar the contact does not have emits nothing, and neither does repeating the
    // same server avatar. That leaves three signals: server set, local set, server removed.
    w.roster->removeContactAvatar(alice);
    w.roster->updateContactAvatar(alice, "/server.png");
    w.roster->updateContactAvatar(alice, "/server.png");
    w.roster->updateContactLocalAvatar(alice, "/local.png");
    w.roster->removeContactAvatar(alice);
    QCOMPARE(w.spy->names(),
             QStringList({"contact_avatar_changed", "contact_avatar_changed", "contact_avatar_changed"}));
    // removeContactAvatar cleared only the server path, so the local avatar is what is shown.
    QCOMPARE(alice.getAvatarPath(), QStringLiteral("/local.png"));
    QVERIFY(alice.getServerAvatarPath().isEmpty());

    w.spy->clear();
    const VeskSubscriptionType both = w.protocol().getSubscriptionWithId("both");
    // Each updateContactSubscription call emits, even when the subscription is unchanged, giving
    // two names.
    w.roster->updateContactSubscription(alice, both);
    w.roster->updateContactSubscription(alice, both);
    QCOMPARE(w.spy->names(), QStringList({"contact_sunscription_changed", "contact_sunscription_changed"}));
    QCOMPARE(alice.getSubscription().getId(), QStringLiteral("both"));
}

// The protocol's template has phone empty and city defaulting to Warsaw.
void TestRosterContacts::extraInformationKeepsWhatDiffersFromTheTemplate()
{
    RosterFixture &w = *m_world;
    w.protocol().addBuddyExtraInfoField(VeskField::lineEdit("Phone", "phone", QString()));
    w.protocol().addBuddyExtraInfoField(VeskField::lineEdit("City", "city", "Warsaw"));
    const VeskBuddyContact alice = w.contact(w.account, "alice@host", "Friends");
    w.spy->clear();

    // phone differs from its template and is kept. city equals its template default and is
    // dropped. note is absent from the template and is kept even though it is empty.
    w.roster->updateContact(alice,
                            {VeskField::lineEdit("Phone", "phone", "123"),
                             VeskField::lineEdit("City", "city", "Warsaw"),
                             VeskField::lineEdit("Note", "note", QString())});
    QCOMPARE(w.spy->names(), QStringList {"contact_changed"});
    QStringList ids;
    for (const VeskField &field : vesk_constRange(alice.getExtraInfo()))
        ids.append(field.getId());
    QCOMPARE(ids, QStringList({"phone", "note"}));
    // This overload, which takes only fields, changes the contact locally and tells the protocol
    // nothing.
    QVERIFY(w.protocol().updatedContacts.isEmpty());
}

void TestRosterContacts::updateContactRegroupsIntoMeta()
{
    RosterFixture &w = *m_world;
    const VeskBuddyContact alice = w.contact(w.account, "alice@host", "Friends");
    w.contact(w.account, "bob@host", "Friends");
    w.spy->clear();

    // The child signals already carry "Ally", so the display is applied before the contact moves.
    // The sequence is: the meta is created, the contact leaves Friends, then it joins the meta.
    w.roster->updateContact(alice, "Ally", "Friends", "Alice", {}, {"work", "close"});
    QCOMPARE(w.spy->calls(),
             QStringList({"meta_added Alice", "group_child_removed Friends Ally", "meta_child_added Alice Ally",
                          "contact_changed Ally"}));
    QCOMPARE(alice.getTags(), QStringList({"work", "close"}));
    // Unlike a change made through addContact, this overload passes the contact on to the
    // protocol.
    QCOMPARE(w.protocol().updatedContacts, QStringList {"alice@host"});
    const VeskBuddyMeta meta(alice.getParent());
    QCOMPARE(meta.getCurrentBuddy(), VeskBuddy(alice));

    // Out of the meta contact into a group: the emptied meta contact goes.
    w.spy->clear();
    // Leaving the meta for a new group: the group is created first, and the meta is removed once
    // it is empty and before the child joins Work.
    w.roster->updateContact(alice, "Ally", "Work", QString(), {}, {});
    QCOMPARE(w.spy->calls(),
             QStringList({"group_added Work", "meta_child_removed Alice Ally", "meta_removed Alice",
                          "group_child_added Work Ally", "contact_changed Ally"}));
    QVERIFY(w.roster->getMetas().isEmpty());
}

// addCustom takes display, group, subtype, owner id, attributes, description, presence icon and
// one further path. It refuses an owner not in the plug-in table, an empty display or an empty
// group, with no signal.
void TestRosterContacts::customItemsNeedALoadedOwner()
{
    RosterFixture &w = *m_world;
    QVERIFY(!w.roster->addCustom("Phone", "Phones", "sms", "Nobody", {}, {}, {}, {}).isValid());
    VeskBusRecorder owner(QStringLiteral("Owner"));
    // Putting the recorder in the plug-in table makes "Owner" an accepted owner id.
    owner.enterTable();
    QVERIFY(!w.roster->addCustom(QString(), "Phones", "sms", "Owner", {}, {}, {}, {}).isValid());
    QVERIFY(!w.roster->addCustom("Phone", QString(), "sms", "Owner", {}, {}, {}, {}).isValid());
    QVERIFY(w.spy->names().isEmpty());

    const VeskBuddyCustom first = w.roster->addCustom("Home", "Phones", "sms", "Owner", {}, "d", "i.png", "a.png");
    const VeskBuddyCustom second = w.roster->addCustom("Work", "Phones", "sms", "Owner", {}, {}, {}, {});
    QCOMPARE(w.spy->names(), QStringList({"group_added", "custom_added", "custom_added"}));
    // The owner's items come back newest first.
    QCOMPARE(w.roster->getCustomBuddiesByOwner("Owner"), QList<VeskBuddyCustom>({second, first}));
    QCOMPARE(w.roster->getCustomBuddies().size(), 2);
    // Items are stored in the accounts directory under roster/custom_<owner>.blist.
    QVERIFY(QFile::exists(VeskSettingsManager::getInstance()->getAccountsDir() + "roster/custom_Owner.blist"));

    w.spy->clear();
    w.roster->removeCustom(first);
    w.roster->removeCustom(second);
    // The group goes only after its last item is removed.
    QCOMPARE(w.spy->names(), QStringList({"custom_removed", "custom_removed", "group_removed"}));
    QVERIFY(w.roster->getCustomBuddies().isEmpty());
    // Removed once is removed: the handle's owner is not told again.
    w.spy->clear();
    w.roster->removeCustom(first);
    QVERIFY(w.spy->names().isEmpty());
    // Takes the stack recorder out of the plug-in table before it is destroyed.
    owner.leaveTable();
}

// Every operation given a handle of a contact that has left the tree: one removed and added
// again (the account alive) or one whose account was disabled and deleted. None may reach
// the protocol or announce anything; under the sanitizers a deleted account read fails.
void TestRosterContacts::staleHandlesDoNothing_data()
{
    // One bool per row: whether the account behind the handle still exists.
    QTest::addColumn<bool>("accountGone");
    QTest::newRow("removed and added again") << false;
    QTest::newRow("account disabled") << true;
}

void TestRosterContacts::staleHandlesDoNothing()
{
    QFETCH(bool, accountGone);
    RosterFixture &w = *m_world;
    const VeskBuddyContact stale = w.contact(w.account, "bob@host", "Friends");
    VeskBuddyContact fresh;
    if (accountGone) {
        // Disabling deletes the account, so the fixture's pointer is cleared, leaving no dangling
        // value.
        w.accounts->disable(w.account);
        w.account = nullptr;
    } else {
        // Re-adding the same id and group gives a new handle, fresh, while stale still refers to
        // the removed contact.
        w.roster->removeContact(stale);
        fresh = w.contact(w.account, "bob@host", "Friends");
    }
    // Clears everything the setup recorded, so the checks below see only what the operations do.
    w.protocol().calls.clear();
    w.protocol().updatedContacts.clear();
    w.protocol().removedContacts.clear();
    w.spy->clear();

    const VeskPresence away = w.presence(VeskPresence::Away);
    // Starts true, so the check after the loop proves that renameBuddy ran and returned false.
    bool renamed = true;
    // Each lambda captures by reference and runs once, in list order, against the same stale
    // handle.
    const QVector<QPair<QString, std::function<void()>>> operations {
        {"renameBuddy", [&] { renamed = w.roster->renameBuddy(stale, "Robert"); }},
        {"updateContact fields", [&] { w.roster->updateContact(stale, {VeskField::lineEdit("N", "n", "x")}); }},
        {"updateContact", [&] { w.roster->updateContact(stale, "Robert", "Work", "Bob", {}, {"t"}); }},
        {"changeGroup", [&] { w.roster->changeGroup(stale, "Work"); }},
        {"presence", [&] { w.roster->updateContactPresence(stale, away, VeskBuddyResource()); }},
        {"attribute", [&] { w.roster->updateContactAttrib(stale, "count", VeskArg(1)); }},
        {"avatar", [&] { w.roster->updateContactAvatar(stale, "/a.png"); }},
        {"local avatar", [&] { w.roster->updateContactLocalAvatar(stale, "/b.png"); }},
        {"subscription", [&] { w.roster->updateContactSubscription(stale, VeskSubscriptionType()); }},
        {"clear resources", [&] { w.roster->clearContactResources(stale); }},
        {"removeContact", [&] { w.roster->removeContact(stale); }},
    };
    for (const auto &operation : operations) {
        operation.second();
        // On failure, the message names the operation and the signals or calls it caused.
        QVERIFY2(w.spy->names().isEmpty(), qPrintable(operation.first + ": " + w.spy->names().join(',')));
        QVERIFY2(w.protocol().calls.isEmpty(), qPrintable(operation.first + ": " + w.protocol().calls.join(',')));
    }
    QVERIFY(!renamed);
    // Neither the rename nor the updateContact changed the stale handle's display.
    QCOMPARE(stale.getDisplay(), QStringLiteral("bob@host"));
    if (!accountGone) {
        // The operations on stale, including the move to Work, left the re-added contact where it
        // was.
        QCOMPARE(w.roster->getContactById("bob@host", w.account), VeskBuddy(fresh));
        QCOMPARE(fresh.getParent().getDisplay(), QStringLiteral("Friends"));
    }
}

VESK_TEST_MAIN(TestRosterContacts)
#include "tst_rostercontacts.moc"
