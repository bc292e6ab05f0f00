/*
 * Tests the roster's tree of groups, meta contacts, contacts, custom items and temporary contacts
 * through the VeskRoster API and, for state with no public setter, by writing VeskRosterPrivate
 * directly. init() gives each test a fresh RosterFixture, and cleanup() checks that both roster
 * singletons are gone once it is torn down. Most assertions read the spy's ordered signal log and
 * the test protocol's records of removed and updated contacts, so each test checks both the tree
 * and what was announced about it.
 */
#include "vesktest.h"

#include "rosterfixture.h"
#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskpluginmanager.h"
#include "veskroster_p.h"

#include <memory>

// The roster's tree: groups and their order, meta contacts, moves, renames, removals with
// their clean-up, and the look-ups.
class TestRoster : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void createdOnceWithItsSignals();
    void groupOrderOnInsertion_data();
    void groupOrderOnInsertion();
    void closedListsDecideExpansion();
    void removingLastContactCascades();
    void removingOneOfManyKeepsParents();
    void metaCurrentContact_data();
    void metaCurrentContact();
    void lookUpsIgnoreCase();
    void namesFollowRenamesAndRemovals();
    void changeGroupMovesWithSignals();
    void changeGroupRefusesEmptyName();
    void changeGroupOfMetaContact();
    void renameGroup();
    void renameGroupOntoEmptyGroup();
    void renameMetaContact();
    void renameContactAndCustomItem();
    void groupOrderMoves();
    void disablingLargeAccountEmptiesTree();

private:
    // The private instance exposes state the tests set or query directly: group order, closed
    // lists, expansion and group moves.
    VeskRosterPrivate *rosterData() const { return VeskRosterPrivate::instance; }
    VeskBuddyContact contact(VeskAccountConnection *account, const QString &id, const QString &group,
                             const QString &meta = QString())
    {
        return m_world->contact(account, id, group, meta);
    }
    VeskPresence presence(VeskPresence::Flag flag) { return m_world->presence(flag); }

    // The raw pointers below borrow from m_world and are only valid between init() and cleanup().
    std::unique_ptr<RosterFixture> m_world;
    VeskRoster *m_roster = nullptr;
    RosterSpy *m_spy = nullptr;
    VeskTestAccounts *m_accounts = nullptr;
    VeskAccountConnection *m_account = nullptr;
};

void TestRoster::init()
{
    // A new fixture per test, so no group, contact or signal carries over from an earlier test.
    m_world = std::make_unique<RosterFixture>();
    m_roster = m_world->roster;
    m_spy = m_world->spy.get();
    m_accounts = m_world->accounts.get();
    m_account = m_world->account;
}

void TestRoster::cleanup()
{
    // After the reset both statics must be null, showing the fixture's teardown freed the roster
    // and its private data.
    m_world.reset();
    QVERIFY(!VeskRoster::instance);
    QVERIFY(!VeskRosterPrivate::instance);
}

void TestRoster::createdOnceWithItsSignals()
{
    QCOMPARE(VeskPluginManager::getInstance()->getPluginByName(QStringLiteral("__VeskPluginRoster")), m_roster);
    QCOMPARE(m_roster->getRegisteredSignals(), RosterSpy::signalNames());
    QCOMPARE(VeskRoster::getInstance(), m_roster);
    // Twenty-five signals, as many as RosterSpy::signalNames lists, and in the same order as the
    // comparison above shows.
    QCOMPARE(m_roster->getRegisteredSignals().size(), 25);
    QVERIFY(m_roster->isEmpty());
}

void TestRoster::groupOrderOnInsertion_data()
{
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<QString>("added");
    QTest::addColumn<QStringList>("expected");
    // "Ab" lands between "a" and "B" because the sorted order compares without regard to case; in
    // an order that is not sorted ("c", "a") it goes last, and a name the order already holds
    // keeps its position.
    QTest::newRow("sorted without regard to case")
        << QStringList {"a", "B", "c"} << "Ab" << QStringList {"a", "Ab", "B", "c"};
    QTest::newRow("arranged by the user") << QStringList {"c", "a"} << "Ab" << QStringList {"c", "a", "Ab"};
    QTest::newRow("restored name keeps its place")
        << QStringList {"c", "Ab", "a"} << "Ab" << QStringList {"c", "Ab", "a"};
    QTest::newRow("first group") << QStringList {} << "Ab" << QStringList {"Ab"};
}

