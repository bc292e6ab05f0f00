/*
 * Pairs each tab with a page: the tab sits in the bar and the page in a stacked layout, and both
 * are linked through m_tabs. Clicks on the bar, the wheel, shortcuts and the public setters all
 * change the current page, and each path emits tabChanged, which currentTabChanged handles by
 * updating the selection, stopping the blinking and updating the history of earlier pages.
 * m_history lists those pages with the most recent last, and removeTab uses it to choose the next
 * page. Close and detach requests only go out as signals; a page leaves only through removeTab or
 * when it is deleted.
 */
#include "vesktabwidget.h"

#include "vesksettingsmanager.h"
#include "vesktab.h"
#include "vesktabbar.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QShortcut>
#include <QStackedLayout>
#include <QTimer>
#include <QWheelEvent>

namespace {

// Keys that switch to the previous tab; switchTabInDirection treats any other direction shortcut
// as forward.
QList<QKeySequence> backwardKeys()
{
    return {QKeySequence(Qt::ALT | Qt::Key_Left), QKeySequence(Qt::CTRL | Qt::Key_PageUp),
            QKeySequence(Qt::CTRL | Qt::Key_Left), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
            QKeySequence(QKeySequence::PreviousChild)};
}

} // namespace

VeskTabWidget::VeskTabWidget(QWidget *parent)
    : QFrame(parent)
    , m_layout(new QBoxLayout(QBoxLayout::TopToBottom, this))
    , m_stack(new QStackedLayout)
    , m_bar(new VeskTabBar(this))
    , m_blinkTimer(new QTimer(this))
    , m_middlePressed(nullptr)
    , m_menuTab(nullptr)
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->setSpacing(0);
    m_layout->addWidget(m_bar);
    m_layout->addLayout(m_stack);
    m_bar->installEventFilter(this);

    // Each tick toggles the blink property of every waiting tab, so a tab flashes with a period of
    // one second.
    m_blinkTimer->setInterval(500);
    connect(m_blinkTimer, &QTimer::timeout, this, &VeskTabWidget::blinkTabs);

    makeShortcut(QKeySequence(QStringLiteral("Ctrl+W")), SLOT(closeCurrentTab()), false);
    makeShortcut(QKeySequence(QKeySequence::Close), SLOT(closeCurrentTab()), false);
    makeShortcut(QKeySequence(QKeySequence::PreviousChild), SLOT(switchTabInDirection()), true);
    makeShortcut(QKeySequence(QKeySequence::NextChild), SLOT(switchTabInDirection()), true);
    const QList<QKeySequence> directions {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
                                          QKeySequence(Qt::CTRL | Qt::Key_PageUp),
                                          QKeySequence(Qt::CTRL | Qt::Key_PageDown),
                                          QKeySequence(Qt::CTRL | Qt::Key_Left),
                                          QKeySequence(Qt::ALT | Qt::Key_Left),
                                          QKeySequence(Qt::CTRL | Qt::Key_Right),
                                          QKeySequence(Qt::ALT | Qt::Key_PageDown),
                                          QKeySequence(Qt::ALT | Qt::Key_PageUp)};
    for (const QKeySequence &keys : directions)
        makeShortcut(keys, SLOT(switchTabInDirection()), true);
    // Ctrl+1 to Ctrl+9 and Alt+1 to Alt+9 reach the first nine pages.
    for (int digit = 1; digit <= 9; ++digit) {
        makeShortcut(QKeySequence(Qt::CTRL | (Qt::Key_0 + digit)), SLOT(switchTabByNumber()), true);
        makeShortcut(QKeySequence(Qt::ALT | (Qt::Key_0 + digit)), SLOT(switchTabByNumber()), true);
    }

    // Every change of page goes through this handler, whatever path started it.
    connect(this, &VeskTabWidget::tabChanged, this, &VeskTabWidget::currentTabChanged);
    resize(300, 300);
}

// Without these disconnects, pages deleted later as children would call removeTab on members that
// are already gone.
VeskTabWidget::~VeskTabWidget()
{
    // The pages still held are deleted with this widget's children, after its own members.
    for (QWidget *page : qAsConst(m_tabs))
        disconnect(page, &QObject::destroyed, this, nullptr);
}

