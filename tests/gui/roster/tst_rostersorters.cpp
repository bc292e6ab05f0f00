/*
 * Tests the roster sorters manager. It keeps named chains of sort criteria with one ascending flag
 * per criterion in global settings, under keys "sorter_<name>" and "sorter_asc_<name>". It also
 * tracks a current chain tied to the current filter stack, offers display modes, and filters
 * entries for quick search. Each test builds a fresh RosterWorld in init() and then fetches the
 * manager singleton, and cleanup() drops both. shown() sorts a list the way a descending view
 * orders it, so expected lists read top to bottom. Some tests write stored chains directly through
 * the private settings instance to reach cases the manager's API does not create.
 */
#include "vesktest.h"

#include "rosterworld.h"

#include "veskconstrange.h"
#include "veskrosterfiltersmanager.h"
#include "veskrosterfiltersstack.h"
#include "veskrostersortersmanager.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"

#include <algorithm>
#include <memory>

namespace {

// Gives direct access to the global settings store, for writing and reading values without going
// through the sorters manager.
VeskSettingsManagerPrivate *settings()
{
    return VeskSettingsManagerPrivate::settingsMgrPrivInstance;
}

// Stores an id list as a combo box setting under the key, in the form chains and their flags take
// in settings.
void storeIds(const QString &key, const QStringList &ids)
{
    settings()->writeGlobalSetting(VeskField::comboBox(QString(), key, ids, {}, QString()));
}

} // namespace

class tst_RosterSorters : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void defaultChains();
    void descendingView();
    void groupsFollowTheRosterOrder();
    void displayModes_data();
    void displayModes();
    void quickSearch();
    void damagedChain();
    void chainNamesStayApart();
    void chainFollowsTheCurrentStack();

private:
    // The names in the order a descending view shows them.
    QStringList shown(QList<VeskBuddy> buddies) const;
    // Every person is an alpha-account contact in the group "Friends".
    VeskBuddyContact person(const QString &id, const QString &display, VeskPresence::Flag flag);

    std::unique_ptr<RosterWorld> m_world;
    // Not owned; it points at the manager singleton.
    VeskRosterSortersManager *m_sorters = nullptr;
};

// The world is made before the manager is fetched, so the manager starts within this test's world.
void tst_RosterSorters::init()
{
    m_world = std::make_unique<RosterWorld>();
    m_sorters = VeskRosterSortersManager::getInstance();
}

void tst_RosterSorters::cleanup()
{
    m_sorters = nullptr;
    m_world.reset();
}

QStringList tst_RosterSorters::shown(QList<VeskBuddy> buddies) const
{
    // Arguments are swapped, so entries that lessThan ranks higher come first, as in a descending
    // view; stable_sort leaves entries that compare equal in their input order.
    std::stable_sort(buddies.begin(), buddies.end(),
                     [this](const VeskBuddy &a, const VeskBuddy &b) { return m_sorters->lessThan(b, a); });
    QStringList names;
    for (const VeskBuddy &buddy : buddies)
        names << m_sorters->getDisplay(buddy);
    return names;
}

VeskBuddyContact tst_RosterSorters::person(const QString &id, const QString &display, VeskPresence::Flag flag)
{
    return m_world->contact(m_world->alphaAccount, id, display, flag, "Friends");
}

void tst_RosterSorters::defaultChains()
{
    // Creates the five built-in chains; the first created becomes current.
    m_sorters->createDefaultSorters();
    const QStringList chains {"Presence first then name", "Presence by priority first then name",
                              "Presence first then chats count", "By name", "By chats count"};
    QCOMPARE(m_sorters->getSorters(), chains);
    QCOMPARE(m_sorters->getSorters("Presence first then chats count"), QStringList({"presence", "chats_count"}));
    // Each criterion of a default chain carries the flag "t", ascending.
    QCOMPARE(m_sorters->getSortersAscending("Presence first then chats count"), QStringList({"t", "t"}));
    QCOMPARE(m_sorters->getSorters("By name"), QStringList({"name"}));
    QCOMPARE(m_sorters->getCurrentSorter(), QString("Presence first then name"));
    // Stored under the plain keys.
    QCOMPARE(settings()
                 ->readGlobalSetting(VeskField::comboBox(QString(), "sorter_By name", {}, {}, QString()))
                 .getComboBoxIds(),
             QStringList({"name"}));
    // A second start with chains stored changes nothing.
    m_sorters->removeSorter("By chats count");
    // After "By chats count" is removed, creating defaults again restores nothing, because chains
    // are already stored: four remain.
    m_sorters->createDefaultSorters();
    QCOMPARE(m_sorters->getSorters().size(), 4);
    // Criterion ids and their display names convert both ways: "presence_priority" survives the
    // round trip.
    QCOMPARE(m_sorters->getSorterName(m_sorters->getSorterDisplay("presence_priority")), QString("presence_priority"));
}