void TestRoster::groupOrderOnInsertion()
{
    QFETCH(QStringList, order);
    QFETCH(QString, added);
    QFETCH(QStringList, expected);
    // Writing groupOrder directly stands in for an order the roster already holds before the group
    // exists.
    rosterData()->groupOrder = order;
    const VeskBuddyGroup group = m_roster->addGroup(added);
    QVERIFY(group.isValid());
    QCOMPARE(m_roster->getGroupsNames(), expected);
    // Exactly one call is recorded, e.g. "group_added Ab" for the added name "Ab".
    QCOMPARE(m_spy->calls(), QStringList {"group_added " + added});
    // Asking again gives the same group, quietly.
    QCOMPARE(m_roster->addGroup(added), group);
    QCOMPARE(m_spy->names().size(), 1);
    // An empty name yields an invalid group; the count above was taken before, so this only checks
    // validity.
    QVERIFY(!m_roster->addGroup(QString()).isValid());
}

void TestRoster::closedListsDecideExpansion()
{
    // Names on the closed lists are created collapsed; any other group or meta contact is created
    // expanded.
    rosterData()->closedGroups = QStringList {"Shut"};
    rosterData()->closedMetas = QStringList {"Folded"};
    QVERIFY(!m_roster->addGroup("Shut").isExpanded());
    QVERIFY(m_roster->addGroup("Open").isExpanded());
    const VeskBuddyMeta folded = m_roster->addMeta("Folded", "Open");
    QVERIFY(!folded.isExpanded());
    QVERIFY(m_roster->addMeta("Spread", "Open").isExpanded());
    // The same name in the same group returns the existing meta contact; a missing group or name
    // gives an invalid one.
    QCOMPARE(m_roster->addMeta("Folded", "Open"), folded);
    QVERIFY(!m_roster->addMeta("Folded", QString()).isValid());
    QVERIFY(!m_roster->addMeta(QString(), "Open").isValid());
    // Only "Folded" and "Spread" exist, as the repeated and refused calls made none.
    QCOMPARE(m_roster->getMetas().size(), 2);

    // Expansion can be changed on a meta contact after creation.
    rosterData()->setBuddyExpanded(folded, true);
    QVERIFY(folded.isExpanded());
    const VeskBuddyContact alice = contact(m_account, "alice@host", "Open");
    rosterData()->setBuddyExpanded(alice, true); // not a kind that folds: ignored
    // setBuddyExpanded adds nothing to the log, not even meta_expanded: only the four creations
    // and the contact's addition appear.
    QCOMPARE(m_spy->names(), QStringList({"group_added", "group_added", "meta_added", "meta_added", "contact_added"}));
}

void TestRoster::removingLastContactCascades()
{
    // One contact in meta contact "Person" inside group "Lonely", so each parent has a single
    // child.
    const VeskBuddyContact only = contact(m_account, "solo@host", "Lonely", "Person");
    const VeskBuddyMeta meta(only.getParent());
    QVERIFY(meta.isValid());
    QCOMPARE(meta.getGroup().getDisplay(), QStringLiteral("Lonely"));
    QCOMPARE(m_spy->names(), QStringList({"group_added", "meta_added", "contact_added"}));
    m_spy->clear();

    // Removal cascades upward in order: the contact, then its now empty meta contact, then its now
    // empty group, while the protocol hears of the contact once.
    m_roster->removeContact(only);
    QCOMPARE(m_spy->calls(), QStringList({"contact_removed solo@host", "meta_removed Person", "group_removed Lonely"}));
    QCOMPARE(m_accounts->protocol().removedContacts, QStringList {"solo@host"});
    QVERIFY(m_roster->getMetas().isEmpty());
    QVERIFY(m_roster->getGroupsNames().isEmpty());
    QVERIFY(!m_roster->contactExists("solo@host", m_account));
    // The meta handle outlives its item and now reports no valid group.
    QVERIFY(!meta.getGroup().isValid());
}

