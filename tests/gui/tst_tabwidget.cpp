/*
 * Tests a tab container, its tabs, and a flow layout that places fixed-size items in wrapping
 * rows. TabWidget opens up protected members so tests can read the history, the blink timer and
 * each page's tab; ThreePages gives a window with pages a, b and c, where a is current. Closing
 * through a shortcut, button, click or menu only emits tabClosed or tabDetached for the owner to
 * act on; a tab goes away only on removeTab or when its page is deleted. removeTab leaves the page
 * parented to the container, so tests detach or delete such pages themselves.
 */
#include "vesktest.h"

#include "veskconstrange.h"
#include "veskflowlayout.h"
#include "vesktab.h"
#include "vesktabbar.h"
#include "vesktabwidget.h"

#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace {

// Opens up protected members and inherits the constructors; it adds no behaviour.
class TabWidget : public VeskTabWidget
{
public:
    using VeskTabWidget::blinkTimer;
    using VeskTabWidget::history;
    using VeskTabWidget::tabBar;
    using VeskTabWidget::tabOf;
    using VeskTabWidget::VeskTabWidget;
};

// A tab's title is the child label whose text equals the tab text; null when no label matches.
QLabel *titleLabel(VeskTab *tab)
{
    const QList<QLabel *> labels = tab->findChildren<QLabel *>();
    for (QLabel *label : labels) {
        if (label->text() == tab->text())
            return label;
    }
    return nullptr;
}

// A window holding a container of three pages, "a", "b" and "c" (added in that order).
struct ThreePages
{
    ThreePages()
        : tabs(new TabWidget(&window))
    {
        for (const char *name : {"a", "b", "c"}) {
            auto *page = new QWidget;
            page->setObjectName(name);
            tabs->addTab(name, page);
            pages << page;
        }
        window.resize(400, 300);
    }
    // Shortcuts and clicks need an active window; this returns false if the window never becomes
    // active, which callers check with QVERIFY.
    bool showActive()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        return QTest::qWaitForWindowActive(&window);
    }
    QLabel *title(QWidget *page) const { return titleLabel(tabs->tabOf(page)); }

    QWidget window;
    TabWidget *tabs;
    QList<QWidget *> pages;
};

// Collects one argument from every recorded emission, in emission order, for example the closed
// page of each tabClosed.
QList<QWidget *> pagesOf(const QSignalSpy &spy, int argument)
{
    QList<QWidget *> result;
    for (const QList<QVariant> &call : spy)
        result << call.at(argument).value<QWidget *>();
    return result;
}

// Reports the same fixed size as hint and minimum, so layout geometry can be predicted exactly.
class FixedItem : public QWidget
{
public:
    explicit FixedItem(const QSize &size, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_size(size)
    { }
    QSize sizeHint() const override { return m_size; }
    QSize minimumSizeHint() const override { return m_size; }

private:
    QSize m_size;
};

} // namespace

class TestTabWidget : public QObject
{
    Q_OBJECT

private slots:
    void flowLayoutWrapsRows();
    void flowLayoutEmptyAndOversized();
    void flowLayoutInsertPosition();
    void firstTabIsCurrentWithoutASignal();
    void keyboardSwitching_data();
    void keyboardSwitching();
    void closeShortcutAsksTheOwner();
    void removingTheCurrentTabGoesBackInHistory();
    void removingTheLastTab();
    void blinking();
    void middleClickCloses();
    void leftClickSwitchesAndSetsTheWindowIcon();
    void wheelSwitches();
    void tabMenu();
    void titlesAndToolTipsAreText();
    void icons();
    void writingProperty();
    void unknownPagesAreIgnored();
    void deletedPageTakesItsTab();
};

