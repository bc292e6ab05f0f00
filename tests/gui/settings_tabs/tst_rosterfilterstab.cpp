/*
 * Exercises the roster filter settings tab: its list of stored filter stacks, its buttons and the
 * editor window it opens for one stack. init builds the fixture and the default sorters, writes a
 * "Work" stack with two groups of conditions, then creates the tab. Tests drive the list and
 * buttons, find the editor among the top-level widgets, and check the filters manager, the files
 * on disk and how often the stub main window was asked to update its filter tabs. cleanup destroys
 * the tab, then deletes both manager singletons so each test builds fresh ones.
 */
#include "vesktest.h"

#include "veskcataloguewatch.h"
#include "veskconstrange.h"
#include "veskfield.h"
#include "veskguifixture.h"
#include "veskguiplugin.h"
#include "veskrefusedwrites.h"
#include "veskrosterfilter.h"
#include "veskrosterfiltersmanager.h"
#include "veskrosterfiltersstack.h"
#include "veskrosterfilterstab.h"
#include "veskrostersortersmanager.h"
#include "vesksettingsmanager_p.h"
#include "veskstubmainwindow.h"
#include "vesktestaccounts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QValidator>

#include <memory>

class tst_RosterFiltersTab : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void listShowsStacksAndTogglesThem();
    void defaultCanMoveButNotBeEditedOrRemoved();
    void addAndApplyStoresNewFilter();
    void nameMustBeUsable();
    void renameDeletesOldFileAndMovesEntry();
    void basicModeStoresOneGroup();
    void rowsKeepTheirPlaceAndLastRow();
    void switchedOffStaysOff();
    void missingSorterFallsBackToFirst();
    void editorOwnsOnlyCopies();
    void failedWriteKeepsTheOldFilter_data();
    void failedWriteKeepsTheOldFilter();

private:
    VeskRosterFiltersManager *manager() { return VeskRosterFiltersManager::getInstance(); }
    // Entries are matched by the stored name in Qt::UserRole, not by their text, because a stack's
    // shown name can differ from its stored one.
    QListWidget *list() { return m_tab->findChild<QListWidget *>(QStringLiteral("Filters_SimpleList")); }
    QAbstractButton *button(const char *name) { return m_tab->findChild<QAbstractButton *>(QLatin1String(name)); }
    QListWidgetItem *entry(const QString &stored);
    QWidget *editor();
    QAbstractButton *editorButton(QDialogButtonBox::StandardButton which);
    QLineEdit *nameEdit() { return editor()->findChild<QLineEdit *>(QStringLiteral("EditFilter_NameEdit")); }
    QWidget *area(int group);
    QList<QComboBox *> kindBoxes(int group);
    void storeStack(const QString &name, const QString &sorter = QString());
    void openEditor(const QString &name);
    // The stub main window counts its "updateFilterTabs" calls; tests compare the count before and
    // after one action.
    int filterTabUpdates() { return m_world->mainWindow->count(QStringLiteral("updateFilterTabs")); }

    std::unique_ptr<VeskGuiFixture> m_world;
    std::unique_ptr<VeskRosterFiltersTab> m_tab;
};

// The default sorters must exist before storeStack, which takes the second sorter. The tab is
// created last so its list already holds "Work".
void tst_RosterFiltersTab::init()
{
    m_world = std::make_unique<VeskGuiFixture>();
    m_world->accounts();
    VeskRosterSortersManager::getInstance()->createDefaultSorters();
    storeStack(QStringLiteral("Work"));
    m_tab = std::make_unique<VeskRosterFiltersTab>(nullptr);
}

// Deleting the singleton instances makes the next getInstance build new managers, so no stack or
// sorter carries over into the next test.
void tst_RosterFiltersTab::cleanup()
{
    m_tab.reset();
    delete VeskRosterFiltersManager::instance;
    delete VeskRosterSortersManager::instance;
    m_world.reset();
}

// Returns nullptr when no entry has that stored name.
QListWidgetItem *tst_RosterFiltersTab::entry(const QString &stored)
{
    for (int i = 0; i < list()->count(); ++i)
        if (list()->item(i)->data(Qt::UserRole).toString() == stored)
            return list()->item(i);
    return nullptr;
}

// Only a visible window counts, so an editor that was closed but not yet destroyed is not
// returned.
QWidget *tst_RosterFiltersTab::editor()
{
    for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets()))
        if (widget->findChild<QLineEdit *>(QStringLiteral("EditFilter_NameEdit")) && widget->isVisible())
            return widget;
    return nullptr;
}