void TestRoster::removingOneOfManyKeepsParents()
{
    const VeskBuddyContact first = contact(m_account, "one@host", "Friends", "Person");
    const VeskBuddyContact second = contact(m_account, "two@host", "Friends", "Person");
    const VeskBuddyContact third = contact(m_account, "three@host", "Friends");
    const VeskBuddyMeta meta(first.getParent());
    QCOMPARE(VeskBuddyMeta(second.getParent()), meta);
    // With every child offline, the first added is current.
    QCOMPARE(meta.getCurrentBuddy(), VeskBuddy(first));
    m_spy->clear();

    m_roster->removeContact(first);
    QCOMPARE(m_spy->names(), QStringList {"contact_removed"});
    // Removing the current child passes the role to the one left.
    QCOMPARE(meta.getCurrentBuddy(), VeskBuddy(second));
    m_roster->removeContact(second);
    // The second removal empties the meta contact, but "Friends" still holds third, so no
    // group_removed follows.
    QCOMPARE(m_spy->names(), QStringList({"contact_removed", "contact_removed", "meta_removed"}));
    QCOMPARE(m_roster->getGroupsNames(), QStringList {"Friends"});
    QCOMPARE(third.getParent().getDisplay(), QStringLiteral("Friends"));

    // A handle of an item no longer in the tree (a chat window may keep one) changes
    // nothing and announces nothing again.
    const VeskBuddyContact fourth = contact(m_account, "four@host", "Friends");
    // fourth is taken out once here; the handle is kept for the checks below.
    m_roster->removeContact(fourth);
    m_spy->clear();
    // Repeated removals, an invalid buddy and a removed meta contact must all pass without a
    // signal.
    m_roster->removeContact(first);
    m_roster->removeContact(fourth);
    rosterData()->removeFromRoster(VeskBuddy());
    rosterData()->removeFromRoster(meta);
    // Nor is such an item put back into the tree, where nothing would ever take it out.
    m_roster->changeGroup(first, "Elsewhere");
    m_roster->changeGroup(fourth, "Elsewhere");
    m_roster->changeGroup(meta, "Elsewhere");
    QCOMPARE(m_spy->names(), QStringList());
    // Updating stale handles must not put them back: the checks below find only third in the tree.
    m_roster->updateContact(fourth, "Four", "Elsewhere", QString(), {}, {});
    m_roster->updateContact(first, "One", "Elsewhere", "Someone", {}, {});
    QCOMPARE(m_roster->getBuddiesForAccount(m_account), QList<VeskBuddy> {third});
    QCOMPARE(m_roster->getGroupsNames(), QStringList {"Friends"});
    QVERIFY(m_roster->getMetas().isEmpty());
    QVERIFY(!fourth.getParent().isValid());
}

void TestRoster::metaCurrentContact_data()
{
    // Children in order, each "account:flag" with account m (main) or o (other) and flag
    // a (available, priority 10), w (away, 5) or u (unavailable); the index of the current one.
    QTest::addColumn<QStringList>("children");
    QTest::addColumn<int>("current");
    // Traced: "online main child wins" gives o:a, m:w, o:a, and index 1 wins although away (5) is
    // below available (10); in "offline main child loses" the main child is unavailable, so the
    // away child at 1 wins.
    QTest::newRow("all offline") << QStringList {"o:u", "o:u"} << 0;
    QTest::newRow("all offline with a main child") << QStringList {"o:u", "m:u"} << 0;
    QTest::newRow("higher priority wins") << QStringList {"o:w", "o:a"} << 1;
    QTest::newRow("earlier wins a tie") << QStringList {"o:u", "o:a", "o:a"} << 1;
    QTest::newRow("online main child wins") << QStringList {"o:a", "m:w", "o:a"} << 1;
    QTest::newRow("offline main child loses") << QStringList {"m:u", "o:w"} << 1;
}

