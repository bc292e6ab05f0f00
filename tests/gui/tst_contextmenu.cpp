/*
 * Tests the plug-in context menu model and the builder that turns it into QMenu widgets. Entries,
 * separators and nested menus are added to a VeskContextMenu. VeskContextMenuBuilder::build
 * mirrors the model into a QMenu whose actions carry a pointer back to their entries. runChosen
 * and execute then call the chosen entry's plug-in action with arguments taken from the entry, its
 * top menu or the action itself. Small counting subclasses show which object deletes which, and
 * VeskActionRecorder captures the argument lists each call receives.
 */
#include "vesktest.h"

#include "veskactionrecorder.h"
#include "veskactionseparator.h"
#include "veskcontextmenu.h"
#include "veskcontextmenubuilder.h"

#include <QMenu>
#include <QPixmapCache>
#include <QTimer>

namespace {

// An entry that counts its destructions, to see who deletes what.
class CountedAction : public VeskAction
{
public:
    // deaths must outlive the entry; the destructor adds one to it.
    explicit CountedAction(int *deaths, const QString &label = QString())
        : VeskAction(label, QString(), VeskPluginAction(), {})
        , m_deaths(deaths)
    { }
    ~CountedAction() override { ++*m_deaths; }

private:
    int *m_deaths;
};

// Counts its deletions in the same way; its id also serves as its label.
class CountedMenu : public VeskContextMenu
{
public:
    CountedMenu(int *deaths, const QString &id)
        : VeskContextMenu(id, id, QString(), {})
        , m_deaths(deaths)
    { }
    ~CountedMenu() override { ++*m_deaths; }

private:
    int *m_deaths;
};

// Lists top-level entries only, with "|" for each separator, as in {"a", "|", "b"}.
QStringList labels(const VeskContextMenu &menu)
{
    QStringList result;
    const QList<VeskAction *> children = menu.actionList();
    for (const VeskAction *child : children)
        result << (child->isSeparator() ? QStringLiteral("|") : child->getLabel());
    return result;
}

} // namespace

class TestContextMenu : public QObject
{
    Q_OBJECT

private slots:
    void entryValues();
    void menuOwnsItsChildren();
    void insertFollowsTheIndexRule_data();
    void insertFollowsTheIndexRule();
    void insertBelowMinusOneCreatesNothingInTheMenu();
    void pointersAreAddedOnce();
    void submenuLookupIsOneLevelDeep();
    void removeByIndex();
    void buildEmptyMenu();
    void buildEntries();
    void buildIntoAGivenTarget();
    void topIconGoesThroughThePixmapCache();
    void chosenEntryArguments();
    void executeRunsTheChosenEntry();
};

void TestContextMenu::entryValues()
{
    VeskActionRecorder receiver;
    const VeskAction plain;
    // A default entry is a plain, enabled, unchecked item with no valid plug-in action.
    QVERIFY(!plain.isMenu() && !plain.isSeparator() && plain.isEnabled() && !plain.isChecked());
    QVERIFY(!plain.getPluginAction().isValid());

    VeskAction entry("Call", ":/call.png", receiver.action(), {VeskArg(1)});
    entry.setShortcut("Ctrl+K");
    entry.setChecked(true);
    entry.setEnabled(false);
    // A copy keeps the shortcut, the checked and enabled state, and the arguments.
    VeskAction copy(entry);
    QCOMPARE(copy.getShortcut(), QString("Ctrl+K"));
    QVERIFY(copy.isChecked() && !copy.isEnabled());
    QCOMPARE(copy.getActionData(), QList<VeskArg>({VeskArg(1)}));

    // Only label and plug-in action count for equality.
    const VeskAction sameButOtherArgs("Call", "", receiver.action(), {VeskArg(2)});
    QVERIFY(entry == sameButOtherArgs);
    // Arguments bound into the plug-in action do count for equality, unlike the entry's own
    // arguments.
    QVERIFY(entry != VeskAction("Call", "", receiver.action({VeskArg(1)}), {}));
    QVERIFY(entry != VeskAction("Dial", "", receiver.action(), {}));

    VeskActionSeparator separator;
    QVERIFY(separator.isSeparator() && !separator.isMenu());
    const VeskContextMenu menu("id", "Title", "", {});
    // A new menu is a menu node, and it is empty.
    QVERIFY(menu.isMenu() && !menu.isSeparator() && menu.isEmpty());
    QCOMPARE(menu.getLabel(), QString("Title"));
}