void tst_RosterSorters::descendingView()
{
    // Ann is available, carl away, bob and dora unavailable.
    const QList<VeskBuddy> people {
        person("bob", "bob", VeskPresence::Unavailable), person("carl", "carl", VeskPresence::Away),
        person("ann", "Ann", VeskPresence::Available), person("dora", "dora", VeskPresence::Unavailable)};
    // No chain: presence, then name.
    QCOMPARE(shown(people), QStringList({"Ann", "carl", "bob", "dora"}));

    m_sorters->createDefaultSorters();
    m_sorters->setCurrentSorter("Presence first then name");
    QCOMPARE(shown(people), QStringList({"Ann", "carl", "bob", "dora"}));
    m_sorters->setCurrentSorter("By name");
    // By name alone, presence plays no part and the four names come in name order.
    QCOMPARE(shown(people), QStringList({"Ann", "bob", "carl", "dora"}));
    m_sorters->setCurrentSorter("Presence by priority first then name");
    // With these people, priority-based presence gives the same order as plain presence.
    QCOMPARE(shown(people), QStringList({"Ann", "carl", "bob", "dora"}));

    // Chats count, and a count stored with another type counts nothing.
    m_world->roster->updateContactAttrib(people.at(3), "chats_count", VeskArg(5));
    m_world->roster->updateContactAttrib(people.at(0), "chats_count", VeskArg("9"));
    m_sorters->setCurrentSorter("By chats count");
    // Only the top place is checked: dora, whose count of 5 is the only one that counts.
    QCOMPARE(shown(people).constFirst(), QString("dora"));

    // A descending sorter reverses its own criterion only.
    m_sorters->addSorter("Offline first", {"presence", "name"});
    m_sorters->setSorterAscending("Offline first", {"f", "t"});
    m_sorters->setCurrentSorter("Offline first");
    QCOMPARE(shown(people), QStringList({"bob", "dora", "Ann", "carl"}));
}

void tst_RosterSorters::groupsFollowTheRosterOrder()
{
    // Three contacts spread over three groups: Friends, Zeta and Alpha.
    person("a", "a", VeskPresence::Available);
    m_world->contact(m_world->alphaAccount, "b", "b", VeskPresence::Available, "Zeta");
    m_world->contact(m_world->alphaAccount, "c", "c", VeskPresence::Available, "Alpha");
    QList<VeskBuddy> groups;
    const QStringList order = m_world->roster->getGroupsNames();
    // Collects the parent group of every contact, giving one group per contact here.
    for (const VeskBuddy &buddy : vesk_constRange(m_world->roster->getBuddiesForAccount(nullptr)))
        groups << VeskBuddyContact(buddy).getParent();
    // Groups sort in the order getGroupsNames lists them, not by name.
    QCOMPARE(shown(groups), order);
}