QAbstractButton *tst_RosterFiltersTab::editorButton(QDialogButtonBox::StandardButton which)
{
    return editor()->findChild<QDialogButtonBox *>(QStringLiteral("EditFilter_Buttons"))->button(which);
}

// Groups are numbered from 1, matching object names such as "EditFilter_Group1Area".
QWidget *tst_RosterFiltersTab::area(int group)
{
    return editor()->findChild<QWidget *>(QStringLiteral("EditFilter_Group%1Area").arg(group));
}

QList<QComboBox *> tst_RosterFiltersTab::kindBoxes(int group)
{
    // Rows in layout order.
    QList<QComboBox *> boxes;
    // Only layout items that hold a widget are rows; spacers are skipped, and each row's first
    // combo box is its kind box.
    QLayout *layout = area(group)->layout();
    for (int i = 0; i < layout->count(); ++i)
        if (QWidget *row = layout->itemAt(i)->widget())
            boxes << row->findChild<QComboBox *>();
    return boxes;
}

// A stored stack of two groups: presence in group 1, display and id in group 2.
void tst_RosterFiltersTab::storeStack(const QString &name, const QString &sorter)
{
    // The top stack joins its groups with OR; each group is itself an AND stack holding conditions
    // of undetermined type.
    VeskRosterFiltersStack *stack = manager()->addStackFilter(name, VeskRosterFilter::OR);
    auto group = [&](const QStringList &kinds) {
        auto *sub = dynamic_cast<VeskRosterFiltersStack *>(
            VeskRosterFiltersManager::createFilter(QStringLiteral("stack_filter"), VeskRosterFilter::AND));
        for (const QString &kind : kinds)
            sub->appendFilter(VeskRosterFiltersManager::createFilter(kind, VeskRosterFilter::Undetermined));
        stack->appendFilter(sub);
    };
    group({QStringLiteral("presence")});
    group({QStringLiteral("display"), QStringLiteral("id")});
    stack->setAdvancedMode(true);
    // With no sorter named, value(1) takes the second default sorter (an empty string if there are
    // fewer). A named sorter is stored as given, even one that does not exist.
    stack->setSorter(sorter.isEmpty() ? VeskRosterSortersManager::getInstance()->getSorters().value(1) : sorter);
    QVERIFY(stack->writeFilterSettings());
}

// Selects the stack's entry and presses Edit, then checks that an editor window is visible.
void tst_RosterFiltersTab::openEditor(const QString &name)
{
    list()->setCurrentItem(entry(name));
    button("Filters_EditEasy")->click();
    QVERIFY(editor());
}

// The list has one entry per stored stack, checked when enabled. Unchecking disables the stack at
// once and requests exactly one update of the filter tabs.
void tst_RosterFiltersTab::listShowsStacksAndTogglesThem()
{
    QCOMPARE(list()->count(), manager()->getFilterNames().size());
    QListWidgetItem *work = entry(QStringLiteral("Work"));
    QVERIFY(work);
    QCOMPARE(work->text(), manager()->getStackFilter(QStringLiteral("Work"))->name());
    QCOMPARE(entry(QStringLiteral("default"))->text(), manager()->getStackFilter(QStringLiteral("default"))->name());
    QCOMPARE(work->checkState(), Qt::Checked);

    const int updates = filterTabUpdates();
    work->setCheckState(Qt::Unchecked);
    QVERIFY(!manager()->getStackFilter(QStringLiteral("Work"))->isEnabled());
    QCOMPARE(filterTabUpdates(), updates + 1);

    // The flag was written: a fresh manager reads it back and the list shows it.
    m_tab.reset();
    delete VeskRosterFiltersManager::instance;
    m_tab = std::make_unique<VeskRosterFiltersTab>(nullptr);
    QCOMPARE(entry(QStringLiteral("Work"))->checkState(), Qt::Unchecked);

    // The stack a new profile gets, stored as "online", reads in the user's language.
    const VeskPolishCatalogue polish;
    QVERIFY(polish.isLoaded());
    // Only the stored name "online" is translated; a user-chosen name such as "Work" is shown as
    // typed.
    manager()->addStackFilter(QStringLiteral("online"), VeskRosterFilter::AND);
    m_tab = std::make_unique<VeskRosterFiltersTab>(nullptr);
    QVERIFY(entry(QStringLiteral("online")));
    QCOMPARE(entry(QStringLiteral("online"))->text(), QStringLiteral("dostępni"));
    QCOMPARE(entry(QStringLiteral("Work"))->text(), QStringLiteral("Work"));
}