void TestRoster::metaCurrentContact()
{
    QFETCH(QStringList, children);
    QFETCH(int, current);
    // The main account is named before it is added, so the account manager reports the new account
    // as main.
    m_accounts->setMainAccount("main@host");
    VeskAccountConnection *main = m_accounts->add("main@host");
    QCOMPARE(VeskAccountManager::getInstance()->getMainAccount(), main);

    QList<VeskBuddyContact> contacts;
    for (int i = 0; i < children.size(); ++i) {
        const QStringList parts = children.at(i).split(':');
        VeskAccountConnection *account = parts.at(0) == "m" ? main : m_account;
        // Ids are c0@host, c1@host and so on, all under meta contact "Person" in "Group".
        contacts.append(contact(account, QStringLiteral("c%1@host").arg(i), "Group", "Person"));
    }
    const QHash<QString, VeskPresence::Flag> flags = {
        {"a", VeskPresence::Available}, {"w", VeskPresence::Away}, {"u", VeskPresence::Unavailable}};
    // Presences arrive last to first, so the result does not hang on the order of arrival.
    for (int i = children.size() - 1; i >= 0; --i) {
        // section(':', 1) takes the flag letter, e.g. "m:w" gives "w" and so Away.
        m_roster->updateContactPresence(contacts.at(i), presence(flags.value(children.at(i).section(':', 1))),
                                        VeskBuddyResource());
    }
    const VeskBuddyMeta meta(contacts.first().getParent());
    QCOMPARE(meta.getCurrentBuddy(), VeskBuddy(contacts.at(current)));
}

void TestRoster::lookUpsIgnoreCase()
{
    // With this domain set the protocol completes bare ids, so "BOB" below finds bob@host.
    m_accounts->protocol().fullIdDomain = QStringLiteral("host");
    VeskAccountConnection *other = m_accounts->add("other@host");
    const VeskBuddyContact alice = contact(m_account, "Alice@Host", "Friends");
    const VeskBuddyContact bob = m_roster->addContact(m_account, "bob@host", "Bobby", presence(VeskPresence::Available),
                                                      "Friends", QString(), VeskSubscriptionType());
    const VeskBuddyContact otherBobby =
        m_roster->addContact(other, "robert@host", "Bobby", VeskPresence(), "Work", QString(), VeskSubscriptionType());
    const VeskBuddyTemporary stranger = m_roster->addTemporaryContact(m_account, "stranger@host", VeskPresence());
    QVERIFY(stranger.isValid());

    // Ids are matched without regard to case: "Alice@Host" is found by either spelling.
    QCOMPARE(m_roster->getContactById("alice@host", m_account), VeskBuddy(alice));
    QCOMPARE(m_roster->getContactById("ALICE@HOST", m_account), VeskBuddy(alice));
    // The protocol completes the id first.
    QCOMPARE(m_roster->getContactById("BOB", m_account), VeskBuddy(bob));
    QVERIFY(m_roster->contactExists("Bob", m_account));
    QCOMPARE(m_roster->getContactById("Stranger", m_account), VeskBuddy(stranger));
    QCOMPARE(m_roster->getContactById("stranger", m_account).getType(), VeskBuddy::Temporary);
    // Look-ups are per account: another account, or none at all, finds nothing.
    QVERIFY(!m_roster->getContactById("alice@host", other).isValid());
    QVERIFY(!m_roster->getContactById("alice@host", nullptr).isValid());
    QVERIFY(!m_roster->contactExists("nobody", m_account));

    // Adding the same id in another case updates the stored contact.
    QCOMPARE(contact(m_account, "ALICE@host", QString()), alice);
    // Three for this account: alice, bob and the temporary stranger, which counts too.
    QCOMPARE(m_roster->getBuddiesForAccount(m_account).size(), 3);
    // A null account means every account: the three above plus robert@host.
    QCOMPARE(m_roster->getBuddiesForAccount(nullptr).size(), 4);
    // Display names, unlike ids, are matched with case: "bobby" finds nothing.
    QCOMPARE(m_roster->getBuddiesWithDisplayName("Bobby", m_account), QList<VeskBuddy> {bob});
    QCOMPARE(m_roster->getBuddiesWithDisplayName("Bobby", nullptr).size(), 2);
    QVERIFY(m_roster->getBuddiesWithDisplayName("bobby", nullptr).isEmpty());
    QVERIFY(!m_roster->isEmpty());
    Q_UNUSED(otherBobby)
}