void VeskTabWidget::makeShortcut(const QKeySequence &keys, const char *slot, bool ambiguousToo)
{
    // The platform's standard sequences may repeat a fixed one (Close is Ctrl+W here); a
    // second shortcut on the same keys would make both ambiguous, so each keys once.
    if (keys.isEmpty() || m_shortcutKeys.contains(keys))
        return;
    m_shortcutKeys.append(keys);
    // Passing the slot as the ambiguous handler too makes the shortcut still act when another
    // shortcut in the window has the same keys.
    auto *shortcut = new QShortcut(keys, this, slot, ambiguousToo ? slot : nullptr, Qt::WindowShortcut);
    Q_UNUSED(shortcut);
}

void VeskTabWidget::addTab(const QString &label, QWidget *page)
{
    insertTab(-1, label, page);
}

void VeskTabWidget::insertTab(int index, const QString &label, QWidget *page)
{
    if (!page || containsWidget(page))
        return;
    // The bar position follows index, but the page is appended to the stack, so stack order and
    // bar order can differ. Number shortcuts and setCurrentTab use stack order.
    VeskTab *tab = m_bar->insertTab(index, label);
    // All tabs share one slot, which finds the tab through sender().
    connect(tab, &VeskTab::closeTab, this, &VeskTabWidget::closeTab);
    m_stack->addWidget(page);
    m_tabs.insert(tab, page);
    // A page deleted without removeTab takes its tab along, or a ghost tab would stay.
    connect(page, &QObject::destroyed, this, [this, page] { removeTab(page); });
    // This also covers a bar that kept a stale current tab. The page is not raised here; the stack
    // shows its first page by itself.
    if (tabCount() == 1)
        m_bar->setCurrentTab(tab);
}

void VeskTabWidget::removeTab(QWidget *page)
{
    VeskTab *tab = tabOf(page);
    if (!tab)
        return;
    // Dropped first, so a page removed here and deleted later does not reach removeTab again.
    disconnect(page, &QObject::destroyed, this, nullptr);
    m_blinking.removeAll(tab);
    m_stack->removeWidget(page);
    // Hidden at once because deletion waits for the event loop.
    tab->hide();
    // Taken out of the history before the choice below, so the removed page is never picked as the
    // next page.
    m_history.removeAll(page);
    m_bar->takeTab(tab);
    m_tabs.remove(tab);
    if (m_middlePressed == tab)
        m_middlePressed = nullptr;
    if (m_menuTab == tab)
        m_menuTab = nullptr;

    // If the current tab goes, the most recently left page takes over, or else the first page in
    // the stack. Example: history [A, B], current C removed, so B becomes current.
    if (m_bar->currentTab() == tab) {
        if (!m_history.isEmpty())
            setCurrentWidget(m_history.last());
        else
            setCurrentTab(0);
    }
    // With no pages left, the bar must not point at a tab that is about to be deleted.
    if (tabCount() == 0)
        m_bar->setCurrentTab(nullptr);
    // Deferred, because the removal may run inside the tab's own closeTab signal.
    tab->deleteLater();
}

void VeskTabWidget::setCurrentWidget(QWidget *page)
{
    VeskTab *tab = tabOf(page);
    if (!tab)
        return;
    // The previous page is taken before the bar changes, so tabChanged can unselect the old tab.
    QWidget *previous = pageOf(m_bar->currentTab());
    m_bar->setCurrentTab(tab);
    m_stack->setCurrentWidget(page);
    // Focus moves to the page so typing goes there after a switch.
    page->setFocus(Qt::ShortcutFocusReason);
    emit tabChanged(previous, page);
}

void VeskTabWidget::setCurrentTab(int index)
{
    // Out-of-range indices do nothing, including every index when the container is empty.
    if (index < 0 || index >= tabCount())
        return;
    QWidget *previous = pageOf(m_bar->currentTab());
    // The index counts pages in stack order, which is not always the bar order.
    m_stack->setCurrentIndex(index);
    QWidget *page = m_stack->widget(index);
    m_bar->setCurrentTab(tabOf(page));
    emit tabChanged(previous, page);
}

QWidget *VeskTabWidget::currentWidget() const
{
    return m_stack->currentWidget();
}

int VeskTabWidget::currentIndex() const
{
    return m_stack->currentIndex();
}

int VeskTabWidget::tabCount() const
{
    return m_stack->count();
}

bool VeskTabWidget::containsWidget(QWidget *page) const
{
    return tabOf(page);
}