void TestContextMenu::menuOwnsItsChildren()
{
    int deaths = 0;
    auto *removed = new CountedAction(&deaths);
    {
        VeskContextMenu top("top", "", "", {});
        auto *sub = new CountedMenu(&deaths, "sub");
        sub->addAction(new CountedAction(&deaths));
        sub->addMenu(new CountedMenu(&deaths, "subsub"));
        top.addMenu(sub);
        top.addAction(new CountedAction(&deaths));
        top.addAction(removed);
        top.removeAction(removed);
        QVERIFY(!top.containsAction(removed));
        top.removeAction(removed); // not a child any more: ignored
        // What is left: sub and the plain action.
        QCOMPARE(top.actionsCount(), 2);
    }
    // Destroying top deleted sub, sub's action, subsub and top's remaining action, which makes 4;
    // removed was only detached, so it dies at the explicit delete, which makes 5.
    QCOMPARE(deaths, 4);
    delete removed;
    QCOMPARE(deaths, 5);
}

void TestContextMenu::insertFollowsTheIndexRule_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("expected");
    // Index -1, or any index at or past the count, appends; 0 to count-1 inserts before that
    // position; any index below -1 inserts nothing.
    QTest::newRow("append -1") << -1 << QStringList {"a", "b", "c", "x"};
    QTest::newRow("append at count") << 3 << QStringList {"a", "b", "c", "x"};
    QTest::newRow("append beyond") << 9 << QStringList {"a", "b", "c", "x"};
    QTest::newRow("front") << 0 << QStringList {"x", "a", "b", "c"};
    QTest::newRow("middle") << 2 << QStringList {"a", "b", "x", "c"};
    QTest::newRow("below -1") << -5 << QStringList {"a", "b", "c"};
}

void TestContextMenu::insertFollowsTheIndexRule()
{
    QFETCH(int, index);
    QFETCH(QStringList, expected);
    const auto fresh = [] {
        auto *menu = new VeskContextMenu("m", "", "", {});
        for (const char *label : {"a", "b", "c"})
            menu->addAction(label, "", VeskPluginAction(), {});
        return menu;
    };

    QScopedPointer<VeskContextMenu> byLabel(fresh());
    // The label form returns a new entry even when the index rule inserts nothing.
    VeskAction *made = byLabel->insertAction(index, "x", "", VeskPluginAction(), {});
    QVERIFY(made);
    QCOMPARE(labels(*byLabel), expected);
    if (!byLabel->containsAction(made))
        delete made; // the rule inserted nothing: the entry is ours

    QScopedPointer<VeskContextMenu> byPointer(fresh());
    QScopedPointer<VeskAction> entry(new VeskAction("x", "", VeskPluginAction(), {}));
    // The pointer form leaves ownership with the caller unless the entry was inserted, so the
    // scoped pointer lets go only in that case.
    byPointer->insertAction(index, entry.data());
    QCOMPARE(labels(*byPointer), expected);
    if (byPointer->containsAction(entry.data()))
        entry.take();

    QScopedPointer<VeskContextMenu> bySubmenu(fresh());
    QScopedPointer<VeskContextMenu> submenu(new VeskContextMenu("s", "x", "", {}));
    bySubmenu->insertMenu(index, submenu.data());
    QCOMPARE(labels(*bySubmenu), expected);
    if (bySubmenu->containsAction(submenu.data()))
        submenu.take();

    QScopedPointer<VeskContextMenu> bySeparator(fresh());
    bySeparator->insertSeparator(index);
    // Separators follow the same rule; "x" in the expectation becomes "|".
    expected.replaceInStrings("x", "|");
    QCOMPARE(labels(*bySeparator), expected);
}