// Names are looked up in an index, which must follow every way a name comes and goes.
void TestRoster::namesFollowRenamesAndRemovals()
{
    const VeskBuddyContact ann = m_roster->addContact(m_account, "ann@host", "Ann", VeskPresence(), "Friends",
                                                      QString(), VeskSubscriptionType());
    const VeskBuddyContact bob = m_roster->addContact(m_account, "bob@host", "Bob", VeskPresence(), "Friends",
                                                      QString(), VeskSubscriptionType());
    const VeskBuddyContact nameless = m_roster->addContact(m_account, "zed@host", QString(), VeskPresence(), "Friends",
                                                           QString(), VeskSubscriptionType());
    // A contact added without a name is indexed under its id.
    QCOMPARE(m_roster->getBuddiesWithDisplayName("zed@host", nullptr), QList<VeskBuddy> {nameless});

    // updateContact also renames: bob leaves the "Bob" entry and joins "Ann", which then holds
    // two.
    m_roster->updateContact(bob, "Ann", "Friends", QString(), {}, {});
    QCOMPARE(m_roster->getBuddiesWithDisplayName("Ann", m_account).size(), 2);
    QVERIFY(m_roster->getBuddiesWithDisplayName("Bob", nullptr).isEmpty());

    // renameBuddy moves the entry too; renaming back to "Ann" gives two again.
    QVERIFY(m_roster->renameBuddy(bob, "Robert"));
    QCOMPARE(m_roster->getBuddiesWithDisplayName("Ann", nullptr), QList<VeskBuddy> {ann});
    QCOMPARE(m_roster->getBuddiesWithDisplayName("Robert", nullptr), QList<VeskBuddy> {bob});
    QVERIFY(m_roster->renameBuddy(bob, "Ann"));
    QCOMPARE(m_roster->getBuddiesWithDisplayName("Ann", nullptr).size(), 2);

    m_roster->removeContact(ann);
    // Removing ann leaves only bob under "Ann".
    QCOMPARE(m_roster->getBuddiesWithDisplayName("Ann", nullptr), QList<VeskBuddy> {bob});
    // Back as a temporary contact, then as a contact again.
    const VeskBuddyTemporary temporary = m_roster->addTemporaryContact(m_account, "ann@host", VeskPresence());
    // The test reads the temporary's display name rather than assuming what the roster gives it.
    QCOMPARE(m_roster->getBuddiesWithDisplayName(temporary.getDisplay(), m_account), QList<VeskBuddy> {temporary});
    const VeskBuddyContact again = m_roster->addContact(m_account, "ann@host", "Ann", VeskPresence(), "Friends",
                                                        QString(), VeskSubscriptionType());
    // Once ann@host is a contact again, the temporary's entry must be gone, unless its name was
    // "Ann" itself, which the checks below then cover.
    QVERIFY(m_roster->getBuddiesWithDisplayName(temporary.getDisplay(), m_account).isEmpty()
            || temporary.getDisplay() == QLatin1String("Ann"));
    QCOMPARE(m_roster->getBuddiesWithDisplayName("Ann", nullptr).size(), 2);
    QVERIFY(m_roster->getBuddiesWithDisplayName("Ann", nullptr).contains(again));
}

void TestRoster::changeGroupMovesWithSignals()
{
    const VeskBuddyContact alice = contact(m_account, "alice@host", "Old");
    contact(m_account, "bob@host", "New");
    m_spy->clear();

    // Leaving "Old" empties it, so it is removed before the contact is added to "New"; the
    // protocol is told of the update after the moves.
    m_roster->changeGroup(alice, "New");
    QCOMPARE(m_spy->calls(),
             QStringList({"group_child_removed Old alice@host", "group_removed Old", "group_child_added New alice@host",
                          "contact_changed alice@host"}));
    QCOMPARE(m_accounts->protocol().updatedContacts, QStringList {"alice@host"});
    QCOMPARE(alice.getParent().getDisplay(), QStringLiteral("New"));
    QCOMPARE(m_roster->getGroupsNames(), QStringList {"New"});

    // From a meta contact to its own group: the emptied meta contact goes, the group stays.
    const VeskBuddyContact carol = contact(m_account, "carol@host", "Team", "Carol");
    m_spy->clear();
    // A move to the meta contact's own group still takes the contact out of the meta contact,
    // which is then removed.
    m_roster->changeGroup(carol, "Team");
    QCOMPARE(m_spy->calls(),
             QStringList({"meta_child_removed Carol carol@host", "meta_removed Carol",
                          "group_child_added Team carol@host", "contact_changed carol@host"}));
    QCOMPARE(carol.getParent().getDisplay(), QStringLiteral("Team"));
    QVERIFY(m_roster->getMetas().isEmpty());
    // addGroup returns the existing "Team", which no longer holds "Carol".
    QVERIFY(!m_roster->addGroup("Team").containsMeta("Carol"));
}