// The "default" stack cannot be edited or removed, even by calling the slots directly, but it can
// be moved and switched off.
void tst_RosterFiltersTab::defaultCanMoveButNotBeEditedOrRemoved()
{
    list()->setCurrentItem(entry(QStringLiteral("default")));
    QVERIFY(!button("Filters_EditEasy")->isEnabled());
    QVERIFY(!button("Filters_RemoveEasy")->isEnabled());
    QVERIFY(button("Filters_Up")->isEnabled());
    QMetaObject::invokeMethod(m_tab.get(), "removeEasyClicked");
    QMetaObject::invokeMethod(m_tab.get(), "editEasyClicked");
    QVERIFY(manager()->getStackFilter(QStringLiteral("default")));
    QVERIFY(!editor());

    entry(QStringLiteral("default"))->setCheckState(Qt::Unchecked);
    QVERIFY(!manager()->getStackFilter(QStringLiteral("default"))->isEnabled());

    // Up on the first entry keeps the order, rebuilds the list and clears the selection.
    const QStringList order = manager()->getFilterNames();
    // Up on row 0 has nowhere to go: the order is unchanged, yet the list is rebuilt without a
    // current item, Up turns off and one update is still requested.
    list()->setCurrentRow(0);
    const int updates = filterTabUpdates();
    button("Filters_Up")->click();
    QCOMPARE(manager()->getFilterNames(), order);
    QCOMPARE(list()->currentItem(), nullptr);
    QVERIFY(!button("Filters_Up")->isEnabled());
    QCOMPARE(filterTabUpdates(), updates + 1);

    list()->setCurrentItem(entry(QStringLiteral("default")));
    button("Filters_Down")->click();
    QVERIFY(manager()->getFilterNames().indexOf(QStringLiteral("default")) > order.indexOf(QStringLiteral("default")));
    // The list row at default's new index holds default, so the list order follows the manager's
    // order.
    QCOMPARE(
        list()->item(manager()->getFilterNames().indexOf(QStringLiteral("default")))->data(Qt::UserRole).toString(),
        QStringLiteral("default"));

    // Removing another stack deletes its file and its entry.
    const QString file = VeskRosterFiltersStack::filePath(QStringLiteral("Work"));
    QVERIFY(QFile::exists(file));
    list()->setCurrentItem(entry(QStringLiteral("Work")));
    button("Filters_RemoveEasy")->click();
    QVERIFY(!manager()->getStackFilter(QStringLiteral("Work")));
    QVERIFY(!entry(QStringLiteral("Work")));
    QVERIFY(!QFile::exists(file));
}

// Add opens an editor named "New filter", and a second Add brings back that same editor instead of
// opening another one. Apply stores the stack, makes it current, appends a checked entry, writes
// its file, requests one update and writes the "filters" setting in the manager's order.
void tst_RosterFiltersTab::addAndApplyStoresNewFilter()
{
    const int count = list()->count();
    button("Filters_AddEasy")->click();
    QVERIFY(editor());
    QCOMPARE(nameEdit()->text(), QStringLiteral("New filter"));
    // One editor at a time.
    QWidget *first = editor();
    button("Filters_AddEasy")->click();
    int editors = 0;
    for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets()))
        editors += widget->findChild<QLineEdit *>(QStringLiteral("EditFilter_NameEdit")) && widget->isVisible();
    QCOMPARE(editors, 1);
    QCOMPARE(editor(), first);

    const int updates = filterTabUpdates();
    editorButton(QDialogButtonBox::Apply)->click();
    VeskRosterFiltersStack *stack = manager()->getStackFilter(QStringLiteral("New filter"));
    QVERIFY(stack);
    QCOMPARE(manager()->getCurrentFilterName(), QStringLiteral("New filter"));
    QCOMPARE(list()->count(), count + 1);
    QCOMPARE(list()->item(count)->data(Qt::UserRole).toString(), QStringLiteral("New filter"));
    QCOMPARE(list()->item(count)->checkState(), Qt::Checked);
    QVERIFY(QFile::exists(VeskRosterFiltersStack::filePath(QStringLiteral("New filter"))));
    QCOMPARE(filterTabUpdates(), updates + 1);
    // A combo-box field keyed "filters" with no items serves as the key to read that setting; its
    // ids are the stored names.
    const VeskField stored = VeskSettingsManagerPrivate::getInstance()->readGlobalSetting(
        VeskField::comboBox(QString(), QStringLiteral("filters"), QStringList(), QStringList(), QString()));
    QCOMPARE(stored.getComboBoxIds(), manager()->getFilterNames());
    editorButton(QDialogButtonBox::Cancel)->click();
    // Closing may finish after the click returns, so this waits for the editor to go.
    QTRY_VERIFY(!editor());
}