void TestTabWidget::flowLayoutWrapsRows()
{
    QWidget host;
    auto *layout = new VeskFlowLayout(&host, 0, 0);
    QList<FixedItem *> items;
    for (int i = 0; i < 3; ++i) {
        items << new FixedItem(QSize(40, 20 + i), &host);
        layout->addWidget(items.last());
    }
    // Width 100: 40 + 40 = 80 fits, but a third item would reach 120, so it wraps; a row is as
    // tall as its tallest item (21), so row two starts at y 21 and the total is 21 + 22 = 43.
    layout->setGeometry(QRect(0, 0, 100, 200));
    QCOMPARE(items[0]->geometry(), QRect(0, 0, 40, 20));
    QCOMPARE(items[1]->geometry(), QRect(40, 0, 40, 21));
    QCOMPARE(items[2]->geometry(), QRect(0, 21, 40, 22));
    QVERIFY(layout->hasHeightForWidth());
    QCOMPARE(layout->heightForWidth(100), 43);
    // Three items fill 120 pixels exactly; one pixel less sends the last to a new row.
    QCOMPARE(layout->heightForWidth(120), 22);
    QCOMPARE(layout->heightForWidth(119), 43);
    QCOMPARE(layout->expandingDirections(), Qt::Orientations());

    // Spacing stands between items and between rows.
    layout->setSpacing(5);
    layout->setGeometry(QRect(10, 10, 90, 200));
    QCOMPARE(items[1]->geometry().topLeft(), QPoint(55, 10));
    QCOMPARE(items[2]->geometry().topLeft(), QPoint(10, 36));
}

void TestTabWidget::flowLayoutEmptyAndOversized()
{
    // Empty: height 0 at any width, null for any index, and a 5 by 5 minimum that is also the
    // hint.
    VeskFlowLayout empty(nullptr, 3, 0);
    QCOMPARE(empty.heightForWidth(50), 0);
    QCOMPARE(empty.minimumSize(), QSize(5, 5));
    QCOMPARE(empty.sizeHint(), empty.minimumSize());
    QVERIFY(!empty.itemAt(0));
    QVERIFY(!empty.takeAt(-1));

    QWidget host;
    auto *layout = new VeskFlowLayout(&host, 0, 0);
    auto *wide = new FixedItem(QSize(150, 10), &host);
    auto *next = new FixedItem(QSize(10, 10), &host);
    layout->addWidget(wide);
    layout->addWidget(next);
    // An item wider than the space keeps its width on a row of its own, the next item wraps under
    // it, and the minimum is the widest item, 150 by 10.
    layout->setGeometry(QRect(0, 0, 100, 50));
    QCOMPARE(wide->geometry(), QRect(0, 0, 150, 10));
    QCOMPARE(next->geometry().topLeft(), QPoint(0, 10));
    QCOMPARE(layout->minimumSize(), QSize(150, 10));
}

void TestTabWidget::flowLayoutInsertPosition()
{
    QWidget host;
    auto *layout = new VeskFlowLayout(&host, 0, 0);
    auto *first = new FixedItem(QSize(10, 10), &host);
    auto *front = new FixedItem(QSize(10, 10), &host);
    auto *last = new FixedItem(QSize(10, 10), &host);
    layout->addWidget(first);
    layout->insertWidget(0, front);
    layout->addWidget(last);
    QCOMPARE(layout->count(), 3);
    QCOMPARE(layout->itemAt(0)->widget(), front);
    QCOMPARE(layout->itemAt(1)->widget(), first);
    QCOMPARE(layout->itemAt(2)->widget(), last);
    // takeAt hands the item to the caller, who deletes it; the widget stays a child of host.
    QLayoutItem *taken = layout->takeAt(1);
    QCOMPARE(taken->widget(), first);
    delete taken;
    QCOMPARE(layout->count(), 2);
}

void TestTabWidget::firstTabIsCurrentWithoutASignal()
{
    QWidget window;
    TabWidget tabs(&window);
    // The container starts at 300 by 300 with no current page.
    QCOMPARE(tabs.size(), QSize(300, 300));
    QCOMPARE(tabs.currentIndex(), -1);
    QVERIFY(!tabs.currentWidget());
    QSignalSpy changed(&tabs, &VeskTabWidget::tabChanged);
    auto *a = new QWidget;
    auto *b = new QWidget;
    tabs.addTab("a", a);
    tabs.addTab("b", b);
    // A null page and a page already added are both ignored, so two tabs remain.
    tabs.addTab("null", nullptr);
    tabs.addTab("again", a);
    QCOMPARE(tabs.tabCount(), 2);
    // The first page added becomes current and selected, yet tabChanged stays silent.
    QCOMPARE(tabs.currentWidget(), a);
    QVERIFY(tabs.tabOf(a)->property("selected").toBool());
    QVERIFY(!tabs.tabOf(b)->property("selected").toBool());
    QCOMPARE(tabs.tabBar()->currentTab(), tabs.tabOf(a));
    QCOMPARE(a->parent(), &tabs);
    QCOMPARE(changed.count(), 0);
}