void TestRoster::changeGroupRefusesEmptyName()
{
    const VeskBuddyContact alice = contact(m_account, "alice@host", "Friends");
    m_spy->clear();
    // Both the public and the private entry refuse an empty name: no signal, same parent, nothing
    // sent to the protocol.
    m_roster->changeGroup(alice, QString());
    rosterData()->changeGroup(alice, QString());
    QVERIFY(m_spy->names().isEmpty());
    QCOMPARE(alice.getParent().getDisplay(), QStringLiteral("Friends"));
    QVERIFY(m_accounts->protocol().updatedContacts.isEmpty());
}

void TestRoster::changeGroupOfMetaContact()
{
    const VeskBuddyContact alice = contact(m_account, "alice@host", "Old", "Alice");
    const VeskBuddyMeta meta(alice.getParent());
    contact(m_account, "alice2@host", "New", "Alice");
    m_spy->clear();

    // The target holds a meta contact of that name already.
    m_roster->changeGroup(meta, "New");
    QVERIFY(m_spy->names().isEmpty());
    QCOMPARE(meta.getGroup().getDisplay(), QStringLiteral("Old"));

    // The new group is announced first, then the move; "Old" is left empty and removed in between.
    m_roster->changeGroup(meta, "Elsewhere");
    QCOMPARE(m_spy->calls(),
             QStringList({"group_added Elsewhere", "group_child_removed Old Alice", "group_removed Old",
                          "group_child_added Elsewhere Alice"}));
    QCOMPARE(meta.getGroup().getDisplay(), QStringLiteral("Elsewhere"));
    // Found by name in its new group: the contact joins it, no second one is made.
    QCOMPARE(m_roster->addMeta("Alice", "Elsewhere"), meta);
    // Moving a whole meta contact tells the protocol of no contact update.
    QVERIFY(m_accounts->protocol().updatedContacts.isEmpty());
}

void TestRoster::renameGroup()
{
    const VeskBuddyContact alice = contact(m_account, "alice@host", "Friends");
    const VeskBuddyContact bob = contact(m_account, "bob@host", "Family", "Bob");
    const VeskBuddyGroup friends(alice.getParent());
    const VeskBuddyGroup family = m_roster->addGroup("Family");
    m_spy->clear();

    // Onto a group with children, and a group with children onto its own name.
    QVERIFY(!m_roster->renameBuddy(friends, "Family"));
    QVERIFY(!m_roster->renameBuddy(friends, "Friends"));
    // An empty name is refused as well, and none of the refusals emits a signal.
    QVERIFY(!m_roster->renameBuddy(friends, QString()));
    QVERIFY(m_spy->names().isEmpty());
    // "Family" sorts before "Friends" without regard to case.
    QCOMPARE(m_roster->getGroupsNames(), QStringList({"Family", "Friends"}));

    // The renamed group keeps its place in the order, so "Relatives" stays first.
    QVERIFY(m_roster->renameBuddy(family, "Relatives"));
    QCOMPARE(m_spy->calls(), QStringList {"group_renamed Relatives"});
    QCOMPARE(m_roster->getGroupsNames(), QStringList({"Relatives", "Friends"}));
    QCOMPARE(m_roster->addGroup("Relatives"), family);
    QCOMPARE(VeskBuddyMeta(bob.getParent()).getGroup(), family);
    // The protocol hears of the contacts below, through the meta contact too.
    QCOMPARE(m_accounts->protocol().updatedContacts, QStringList {"bob@host"});
}