void tst_RosterSorters::displayModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("fields"); // id=text pairs
    QTest::addColumn<QString>("expected");
    // Mode 0 shows the display name and ignores the extra fields.
    QTest::newRow("display") << 0 << QStringList {"first=John"} << "Johnny";
    QTest::newRow("id") << 1 << QStringList() << "john@alpha";
    QTest::newRow("first") << 2 << QStringList {"surname=Smith", "first=John"} << "John";
    // A first-name field that is present but empty gives an empty name and no fallback.
    QTest::newRow("empty first") << 2 << QStringList {"first="} << "";
    // Without a first-name field, mode 2 falls back to the display name.
    QTest::newRow("no first") << 2 << QStringList {"surname=Smith"} << "Johnny";
    QTest::newRow("first surname") << 3 << QStringList {"surname=Smith", "first=John"} << "John Smith";
    // Modes 3 and 4 join two fields with one space even when one is empty: only a surname gives "
    // Smith".
    QTest::newRow("only surname") << 3 << QStringList {"surname=Smith"} << " Smith";
    // With neither field present, mode 3 falls back to the display name.
    QTest::newRow("neither") << 3 << QStringList {"phone=1"} << "Johnny";
    QTest::newRow("surname first") << 4 << QStringList {"first=John", "surname=Smith"} << "Smith John";
    QTest::newRow("only first") << 4 << QStringList {"first=John"} << " John";
    // Both fields present but empty give a single space.
    QTest::newRow("empty both") << 4 << QStringList {"first=", "surname="} << " ";
}

void tst_RosterSorters::displayModes()
{
    QFETCH(int, mode);
    QFETCH(QStringList, fields);
    QFETCH(QString, expected);
    const VeskBuddyContact john = person("john@alpha", "Johnny", VeskPresence::Available);
    QList<VeskField> extra;
    for (const QString &pair : fields)
        extra << VeskField::lineEdit(QString(), pair.section('=', 0, 0), pair.section('=', 1));
    m_world->roster->updateContact(john, extra);
    m_sorters->setDisplayMode(VeskRosterSortersManager::DisplayMode(mode));
    QCOMPARE(m_sorters->getDisplay(john), expected);
    // A meta contact shows as its current contact; a group never changes.
    const VeskBuddyContact member =
        m_world->contact(m_world->alphaAccount, "m@alpha", "Member", VeskPresence::Available, "Friends", "Meta");
    m_world->roster->updateContact(member, extra);
    // In mode 1 the meta shows its contact's id. Where the contact falls back to its display name,
    // the meta falls back to its own name, "Meta"; otherwise it shows the contact's text. For
    // example, the "no first" row expects "Meta".
    const QString memberExpected = mode == 1 ? "m@alpha" : expected == "Johnny" ? "Meta" : expected;
    QCOMPARE(m_sorters->getDisplay(member.getParent()), memberExpected);
    // The group's name, "Friends", stays the same in every mode.
    QCOMPARE(m_sorters->getDisplay(john.getParent()), QString("Friends"));
}

void tst_RosterSorters::quickSearch()
{
    const VeskBuddyContact john = person("john@alpha", "Johnny", VeskPresence::Available);
    m_world->roster->updateContact(john, {VeskField::lineEdit(QString(), "surname", "Smith")});
    // This second update keeps the display name and adds "work" in the last list, which the "WORK"
    // search below finds.
    m_world->roster->updateContact(john, john.getDisplay(), QString(), QString(),
                                   {VeskField::lineEdit(QString(), "surname", "Smith")}, {"work"});
    const QRegExp surname("smi", Qt::CaseInsensitive, QRegExp::FixedString);
    // With the third argument true, a surname match does not count; with false it does.
    QVERIFY(!m_sorters->filter(john, surname, true));
    QVERIFY(m_sorters->filter(john, surname, false));
    QVERIFY(m_sorters->filter(john, QRegExp("WORK", Qt::CaseInsensitive, QRegExp::FixedString), false));
    // The contact's id also matches: "@alpha" is found in "john@alpha".
    QVERIFY(m_sorters->filter(john, QRegExp("@alpha", Qt::CaseInsensitive, QRegExp::FixedString), false));
    QVERIFY(!m_sorters->filter(john, QRegExp("zzz", Qt::CaseInsensitive, QRegExp::FixedString), false));
    // A group matches by its own name only.
    QVERIFY(m_sorters->filter(john.getParent(), QRegExp("fri", Qt::CaseInsensitive, QRegExp::FixedString), false));
}