// This is a linear search over the pairs. A null page or a page that is not here gives nullptr,
// which every caller treats as "not here".
VeskTab *VeskTabWidget::tabOf(QWidget *page) const
{
    return page ? m_tabs.key(page, nullptr) : nullptr;
}

void VeskTabWidget::setTabIcon(const QIcon &icon, QWidget *page, bool remember)
{
    VeskTab *tab = tabOf(page);
    if (!tab)
        return;
    tab->setDisplayedIcon(icon, remember);
    // The owner window shows the current tab's icon, so only a change to that tab reaches it.
    if (tab == m_bar->currentTab())
        setParentWindowIcon(icon);
}

void VeskTabWidget::restoreTabIcon(QWidget *page)
{
    VeskTab *tab = tabOf(page);
    if (!tab)
        return;
    tab->restoreIcon();
    if (tab == m_bar->currentTab())
        setParentWindowIcon(tab->ownIcon());
}

void VeskTabWidget::setParentWindowIcon(const QIcon &icon)
{
    if (QWidget *owner = parentWidget())
        owner->setWindowIcon(icon);
}

void VeskTabWidget::setTabText(const QString &text, QWidget *page)
{
    if (VeskTab *tab = tabOf(page))
        tab->setText(text);
}

void VeskTabWidget::setTabToolTip(const QString &text, QWidget *page)
{
    if (VeskTab *tab = tabOf(page))
        tab->setTitleToolTip(text);
}

void VeskTabWidget::writingTab(QWidget *page, bool writing)
{
    if (VeskTab *tab = tabOf(page))
        tab->setWriting(writing);
}

void VeskTabWidget::blinkTab(QWidget *page)
{
    VeskTab *tab = tabOf(page);
    // A page already in front needs no attention, and each tab appears once in the list, so the
    // toggling keeps one phase for all tabs.
    if (!tab || page == currentWidget() || m_blinking.contains(tab))
        return;
    m_blinking.append(tab);
    // A single timer serves all blinking tabs. It stops only when the last waiting tab becomes
    // current.
    if (!m_blinkTimer->isActive())
        m_blinkTimer->start();
}

void VeskTabWidget::blinkTabs()
{
    for (VeskTab *tab : qAsConst(m_blinking))
        tab->setBlink(!tab->isBlink());
}

void VeskTabWidget::currentTabChanged(QWidget *from, QWidget *to)
{
    if (VeskTab *tab = tabOf(from))
        tab->setSelected(false);
    if (VeskTab *tab = tabOf(to)) {
        m_blinking.removeAll(tab);
        if (m_blinking.isEmpty())
            m_blinkTimer->stop();
        // The blink is reset so the tab does not stay in its lit phase after the timer stops
        // toggling it.
        tab->setBlink(false);
        tab->setSelected(true);
    }
    // The page being left moves to the end of the history without duplicates. Example: [A, B] and
    // a switch from A to C gives [B, A].
    if (from) {
        m_history.removeAll(from);
        m_history.append(from);
    }
}

void VeskTabWidget::dragTargetChanged(QWidget *) { }

void VeskTabWidget::closeTab()
{
    // sender() is the tab whose closeTab was emitted, whether by its button, a middle click or
    // closeCurrentTab. The membership check ignores tabs already removed.
    auto *tab = qobject_cast<VeskTab *>(sender());
    if (tab && m_tabs.contains(tab))
        emit tabClosed(pageOf(tab));
}

void VeskTabWidget::closeCurrentTab()
{
    // Emitting the tab's own signal makes the keyboard close take the same path as the close
    // button.
    if (VeskTab *tab = tabOf(currentWidget()))
        emit tab->closeTab();
}

void VeskTabWidget::switchTabInDirection()
{
    auto *shortcut = qobject_cast<QShortcut *>(sender());
    if (!shortcut)
        return;
    // The shortcut's keys decide the direction. For example, Ctrl+PageUp goes back and
    // Ctrl+PageDown goes forward.
    switchToNextTab(backwardKeys().contains(shortcut->key()));
}

void VeskTabWidget::switchToNextTab(bool backwards)
{
    // The index wraps at both ends. With 3 pages, forward from index 2 gives 0 and backward from 0
    // gives 2. With no pages the target is rejected by setCurrentTab.
    int target = currentIndex() + (backwards ? -1 : 1);
    if (target < 0)
        target = tabCount() - 1;
    else if (target >= tabCount())
        target = 0;
    setCurrentTab(target);
}