void TestRoster::renameGroupOntoEmptyGroup()
{
    contact(m_account, "alice@host", "Friends");
    const VeskBuddyGroup empty = m_roster->addGroup("Empty");
    const VeskBuddyGroup other = m_roster->addGroup("Other");
    contact(m_account, "bob@host", "Other");
    // "Empty" is first in sorted order, though it was added after "Friends".
    QCOMPARE(m_roster->getGroupsNames(), QStringList({"Empty", "Friends", "Other"}));
    m_spy->clear();

    // Renaming onto an empty group removes that group first and then renames; the renamed group
    // keeps Other's place at the end.
    QVERIFY(m_roster->renameBuddy(other, "Empty"));
    QCOMPARE(m_spy->calls(), QStringList({"group_removed Empty", "group_renamed Empty"}));
    QCOMPARE(m_roster->getGroupsNames(), QStringList({"Friends", "Empty"}));
    QCOMPARE(m_roster->addGroup("Empty"), other);
    // The surviving "Empty" is the former Other, not the original group.
    QVERIFY(empty != other);
    // An empty group renamed onto its own name stays as it is.
    const VeskBuddyGroup spare = m_roster->addGroup("Spare");
    m_spy->clear();
    // Renaming to its own name succeeds but emits nothing.
    QVERIFY(m_roster->renameBuddy(spare, "Spare"));
    QVERIFY(m_spy->names().isEmpty());
}

void TestRoster::renameMetaContact()
{
    const VeskBuddyContact first = contact(m_account, "one@host", "Friends", "Person");
    contact(m_account, "two@host", "Friends", "Other");
    const VeskBuddyMeta empty = m_roster->addMeta("Empty", "Friends");
    const VeskBuddyMeta person(first.getParent());
    const VeskBuddyMeta other = m_roster->addMeta("Other", "Friends");
    m_spy->clear();

    // "Other" already has a child, so the rename is refused, as are its own name and an empty one.
    QVERIFY(!m_roster->renameBuddy(person, "Other"));
    QVERIFY(!m_roster->renameBuddy(person, "Person"));
    QVERIFY(!m_roster->renameBuddy(person, QString()));
    QVERIFY(m_spy->names().isEmpty());

    // The target "Empty" has no children, so it is removed before "Person" takes its name.
    QVERIFY(m_roster->renameBuddy(person, "Empty"));
    QCOMPARE(m_spy->calls(), QStringList({"meta_removed Empty", "meta_renamed Empty"}));
    const VeskBuddyGroup friends = person.getGroup();
    QVERIFY(!friends.containsMeta("Person"));
    QCOMPARE(m_roster->addMeta("Empty", "Friends"), person);
    QVERIFY(!m_roster->getMetas().contains(empty));
    QVERIFY(m_roster->getMetas().contains(other));
    QVERIFY(!friends.containsBuddy(empty));
    QCOMPARE(m_accounts->protocol().updatedContacts, QStringList {"one@host"});
    // The test protocol's call log must hold this entry after the rename.
    QVERIFY(m_accounts->protocol().calls.contains("exportAdditionalContactsInfo:0"));
}