void tst_RosterSorters::damagedChain()
{
    const QList<VeskBuddy> people {person("b", "b", VeskPresence::Available),
                                   person("a", "a", VeskPresence::Available)};
    // A damaged chain: an unknown criterion "bogus", and fewer flags than criteria.
    storeIds("sorter_X", {"bogus", "name", "presence"});
    storeIds("sorter_asc_X", {"t"});
    m_sorters->setCurrentSorter("X");
    QCOMPARE(shown(people), QStringList({"a", "b"})); // name has no flag: ascending
    // Flags are matched to criteria by position in the stored list, unknown ids included, so the
    // "f" at index 1 belongs to name.
    storeIds("sorter_asc_X", {"t", "f"});
    m_sorters->setCurrentSorter("X");
    QCOMPARE(shown(people), QStringList({"b", "a"})); // the flag at name's own position
    // An unknown chain name gives the same order as no chain at all.
    m_sorters->setCurrentSorter("no such chain");
    QCOMPARE(shown(people), QStringList({"a", "b"}));
}

void tst_RosterSorters::chainNamesStayApart()
{
    // "A/labels" begins with "A"; the checks below show the two chains are kept apart.
    m_sorters->addSorter("A", {"name"});
    m_sorters->addSorter("A/labels", {"presence"});
    m_sorters->setSorterAscending("A", {"f"});
    QCOMPARE(m_sorters->getSorters(), QStringList({"A", "A/labels"}));
    QCOMPARE(m_sorters->getSorters("A"), QStringList({"name"}));
    // Removing "A" leaves "A/labels" and its criteria in place.
    m_sorters->removeSorter("A");
    QCOMPARE(m_sorters->getSorters(), QStringList({"A/labels"}));
    QCOMPARE(m_sorters->getSorters("A/labels"), QStringList({"presence"}));
    QVERIFY(m_sorters->getSorters("A").isEmpty());
    // The directions stay behind for a chain added again under that name.
    m_sorters->addSorter("A", {"name"});
    // The "f" stored for the first "A" outlived its removal and applies again.
    QCOMPARE(m_sorters->getSortersAscending("A"), QStringList({"f"}));
    // Chain names are case-sensitive: "a" is a third chain beside "A".
    m_sorters->addSorter("a", {"name"});
    QCOMPARE(m_sorters->getSorters().size(), 3);
}

void tst_RosterSorters::chainFollowsTheCurrentStack()
{
    m_sorters->createDefaultSorters();
    VeskRosterFiltersManager *filters = VeskRosterFiltersManager::getInstance();
    // With the "default" filter current, the current chain is stored under "default_sorter".
    QCOMPARE(filters->getCurrentFilterName(), QString("default"));
    m_sorters->setCurrentSorter("By name");
    QCOMPARE(m_sorters->getCurrentSorter(), QString("By name"));
    QCOMPARE(settings()->readGlobalSetting(VeskField::lineEdit(QString(), "default_sorter", "")).getText(),
             QString("By name"));

    // A stack filter carries its own chain; making it current makes its chain current.
    VeskRosterFiltersStack *stack = filters->addStackFilter("Mine", VeskRosterFilter::OR);
    stack->setSorter("By chats count");
    filters->setCurrentFilter("Mine");
    QCOMPARE(m_sorters->getCurrentSorter(), QString("By chats count"));
    // While the stack is current, choosing a chain writes it into the stack and leaves
    // "default_sorter" as "By name".
    m_sorters->setCurrentSorter("Presence first then name");
    QCOMPARE(stack->getSorter(), QString("Presence first then name"));
    QCOMPARE(m_sorters->getDefault(), QString("By name"));

    // A fresh sorters manager asking for a chain first makes the filters manager, whose
    // current stack brings its own chain; the one asked for is left live.
    RosterWorld::dropManagers();
    m_sorters = VeskRosterSortersManager::getInstance();
    m_sorters->setCurrentSorter("By chats count");
    QCOMPARE(m_sorters->getCurrentSorter(), QString("By chats count"));
    QCOMPARE(VeskRosterFiltersManager::getInstance()->getCurrentFilterName(), QString("default"));
    // The current filter is "default" again, so the chain chosen is also stored as the default.
    QCOMPARE(m_sorters->getDefault(), QString("By chats count"));
}

// Runs the suite through the project's test entry macro.
VESK_TEST_MAIN(tst_RosterSorters)
#include "tst_rostersorters.moc"