void TestTabWidget::keyboardSwitching_data()
{
    // Tabs wrap at both ends; Alt+Left goes back, Alt+Right does nothing, Alt+PgUp and Alt+PgDown
    // both go forward, and Ctrl or Alt with a digit picks by one-based position and is ignored
    // past the last tab.
    QTest::addColumn<int>("start");
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<int>("expected");
    QTest::newRow("Ctrl+Left on the first") << 0 << QKeySequence("Ctrl+Left") << 2;
    QTest::newRow("Ctrl+Right on the last") << 2 << QKeySequence("Ctrl+Right") << 0;
    QTest::newRow("Alt+Left") << 1 << QKeySequence("Alt+Left") << 0;
    QTest::newRow("Alt+Right does nothing") << 1 << QKeySequence("Alt+Right") << 1;
    QTest::newRow("Alt+PgUp goes forwards") << 0 << QKeySequence("Alt+PgUp") << 1;
    QTest::newRow("Alt+PgDown") << 0 << QKeySequence("Alt+PgDown") << 1;
    QTest::newRow("Ctrl+PgUp") << 0 << QKeySequence("Ctrl+PgUp") << 2;
    QTest::newRow("Ctrl+PgDown") << 2 << QKeySequence("Ctrl+PgDown") << 0;
    QTest::newRow("Ctrl+Tab") << 2 << QKeySequence("Ctrl+Tab") << 0;
    QTest::newRow("Ctrl+Shift+Tab") << 0 << QKeySequence("Ctrl+Shift+Tab") << 2;
    QTest::newRow("Ctrl+2") << 0 << QKeySequence("Ctrl+2") << 1;
    QTest::newRow("Alt+3") << 0 << QKeySequence("Alt+3") << 2;
    QTest::newRow("Ctrl+5 beyond the tabs") << 1 << QKeySequence("Ctrl+5") << 1;
}

void TestTabWidget::keyboardSwitching()
{
    QFETCH(int, start);
    QFETCH(QKeySequence, keys);
    QFETCH(int, expected);
    ThreePages fixture;
    QVERIFY(fixture.showActive());
    fixture.tabs->setCurrentTab(start);
    QCOMPARE(fixture.tabs->currentIndex(), start);

    QTest::keySequence(&fixture.window, keys);
    QCOMPARE(fixture.tabs->currentIndex(), expected);
    QCOMPARE(fixture.tabs->tabBar()->currentTab(), fixture.tabs->tabOf(fixture.pages.at(expected)));
    QVERIFY(fixture.tabs->tabOf(fixture.pages.at(expected))->isSelected());
}

void TestTabWidget::closeShortcutAsksTheOwner()
{
    ThreePages fixture;
    QVERIFY(fixture.showActive());
    fixture.tabs->setCurrentTab(1);
    QSignalSpy closed(fixture.tabs, &VeskTabWidget::tabClosed);
    // Ctrl+W only asks, through tabClosed, about the current page; the tab stays until its owner
    // removes it.
    QTest::keySequence(&fixture.window, QKeySequence("Ctrl+W"));
    QCOMPARE(pagesOf(closed, 0), QList<QWidget *>({fixture.pages[1]}));
    QCOMPARE(fixture.tabs->tabCount(), 3);

    // The close button asks the same way.
    fixture.tabs->tabOf(fixture.pages[2])->findChild<QPushButton *>("VeskTab_CloseButton")->click();
    QCOMPARE(pagesOf(closed, 0), QList<QWidget *>({fixture.pages[1], fixture.pages[2]}));
}