void TestContextMenu::insertBelowMinusOneCreatesNothingInTheMenu()
{
    VeskContextMenu menu("m", "", "", {});
    menu.addAction("a", "", VeskPluginAction(), {});
    // The orphan belongs to the caller, so the scoped pointer deletes it.
    QScopedPointer<VeskAction> orphan(menu.insertAction(-5, "x", "", VeskPluginAction(), {}));
    QVERIFY(orphan);
    QCOMPARE(orphan->getLabel(), QString("x"));
    QCOMPARE(menu.actionsCount(), 1);
}

void TestContextMenu::pointersAreAddedOnce()
{
    VeskContextMenu menu("m", "", "", {});
    auto *entry = new VeskAction("a", "", VeskPluginAction(), {});
    menu.addAction(entry);
    menu.addAction(entry);
    menu.insertAction(0, entry);
    // Adding the same pointer again, whether by add or by insert, is ignored.
    QCOMPARE(menu.actionsCount(), 1);

    menu.addAction("b", "", VeskPluginAction(), {});
    menu.addAction("b", "", VeskPluginAction(), {});
    // Entries built from labels are new objects each time, so both entries with the label "b" are
    // kept.
    QCOMPARE(labels(menu), QStringList({"a", "b", "b"}));
}

void TestContextMenu::submenuLookupIsOneLevelDeep()
{
    VeskContextMenu top("top", "", "", {});
    top.addAction("plain", "", VeskPluginAction(), {});
    auto *first = new VeskContextMenu("voice", "Voice", "", {});
    auto *second = new VeskContextMenu("voice", "Voice again", "", {});
    first->addMenu(new VeskContextMenu("deep", "Deep", "", {}));
    top.addMenu(first);
    top.addMenu(second);
    // Lookup returns the first direct sub-menu with that id, so the later one with the same id is
    // shadowed.
    QCOMPARE(top.getSubmenu("voice"), first);
    // Neither a sub-menu of a sub-menu nor a plain entry is found.
    QVERIFY(!top.getSubmenu("deep"));
    QVERIFY(!top.getSubmenu("plain"));
    QVERIFY(first->getSubmenu("deep"));

    // A copy of a menu node taken as a plain entry keeps the flag, but is no menu.
    auto *copy = new VeskAction(*second);
    // The copy is a plain VeskAction: getSubmenu() skips it, while the builder still gives it an
    // empty sub-menu.
    QVERIFY(copy->isMenu());
    VeskContextMenu holder("holder", "", "", {});
    holder.addAction(copy);
    QVERIFY(!holder.getSubmenu("voice"));
    QScopedPointer<QMenu> built(VeskContextMenuBuilder::build(&holder, nullptr));
    QCOMPARE(built->actions().size(), 1);
    QVERIFY(built->actions().first()->menu()->isEmpty());
}

void TestContextMenu::removeByIndex()
{
    VeskContextMenu menu("m", "", "", {});
    VeskAction *a = menu.addAction("a", "", VeskPluginAction(), {});
    menu.addAction("b", "", VeskPluginAction(), {});
    // removeAction(int) hands the entry back to the caller, who must delete it.
    QScopedPointer<VeskAction> taken(menu.removeAction(0));
    QCOMPARE(taken.data(), a);
    QCOMPARE(labels(menu), QStringList {"b"});
    // Out-of-range indices return nullptr and leave the menu unchanged.
    QVERIFY(!menu.removeAction(1));
    QVERIFY(!menu.removeAction(-1));
    QCOMPARE(menu.actionsCount(), 1);
}

void TestContextMenu::buildEmptyMenu()
{
    VeskContextMenu model("m", "Contact", "/no/such/icon.png", {});
    // With no target the builder makes a new parentless QMenu that the caller owns; an icon path
    // that fails to load gives a null icon.
    QScopedPointer<QMenu> menu(VeskContextMenuBuilder::build(&model, nullptr));
    QVERIFY(menu);
    QCOMPARE(menu->title(), QString("Contact"));
    QVERIFY(menu->actions().isEmpty());
    QVERIFY(menu->icon().isNull());
    QVERIFY(!menu->parent());
}

