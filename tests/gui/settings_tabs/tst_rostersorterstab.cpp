/*
 * Exercises the roster sorters settings page and its chain editor through their widgets, finding
 * lists and buttons by object name and clicking them as a user would. Each test starts from a new
 * GUI fixture, the default sorters and a new page. Editors opened through open() are tracked with
 * guarded pointers, so cleanup can delete the ones still alive, close any other editor window, let
 * pending events run, and then tear down the page, the manager instances and the fixture in that
 * order. Results are checked on screen, through item texts and the direction kept in each item's
 * user-role data, and in the sorters manager. Tests also count how often the stub main window was
 * asked to update its filter tabs.
 */
#include "vesktest.h"

#include "veskconstrange.h"
#include "veskguifixture.h"
#include "veskrosterfiltersmanager.h"
#include "veskrostersortersmanager.h"
#include "veskrostersorterstab.h"
#include "vesksettingsmanager.h"
#include "veskstubmainwindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QSignalSpy>

#include <memory>

class tst_RosterSortersTab : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void addAndApplyStoresAChain();
    void applyUnderAnotherNameKeepsTheFirst();
    void pageListsAndRemovesChains();
    void unknownSorterIsShownAndShortDirectionsReadAscending();
    void ascendingToggles();
    void closingByFrameFreesTheEditor();

private:
    VeskRosterSortersManager *manager() { return VeskRosterSortersManager::getInstance(); }
    QListWidget *list() { return m_tab->findChild<QListWidget *>(QStringLiteral("Sorters_List")); }
    // The search starts from the editor's top-level window, so it also reaches widgets the editor
    // places in that window outside its own children.
    static QListWidget *editorList(VeskEditSorter *editor, const char *name)
    {
        return editor->window()->findChild<QListWidget *>(QLatin1String(name));
    }
    // click() emits its signals before returning, so the effect of a press can be checked on the
    // very next line.
    static void press(VeskEditSorter *editor, const char *name)
    {
        editor->window()->findChild<QAbstractButton *>(QLatin1String(name))->click();
    }
    static QStringList texts(QListWidget *list);
    static QStringList directions(QListWidget *list);
    VeskEditSorter *open(const QString &name);
    int editorWindows();

    std::unique_ptr<VeskGuiFixture> m_world;
    std::unique_ptr<VeskRosterSortersTab> m_tab;
    // A guarded pointer turns null once its editor is deleted, which lets tests wait for an editor
    // that deletes itself and lets cleanup pass over those already gone.
    QList<QPointer<VeskEditSorter>> m_editors;
};

void tst_RosterSortersTab::init()
{
    // The fixture comes first, then the default chains, then the page, so the page starts out
    // listing those defaults.
    m_world = std::make_unique<VeskGuiFixture>();
    manager()->createDefaultSorters();
    m_tab = std::make_unique<VeskRosterSortersTab>(nullptr);
}

void tst_RosterSortersTab::cleanup()
{
    // For an editor that already deleted itself, data() is null and delete does nothing.
    for (const QPointer<VeskEditSorter> &editor : qAsConst(m_editors))
        delete editor.data();
    m_editors.clear();
    // Editors opened by the page's own Add button are not in m_editors; they are found by the
    // EditSorter_Name field in their window and closed.
    for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets()))
        if (widget->findChild<QLineEdit *>(QStringLiteral("EditSorter_Name")))
            widget->close();
    // A zero wait runs the event loop once, handling deferred deletions and queued events before
    // the page and managers are destroyed.
    QTest::qWait(0);
    m_tab.reset();
    delete VeskRosterFiltersManager::instance;
    delete VeskRosterSortersManager::instance;
    m_world.reset();
}

QStringList tst_RosterSortersTab::texts(QListWidget *list)
{
    QStringList result;
    for (int i = 0; i < list->count(); ++i)
        result << list->item(i)->text();
    return result;
}

// In these tests the user-role data is "t" for an ascending entry and "f" for a descending one.
QStringList tst_RosterSortersTab::directions(QListWidget *list)
{
    QStringList result;
    for (int i = 0; i < list->count(); ++i)
        result << list->item(i)->data(Qt::UserRole).toString();
    return result;
}

// An empty name opens an editor for a new chain; any other name loads that chain. The editor has
// no parent, so it is owned through m_editors.
VeskEditSorter *tst_RosterSortersTab::open(const QString &name)
{
    auto *editor = new VeskEditSorter(name);
    m_editors << editor;
    return editor;
}