void VeskTabWidget::switchTabByNumber()
{
    auto *shortcut = qobject_cast<QShortcut *>(sender());
    if (!shortcut)
        return;
    for (int digit = 1; digit <= 9; ++digit) {
        if (shortcut->key() == QKeySequence(Qt::CTRL | (Qt::Key_0 + digit))
            || shortcut->key() == QKeySequence(Qt::ALT | (Qt::Key_0 + digit))) {
            // Example: Ctrl+3 asks for index 2. A number past the page count is ignored by
            // setCurrentTab.
            setCurrentTab(digit - 1);
            return;
        }
    }
}

VeskTab *VeskTabWidget::tabAt(const QPoint &point) const
{
    // childAt returns the deepest widget, often a label or the close button inside a tab, so one
    // step up to its parent reaches the tab.
    QWidget *widget = m_bar->childAt(point);
    if (!widget)
        return nullptr;
    if (auto *tab = qobject_cast<VeskTab *>(widget))
        return tab;
    return qobject_cast<VeskTab *>(widget->parentWidget());
}

bool VeskTabWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_bar)
        return QFrame::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        VeskTab *tab = tabAt(mouse->pos());
        // The tab under the middle press is remembered even when it is null, so a later release
        // only closes a tab if it was also pressed.
        if (mouse->button() == Qt::MiddleButton)
            m_middlePressed = tab;
        // Presses on empty bar space are consumed and do nothing.
        if (!tab)
            return true;
        if (mouse->button() == Qt::RightButton) {
            showTabMenu(tab, mouse->globalPos());
        } else if (mouse->button() == Qt::LeftButton && tab != m_bar->currentTab()) {
            QWidget *previous = pageOf(m_bar->currentTab());
            QWidget *page = pageOf(tab);
            m_bar->setCurrentTab(tab);
            m_stack->setCurrentWidget(page);
            setParentWindowIcon(tab->displayedIcon());
            emit tabChanged(previous, page);
        }
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::MiddleButton) {
            VeskTab *tab = tabAt(mouse->pos());
            // The tab closes only if press and release hit the same tab. Pressing on A and
            // releasing on B does nothing.
            if (tab && tab == m_middlePressed)
                emit tab->closeTab();
        }
        return true;
    }
    case QEvent::Wheel:
        // Scrolling up, with positive y, goes to the previous tab, and scrolling down goes to the
        // next one; both wrap.
        switchToNextTab(static_cast<QWheelEvent *>(event)->angleDelta().y() > 0);
        return true;
    default:
        return QFrame::eventFilter(watched, event);
    }
}

void VeskTabWidget::showTabMenu(VeskTab *tab, const QPoint &globalPos)
{
    // The menu's actions run later, so they act on this remembered tab. removeTab clears it if
    // that tab leaves first.
    m_menuTab = tab;
    auto *menu = new QMenu(this);
    // The popup is not modal, so the menu deletes itself when closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QIcon closeIcon(VeskSettingsManager::getInstance()->getCurrentThemeDir() + QLatin1String("icons/close.png"));
    menu->addAction(closeIcon, QCoreApplication::translate("translation", "close", "nc"), this,
                    &VeskTabWidget::closeTabAction);
    // Closing the others and detaching need at least two pages.
    if (tabCount() > 1) {
        menu->addAction(closeIcon, QCoreApplication::translate("translation", "close all others", "nc"), this,
                        &VeskTabWidget::closeAllOthersAction);
        menu->addAction(QCoreApplication::translate("translation", "detach", "nc"), this, &VeskTabWidget::detachAction);
    }
    menu->popup(globalPos);
}

void VeskTabWidget::closeTabAction()
{
    if (m_menuTab && m_tabs.contains(m_menuTab))
        emit tabClosed(pageOf(m_menuTab));
}

void VeskTabWidget::detachAction()
{
    if (m_menuTab && m_tabs.contains(m_menuTab))
        emit tabDetached(pageOf(m_menuTab));
}

void VeskTabWidget::closeAllOthersAction()
{
    // The keys are copied because receivers of tabClosed may call removeTab, which changes m_tabs
    // during the loop.
    const QList<VeskTab *> snapshot = m_tabs.keys();
    for (VeskTab *tab : snapshot) {
        // A receiver may remove pages as we go.
        if (tab != m_menuTab && m_tabs.contains(tab))
            emit tabClosed(pageOf(tab));
    }
}