void TestContextMenu::buildEntries()
{
    QTemporaryDir dir;
    const QString iconPath = dir.filePath("entry.png");
    QPixmap pixmap(8, 8);
    pixmap.fill(Qt::red);
    QVERIFY(pixmap.save(iconPath));

    VeskContextMenu model("m", "Top", "", {});
    VeskAction *checked = model.addAction("Checked", iconPath, VeskPluginAction(), {});
    checked->setChecked(true);
    checked->setShortcut("Ctrl+Shift+K");
    VeskAction *disabled = model.addAction("Disabled", "/no/such.png", VeskPluginAction(), {});
    disabled->setEnabled(false);
    model.addSeparator();
    auto *checkedSeparator = new VeskActionSeparator;
    checkedSeparator->setChecked(true);
    model.addAction(checkedSeparator);
    auto *sub = new VeskContextMenu("sub", "Sub", iconPath, {});
    sub->setEnabled(false);
    VeskAction *inner = sub->addAction("Inner", "", VeskPluginAction(), {});
    model.addMenu(sub);

    QScopedPointer<QMenu> menu(VeskContextMenuBuilder::build(&model, nullptr));
    const QList<QAction *> actions = menu->actions();
    // Five actions: two entries, two separators and the sub-menu.
    QCOMPARE(actions.size(), 5);

    QCOMPARE(actions[0]->text(), QString("Checked"));
    QVERIFY(actions[0]->isCheckable() && actions[0]->isChecked());
    QCOMPARE(actions[0]->shortcut(), QKeySequence("Ctrl+Shift+K"));
    QVERIFY(!actions[0]->icon().isNull());
    // The action's data holds a void pointer, which entryOf() turns back into the model entry.
    QCOMPARE(actions[0]->data().userType(), int(QMetaType::VoidStar));
    QCOMPARE(VeskContextMenuBuilder::entryOf(actions[0]), checked);

    QVERIFY(!actions[1]->isEnabled());
    QVERIFY(!actions[1]->isCheckable());
    QVERIFY(actions[1]->icon().isNull());
    QVERIFY(actions[1]->shortcut().isEmpty());

    // A plain separator is not checkable; a checked separator becomes checkable and checked but
    // maps to no entry.
    QVERIFY(actions[2]->isSeparator() && !actions[2]->isCheckable());
    QVERIFY(actions[3]->isSeparator() && actions[3]->isCheckable() && actions[3]->isChecked());
    QVERIFY(!VeskContextMenuBuilder::entryOf(actions[3]));

    QMenu *submenu = actions[4]->menu();
    QVERIFY(submenu);
    QCOMPARE(submenu->title(), QString("Sub"));
    // The test expects the built sub-menu to be enabled even though its model node was set
    // disabled.
    QVERIFY(submenu->isEnabled() && actions[4]->isEnabled());
    QVERIFY(!submenu->icon().isNull());
    // The sub-menu is a child of the top menu and is deleted with it.
    QCOMPARE(submenu->parent(), menu.data());
    QCOMPARE(submenu->actions().size(), 1);
    QCOMPARE(VeskContextMenuBuilder::entryOf(submenu->actions().constFirst()), inner);
}

void TestContextMenu::buildIntoAGivenTarget()
{
    QMenu target("Kept title");
    QAction *existing = target.addAction("Existing");
    VeskContextMenu model("m", "Ignored title", "", {});
    model.addAction("New", "", VeskPluginAction(), {});
    // Given a target, build() returns it, keeps its title and existing actions, and appends the
    // model's entries.
    QCOMPARE(VeskContextMenuBuilder::build(&model, &target), &target);
    QCOMPARE(target.title(), QString("Kept title"));
    QCOMPARE(target.actions().size(), 2);
    QCOMPARE(target.actions().constFirst(), existing);
    QCOMPARE(target.actions().constLast()->text(), QString("New"));
}