// An empty name, spaces only or the reserved "default" turns off both Apply and Save; the stack's
// own name and a new name are accepted.
void tst_RosterFiltersTab::nameMustBeUsable()
{
    openEditor(QStringLiteral("Work"));
    QAbstractButton *apply = editorButton(QDialogButtonBox::Apply);
    QAbstractButton *save = editorButton(QDialogButtonBox::Save);
    QVERIFY(apply->isEnabled());
    struct Case
    {
        QString name;
        bool usable;
    };
    const QList<Case> cases {{QString(), false},
                             {QStringLiteral("  "), false},
                             {QStringLiteral("default"), false},
                             {QStringLiteral("Work"), true},
                             {QStringLiteral("Home 2"), true}};
    for (const Case &c : cases) {
        nameEdit()->setText(c.name);
        QCOMPARE(apply->isEnabled(), c.usable);
        QCOMPARE(save->isEnabled(), c.usable);
    }
    QString text = QStringLiteral("a,b");
    int position = 0;
    // The validator refuses a comma outright, while letters, digits, spaces and underscores pass;
    // the cursor position is not checked.
    QCOMPARE(nameEdit()->validator()->validate(text, position), QValidator::Invalid);
    text = QStringLiteral("a_b 1");
    QCOMPARE(nameEdit()->validator()->validate(text, position), QValidator::Acceptable);
}

// "Later" is stored and the tab rebuilt so "Work" is no longer last. Saving under "Office" deletes
// the old file, writes the new one and moves the entry to the end of the list. The conditions
// carry over: two groups joined by OR.
void tst_RosterFiltersTab::renameDeletesOldFileAndMovesEntry()
{
    storeStack(QStringLiteral("Later"));
    m_tab = std::make_unique<VeskRosterFiltersTab>(nullptr);
    const QString oldFile = VeskRosterFiltersStack::filePath(QStringLiteral("Work"));
    openEditor(QStringLiteral("Work"));
    nameEdit()->setText(QStringLiteral("Office"));
    editorButton(QDialogButtonBox::Save)->click();
    QTRY_VERIFY(!editor());
    QVERIFY(!manager()->getStackFilter(QStringLiteral("Work")));
    QVERIFY(!QFile::exists(oldFile));
    QVERIFY(QFile::exists(VeskRosterFiltersStack::filePath(QStringLiteral("Office"))));
    QVERIFY(!entry(QStringLiteral("Work")));
    QCOMPARE(list()->item(list()->count() - 1)->data(Qt::UserRole).toString(), QStringLiteral("Office"));
    VeskRosterFiltersStack *office = manager()->getStackFilter(QStringLiteral("Office"));
    QCOMPARE(office->getFilters().size(), 2);
    QCOMPARE(office->getType(), VeskRosterFilter::OR);
}

void tst_RosterFiltersTab::basicModeStoresOneGroup()
{
    openEditor(QStringLiteral("Work"));
    // The second group's box sits three parents above its area.
    QGroupBox *box2 = qobject_cast<QGroupBox *>(area(2)->parentWidget()->parentWidget()->parentWidget());
    QVERIFY(box2);
    QVERIFY(box2->isVisible());
    QList<QAbstractButton *> advanced = editor()->findChild<QDialogButtonBox *>()->buttons();
    QAbstractButton *toggle = nullptr;
    // The advanced toggle is taken as the checkable button of the editor's button box.
    for (QAbstractButton *b : advanced)
        if (b->isCheckable())
            toggle = b;
    QVERIFY(toggle && toggle->isChecked());
    // In basic mode the second group is hidden, and Apply stores a single group with advanced mode
    // off.
    toggle->click();
    QVERIFY(!box2->isVisible());
    editorButton(QDialogButtonBox::Apply)->click();
    VeskRosterFiltersStack *stack = manager()->getStackFilter(QStringLiteral("Work"));
    QCOMPARE(stack->getFilters().size(), 1);
    QVERIFY(!stack->isAdvancedMode());
    // Turning advanced back on shows group 2 again with both its conditions, so the editor kept
    // them while hidden.
    toggle->click();
    QVERIFY(box2->isVisible());
    editorButton(QDialogButtonBox::Apply)->click();
    stack = manager()->getStackFilter(QStringLiteral("Work"));
    QCOMPARE(stack->getFilters().size(), 2);
    auto *group2 = dynamic_cast<VeskRosterFiltersStack *>(stack->getFilters().at(1));
    QVERIFY(group2);
    QCOMPARE(group2->getFilters().size(), 2);
}