int tst_RosterSortersTab::editorWindows()
{
    int count = 0;
    for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets()))
        count += widget->isVisible() && widget->findChild<QLineEdit *>(QStringLiteral("EditSorter_Name"));
    return count;
}

void tst_RosterSortersTab::addAndApplyStoresAChain()
{
    VeskEditSorter *editor = open(QString());
    QSignalSpy changed(editor, &VeskEditSorter::changed);
    QListWidget *available = editorList(editor, "EditSorter_Available");
    QListWidget *current = editorList(editor, "EditSorter_Current");
    QCOMPARE(available->count(), manager()->getAvailableSorters().size());
    QVERIFY(available->count() >= 2);

    // Applying without a name stores nothing.
    press(editor, "EditSorter_Apply");
    // With an empty name, Apply emits no changed signal.
    QCOMPARE(changed.count(), 0);

    // An empty chain can be stored.
    editor->window()->findChild<QLineEdit *>()->setText(QStringLiteral("Empty"));
    press(editor, "EditSorter_Apply");
    QCOMPARE(changed.count(), 1);
    QVERIFY(manager()->getSorters().contains(QStringLiteral("Empty")));
    QCOMPARE(manager()->getSorters(QStringLiteral("Empty")), QStringList());

    // Each Add appends the available list's current entry, so picking row 1 and then row 0 gives
    // the chain [second, first].
    available->setCurrentRow(1);
    const QString second = available->currentItem()->text();
    press(editor, "EditSorter_Add");
    available->setCurrentRow(0);
    const QString first = available->currentItem()->text();
    press(editor, "EditSorter_Add");
    QCOMPARE(texts(current), QStringList({second, first}));
    // Row 1 holds first; Up moves it to row 0, and Ascending then flips that same entry from "t"
    // to "f", so the selection follows the moved item.
    current->setCurrentRow(1);
    press(editor, "EditSorter_Up");
    press(editor, "EditSorter_Ascending");
    QCOMPARE(texts(current), QStringList({first, second}));
    QCOMPARE(directions(current), QStringList({"f", "t"}));

    editor->window()->findChild<QLineEdit *>()->setText(QStringLiteral("Mine"));
    // The count taken before Apply shows that one stored chain causes exactly one filter-tab
    // update.
    const int updates = m_world->mainWindow->count(QStringLiteral("updateFilterTabs"));
    press(editor, "EditSorter_Apply");
    QCOMPARE(changed.count(), 2);
    QCOMPARE(m_world->mainWindow->count(QStringLiteral("updateFilterTabs")), updates + 1);
    // The manager stores sorter names rather than the texts shown, so each displayed text is
    // mapped through getSorterName.
    QCOMPARE(manager()->getSorters(QStringLiteral("Mine")),
             QStringList({manager()->getSorterName(first), manager()->getSorterName(second)}));
    QCOMPARE(manager()->getSortersAscending(QStringLiteral("Mine")), QStringList({"f", "t"}));

    // Moving an entry back drops its direction; adding it again starts ascending.
    current->setCurrentRow(0);
    press(editor, "EditSorter_Remove");
    // A removed entry goes back to the end of the available list.
    QCOMPARE(texts(available).constLast(), first);
    available->setCurrentRow(available->count() - 1);
    press(editor, "EditSorter_Add");
    QCOMPARE(directions(current), QStringList({"t", "t"}));
}

void tst_RosterSortersTab::applyUnderAnotherNameKeepsTheFirst()
{
    const QString first = manager()->getSorters().first();
    const QStringList chain = manager()->getSorters(first);
    VeskEditSorter *editor = open(first);
    QCOMPARE(editorList(editor, "EditSorter_Current")->count(), chain.size());
    // The editor's changed signal is forwarded to the page's changed member, invoked by name, so
    // the page's list can be checked for the new chain afterwards.
    connect(editor, &VeskEditSorter::changed, m_tab.get(),
            [this] { QMetaObject::invokeMethod(m_tab.get(), "changed"); });
    editor->window()->findChild<QLineEdit *>()->setText(QStringLiteral("Copy"));
    press(editor, "EditSorter_Save");
    // Save closes the editor, which may be deleted only later, so the guarded pointer is polled
    // until it is null.
    QTRY_VERIFY(m_editors.last().isNull());
    QCOMPARE(manager()->getSorters(first), chain);
    QCOMPARE(manager()->getSorters(QStringLiteral("Copy")), chain);
    QVERIFY(texts(list()).contains(first));
    QVERIFY(texts(list()).contains(QStringLiteral("Copy")));
}

