/*
 * Exercises roster filter stacks and their manager against a fresh RosterWorld per test: how a
 * stack combines its members' verdicts, how it writes itself to one file per stack under the
 * profile's roster_filters folder and reads that file back, and how the manager orders, switches,
 * renames and removes stacks. The helpers write raw files and the stored order straight into
 * settings, which sets up the states the manager must handle when it loads. restart reloads the
 * world, so each round trip is checked on objects rebuilt from disk.
 */
#include "vesktest.h"

#include "rosterworld.h"

#include "veskdefaultfilter.h"
#include "veskrosterfilterkinds.h"
#include "veskrosterfiltersmanager.h"
#include "veskrosterfiltersstack.h"
#include "veskrostersortersmanager.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"

#include <QDir>
#include <QFile>

#include <memory>

namespace {

// A member that answers a fixed verdict and counts how often it was asked.
class CountingFilter : public VeskRosterFilter
{
public:
    // The counter is held by raw pointer and belongs to the test, so it must outlive every call to
    // filter.
    CountingFilter(bool verdict, int *asked)
        : m_verdict(verdict)
        , m_asked(asked)
    { }
    // id, name and display all return the same fixed string; only the verdict and the count matter
    // to these tests.
    QString id() const override { return QStringLiteral("counting"); }
    QString name() const override { return id(); }
    QString display() const override { return id(); }
    bool filter(const VeskBuddy &) const override
    {
        // Counts before answering, so a test can tell how many members a stack consulted before it
        // stopped.
        ++*m_asked;
        return m_verdict;
    }

private:
    bool m_verdict;
    int *m_asked;
};

// Reaches the private settings instance directly, so tests can read and write global settings
// without going through the manager.
VeskSettingsManagerPrivate *settings()
{
    return VeskSettingsManagerPrivate::settingsMgrPrivInstance;
}

// Depends on the current profile's settings dir, which nothingStoredWithoutProfile shows is empty
// when no profile is loaded.
QString folder()
{
    return VeskSettingsManager::getInstance()->getSettingsDir() + "roster_filters/";
}

// mkpath comes first because the folder may not exist yet; a failed open returns from this helper
// only, so the calling test runs on but is already marked failed.
void writeFile(const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(folder());
    QFile file(folder() + name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The names go in as combo box ids under the global "filters" setting, which the order test checks
// is also where moving writes.
void storeOrder(const QStringList &names)
{
    settings()->writeGlobalSetting(VeskField::comboBox(QString(), "filters", names, {}, QString()));
}

// Field 1 of a group filter's configuration is the group choice, set here with the group as both
// id and label.
VeskRosterFilter *groupFilter(const QString &group)
{
    VeskRosterFilter *filter = VeskRosterFiltersManager::createFilter("group", VeskRosterFilter::Single);
    QList<VeskField> fields = filter->getConfiguration();
    fields[1].setComboBoxItems({group}, {group});
    filter->setConfiguration(fields);
    return filter;
}

} // namespace

// init and cleanup run around each slot, so m_world and m_contact are rebuilt for every test.
class tst_RosterFilterStacks : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void shortCircuit();
    void emptyStacksPass();
    void nestedStackWrittenAndRead();
    void damagedMembersAndDepth();
    void firstStart();
    void order_data();
    void order();
    void removingTheCurrentStack();
    void namesStayInsideTheFolder();
    void damagedFilesAreSkippedAndKept();
    void replacedStackStaysAlive();
    void nothingStoredWithoutProfile();

private:
    std::unique_ptr<RosterWorld> m_world;
    // Ann, available, in group "<b>" on the alpha account; a group filter for "<b>" passes her,
    // one for "Nowhere" does not.
    VeskBuddyContact m_contact;
};

void tst_RosterFilterStacks::init()
{
    m_world = std::make_unique<RosterWorld>();
    // The group name "<b>" has to survive the XML written for stacks, which
    // nestedStackWrittenAndRead checks.
    m_contact = m_world->contact(m_world->alphaAccount, "ann@alpha", "Ann", VeskPresence::Available, "<b>");
}

void tst_RosterFilterStacks::cleanup()
{
    // The contact is released before the world that created it is destroyed.
    m_contact = VeskBuddyContact();
    m_world.reset();
}

void tst_RosterFilterStacks::shortCircuit()
{
    // AND stops at the first false member and OR at the first true one: AND over [false, true]
    // asks once, OR over [true, false] asks once, and OR over [false, false] must ask both, so
    // asked ends at 2.
    int asked = 0;
    VeskRosterFiltersStack all(QString(), VeskRosterFilter::AND);
    all.appendFilter(new CountingFilter(false, &asked));
    all.appendFilter(new CountingFilter(true, &asked));
    QVERIFY(!all.filter(m_contact));
    QCOMPARE(asked, 1);

    asked = 0;
    VeskRosterFiltersStack any(QString(), VeskRosterFilter::OR);
    any.appendFilter(new CountingFilter(true, &asked));
    any.appendFilter(new CountingFilter(false, &asked));
    QVERIFY(any.filter(m_contact));
    QCOMPARE(asked, 1);

    asked = 0;
    VeskRosterFiltersStack none(QString(), VeskRosterFilter::OR);
    none.appendFilter(new CountingFilter(false, &asked));
    none.appendFilter(new CountingFilter(false, &asked));
    QVERIFY(!none.filter(m_contact));
    QCOMPARE(asked, 2);
    // Appending a member sets the stack as its parent.
    QCOMPARE(none.getFilters().constFirst()->getParent(), &none);

    // A stack whose type never became known passes nothing.
    VeskRosterFiltersStack unknown(QString(), VeskRosterFilter::Undetermined);
    QVERIFY(!unknown.filter(m_contact));
}

void tst_RosterFilterStacks::emptyStacksPass()
{
    // An empty stack passes everything under either type, and it still does after a write and a
    // reload.
    for (auto type : {VeskRosterFilter::AND, VeskRosterFilter::OR}) {
        const QString name = type == VeskRosterFilter::AND ? "empty and" : "empty or";
        VeskRosterFiltersStack stack(name, type);
        QVERIFY(stack.filter(m_contact));
        QVERIFY(stack.writeFilterSettings());
        // Building a stack by name with Undetermined loads the stored file of that name, which
        // restores the type, enabled on and advanced mode off.
        VeskRosterFiltersStack again(name, VeskRosterFilter::Undetermined);
        QCOMPARE(again.getType(), type);
        QVERIFY(again.filter(m_contact));
        QVERIFY(again.isEnabled());
        QVERIFY(!again.isAdvancedMode());
    }
}

void tst_RosterFilterStacks::nestedStackWrittenAndRead()
{
    VeskRosterFiltersManager *manager = VeskRosterFiltersManager::getInstance();
    // addStackFilter registers the stack under its name, which is how getStackFilter finds it
    // again after restart.
    VeskRosterFiltersStack *top = manager->addStackFilter("Top <1>", VeskRosterFilter::AND);
    // The id "stack_filter" yields a stack, so the static cast holds; the second argument becomes
    // its type, and it starts with no members.
    auto *nested = static_cast<VeskRosterFiltersStack *>(
        VeskRosterFiltersManager::createFilter("stack_filter", VeskRosterFilter::OR));
    QVERIFY(nested);
    QCOMPARE(nested->getType(), VeskRosterFilter::OR);
    QVERIFY(nested->getFilters().isEmpty());
    // The nested OR holds groups "<b>" and "Other"; Ann is in "<b>", so the nested stack passes
    // her and so does top, even after setEnabled(false).
    nested->appendFilter(groupFilter("<b>"));
    nested->appendFilter(groupFilter("Other"));
    top->appendFilter(nested);
    top->setAdvancedMode(true);
    top->setEnabled(false);
    top->setSorter("<by name>");
    QVERIFY(top->filter(m_contact));
    QVERIFY(top->writeFilterSettings());
    // An empty array on a failed open makes the checks below fail instead of crashing.
    const QByteArray stored = [] {
        QFile file(folder() + "Top <1>");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    // The file is one line of XML whose root element is the stack's own id, and the sorter
    // attribute is percent-encoded, so "<by name>" is stored as %3Cby name%3E.
    QVERIFY(stored.startsWith("<stack_filter"));
    QVERIFY(!stored.contains('\n'));
    QVERIFY(stored.contains("sort=\"%3Cby name%3E\""));

    // restart rebuilds the managers from disk, so manager and top are fetched again rather than
    // reused.
    m_world->restart();
    manager = VeskRosterFiltersManager::getInstance();
    top = manager->getStackFilter("Top <1>");
    QVERIFY(top);
    QCOMPARE(top->getType(), VeskRosterFilter::AND);
    QCOMPARE(top->getSorter(), QString("<by name>"));
    QVERIFY(top->isAdvancedMode());
    QVERIFY(!top->isEnabled());
    QCOMPARE(top->getFilters().size(), 1);
    auto *readBack = dynamic_cast<VeskRosterFiltersStack *>(top->getFilters().constFirst());
    QVERIFY(readBack);
    // A nested stack has no name of its own when read back; it reports its type name.
    QCOMPARE(readBack->name(), QString("OR"));
    QCOMPARE(readBack->getType(), VeskRosterFilter::OR);
    QCOMPARE(readBack->getFilters().size(), 2);
    const VeskRosterFilter *group = readBack->getFilters().constFirst();
    QCOMPARE(group->id(), QString("group"));
    // Field 1 still selects "<b>", so the group name with angle brackets survived the file.
    QCOMPARE(group->getConfiguration().at(1).getSelectedId(), QString("<b>"));
    QVERIFY(group->filter(m_contact));
    QVERIFY(top->filter(m_contact));
}

void tst_RosterFilterStacks::damagedMembersAndDepth()
{
    // readFromBytes fills an existing stack and returns false when it refuses the input.
    VeskRosterFiltersStack stack("probe", VeskRosterFilter::Undetermined);
    // An unknown member, an empty nested stack and text between members are skipped.
    QVERIFY(stack.readFromBytes("<stack_filter type=\"OR\" enabled=\"x\" advanced=\"T\">text<bogus><x/></bogus>"
                                "<stack_filter type=\"AND\"/><tags><fieldlist><field type=\"lineedit\">"
                                "<id>tags_filter_tags</id><string>a,b</string></field></fieldlist></tags>"
                                "</stack_filter>"));
    // The root's type OR is taken, while enabled="x" still reads as enabled and advanced="T" as
    // not advanced.
    QCOMPARE(stack.getType(), VeskRosterFilter::OR);
    QVERIFY(stack.isEnabled());
    QVERIFY(!stack.isAdvancedMode());
    QCOMPARE(stack.getFilters().size(), 1);
    // Only the tags member survives, and its line edit "a,b" becomes two tags.
    QCOMPARE(static_cast<VeskTagFilter *>(stack.getFilters().constFirst())->tags(), QStringList({"a", "b"}));

    // Nesting past the bound is refused as a whole, before anything is built.
    QByteArray deep;
    // 5000 opening tags followed by 5000 closing ones make well-formed XML nested 5000 deep.
    for (int i = 0; i < 5000; ++i)
        deep += "<stack_filter type=\"AND\">";
    for (int i = 0; i < 5000; ++i)
        deep += "</stack_filter>";
    QVERIFY(!stack.readFromBytes(deep));
    // A refused read leaves no members, so the tags member read above is gone too; the same holds
    // for input that stops inside an unclosed element, and the sorter stays empty.
    QVERIFY(stack.getFilters().isEmpty());
    QVERIFY(!stack.readFromBytes("<stack_filter type=\"AND\"><tags>"));
    QVERIFY(stack.getFilters().isEmpty());
    QCOMPARE(stack.getSorter(), QString());
}

void tst_RosterFilterStacks::firstStart()
{
    VeskRosterFiltersManager *manager = VeskRosterFiltersManager::getInstance();
    // With nothing stored, the manager offers only "default", makes it current and writes that
    // choice to the "roster_filter" setting; the fallback "unset" would show if nothing were
    // written.
    QCOMPARE(manager->getFilterNames(), QStringList({"default"}));
    QCOMPARE(manager->getCurrentFilterName(), QString("default"));
    QVERIFY(dynamic_cast<VeskDefaultFilter *>(manager->getCurrentFilter()));
    QVERIFY(manager->filter(m_contact));
    const VeskField stored = settings()->readGlobalSetting(VeskField::lineEdit(QString(), "roster_filter", "unset"));
    QCOMPARE(stored.getText(), QString("default"));
    // getFilterName maps an id to its display name and getFilterId maps it back, so "tags"
    // survives the round trip.
    QCOMPARE(manager->getFilterId(manager->getFilterName("tags")), QString("tags"));
    // Eight filter kinds are expected to be registered, and an unknown id gives a null filter.
    QCOMPARE(manager->getAvailableFilters().size(), 8);
    QVERIFY(!manager->createFilter("nothing", VeskRosterFilter::AND));
}

void tst_RosterFilterStacks::order_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("expected");
    // A stored order naming every stack is kept as it is.
    QTest::newRow("kept") << QStringList {"B", "default", "A"} << QStringList {"B", "default", "A"};
    // "X" names no stack and is dropped; the missing "default" comes first and the missing "B" is
    // appended, giving default, A, B.
    QTest::newRow("repaired") << QStringList {"X", "A"} << QStringList {"default", "A", "B"};
}

void tst_RosterFilterStacks::order()
{
    QFETCH(QStringList, stored);
    QFETCH(QStringList, expected);
    // Empty stacks A and B are on disk before the manager is asked for its names, so both are
    // there to be ordered.
    for (const char *name : {"A", "B"})
        QVERIFY(VeskRosterFiltersStack(name, VeskRosterFilter::AND).writeFilterSettings());
    storeOrder(stored);
    VeskRosterFiltersManager *manager = VeskRosterFiltersManager::getInstance();
    QStringList names = manager->getFilterNames();
    QCOMPARE(names, expected);

    // Moving writes the order, also when nothing moved.
    manager->upFilter(names.first());
    QCOMPARE(
        settings()->readGlobalSetting(VeskField::comboBox(QString(), "filters", {}, {}, QString())).getComboBoxIds(),
        names);
    // Moving the first name down swaps it with the second; in the "kept" row, B, default, A
    // becomes default, B, A.
    manager->downFilter(names.first());
    names.swapItemsAt(0, 1);
    QCOMPARE(manager->getFilterNames(), names);
}

void tst_RosterFilterStacks::removingTheCurrentStack()
{
    VeskRosterFiltersManager *manager = VeskRosterFiltersManager::getInstance();
    // Mine holds a group filter for "Nowhere", which Ann is not in, so while Mine is current the
    // manager rejects her.
    VeskRosterFiltersStack *stack = manager->addStackFilter("Mine", VeskRosterFilter::AND);
    stack->appendFilter(groupFilter("Nowhere"));
    QVERIFY(stack->writeFilterSettings());
    manager->setCurrentFilter("Mine");
    QVERIFY(!manager->filter(m_contact));
    // Removing "default" is ignored, and it stays registered.
    manager->removeStackFilter("default");
    QVERIFY(manager->getStackFilter("default"));
    // Removing the current stack makes default current again and deletes its file, but the manager
    // does not delete the object, hence the delete below.
    manager->removeStackFilter("Mine");
    QCOMPARE(manager->getCurrentFilterName(), QString("default"));
    QVERIFY(!QFile::exists(folder() + "Mine"));
    QVERIFY(manager->filter(m_contact));
    QVERIFY(stack->filter(m_contact) == false); // still usable by the caller, who owns it now
    delete stack;

    // After restart the current name is still "default", so the fallback was also stored.
    m_world->restart();
    QCOMPARE(VeskRosterFiltersManager::getInstance()->getCurrentFilterName(), QString("default"));
}

void tst_RosterFilterStacks::namesStayInsideTheFolder()
{
    // Each name has a path separator, "..", a backslash or a leading dot, yet each must become one
    // plain, non-hidden file directly inside the folder and still come back under its own name
    // after restart.
    const QStringList names {"../x", "a/b", ".hidden", "back\\slash"};
    VeskRosterFiltersManager *manager = VeskRosterFiltersManager::getInstance();
    for (const QString &name : names)
        QVERIFY(manager->addStackFilter(name, VeskRosterFilter::OR)->writeFilterSettings());
    const QString settingsDir = VeskSettingsManager::getInstance()->getSettingsDir();
    // "../x" must not land in the settings dir, and "a/b" must not create a subfolder a.
    QVERIFY(!QFile::exists(settingsDir + "x"));
    QVERIFY(!QFile::exists(folder() + "a"));
    // QDir::Hidden lists dot files too, so the checks below would see them; one file per name
    // means no two names collided.
    const QStringList files = QDir(folder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    QCOMPARE(files.size(), names.size());
    for (const QString &file : files)
        QVERIFY2(!file.startsWith('.'), qPrintable(file));

    m_world->restart();
    manager = VeskRosterFiltersManager::getInstance();
    for (const QString &name : names) {
        QVERIFY2(manager->getFilterNames().contains(name), qPrintable(name));
        QCOMPARE(manager->getStackFilter(name)->getType(), VeskRosterFilter::OR);
    }
    // The stack is put in a unique_ptr first because removeStackFilter leaves the object to the
    // caller; only its file goes, leaving one fewer.
    std::unique_ptr<VeskRosterFiltersStack> removed(manager->getStackFilter("../x"));
    manager->removeStackFilter("../x");
    QVERIFY(QDir(folder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).size() == names.size() - 1);
}

void tst_RosterFilterStacks::damagedFilesAreSkippedAndKept()
{
    // Text that is not XML, an unknown type such as XOR, and a file named "%2" are all left out of
    // the list but kept on disk; only "good" loads, even though "%2" has the same content.
    writeFile("junk", "<<<not xml");
    writeFile("xor", "<stack_filter type=\"XOR\"><tags><fieldlist/></tags></stack_filter>");
    writeFile("%2", "<stack_filter type=\"AND\"/>"); // not a name this program writes
    writeFile("good", "<stack_filter type=\"AND\"/>");
    // The stored current name points at the junk file, so the manager falls back to default.
    settings()->writeGlobalSetting(VeskField::lineEdit(QString(), "roster_filter", "junk"));
    VeskRosterFiltersManager *manager = VeskRosterFiltersManager::getInstance();
    QCOMPARE(manager->getFilterNames(), QStringList({"default", "good"}));
    QCOMPARE(manager->getCurrentFilterName(), QString("default"));
    QVERIFY(manager->filter(m_contact));
    for (const char *file : {"junk", "xor", "%2"})
        QVERIFY(QFile::exists(folder() + file));
}

void tst_RosterFilterStacks::replacedStackStaysAlive()
{
    VeskRosterFiltersManager *manager = VeskRosterFiltersManager::getInstance();
    VeskRosterFiltersStack *first = manager->addStackFilter("Same", VeskRosterFilter::AND);
    manager->setCurrentFilter("Same");
    // Adding under a taken name makes the new stack the registered one, even though the first was
    // current.
    VeskRosterFiltersStack *second = manager->addStackFilter("Same", VeskRosterFilter::OR);
    QCOMPARE(manager->getStackFilter("Same"), second);
    // The first is still whole for whoever holds it (ASan would report a use after free).
    QCOMPARE(first->getType(), VeskRosterFilter::AND);
    QVERIFY(manager->filter(m_contact));

    // rename moves the registration and renames the stack object itself.
    manager->rename("Same", "Other");
    QCOMPARE(manager->getStackFilter("Other"), second);
    QCOMPARE(second->name(), QString("Other"));
    manager->setCurrentFilter("Other");
    // Renaming the current stack updates the current name and the stored roster_filter setting.
    manager->rename("Other", "Renamed");
    QCOMPARE(manager->getCurrentFilterName(), QString("Renamed"));
    QCOMPARE(settings()->readGlobalSetting(VeskField::lineEdit(QString(), "roster_filter", "")).getText(),
             QString("Renamed"));
}

void tst_RosterFilterStacks::nothingStoredWithoutProfile()
{
    // With the managers dropped and no profile loaded, the settings dir is empty: writing a stack
    // fails, the manager offers only default, and removing a name it never had is tolerated.
    RosterWorld::dropManagers();
    m_world->profile->restart(); // no profile loaded now
    QVERIFY(VeskSettingsManager::getInstance()->getSettingsDir().isEmpty());
    VeskRosterFiltersStack stack("Nowhere", VeskRosterFilter::AND);
    QVERIFY(!stack.writeFilterSettings());
    VeskRosterFiltersManager *manager = VeskRosterFiltersManager::getInstance();
    QCOMPARE(manager->getFilterNames(), QStringList({"default"}));
    manager->removeStackFilter("Nowhere");
    m_world->restart();
}

VESK_TEST_MAIN(tst_RosterFilterStacks)
#include "tst_rosterfilterstacks.moc"