// In group 2, changing a row's kind replaces that row in place with the new kind. A row's Add
// appends a new row at the end of its group. A group's only row cannot be removed, and Apply
// stores the one row that is left.
void tst_RosterFiltersTab::rowsKeepTheirPlaceAndLastRow()
{
    openEditor(QStringLiteral("Work"));
    const QString presence = manager()->getFilterName(QStringLiteral("presence"));
    const QString display = manager()->getFilterName(QStringLiteral("display"));
    const QString id = manager()->getFilterName(QStringLiteral("id"));
    QList<QComboBox *> boxes = kindBoxes(2);
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(boxes.at(0)->currentText(), display);
    QCOMPARE(boxes.at(1)->currentText(), id);

    // A new kind takes the row's place with its own defaults.
    boxes.at(0)->setCurrentText(presence);
    boxes = kindBoxes(2);
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(boxes.at(0)->currentText(), presence);
    QCOMPARE(boxes.at(1)->currentText(), id);

    // A row's Add appends at the end of its group.
    QList<QPushButton *> firstRowButtons = boxes.at(0)->parentWidget()->findChildren<QPushButton *>();
    // The row's push button that is not the remove button is taken as Add.
    QPushButton *add = nullptr;
    for (QPushButton *b : firstRowButtons)
        if (b->objectName() != QStringLiteral("__FilterRemoveButton"))
            add = b;
    add->click();
    boxes = kindBoxes(2);
    QCOMPARE(boxes.size(), 3);
    QCOMPARE(boxes.at(1)->currentText(), id);

    // Group 1's only row cannot be removed.
    const QList<QComboBox *> group1 = kindBoxes(1);
    QCOMPARE(group1.size(), 1);
    auto *remove1 = group1.at(0)->parentWidget()->findChild<QAbstractButton *>(QStringLiteral("__FilterRemoveButton"));
    QVERIFY(!remove1->isEnabled());
    // Removing down to one row disables the last one's button.
    boxes.at(0)->parentWidget()->findChild<QAbstractButton *>(QStringLiteral("__FilterRemoveButton"))->click();
    boxes.at(1)->parentWidget()->findChild<QAbstractButton *>(QStringLiteral("__FilterRemoveButton"))->click();
    boxes = kindBoxes(2);
    QCOMPARE(boxes.size(), 1);
    QVERIFY(!boxes.at(0)
                 ->parentWidget()
                 ->findChild<QAbstractButton *>(QStringLiteral("__FilterRemoveButton"))
                 ->isEnabled());
    editorButton(QDialogButtonBox::Apply)->click();
    auto *group2 =
        dynamic_cast<VeskRosterFiltersStack *>(manager()->getStackFilter(QStringLiteral("Work"))->getFilters().at(1));
    QCOMPARE(group2->getFilters().size(), 1);
}

void tst_RosterFiltersTab::switchedOffStaysOff()
{
    // Unchecking before editing must survive Apply: the editor does not switch the stack back on.
    entry(QStringLiteral("Work"))->setCheckState(Qt::Unchecked);
    openEditor(QStringLiteral("Work"));
    editorButton(QDialogButtonBox::Apply)->click();
    QVERIFY(!manager()->getStackFilter(QStringLiteral("Work"))->isEnabled());
    QCOMPARE(entry(QStringLiteral("Work"))->checkState(), Qt::Unchecked);
}

void tst_RosterFiltersTab::missingSorterFallsBackToFirst()
{
    // The stack names a sorter that does not exist, so the editor shows the first sorter and Apply
    // stores it.
    storeStack(QStringLiteral("Stale"), QStringLiteral("gone"));
    m_tab = std::make_unique<VeskRosterFiltersTab>(nullptr);
    openEditor(QStringLiteral("Stale"));
    const QString first = VeskRosterSortersManager::getInstance()->getSorters().first();
    QCOMPARE(editor()->findChild<QComboBox *>(QStringLiteral("EditFilter_Sorting"))->currentText(), first);
    editorButton(QDialogButtonBox::Apply)->click();
    QCOMPARE(manager()->getStackFilter(QStringLiteral("Stale"))->getSorter(), first);
}