void tst_RosterSortersTab::pageListsAndRemovesChains()
{
    QCOMPARE(texts(list()), manager()->getSorters());
    auto *edit = m_tab->findChild<QAbstractButton *>(QStringLiteral("Sorters_Edit"));
    QVERIFY(!edit->isEnabled());

    // The page's Add opens an editor of its own.
    m_tab->findChild<QAbstractButton *>(QStringLiteral("Sorters_Add"))->click();
    // This editor is not in m_editors; cleanup finds its window and closes it.
    QCOMPARE(editorWindows(), 1);

    const QString defaultChain = manager()->getDefault();
    list()->setCurrentItem(list()->findItems(defaultChain, Qt::MatchExactly).value(0));
    QVERIFY(edit->isEnabled());
    const int updates = m_world->mainWindow->count(QStringLiteral("updateFilterTabs"));
    m_tab->findChild<QAbstractButton *>(QStringLiteral("Sorters_Remove"))->click();
    QVERIFY(!manager()->getSorters().contains(defaultChain));
    QVERIFY(!texts(list()).contains(defaultChain));
    // Removing a chain, even the default one, does not update the filter tabs; making another
    // chain default does, once.
    QCOMPARE(m_world->mainWindow->count(QStringLiteral("updateFilterTabs")), updates);

    list()->setCurrentRow(0);
    const QString chosen = list()->currentItem()->text();
    m_tab->findChild<QAbstractButton *>(QStringLiteral("Sorters_MakeDefault"))->click();
    QCOMPARE(manager()->getDefault(), chosen);
    QCOMPARE(m_world->mainWindow->count(QStringLiteral("updateFilterTabs")), updates + 1);
}

void tst_RosterSortersTab::unknownSorterIsShownAndShortDirectionsReadAscending()
{
    const QStringList known = manager()->getAvailableSorters();
    // The chain holds three sorters, but only one direction is given, so the last two entries have
    // no stored direction.
    manager()->addSorter(QStringLiteral("Odd"), {QStringLiteral("no_such_sorter"), known.first(), known.at(1)});
    manager()->setSorterAscending(QStringLiteral("Odd"), {QStringLiteral("f")});
    VeskEditSorter *editor = open(QStringLiteral("Odd"));
    QListWidget *current = editorList(editor, "EditSorter_Current");
    QCOMPARE(current->count(), 3);
    QCOMPARE(current->item(0)->text(), manager()->getSorterDisplay(QStringLiteral("no_such_sorter")));
    // Directions missing from the stored list are read as ascending, "t".
    QCOMPARE(directions(current), QStringList({"f", "t", "t"}));
    QVERIFY(!current->item(2)->icon().isNull());
    // Only the two known sorters leave the available list; the unknown name was never in it, so
    // three chain entries remove two.
    QCOMPARE(editorList(editor, "EditSorter_Available")->count(), known.size() - 2);
}

void tst_RosterSortersTab::ascendingToggles()
{
    VeskEditSorter *editor = open(manager()->getSorters().first());
    QListWidget *current = editorList(editor, "EditSorter_Current");
    QVERIFY(current->count() > 0);
    current->setCurrentRow(0);
    const QString start = current->item(0)->data(Qt::UserRole).toString();
    press(editor, "EditSorter_Ascending");
    // Each press flips the selected entry between "t" and "f", so two presses bring it back.
    QCOMPARE(current->item(0)->data(Qt::UserRole).toString(), start == "t" ? QString("f") : QString("t"));
    press(editor, "EditSorter_Ascending");
    QCOMPARE(current->item(0)->data(Qt::UserRole).toString(), start);
}

void tst_RosterSortersTab::closingByFrameFreesTheEditor()
{
    VeskEditSorter *editor = open(QString());
    QSignalSpy changed(editor, &VeskEditSorter::changed);
    // Closing the window frame rejects the edit: the editor is deleted and emits no changed.
    editor->window()->close();
    QTRY_VERIFY(m_editors.last().isNull());
    QCOMPARE(changed.count(), 0);

    editor = open(QString());
    press(editor, "EditSorter_Cancel");
    QTRY_VERIFY(m_editors.last().isNull());
    QCOMPARE(editorWindows(), 0);
}

VESK_TEST_MAIN(tst_RosterSortersTab)
#include "tst_rostersorterstab.moc"