void TestTabWidget::removingTheCurrentTabGoesBackInHistory()
{
    ThreePages fixture;
    TabWidget *tabs = fixture.tabs;
    QWidget *a = fixture.pages[0];
    QWidget *b = fixture.pages[1];
    QWidget *c = fixture.pages[2];
    // Making c and then b current leaves a and c in history, the most recent last.
    tabs->setCurrentWidget(c);
    tabs->setCurrentWidget(b);
    QCOMPARE(tabs->history(), QList<QWidget *>({a, c}));

    QSignalSpy changed(tabs, &VeskTabWidget::tabChanged);
    QPointer<VeskTab> removedTab = tabs->tabOf(b);
    // Removal picks the latest page in history, c; tabChanged then names no previous page.
    tabs->removeTab(b);
    QCOMPARE(tabs->currentWidget(), c); // not the neighbour a
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().at(0).value<QWidget *>(), nullptr);
    QCOMPARE(changed.first().at(1).value<QWidget *>(), c);
    QVERIFY(tabs->tabOf(c)->isSelected());
    // removeTab leaves the page parented to the container, so the test deletes it itself; the tab
    // object is deleted later.
    QCOMPARE(b->parent(), tabs);
    QVERIFY(!tabs->containsWidget(b));
    QTRY_VERIFY(!removedTab); // deleted later, not at once
    delete b;

    // With no page left before, the first page becomes current.
    ThreePages fresh;
    QSignalSpy freshChanged(fresh.tabs, &VeskTabWidget::tabChanged);
    fresh.tabs->removeTab(fresh.pages[0]);
    QCOMPARE(fresh.tabs->currentWidget(), fresh.pages[1]);
    QCOMPARE(freshChanged.count(), 1);
    QCOMPARE(freshChanged.first().at(0).value<QWidget *>(), nullptr);
}

void TestTabWidget::removingTheLastTab()
{
    QWidget window;
    TabWidget tabs(&window);
    QWidget page;
    tabs.addTab("only", &page);
    QSignalSpy changed(&tabs, &VeskTabWidget::tabChanged);
    // No other page: no signal and no current tab; the stack page is detached by hand because
    // removal keeps it parented.
    tabs.removeTab(&page);
    page.setParent(nullptr);
    QCOMPARE(changed.count(), 0);
    QVERIFY(!tabs.tabBar()->currentTab());
    QCOMPARE(tabs.tabCount(), 0);

    QWidget next;
    tabs.addTab("next", &next);
    QCOMPARE(tabs.currentWidget(), &next);
    QVERIFY(tabs.tabOf(&next)->isSelected());
    tabs.removeTab(&next);
    next.setParent(nullptr);
}

void TestTabWidget::blinking()
{
    ThreePages fixture;
    TabWidget *tabs = fixture.tabs;
    VeskTab *b = tabs->tabOf(fixture.pages[1]);
    VeskTab *c = tabs->tabOf(fixture.pages[2]);

    // Blinking the current page does not start the timer.
    tabs->blinkTab(fixture.pages[0]); // the current page
    QVERIFY(!tabs->blinkTimer()->isActive());

    tabs->blinkTab(fixture.pages[1]);
    tabs->blinkTab(fixture.pages[1]);
    tabs->blinkTab(fixture.pages[2]);
    QVERIFY(tabs->blinkTimer()->isActive());
    // Ticks every 500 ms, and every blinking tab flips on the same tick.
    QCOMPARE(tabs->blinkTimer()->interval(), 500);
    QTRY_VERIFY(b->property("blink").toBool());
    // Added once: both blink in the same phase, and turn back off together.
    QVERIFY(c->isBlink());
    QTRY_VERIFY(!b->isBlink());
    QVERIFY(!c->isBlink());
    QTRY_VERIFY(b->isBlink());

    // Selecting a blinking page stops its blink; the timer keeps running while another tab blinks
    // and stops with the last one.
    tabs->setCurrentWidget(fixture.pages[1]);
    QVERIFY(!b->isBlink());
    QVERIFY(b->isSelected());
    QVERIFY(tabs->blinkTimer()->isActive()); // c still blinks

    tabs->setCurrentWidget(fixture.pages[2]);
    QVERIFY(!c->isBlink());
    QVERIFY(!tabs->blinkTimer()->isActive());
}