// Changes made in an editor that is then cancelled leave the stored stack with both conditions of
// group 2. Repeated Apply and Save leave two groups, and an editor closed by its frame can be
// reopened.
void tst_RosterFiltersTab::editorOwnsOnlyCopies()
{
    // Under the sanitizers: no condition is freed twice or left behind.
    openEditor(QStringLiteral("Work"));
    kindBoxes(2).at(0)->setCurrentText(manager()->getFilterName(QStringLiteral("presence")));
    kindBoxes(2).at(1)->parentWidget()->findChild<QAbstractButton *>(QStringLiteral("__FilterRemoveButton"))->click();
    QMetaObject::invokeMethod(m_tab.get(), "setAdvanced", Q_ARG(bool, false));
    editorButton(QDialogButtonBox::Cancel)->click();
    QTRY_VERIFY(!editor());
    auto *group2 =
        dynamic_cast<VeskRosterFiltersStack *>(manager()->getStackFilter(QStringLiteral("Work"))->getFilters().at(1));
    QCOMPARE(group2->getFilters().size(), 2);

    openEditor(QStringLiteral("Work"));
    editorButton(QDialogButtonBox::Apply)->click();
    editorButton(QDialogButtonBox::Apply)->click();
    editorButton(QDialogButtonBox::Save)->click();
    QTRY_VERIFY(!editor());
    QCOMPARE(manager()->getStackFilter(QStringLiteral("Work"))->getFilters().size(), 2);

    // An editor closed by its frame leaves nothing behind either.
    openEditor(QStringLiteral("Work"));
    editor()->close();
    QTRY_VERIFY(!editor());
    openEditor(QStringLiteral("Work"));
}

void tst_RosterFiltersTab::failedWriteKeepsTheOldFilter_data()
{
    // Each row edits "Work": once keeping the name, once renaming it to "Office".
    QTest::addColumn<QString>("newName");
    QTest::newRow("same name") << "Work";
    QTest::newRow("renamed") << "Office";
}

// While writes to the filters folder are refused, Save must keep the old stack object, its single
// list name, its file bytes and its entry, must not add the new name, and must leave the editor
// open. An error label names "Work" in quotes. After the refusal ends, Apply stores the change and
// hides the label; the old file remains only when the name did not change.
void tst_RosterFiltersTab::failedWriteKeepsTheOldFilter()
{
    QFETCH(QString, newName);
    const QString file = VeskRosterFiltersStack::filePath(QStringLiteral("Work"));
    auto read = [](const QString &path) {
        QFile in(path);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    };
    const QByteArray stored = read(file);
    // A non-empty original makes the later byte comparison meaningful.
    QVERIFY(!stored.isEmpty());
    VeskRosterFiltersStack *work = manager()->getStackFilter(QStringLiteral("Work"));

    openEditor(QStringLiteral("Work"));
    nameEdit()->setText(newName);
    {
        // Writes are refused only inside this scope, so the Apply further down can succeed.
        VeskRefusedWrites refused(VeskRosterFiltersStack::folderPath());
        // Both expected warnings are declared before Save so neither counts as an unexpected
        // message.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^cannot write")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^cannot write the filter")));
        editorButton(QDialogButtonBox::Save)->click();
    }
    // The old filter stays in place and on disk; the editor stays open with the change.
    QCOMPARE(manager()->getStackFilter(QStringLiteral("Work")), work);
    QCOMPARE(manager()->getFilterNames().count(QStringLiteral("Work")), 1);
    QCOMPARE(read(file), stored);
    if (newName != QLatin1String("Work"))
        QVERIFY(!manager()->getStackFilter(newName));
    QVERIFY(entry(QStringLiteral("Work")));
    QVERIFY(editor());
    auto *message = m_tab->findChild<QLabel *>(QStringLiteral("Filters_WriteError"));
    QVERIFY(message && !message->isHidden());
    QVERIFY(message->text().contains(QLatin1String("\"Work\"")));

    // The next write that works stores the change and takes the message away.
    editorButton(QDialogButtonBox::Apply)->click();
    QVERIFY(message->isHidden());
    QVERIFY(manager()->getStackFilter(newName));
    QVERIFY(QFile::exists(VeskRosterFiltersStack::filePath(newName)));
    QCOMPARE(QFile::exists(file), newName == QLatin1String("Work"));
}

VESK_TEST_MAIN(tst_RosterFiltersTab)
#include "tst_rosterfilterstab.moc"