void TestRoster::renameContactAndCustomItem()
{
    const VeskBuddyContact alice = contact(m_account, "alice@host", "Friends");
    // The recorder enters the table under the name the custom item gives as its owner.
    VeskBusRecorder owner(QStringLiteral("Owner"));
    owner.enterTable();
    const VeskBuddyCustom phone = m_roster->addCustom("Phone", "Friends", "sms", "Owner", {}, {}, {}, {});
    QVERIFY(phone.isValid());
    const VeskBuddyTemporary stranger = m_roster->addTemporaryContact(m_account, "stranger@host", VeskPresence());
    m_spy->clear();

    QVERIFY(m_roster->renameBuddy(alice, "Ally"));
    QCOMPARE(alice.getDisplay(), QStringLiteral("Ally"));
    QVERIFY(m_roster->renameBuddy(phone, "Mobile"));
    // Temporary contacts and invalid buddies cannot be renamed; only the contact and the custom
    // item are announced, and only the contact reaches the protocol.
    QVERIFY(!m_roster->renameBuddy(stranger, "Known"));
    QVERIFY(!m_roster->renameBuddy(VeskBuddy(), "Nothing"));
    QCOMPARE(m_spy->calls(), QStringList({"contact_renamed Ally", "custom_changed Mobile"}));
    QCOMPARE(m_accounts->protocol().updatedContacts, QStringList {"alice@host"});

    // Moving a custom item to another group moves it with the group signals.
    m_spy->clear();
    // "Phones" is created first; "Friends" keeps alice, so no group_removed follows.
    m_roster->changeGroup(phone, "Phones");
    QCOMPARE(m_spy->calls(),
             QStringList({"group_added Phones", "group_child_removed Friends Mobile", "group_child_added Phones Mobile",
                          "custom_changed Mobile"}));
    m_roster->removeCustom(phone);
    QVERIFY(m_roster->getCustomBuddiesByOwner("Owner").isEmpty());
    owner.leaveTable();
}

void TestRoster::groupOrderMoves()
{
    const VeskBuddyGroup a = m_roster->addGroup("a");
    const VeskBuddyGroup b = m_roster->addGroup("b");
    const VeskBuddyGroup c = m_roster->addGroup("c");
    // With a, b, c in order, the first cannot move up and the last cannot move down, so upGroup(a)
    // and downGroup(c) change nothing.
    QVERIFY(!rosterData()->canMoveUpGroup(a));
    QVERIFY(rosterData()->canMoveDownGroup(a));
    QVERIFY(rosterData()->canMoveUpGroup(c));
    QVERIFY(!rosterData()->canMoveDownGroup(c));
    m_roster->upGroup(a);
    m_roster->downGroup(c);
    QCOMPARE(m_roster->getGroupsNames(), QStringList({"a", "b", "c"}));
    // a, b, c becomes a, c, b after moving c up, then c, a, b after moving a down.
    m_roster->upGroup(c);
    m_roster->downGroup(a);
    QCOMPARE(m_roster->getGroupsNames(), QStringList({"c", "a", "b"}));
    // The user's arrangement holds: a new group goes last.
    m_roster->addGroup("0");
    QCOMPARE(m_roster->getGroupsNames(), QStringList({"c", "a", "b", "0"}));
    // An invalid group can move neither way.
    QVERIFY(!rosterData()->canMoveUpGroup(VeskBuddyGroup()));
    QVERIFY(!rosterData()->canMoveDownGroup(VeskBuddyGroup()));
    Q_UNUSED(b)
}

void TestRoster::disablingLargeAccountEmptiesTree()
{
    VeskAccountConnection *large = m_accounts->add("large@host");
    const VeskBuddyContact kept = contact(m_account, "kept@host", "Everyone");
    // 5000 contacts on the large account beside kept, so "Everyone" has 5001 children.
    for (int i = 0; i < 5000; ++i)
        contact(large, QStringLiteral("c%1@host").arg(i), "Everyone");
    QCOMPARE(m_roster->addGroup("Everyone").childCount(), 5001);
    m_spy->clear();

    // Disabling emits one contact_removed per contact and nothing else; "Everyone" stays, as kept
    // is still in it.
    m_accounts->disable(large);
    QCOMPARE(m_spy->names().count("contact_removed"), 5000);
    QCOMPARE(m_spy->names().size(), 5000);
    QCOMPARE(m_roster->addGroup("Everyone").childCount(), 1);
    QCOMPARE(m_roster->getBuddiesForAccount(nullptr), QList<VeskBuddy> {kept});

    m_accounts->disable(m_account);
    // Disabling the last account removes kept, then the emptied group; entries from index 5000 on
    // are the new ones.
    QCOMPARE(m_spy->names().mid(5000), QStringList({"contact_removed", "group_removed"}));
    QVERIFY(m_roster->isEmpty());
    QVERIFY(m_roster->getGroupsNames().isEmpty());
}

VESK_TEST_MAIN(TestRoster)
#include "tst_roster.moc"