void TestTabWidget::middleClickCloses()
{
    ThreePages fixture;
    QVERIFY(fixture.showActive());
    QSignalSpy closed(fixture.tabs, &VeskTabWidget::tabClosed);
    QLabel *a = fixture.title(fixture.pages[0]);
    QLabel *b = fixture.title(fixture.pages[1]);

    // A press on one title and a release on another close nothing; both on the same title ask to
    // close that page, and the current page stays.
    QTest::mousePress(a, Qt::MiddleButton);
    QTest::mouseRelease(b, Qt::MiddleButton);
    QCOMPARE(closed.count(), 0);

    QTest::mousePress(b, Qt::MiddleButton);
    QTest::mouseRelease(b, Qt::MiddleButton);
    QCOMPARE(pagesOf(closed, 0), QList<QWidget *>({fixture.pages[1]}));
    QCOMPARE(fixture.tabs->currentWidget(), fixture.pages[0]);
}

void TestTabWidget::leftClickSwitchesAndSetsTheWindowIcon()
{
    ThreePages fixture;
    QVERIFY(fixture.showActive());
    QPixmap red(16, 16);
    red.fill(Qt::red);
    // Setting a tab's own icon on a page that is not current leaves the window icon alone.
    fixture.tabs->setTabIcon(QIcon(red), fixture.pages[2], true);
    QVERIFY(fixture.window.windowIcon().cacheKey() != QIcon(red).cacheKey());
    QSignalSpy changed(fixture.tabs, &VeskTabWidget::tabChanged);

    // The click switches pages with tabChanged(a, c), and the window takes c's icon.
    QTest::mouseClick(fixture.title(fixture.pages[2]), Qt::LeftButton);
    QCOMPARE(fixture.tabs->currentWidget(), fixture.pages[2]);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().at(0).value<QWidget *>(), fixture.pages[0]);
    QCOMPARE(changed.first().at(1).value<QWidget *>(), fixture.pages[2]);
    QVERIFY(!fixture.window.windowIcon().isNull());
    QVERIFY(fixture.tabs->tabOf(fixture.pages[2])->isSelected());
    QVERIFY(!fixture.tabs->tabOf(fixture.pages[0])->isSelected());

    // A click on the current tab changes nothing.
    QTest::mouseClick(fixture.title(fixture.pages[2]), Qt::LeftButton);
    QCOMPARE(changed.count(), 1);
}