void TestContextMenu::topIconGoesThroughThePixmapCache()
{
    QTemporaryDir dir;
    const QString iconPath = dir.filePath("top.png");
    QPixmap pixmap(4, 4);
    pixmap.fill(Qt::blue);
    QVERIFY(pixmap.save(iconPath));

    VeskContextMenu model("m", "Top", iconPath, {});
    QScopedPointer<QMenu> first(VeskContextMenuBuilder::build(&model, nullptr));
    QVERIFY(!first->icon().isNull());
    QPixmap cached;
    // The first build stores the picture in QPixmapCache, keyed by its file path.
    QVERIFY(QPixmapCache::find(iconPath, &cached));

    // Later builds take the cached picture even when the file has gone.
    QVERIFY(QFile::remove(iconPath));
    QScopedPointer<QMenu> second(VeskContextMenuBuilder::build(&model, nullptr));
    QVERIFY(!second->icon().isNull());
}

void TestContextMenu::chosenEntryArguments()
{
    VeskActionRecorder receiver;
    const QList<VeskArg> context {VeskArg(QString("alice@example.org"))};
    const QList<VeskArg> own {VeskArg(7)};
    const QList<VeskArg> bound {VeskArg(QString("bound"))};

    VeskContextMenu model("roster_contact_items", "", "", context);
    auto *sub = new VeskContextMenu("sub", "Sub", "", {VeskArg(QString("sub context"))});
    sub->addAction("Nested", "", receiver.action(bound), {});
    model.addMenu(sub);
    model.addAction("Own", "", receiver.action(bound), own);
    VeskContextMenu bare("bare", "", "", {});
    bare.addAction("Bare", "", receiver.action(bound), {});

    QScopedPointer<QMenu> menu(VeskContextMenuBuilder::build(&model, nullptr));
    QScopedPointer<QMenu> bareMenu(VeskContextMenuBuilder::build(&bare, nullptr));
    // The first entry of the sub-menu that sits at index 0.
    QAction *nested = menu->actions().at(0)->menu()->actions().at(0);

    // A sub-menu entry without arguments takes the top menu's, not its sub-menu's.
    QVERIFY(VeskContextMenuBuilder::runChosen(nested, &model));
    QVERIFY(VeskContextMenuBuilder::runChosen(menu->actions().at(1), &model));
    QVERIFY(VeskContextMenuBuilder::runChosen(bareMenu->actions().at(0), &bare));
    // The choice rule traced: Nested has no arguments, so the top menu's context is used; Own has
    // {7}; Bare and its menu have none, so the action's bound {"bound"} is used.
    QCOMPARE(receiver.calls, QList<QList<VeskArg>>({context, own, bound}));

    // A null action, or one not built from the model, runs nothing and returns false.
    QVERIFY(!VeskContextMenuBuilder::runChosen(nullptr, &model));
    QAction foreign("foreign", nullptr);
    QVERIFY(!VeskContextMenuBuilder::runChosen(&foreign, &model));
    QCOMPARE(receiver.calls.size(), 3);
}

void TestContextMenu::executeRunsTheChosenEntry()
{
    VeskActionRecorder receiver;
    int deaths = 0;
    auto *model = new CountedMenu(&deaths, "tray");
    model->addAction("First", "", receiver.action(), {VeskArg(1)});
    model->addAction("Second", "", receiver.action(), {VeskArg(2)});

    // Walk the shown menu by keyboard: Down twice reaches the second entry.
    QTimer::singleShot(0, this, [] {
        // Runs from the zero-delay timer inside the popup's own event loop, once the popup is
        // shown.
        QWidget *popup = QApplication::activePopupWidget();
        QVERIFY(popup);
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Return);
    });
    // execute() blocks until the popup closes.
    VeskContextMenuBuilder::execute(model, QPoint(10, 10));
    QCOMPARE(receiver.calls, QList<QList<VeskArg>>({{VeskArg(2)}}));
    // The model was made with new and never deleted here, so execute() deleted it: one death.
    QCOMPARE(deaths, 1);
}

VESK_TEST_MAIN(TestContextMenu)
#include "tst_contextmenu.moc"