void TestTabWidget::wheelSwitches()
{
    ThreePages fixture;
    QWidget *bar = fixture.tabs->tabBar();
    // Sends a vertical wheel event straight to the bar; 120 is one notch.
    const auto turn = [bar](int delta) {
        QWheelEvent wheel(QPointF(5, 5), bar->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(bar, &wheel);
    };
    // Up from index 0 wraps back to 2; down goes forward, from 2 to 0 by wrapping, then from 0 to
    // 1.
    turn(120);
    QCOMPARE(fixture.tabs->currentIndex(), 2);
    turn(-120);
    QCOMPARE(fixture.tabs->currentIndex(), 0);
    turn(-120);
    QCOMPARE(fixture.tabs->currentIndex(), 1);
}

void TestTabWidget::tabMenu()
{
    QWidget window;
    TabWidget tabs(&window);
    QWidget only;
    tabs.addTab("only", &only);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Returns the visible menu among the container's children after a right click on the page's
    // title, or null if the title never shows.
    const auto openMenu = [&tabs](QWidget *page) {
        // Tabs added to a shown bar appear, and find their place, on the next pass of the loop.
        QLabel *title = titleLabel(tabs.tabOf(page));
        if (!QTest::qWaitFor([title] { return title->isVisible(); }))
            return static_cast<QMenu *>(nullptr);
        // Lays the bar out now so the title sits where the click lands.
        tabs.tabBar()->layout()->activate();
        QTest::mouseClick(title, Qt::RightButton);
        QMenu *menu = nullptr;
        for (QMenu *candidate : vesk_constRange(tabs.findChildren<QMenu *>())) {
            if (candidate->isVisible())
                menu = candidate;
        }
        return menu;
    };
    const auto texts = [](QMenu *menu) {
        QStringList result;
        for (QAction *action : vesk_constRange(menu->actions()))
            result << action->text();
        return result;
    };

    QMenu *menu = openMenu(&only);
    QVERIFY(menu);
    // A single tab offers only close; with more tabs, close all others and detach follow.
    QCOMPARE(texts(menu), QStringList {"close"});
    QSignalSpy closed(&tabs, &VeskTabWidget::tabClosed);
    QSignalSpy detached(&tabs, &VeskTabWidget::tabDetached);
    menu->actions().constFirst()->trigger();
    menu->close();
    QCOMPARE(pagesOf(closed, 0), QList<QWidget *>({&only}));
    closed.clear();

    QWidget second;
    QWidget third;
    tabs.addTab("second", &second);
    tabs.addTab("third", &third);
    menu = openMenu(&second);
    QVERIFY(menu);
    QCOMPARE(texts(menu), QStringList({"close", "close all others", "detach"}));
    // Close all others asks once for each other page and removes none; the order is not fixed, so
    // both lists are sorted.
    menu->actions().at(1)->trigger();
    QList<QWidget *> others = pagesOf(closed, 0);
    std::sort(others.begin(), others.end());
    QList<QWidget *> expected {&only, &third};
    std::sort(expected.begin(), expected.end());
    QCOMPARE(others, expected);
    QCOMPARE(tabs.tabCount(), 3);
    menu->actions().at(2)->trigger();
    QCOMPARE(pagesOf(detached, 0), QList<QWidget *>({&second}));
    menu->close();

    // A receiver that removes pages while "close all others" runs.
    menu = openMenu(&third);
    // This receiver removes each page as it is asked about it; the loop must cope, asking twice
    // and leaving third as the only and current tab.
    connect(&tabs, &VeskTabWidget::tabClosed, &tabs, [&tabs](QWidget *page) {
        tabs.removeTab(page);
        page->setParent(nullptr);
    });
    closed.clear();
    menu->actions().at(1)->trigger();
    menu->close();
    QCOMPARE(closed.count(), 2);
    QCOMPARE(tabs.tabCount(), 1);
    QCOMPARE(tabs.currentWidget(), &third);
    tabs.removeTab(&third);
}

void TestTabWidget::titlesAndToolTipsAreText()
{
    ThreePages fixture;
    QWidget *page = fixture.pages[0];
    fixture.tabs->setTabText("<b>x</b>", page);
    QLabel *title = fixture.title(page);
    QVERIFY(title);
    // Title text shows as plain text, so markup appears literally; the tool tip is escaped and
    // wrapped in a paragraph.
    QCOMPARE(title->text(), QString("<b>x</b>"));
    QCOMPARE(title->textFormat(), Qt::PlainText);

    fixture.tabs->setTabToolTip("<b>x</b> & co", page);
    QCOMPARE(title->toolTip(), QString("<p>&lt;b&gt;x&lt;/b&gt; &amp; co</p>"));
    fixture.tabs->setTabToolTip("x", page);
    QCOMPARE(title->toolTip(), QString("<p>x</p>"));
}

void TestTabWidget::icons()
{
    ThreePages fixture;
    QPixmap red(16, 16);
    red.fill(Qt::red);
    QPixmap blue(16, 16);
    blue.fill(Qt::blue);
    const QIcon own(red);
    const QIcon passing(blue);
    QWidget *current = fixture.pages[0];
    QWidget *other = fixture.pages[1];
    VeskTab *tab = fixture.tabs->tabOf(other);

    // A passing icon (false) shows until restoreTabIcon, which returns to the tab's own icon, or
    // to none.
    fixture.tabs->setTabIcon(passing, other, false);
    QCOMPARE(tab->displayedIcon().cacheKey(), passing.cacheKey());
    fixture.tabs->restoreTabIcon(other);
    QVERIFY(tab->displayedIcon().isNull());

    fixture.tabs->setTabIcon(own, other, true);
    fixture.tabs->setTabIcon(passing, other, false);
    fixture.tabs->restoreTabIcon(other);
    QCOMPARE(tab->displayedIcon().cacheKey(), own.cacheKey());
    // Icons of a page that is not current never reach the window.
    QVERIFY(fixture.window.windowIcon().cacheKey() != own.cacheKey());

    // The current tab's icon becomes the window's.
    fixture.tabs->setTabIcon(passing, current, false);
    QCOMPARE(fixture.window.windowIcon().cacheKey(), passing.cacheKey());
    fixture.tabs->restoreTabIcon(current);
    // Restoring the current tab when it has no icon of its own leaves the window without one.
    QVERIFY(fixture.window.windowIcon().isNull());
}

void TestTabWidget::writingProperty()
{
    ThreePages fixture;
    VeskTab *tab = fixture.tabs->tabOf(fixture.pages[1]);
    QVERIFY(!tab->property("writing").toBool());
    fixture.tabs->writingTab(fixture.pages[1], true);
    QVERIFY(tab->property("writing").toBool());

    // Style-sheet rules on the property take effect at once.
    fixture.window.setStyleSheet("VeskTab[writing=\"true\"] { min-height: 40px; }");
    fixture.tabs->writingTab(fixture.pages[1], true);
    QCOMPARE(tab->minimumHeight(), 40);
    fixture.tabs->writingTab(fixture.pages[1], false);
    QVERIFY(tab->minimumHeight() != 40);
}

void TestTabWidget::unknownPagesAreIgnored()
{
    ThreePages fixture;
    QWidget stranger;
    QSignalSpy changed(fixture.tabs, &VeskTabWidget::tabChanged);
    // Pages not in the container and indices out of range change nothing and emit nothing.
    fixture.tabs->removeTab(&stranger);
    fixture.tabs->setCurrentWidget(&stranger);
    fixture.tabs->setCurrentTab(3);
    fixture.tabs->setCurrentTab(-1);
    fixture.tabs->blinkTab(&stranger);
    fixture.tabs->setTabText("x", &stranger);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(fixture.tabs->tabCount(), 3);
    QVERIFY(!fixture.tabs->blinkTimer()->isActive());
    QCOMPARE(fixture.tabs->currentIndex(), 0);

    // setCurrentTab announces even the page that is current already.
    fixture.tabs->setCurrentTab(0);
    QCOMPARE(changed.count(), 1);
}

void TestTabWidget::deletedPageTakesItsTab()
{
    ThreePages fixture;
    TabWidget *tabs = fixture.tabs;
    QWidget *a = fixture.pages[0];
    QWidget *c = fixture.pages[2];
    tabs->setCurrentWidget(fixture.pages[1]);
    QPointer<VeskTab> ghost = tabs->tabOf(fixture.pages[1]);
    QSignalSpy changed(tabs, &VeskTabWidget::tabChanged);

    // Deleting a page drops its tab from the count at once; the tab object goes later.
    delete fixture.pages[1];
    QCOMPARE(tabs->tabCount(), 2);
    QTRY_VERIFY(!ghost);
    // The former current page is gone: the one before it in history takes over, and no
    // signal names the deleted page.
    QCOMPARE(tabs->currentWidget(), a);
    QCOMPARE(pagesOf(changed, 0), QList<QWidget *> {nullptr});
    QVERIFY(tabs->tabOf(a)->isSelected());

    tabs->removeTab(c);
    QCOMPARE(tabs->tabCount(), 1);
    // Only the tab of the page left stays in the bar.
    QTRY_COMPARE(tabs->tabBar()->findChildren<VeskTab *>().size(), 1);
    tabs->setCurrentTab(0);
    QCOMPARE(tabs->currentWidget(), a);
    // c was removed but is still parented to the container, so it is deleted here.
    delete c;
}

VESK_TEST_MAIN(TestTabWidget)
#include "tst_tabwidget.moc"
